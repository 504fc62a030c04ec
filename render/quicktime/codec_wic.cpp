// On Windows the image-file codecs ('jpeg', 'png ', 'tiff', 'gif ', 'BMP ')
// are the system's Windows Imaging Component: the data is wrapped in a
// memory stream, the decoder for the named container reads the first
// frame, and a format converter gives straight 8-bit RGBA.
#include <windows.h>
#include <wincodec.h>

#include "render/quicktime/codec_entries.h"

namespace pictrender::qt {

namespace {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p_ != nullptr) p_->Release();
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  T** out() { return &p_; }
  void** outVoid() { return reinterpret_cast<void**>(&p_); }

 private:
  T* p_ = nullptr;
};

// COM for this thread while a decode runs, when the thread has none yet.
class ComScope {
 public:
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  // A thread already in another apartment can still use the component.
  bool Usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT hr_;
};

DecodeStatus DecodeWith(const GUID& container, const CodecInput& in, DecodedImage* out) {
  if (in.size == 0 || in.size > 0xFFFFFFFFu) return DecodeStatus::kCorrupt;
  ComScope com;
  if (!com.Usable()) return DecodeStatus::kUnsupportedCodec;
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              factory.outVoid())))
    return DecodeStatus::kUnsupportedCodec;
  ComPtr<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.out()))) return DecodeStatus::kTooLarge;
  // The stream only reads the bytes; the interface takes them as writable.
  if (FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(in.data), static_cast<DWORD>(in.size))))
    return DecodeStatus::kCorrupt;
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoder(container, nullptr, decoder.out()))) return DecodeStatus::kUnsupportedCodec;
  if (FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand))) return DecodeStatus::kCorrupt;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.out()))) return DecodeStatus::kCorrupt;
  UINT width = 0, height = 0;
  if (FAILED(frame->GetSize(&width, &height))) return DecodeStatus::kCorrupt;
  if (DecodeStatus s = CheckHeaderSize(width, height, in); s != DecodeStatus::kOk) return s;
  if (DecodeStatus s = AllocateImage(width, height, in.limits, out); s != DecodeStatus::kOk) return s;
  if (std::uint64_t{width} * 4 > 0xFFFFFFFFu || out->rgba.size() > 0xFFFFFFFFu) return DecodeStatus::kTooLarge;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.out()))) return DecodeStatus::kTooLarge;
  if (FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)))
    return DecodeStatus::kCorrupt;
  if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(out->rgba.size()), out->rgba.data())))
    return DecodeStatus::kCorrupt;
  return DecodeStatus::kOk;
}

}  // namespace

DecodeStatus DecodeJpeg(const CodecInput& in, DecodedImage* out) { return DecodeWith(GUID_ContainerFormatJpeg, in, out); }
DecodeStatus DecodePng(const CodecInput& in, DecodedImage* out) { return DecodeWith(GUID_ContainerFormatPng, in, out); }
DecodeStatus DecodeTiff(const CodecInput& in, DecodedImage* out) { return DecodeWith(GUID_ContainerFormatTiff, in, out); }
DecodeStatus DecodeGif(const CodecInput& in, DecodedImage* out) { return DecodeWith(GUID_ContainerFormatGif, in, out); }
DecodeStatus DecodeBmp(const CodecInput& in, DecodedImage* out) { return DecodeWith(GUID_ContainerFormatBmp, in, out); }

}  // namespace pictrender::qt
