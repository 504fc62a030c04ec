// The text engine over GDI, for Windows, where there is no FreeType: the
// same font table, widths and styles, drawn with Windows' own fonts.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "render/text/font_table.h"
#include "render/text/mac_roman_text.h"
#include "render/text/symbol_font_text.h"
#include "render/text/text_engine.h"
#include "render/text/text_rules.h"

namespace pictrender {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxPixelsPerEm = 8192;
constexpr double kMinPixelsPerEm = 0.25;
// Widths and metrics are read from fonts made this many pixels to the em,
// where GDI's whole-pixel answers are the design's units.
constexpr int kDesignEm = 2048;
constexpr DWORD kMaxGlyphBytes = DWORD{1} << 24;
constexpr std::size_t kMaxCachedFonts = 64;

// The UTF-16 code GDI is asked for; 0 for none. Symbol is drawn with
// Windows' Symbol font through its own byte codes, which GDI reaches at
// 0xF000 and up.
wchar_t CodeOf(const ClassicFont& font, std::uint8_t byte) {
  char32_t c = 0;
  switch (font.encoding) {
    case FontEncoding::kSymbol:
      return byte < 0x20 ? 0 : static_cast<wchar_t>(0xF000 + byte);
    case FontEncoding::kDingbats:
      c = DingbatsToUnicode(byte);
      break;
    case FontEncoding::kMacRoman:
      c = MacRomanToUnicode(byte);
      break;
  }
  return c > 0xFFFF ? 0 : static_cast<wchar_t>(c);
}

bool IsControl(wchar_t c) { return c < 0x20 || c == 0x7F; }

FIXED Fixed(double v) {
  const std::int32_t whole = static_cast<std::int32_t>(std::lround(v * 65536.0));
  FIXED f;
  f.fract = static_cast<WORD>(static_cast<std::uint32_t>(whole) & 0xFFFFu);
  f.value = static_cast<short>(whole >> 16);
  return f;
}

struct WideName {
  wchar_t text[LF_FACESIZE] = {};
};

WideName Widen(const char* name) {
  WideName wide;
  for (std::size_t i = 0; i + 1 < LF_FACESIZE && name[i] != '\0'; ++i) {
    wide.text[i] = static_cast<wchar_t>(static_cast<unsigned char>(name[i]));
  }
  return wide;
}

struct PlacedGlyph {
  wchar_t code = 0;
  double pen = 0;      // points
  double advance = 0;  // points
  double squeeze = 1;  // GlyphSqueeze
};

struct LineLayout {
  std::vector<PlacedGlyph> glyphs;
  double advance = 0;  // points
};

class GdiTextEngine final : public TextEngine {
 public:
  explicit GdiTextEngine(HDC dc) : dc_(dc) {}
  ~GdiTextEngine() override {
    SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    for (auto& entry : fonts_) DeleteObject(entry.second);
    DeleteDC(dc_);
  }
  GdiTextEngine(const GdiTextEngine&) = delete;
  GdiTextEngine& operator=(const GdiTextEngine&) = delete;

  double Draw(const TextStyle& style, const std::uint8_t* text, std::size_t n, double x, double y, double scale,
              double angle, const CoverageSink& sink) override;
  double Measure(const TextStyle& style, const std::uint8_t* text, std::size_t n, double scale) override;
  FontMetrics Metrics(const TextStyle& style, double scale) override;

  bool Works() { return Select(ApplicationFont(), false, false, kDesignEm); }

 private:
  bool Select(const ClassicFont& font, bool bold, bool italic, int pixelsPerEm);
  LineLayout LayOut(const TextStyle& style, const std::uint8_t* text, std::size_t n);

  HDC dc_;
  std::map<std::tuple<const ClassicFont*, bool, bool, int>, HFONT> fonts_;
};

bool GdiTextEngine::Select(const ClassicFont& font, bool bold, bool italic, int pixelsPerEm) {
  bold = bold || font.heavy;
  italic = italic || font.slanted;
  auto key = std::make_tuple(&font, bold, italic, pixelsPerEm);
  auto it = fonts_.find(key);
  HFONT handle = nullptr;
  if (it != fonts_.end()) {
    handle = it->second;
  } else {
    if (fonts_.size() >= kMaxCachedFonts) {
      SelectObject(dc_, GetStockObject(SYSTEM_FONT));
      for (auto& entry : fonts_) DeleteObject(entry.second);
      fonts_.clear();
    }
    const WideName face = Widen(font.windowsFamily);
    const DWORD charset = font.encoding == FontEncoding::kSymbol ? SYMBOL_CHARSET : DEFAULT_CHARSET;
    // A negative height asks for the em, not the cell, in pixels.
    handle = CreateFontW(-pixelsPerEm, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? TRUE : FALSE, FALSE, FALSE,
                         charset, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face.text);
    if (handle == nullptr) return false;
    fonts_.emplace(key, handle);
  }
  return SelectObject(dc_, handle) != nullptr;
}

LineLayout GdiTextEngine::LayOut(const TextStyle& style, const std::uint8_t* text, std::size_t n) {
  LineLayout line;
  const ClassicFont& font = ClassicFontFor(style.fontNumber, style.fontName);
  if (text == nullptr || !Select(font, (style.face & kFaceBold) != 0, (style.face & kFaceItalic) != 0, kDesignEm))
    return line;
  const std::int32_t size = EffectiveSize(style);
  const double styleExtra = StyleExtra(style.face);

  for (std::size_t i = 0; i < n; ++i) {
    const wchar_t code = CodeOf(font, text[i]);
    WORD index = 0;
    if (code == 0 || GetGlyphIndicesW(dc_, &code, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) index = 0xFFFF;
    if (index == 0xFFFF && (code == 0 || IsControl(code))) continue;
    INT width = 0;
    if (!GetCharWidth32W(dc_, code, code, &width)) width = 0;
    const double outline = static_cast<double>(width) * size * font.widthScale / kDesignEm;
    const double glyphAdvance = GlyphAdvance(font, size, outline);
    const double advance = glyphAdvance + styleExtra;
    line.glyphs.push_back(PlacedGlyph{code, line.advance, advance, GlyphSqueeze(outline, glyphAdvance)});
    line.advance += advance;
  }
  return line;
}

double GdiTextEngine::Measure(const TextStyle& style, const std::uint8_t* text, std::size_t n, double scale) {
  if (!std::isfinite(scale) || scale <= 0) return 0;
  return LayOut(style, text, n).advance * scale;
}

FontMetrics GdiTextEngine::Metrics(const TextStyle& style, double scale) {
  FontMetrics metrics;
  if (!std::isfinite(scale) || scale <= 0) return metrics;
  const ClassicFont& font = ClassicFontFor(style.fontNumber, style.fontName);
  if (!Select(font, (style.face & kFaceBold) != 0, (style.face & kFaceItalic) != 0, kDesignEm)) return metrics;
  TEXTMETRICW tm;
  if (!GetTextMetricsW(dc_, &tm)) return metrics;
  const double perUnit = EffectiveSize(style) * scale / kDesignEm;
  metrics.ascent = tm.tmAscent * perUnit;
  metrics.descent = tm.tmDescent * perUnit;
  metrics.leading = tm.tmExternalLeading * perUnit;
  return metrics;
}

// A glyph's coverage as GDI gives it, placed on the device.
struct GlyphBitmap {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  std::uint32_t pitch = 0;
  std::vector<std::uint8_t> gray;  // 0-64, rows DWORD-aligned
};

std::uint8_t CoverageOf(std::uint8_t gray) { return static_cast<std::uint8_t>(std::min<int>(gray, 64) * 255 / 64); }

// The underline bar of one glyph: [left, right) along the baseline from the
// glyph's origin (x, y), [bottom, top) up from it, turned with the line.
struct Bar {
  double x, y, left, right, bottom, top;
};

// The device box a bar's corners span.
void BarBox(const Bar& bar, double cosine, double sine, double* minX, double* minY, double* maxX, double* maxY) {
  const double us[4] = {bar.left, bar.right, bar.right, bar.left};
  const double vs[4] = {bar.bottom, bar.bottom, bar.top, bar.top};
  for (int i = 0; i < 4; ++i) {
    const double px = bar.x + us[i] * cosine + vs[i] * sine;
    const double py = bar.y + us[i] * sine - vs[i] * cosine;
    *minX = std::min(*minX, std::floor(px));
    *maxX = std::max(*maxX, std::ceil(px));
    *minY = std::min(*minY, std::floor(py));
    *maxY = std::max(*maxY, std::ceil(py));
  }
}

// GDI gives no coverage for the bar, so pixels are in or out by their centres.
bool InBar(const Bar& bar, double cosine, double sine, double px, double py) {
  const double dx = px + 0.5 - bar.x;
  const double dy = py + 0.5 - bar.y;
  const double u = dx * cosine + dy * sine;
  const double v = dx * sine - dy * cosine;
  return u >= bar.left && u < bar.right && v >= bar.bottom && v < bar.top;
}

// The whole line's coverage, so that glyphs, their bar and the outline
// styles combine before anything is delivered.
struct LineCanvas {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::vector<std::uint8_t> alpha;

  void Max(std::int64_t x, std::int64_t y, std::uint8_t a) {
    if (x < left || y < top || x >= left + width || y >= top + height) return;
    std::uint8_t& p = alpha[static_cast<std::size_t>((y - top) * width + (x - left))];
    p = std::max(p, a);
  }
};

// Grows coverage by `radius` pixels every way (a square, as QuickDraw's
// outline takes every neighbour of an inked pixel).
std::vector<std::uint8_t> Dilated(const LineCanvas& canvas, std::int64_t radius) {
  const std::int64_t w = canvas.width;
  const std::int64_t h = canvas.height;
  std::vector<std::uint8_t> across(canvas.alpha.size(), 0);
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      std::uint8_t m = 0;
      for (std::int64_t k = std::max<std::int64_t>(0, x - radius); k <= std::min(w - 1, x + radius); ++k)
        m = std::max(m, canvas.alpha[static_cast<std::size_t>(y * w + k)]);
      across[static_cast<std::size_t>(y * w + x)] = m;
    }
  }
  std::vector<std::uint8_t> grown(canvas.alpha.size(), 0);
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      std::uint8_t m = 0;
      for (std::int64_t k = std::max<std::int64_t>(0, y - radius); k <= std::min(h - 1, y + radius); ++k)
        m = std::max(m, across[static_cast<std::size_t>(k * w + x)]);
      grown[static_cast<std::size_t>(y * w + x)] = m;
    }
  }
  return grown;
}

void EmitRun(const CoverageSink& sink, std::int64_t x, std::int64_t y, const std::vector<std::uint8_t>& run) {
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  if (run.empty() || sink.run == nullptr) return;
  if (y < kLow || y > kHigh || x < kLow || x + static_cast<std::int64_t>(run.size()) > kHigh) return;
  sink.run(sink.context, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), run.data(),
           static_cast<std::int32_t>(run.size()));
}

void EmitRows(const CoverageSink& sink, std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
              const std::uint8_t* alpha, std::int64_t pitch, bool gray) {
  std::vector<std::uint8_t> run;
  for (std::int64_t row = 0; row < height; ++row) {
    const std::uint8_t* line = alpha + row * pitch;
    for (std::int64_t col = 0; col < width;) {
      if (line[col] == 0) {
        ++col;
        continue;
      }
      run.clear();
      const std::int64_t start = col;
      while (col < width && line[col] != 0) run.push_back(gray ? CoverageOf(line[col++]) : line[col++]);
      EmitRun(sink, left + start, top + row, run);
    }
  }
}

constexpr std::int64_t kMaxCanvasPixels = std::int64_t{1} << 24;

double GdiTextEngine::Draw(const TextStyle& style, const std::uint8_t* text, std::size_t n, double x, double y,
                           double scale, double angle, const CoverageSink& sink) {
  if (!std::isfinite(scale) || scale <= 0) return 0;
  const LineLayout line = LayOut(style, text, n);
  const std::vector<PlacedGlyph>& glyphs = line.glyphs;
  const double advance = line.advance * scale;
  if (glyphs.empty() || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle)) return advance;
  const double pixelsPerEm = EffectiveSize(style) * scale;
  if (pixelsPerEm < kMinPixelsPerEm || pixelsPerEm > kMaxPixelsPerEm) return advance;
  const ClassicFont& font = ClassicFontFor(style.fontNumber, style.fontName);
  const bool bold = (style.face & kFaceBold) != 0;
  const bool italic = (style.face & kFaceItalic) != 0;

  // Underline position and thickness, from the font's own metrics.
  double underlineCentre = 0;
  double underlineThickness = 0;
  if ((style.face & kFaceUnderline) != 0 && Select(font, bold, italic, kDesignEm)) {
    OUTLINETEXTMETRICW otm;
    const double perUnit = pixelsPerEm / kDesignEm;
    if (GetOutlineTextMetricsW(dc_, sizeof otm, &otm) != 0) {
      underlineThickness = otm.otmsUnderscoreSize * perUnit;
      underlineCentre = otm.otmsUnderscorePosition * perUnit - underlineThickness / 2;
    } else {
      underlineThickness = kDesignEm / 14.0 * perUnit;
      underlineCentre = -kDesignEm / 10.0 * perUnit;
    }
    underlineThickness = std::max(underlineThickness, scale);
  }

  const int em = std::max(1, static_cast<int>(std::lround(pixelsPerEm)));
  if (!Select(font, bold, italic, em)) return advance;
  const double radians = std::fmod(angle, 360.0) * kPi / 180.0;
  const double cosine = std::cos(radians);
  const double sine = std::sin(radians);
  // GDI's glyph matrix works y up: the narrow width, then clockwise on the
  // device. GDI makes bold and italic itself when the family has no such face.
  const double width = font.widthScale;
  const auto matrixFor = [&](double squeeze) {
    MAT2 matrix;
    matrix.eM11 = Fixed(cosine * width * squeeze);
    matrix.eM21 = Fixed(sine);
    matrix.eM12 = Fixed(-sine * width * squeeze);
    matrix.eM22 = Fixed(cosine);
    return matrix;
  };

  const bool underline = (style.face & kFaceUnderline) != 0;
  std::vector<GlyphBitmap> bitmaps;
  std::vector<Bar> bars;
  bitmaps.reserve(glyphs.size());
  double minX = std::numeric_limits<double>::infinity();
  double minY = minX;
  double maxX = -minX;
  double maxY = -minX;
  // How far from its pen position a glyph can reach, whatever its turn: two
  // ems, widened for the narrow width and the styles. A glyph whose reach
  // misses the wanted area is not rasterised.
  const double reach = pixelsPerEm * 2 * std::max(1.0, width) + 4 * scale + 4;
  for (const PlacedGlyph& glyph : glyphs) {
    const double pen = glyph.pen * scale;
    const double gx = x + pen * cosine;
    const double gy = y + pen * sine;
    if (std::fabs(gx) > 2.0e9 || std::fabs(gy) > 2.0e9) continue;
    if (sink.work != nullptr && *sink.work > sink.workLimit) break;
    const double glyphReach =
        reach + (underline ? std::abs(glyph.advance) * scale + std::abs(underlineCentre) + underlineThickness : 0.0);
    if (!sink.Wanted(gx - glyphReach, gy - glyphReach, gx + glyphReach, gy + glyphReach)) continue;
    if (underline && glyph.advance > 0) {
      bars.push_back(Bar{gx, gy, 0, glyph.advance * scale, underlineCentre - underlineThickness / 2,
                         underlineCentre + underlineThickness / 2});
      BarBox(bars.back(), cosine, sine, &minX, &minY, &maxX, &maxY);
    }
    GLYPHMETRICS metrics;
    const MAT2 matrix = matrixFor(glyph.squeeze);
    const DWORD bytes = GetGlyphOutlineW(dc_, glyph.code, GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &matrix);
    if (bytes == GDI_ERROR || bytes == 0 || bytes > kMaxGlyphBytes) continue;
    if (!sink.Spend(bytes)) break;  // the glyph's pixels, rasterised whole
    GlyphBitmap bitmap;
    bitmap.gray.assign(bytes, 0);
    if (GetGlyphOutlineW(dc_, glyph.code, GGO_GRAY8_BITMAP, &metrics, bytes, bitmap.gray.data(), &matrix) ==
        GDI_ERROR)
      continue;
    bitmap.columns = metrics.gmBlackBoxX;
    bitmap.pitch = (bitmap.columns + 3u) & ~3u;  // rows are DWORD-aligned
    if (bitmap.pitch == 0) continue;
    bitmap.rows = std::min<std::uint32_t>(metrics.gmBlackBoxY, bytes / bitmap.pitch);
    bitmap.left = static_cast<std::int64_t>(std::lround(gx)) + metrics.gmptGlyphOrigin.x;
    bitmap.top = static_cast<std::int64_t>(std::lround(gy)) - metrics.gmptGlyphOrigin.y;
    minX = std::min(minX, static_cast<double>(bitmap.left));
    minY = std::min(minY, static_cast<double>(bitmap.top));
    maxX = std::max(maxX, static_cast<double>(bitmap.left + bitmap.columns));
    maxY = std::max(maxY, static_cast<double>(bitmap.top + bitmap.rows));
    bitmaps.push_back(std::move(bitmap));
  }
  if (minX > maxX || minY > maxY) return advance;

  const bool ring = (style.face & (kFaceOutline | kFaceShadow)) != 0;
  const std::int64_t radius = ring ? std::max<std::int64_t>(1, std::lround(scale)) : 0;
  const std::int64_t shift = (style.face & kFaceShadow) != 0 ? radius : 0;
  LineCanvas canvas;
  canvas.left = static_cast<std::int64_t>(minX) - radius;
  canvas.top = static_cast<std::int64_t>(minY) - radius;
  canvas.width = static_cast<std::int64_t>(maxX - minX) + 2 * radius + shift;
  canvas.height = static_cast<std::int64_t>(maxY - minY) + 2 * radius + shift;
  if (canvas.width <= 0 || canvas.height <= 0 || canvas.width > kMaxCanvasPixels ||
      canvas.width * canvas.height > kMaxCanvasPixels) {
    // Too large to combine: each glyph and bar on its own, plain.
    for (const GlyphBitmap& bitmap : bitmaps) {
      EmitRows(sink, bitmap.left, bitmap.top, bitmap.columns, bitmap.rows, bitmap.gray.data(), bitmap.pitch, true);
    }
    std::vector<std::uint8_t> run;
    for (const Bar& bar : bars) {
      double bx0 = std::numeric_limits<double>::infinity(), by0 = bx0, bx1 = -bx0, by1 = -bx0;
      BarBox(bar, cosine, sine, &bx0, &by0, &bx1, &by1);
      if ((bx1 - bx0) * (by1 - by0) > static_cast<double>(kMaxCanvasPixels)) continue;
      for (double py = by0; py < by1; ++py) {
        run.clear();
        double start = bx0;
        for (double px = bx0; px < bx1; ++px) {
          if (InBar(bar, cosine, sine, px, py)) {
            if (run.empty()) start = px;
            run.push_back(255);
          } else if (!run.empty()) {
            EmitRun(sink, static_cast<std::int64_t>(start), static_cast<std::int64_t>(py), run);
            run.clear();
          }
        }
        EmitRun(sink, static_cast<std::int64_t>(start), static_cast<std::int64_t>(py), run);
      }
    }
    return advance;
  }
  canvas.alpha.assign(static_cast<std::size_t>(canvas.width * canvas.height), 0);
  for (const GlyphBitmap& bitmap : bitmaps) {
    for (std::uint32_t row = 0; row < bitmap.rows; ++row) {
      const std::uint8_t* line = bitmap.gray.data() + static_cast<std::size_t>(row) * bitmap.pitch;
      for (std::uint32_t col = 0; col < bitmap.columns; ++col) {
        if (line[col] != 0) canvas.Max(bitmap.left + col, bitmap.top + row, CoverageOf(line[col]));
      }
    }
  }
  if (ring) {
    // Outline: the glyphs grown by a point, the glyphs themselves taken out;
    // shadow: the grown glyphs' copy a point right and down joined first.
    std::vector<std::uint8_t> grown = Dilated(canvas, radius);
    std::vector<std::uint8_t> around = grown;
    if (shift > 0) {
      for (std::int64_t yy = shift; yy < canvas.height; ++yy) {
        for (std::int64_t xx = shift; xx < canvas.width; ++xx) {
          std::uint8_t& p = around[static_cast<std::size_t>(yy * canvas.width + xx)];
          p = std::max(p, grown[static_cast<std::size_t>((yy - shift) * canvas.width + (xx - shift))]);
        }
      }
    }
    for (std::size_t i = 0; i < around.size(); ++i) {
      around[i] = static_cast<std::uint8_t>(around[i] * (255 - canvas.alpha[i]) / 255);
    }
    canvas.alpha = std::move(around);
  }
  // The bar stays solid under outlined and shadowed text.
  for (const Bar& bar : bars) {
    double bx0 = std::numeric_limits<double>::infinity(), by0 = bx0, bx1 = -bx0, by1 = -bx0;
    BarBox(bar, cosine, sine, &bx0, &by0, &bx1, &by1);
    const auto y0 = std::max<std::int64_t>(static_cast<std::int64_t>(by0) - canvas.top, 0);
    const auto y1 = std::min<std::int64_t>(static_cast<std::int64_t>(by1) - canvas.top, canvas.height);
    const auto x0 = std::max<std::int64_t>(static_cast<std::int64_t>(bx0) - canvas.left, 0);
    const auto x1 = std::min<std::int64_t>(static_cast<std::int64_t>(bx1) - canvas.left, canvas.width);
    for (std::int64_t yy = y0; yy < y1; ++yy) {
      for (std::int64_t xx = x0; xx < x1; ++xx) {
        const double px = static_cast<double>(canvas.left + xx);
        const double py = static_cast<double>(canvas.top + yy);
        if (InBar(bar, cosine, sine, px, py)) canvas.alpha[static_cast<std::size_t>(yy * canvas.width + xx)] = 255;
      }
    }
  }
  EmitRows(sink, canvas.left, canvas.top, canvas.width, canvas.height, canvas.alpha.data(), canvas.width, false);
  return advance;
}

}  // namespace

std::unique_ptr<TextEngine> TextEngine::Create() {
  try {
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return nullptr;
    auto engine = std::make_unique<GdiTextEngine>(dc);
    if (!engine->Works()) return nullptr;
    return engine;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// GDI draws with whatever family it is asked for, substituting its own.
FamilyChoices EngineFamilies(const ClassicFont& font) { return {&font.windowsFamily, 1}; }

bool EngineHasFamily(const char*) { return true; }

}  // namespace pictrender
