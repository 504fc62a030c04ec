#include "image_writer_png.h"

#include <cerrno>
#include <cstring>

namespace pict2png {

namespace {

void OnPngError(png_structp png, png_const_charp text) {
  auto* writer = static_cast<PngWriter*>(png_get_error_ptr(png));
  std::snprintf(writer->message, sizeof writer->message, "%s", text);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Kept apart so that nothing of the caller lives across the jump back.
bool WriteOneRow(png_structp png, png_bytep bytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_row(png, bytes);
  return true;
}

}  // namespace

PngWriter::~PngWriter() {
  if (png_ != nullptr) png_destroy_write_struct(&png_, &info_);
}

bool PngWriter::Failed(std::string* why) {
  *why = message[0] != '\0' ? message : "PNG encoder failed";
  return false;
}

bool PngWriter::Begin(std::FILE* out, const ImageLayout& layout, std::string* why) {
  layout_ = layout;
  out_ = out;
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, OnPngError, OnPngWarning);
  if (png_ == nullptr) return Failed(why);
  info_ = png_create_info_struct(png_);
  if (info_ == nullptr) return Failed(why);

  int colourType = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  // PNG holds at most 2^depth palette entries; a short palette is padded with
  // black so that every index a row can hold names a colour.
  png_color palette[256] = {};
  int paletteSize = 0;
  if (layout.kind == PixelKind::kBilevel) {
    colourType = PNG_COLOR_TYPE_GRAY;
    depth = 1;
    scratch_.assign((layout.width + 7) / 8, 0);
  } else if (layout.kind == PixelKind::kIndexed) {
    colourType = PNG_COLOR_TYPE_PALETTE;
    depth = layout.bitsPerPixel;
    paletteSize = 1 << depth;
    for (int i = 0; i < paletteSize && i < static_cast<int>(layout.palette.size()); ++i) {
      palette[i] = png_color{layout.palette[i].r, layout.palette[i].g, layout.palette[i].b};
    }
  }

  if (setjmp(png_jmpbuf(png_))) return Failed(why);
  png_init_io(png_, out);
  png_set_IHDR(png_, info_, layout.width, layout.height, depth, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (paletteSize > 0) png_set_PLTE(png_, info_, palette, paletteSize);
  if (layout.hDpi > 0 && layout.vDpi > 0) {
    png_set_pHYs(png_, info_, static_cast<png_uint_32>(layout.hDpi / 0.0254 + 0.5),
                 static_cast<png_uint_32>(layout.vDpi / 0.0254 + 0.5), PNG_RESOLUTION_METER);
  }
  png_write_info(png_, info_);
  return true;
}

bool PngWriter::WriteRow(const std::uint8_t* row, std::string* why) {
  const std::uint8_t* bytes = row;
  if (layout_.kind == PixelKind::kBilevel) {
    // PICT sets a bit for black, PNG greyscale for white.
    for (std::size_t i = 0; i < scratch_.size(); ++i) scratch_[i] = static_cast<std::uint8_t>(~row[i]);
    bytes = scratch_.data();
  }
  return WriteOneRow(png_, const_cast<png_bytep>(bytes)) || Failed(why);
}

bool PngWriter::Finish(std::string* why) {
  if (setjmp(png_jmpbuf(png_))) return Failed(why);
  png_write_end(png_, info_);
  if (std::fflush(out_) != 0) {
    std::snprintf(message, sizeof message, "%s", std::strerror(errno));
    return Failed(why);
  }
  return true;
}

}  // namespace pict2png
