// Text as QuickDraw set it, drawn with stand-in fonts: the classic Mac font
// a picture names is mapped to the family of closest metrics. Two engines
// implement this interface: FreeType with fontconfig's free fonts
// (text_engine_freetype.cpp) and, on Windows, GDI with Windows' own fonts
// (text_engine_gdi.cpp); both follow the rules of text_rules.h. A build
// with neither (32-bit Linux) has text_engine_unavailable.cpp, whose Create
// gives no engine, so text is reported as not drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pictrender {

// TxFace bits.
inline constexpr std::uint8_t kFaceBold = 0x01;
inline constexpr std::uint8_t kFaceItalic = 0x02;
inline constexpr std::uint8_t kFaceUnderline = 0x04;
inline constexpr std::uint8_t kFaceOutline = 0x08;
inline constexpr std::uint8_t kFaceShadow = 0x10;
inline constexpr std::uint8_t kFaceCondense = 0x20;
inline constexpr std::uint8_t kFaceExtend = 0x40;

struct TextStyle {
  std::int16_t fontNumber = 0;  // TxFont; 0 is the system font
  std::string fontName;         // from FontName when the picture gave one (Mac Roman)
  std::int32_t size = 12;       // TxSize in points; 0 is the default (12)
  std::uint8_t face = 0;
};

// Receives the glyphs' coverage one horizontal run at a time: alpha[0..n)
// for pixels (x .. x+n-1, y), 0 none, 255 full. Device pixels.
struct CoverageSink {
  void (*run)(void* context, std::int32_t x, std::int32_t y, const std::uint8_t* alpha, std::int32_t n);
  void* context;
  // Only pixels in [clipLeft, clipRight) × [clipTop, clipBottom) are wanted
  // (the canvas and the clip): glyphs wholly outside are not rasterised, and
  // the others only there, so a glyph's cost is bounded by what it shows.
  std::int32_t clipLeft = INT32_MIN;
  std::int32_t clipTop = INT32_MIN;
  std::int32_t clipRight = INT32_MAX;
  std::int32_t clipBottom = INT32_MAX;
  // Rasterising work in pixels visited, added to by the engine, which
  // rasterises nothing more once it passes workLimit.
  std::uint64_t* work = nullptr;
  std::uint64_t workLimit = UINT64_MAX;

  bool Wanted(double left, double top, double right, double bottom) const {
    return right >= clipLeft && left <= clipRight && bottom >= clipTop && top <= clipBottom;
  }
  // Counts `pixels` of work; false once the limit is passed.
  bool Spend(std::uint64_t pixels) const {
    if (work == nullptr) return true;
    if (*work > workLimit || pixels > workLimit - *work) {
      if (workLimit != UINT64_MAX) *work = workLimit + 1;  // passed, and stays so
      return false;
    }
    *work += pixels;
    return true;
  }
};

struct FontMetrics {
  double ascent = 0;  // device pixels
  double descent = 0;
  double leading = 0;
};

class TextEngine {
 public:
  // Null when no usable font is found at all; the caller then reports text
  // as not drawn. Safe to create on several threads.
  static std::unique_ptr<TextEngine> Create();
  virtual ~TextEngine() = default;

  // Draws `n` bytes of Mac Roman text with the left end of its baseline at
  // (x, y) in device pixels; `scale` is device pixels per point; the line is
  // turned `angle` degrees clockwise about (x, y). Returns the advance
  // along the baseline in device pixels, as the font's widths give it.
  virtual double Draw(const TextStyle& style, const std::uint8_t* text, std::size_t n, double x, double y,
                      double scale, double angle, const CoverageSink& sink) = 0;
  virtual double Measure(const TextStyle& style, const std::uint8_t* text, std::size_t n, double scale) = 0;
  virtual FontMetrics Metrics(const TextStyle& style, double scale) = 0;

  // The family a classic Mac font is drawn with by the engine built
  // ("Liberation Sans" for Helvetica with FreeType, "Arial" with GDI);
  // fontName wins over fontNumber when it is known.
  static const char* FamilyFor(std::int16_t fontNumber, const std::string& fontName);
};

}  // namespace pictrender
