// The text engine over FreeType, with fonts found by fontconfig; both
// libraries are opened when the first engine is made.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "render/text/font_discovery.h"
#include "render/text/font_table.h"
#include "render/text/freetype_entries.h"
#include "render/text/glyph_coverage.h"
#include "render/text/mac_roman_text.h"
#include "render/text/symbol_font_text.h"
#include "render/text/text_engine.h"
#include "render/text/text_rules.h"

namespace pictrender {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kItalicShear = 0.2;
// Glyphs larger than this many device pixels per em are not drawn (their
// advance still counts): they could not be shown whole anyway and would
// cost without bound.
constexpr double kMaxPixelsPerEm = 8192;
constexpr double kMinPixelsPerEm = 0.25;
// A batch is drawn and a new one begun when the pen is this far from the
// batch's origin, so that every glyph stays within the raster's reach.
constexpr double kBatchSpan = 8192;
// The largest mask the outline and shadow styles use; beyond it they are
// drawn plain.
constexpr std::int64_t kMaxMaskPixels = std::int64_t{1} << 24;

// The face a style is drawn with and what QuickDraw adds to it by hand.
struct FaceChoice {
  FT_Face face = nullptr;
  bool synthBold = false;
  bool synthItalic = false;
};

struct PlacedGlyph {
  FaceChoice choice;
  FT_UInt index = 0;
  double pen = 0;      // points from the line's start
  double advance = 0;  // points
  double squeeze = 1;  // GlyphSqueeze
};

struct Layout {
  std::vector<PlacedGlyph> glyphs;
  double advance = 0;  // points
  FaceChoice primary;
  double widthScale = 1;  // the row's narrowing
};

bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F; }

FT_Fixed Fixed(double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); }

// A glyph in a batch: its outline's id, its points and contours there (moved
// by tx, ty in 26.6 and reoriented as the batch needs).
struct BatchGlyph {
  std::uint64_t id = 0;
  FT_Pos tx = 0;
  FT_Pos ty = 0;
  bool reversed = false;
  std::size_t firstPoint = 0;
  std::size_t points = 0;
  std::size_t firstContour = 0;
  std::size_t contours = 0;
};

class FreeTypeTextEngine final : public TextEngine {
 public:
  explicit FreeTypeTextEngine(FT_Library library) : library_(library) {}
  ~FreeTypeTextEngine() override {
    for (auto& entry : faces_) {
      if (entry.second != nullptr) Ft().FT_Done_Face(entry.second);
    }
    Ft().FT_Done_FreeType(library_);
  }
  FreeTypeTextEngine(const FreeTypeTextEngine&) = delete;
  FreeTypeTextEngine& operator=(const FreeTypeTextEngine&) = delete;

  bool HasAnyFace() { return Choose(ApplicationFont(), false, false).face != nullptr; }

  double Draw(const TextStyle& style, const std::uint8_t* text, std::size_t n, double x, double y, double scale,
              double angle, const CoverageSink& sink) override;
  double Measure(const TextStyle& style, const std::uint8_t* text, std::size_t n, double scale) override;
  FontMetrics Metrics(const TextStyle& style, double scale) override;

 private:
  FT_Face OpenFace(const FontFile& file);
  FaceChoice Choose(const ClassicFont& font, bool bold, bool italic);
  FaceChoice ChooseFrom(const ClassicFont& font, bool bold, bool italic);
  FaceChoice Fallback(bool bold, bool italic);
  Layout LayOut(const TextStyle& style, const std::uint8_t* text, std::size_t n);
  bool SetSize(FT_Face face, double pixelsPerEm);
  // A glyph's outline at a size with the face's shaping (the font's narrow
  // width, made-up italic and bold) applied, loaded once and kept: a
  // picture sets the same few glyphs thousands of times. Null when the
  // glyph has no outline.
  struct CachedGlyph {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;
    int flags = 0;
    std::uint64_t id = 0;  // names its coverages in coverageCache_
  };
  const CachedGlyph* Shaped(const PlacedGlyph& glyph, double widthScale, double pixelsPerEm, double scale);
  void DrawBatch(OutlineBatch* glyphs, OutlineBatch* underline, const std::vector<BatchGlyph>& pieces,
                 DeviceOrigin origin, std::uint8_t face, double scale, const CoverageSink& sink);
  void DrawPieces(OutlineBatch* glyphs, const std::vector<BatchGlyph>& pieces, DeviceOrigin origin,
                  const CoverageSink& sink);
  const CoverageMask* Coverage(const OutlineBatch& glyphs, const BatchGlyph& piece);
  const ClassicFont& FontOf(const TextStyle& style);

  FT_Library library_;
  std::map<std::pair<std::string, int>, FT_Face> faces_;
  std::map<std::tuple<const ClassicFont*, bool, bool>, FaceChoice> choices_;
  std::map<std::pair<bool, bool>, FaceChoice> fallbacks_;
  std::map<FT_Face, FT_F26Dot6> sizes_;
  using GlyphKey = std::tuple<FT_Face, FT_UInt, FT_F26Dot6, long, bool, long>;
  std::map<GlyphKey, std::optional<CachedGlyph>> glyphCache_;
  std::size_t glyphCachePoints_ = 0;
  std::uint64_t nextGlyphId_ = 1;
  // A glyph's coverage at a position within a pixel across (1/64ths) and a
  // height in its batch (26.6), rasterised once: by its outline's id, the
  // position and whether the batch reversed it.
  using CoverageKey = std::tuple<std::uint64_t, FT_Pos, FT_Pos, bool>;
  std::map<CoverageKey, std::optional<CoverageMask>> coverageCache_;
  std::size_t coverageCacheBytes_ = 0;
  // The last font looked up by number and name: a picture's runs mostly
  // keep theirs.
  std::int16_t lastFontNumber_ = 0;
  std::string lastFontName_;
  const ClassicFont* lastFont_ = nullptr;
};

// Enough for every glyph of a few faces at a few sizes; past it the cache
// starts again (a hostile picture of many sizes cannot grow it without end).
constexpr std::size_t kGlyphCachePoints = std::size_t{1} << 20;
// The coverages kept, in bytes of coverage, and the largest glyph kept (a
// glyph larger is rasterised each time, as it costs more than it repeats).
constexpr std::size_t kCoverageCacheBytes = std::size_t{4} << 20;
constexpr std::int64_t kMaxCachedGlyphPixels = 128 * 128;

std::atomic<bool> coverageCacheOn{true};

const FreeTypeTextEngine::CachedGlyph* FreeTypeTextEngine::Shaped(const PlacedGlyph& glyph, double widthScale,
                                                                  double pixelsPerEm, double scale) {
  FT_Face face = glyph.choice.face;
  const auto size = static_cast<FT_F26Dot6>(std::lround(pixelsPerEm * 64.0));
  const auto strength = glyph.choice.synthBold ? static_cast<long>(std::lround(scale * 64)) : 0L;
  const GlyphKey key{face, glyph.index, size, std::lround(widthScale * 65536.0), glyph.choice.synthItalic, strength};
  if (const auto it = glyphCache_.find(key); it != glyphCache_.end()) return it->second ? &*it->second : nullptr;
  std::optional<CachedGlyph> entry;
  if (SetSize(face, pixelsPerEm) && Ft().FT_Load_Glyph(face, glyph.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
      face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points > 0) {
    FT_Outline* outline = &face->glyph->outline;
    if (widthScale != 1.0 || glyph.choice.synthItalic) {
      const FT_Matrix shape{Fixed(widthScale), Fixed(glyph.choice.synthItalic ? kItalicShear : 0.0), 0, 0x10000};
      Ft().FT_Outline_Transform(outline, &shape);
    }
    if (glyph.choice.synthBold) {
      // QuickDraw's bold smears each glyph one pixel to the right.
      Ft().FT_Outline_EmboldenXY(outline, strength, 0);
      Ft().FT_Outline_Translate(outline, strength / 2, 0);
    }
    entry.emplace();
    entry->points.assign(outline->points, outline->points + outline->n_points);
    entry->tags.assign(outline->tags, outline->tags + outline->n_points);
    entry->contours.assign(outline->contours, outline->contours + outline->n_contours);
    entry->flags = outline->flags;
  }
  const std::size_t points = entry ? entry->points.size() : 0;
  if (glyphCachePoints_ + points > kGlyphCachePoints) {
    glyphCache_.clear();
    glyphCachePoints_ = 0;
    coverageCache_.clear();  // their ids are not given again: only to free them
    coverageCacheBytes_ = 0;
  }
  glyphCachePoints_ += points + 1;
  if (entry) entry->id = nextGlyphId_++;
  const auto [it, inserted] = glyphCache_.emplace(key, std::move(entry));
  return it->second ? &*it->second : nullptr;
}

FT_Face FreeTypeTextEngine::OpenFace(const FontFile& file) {
  auto key = std::make_pair(file.path, file.index);
  auto it = faces_.find(key);
  if (it != faces_.end()) return it->second;
  FT_Face face = nullptr;
  if (Ft().FT_New_Face(library_, file.path.c_str(), file.index, &face) != 0 || !FT_IS_SCALABLE(face) ||
      face->units_per_EM == 0) {
    if (face != nullptr) Ft().FT_Done_Face(face);
    face = nullptr;
  } else if (Ft().FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    Ft().FT_Done_Face(face);
    face = nullptr;
  }
  faces_.emplace(std::move(key), face);
  return face;
}

FaceChoice FreeTypeTextEngine::ChooseFrom(const ClassicFont& font, bool bold, bool italic) {
  for (const char* family : font.freeFamilies) {
    if (family == nullptr) break;
    if (!FamilyInstalled(family)) continue;
    std::optional<FontFile> file = FindFontFile(family, bold, italic);
    if (!file) continue;
    if (FT_Face face = OpenFace(*file)) return FaceChoice{face, bold && !file->bold, italic && !file->italic};
  }
  return {};
}

FaceChoice FreeTypeTextEngine::Choose(const ClassicFont& font, bool bold, bool italic) {
  bold = bold || font.heavy;
  italic = italic || font.slanted;
  auto key = std::make_tuple(&font, bold, italic);
  auto it = choices_.find(key);
  if (it != choices_.end()) return it->second;
  FaceChoice choice = ChooseFrom(font, bold, italic);
  if (choice.face == nullptr) choice = ChooseFrom(ApplicationFont(), bold, italic);
  if (choice.face == nullptr) {
    if (std::optional<FontFile> any = AnyScalableFont()) {
      if (FT_Face face = OpenFace(*any)) choice = FaceChoice{face, bold && !any->bold, italic && !any->italic};
    }
  }
  choices_.emplace(key, choice);
  return choice;
}

// For characters the chosen face lacks (the command-key glyphs in Liberation,
// say): the widest-coverage free face.
FaceChoice FreeTypeTextEngine::Fallback(bool bold, bool italic) {
  auto key = std::make_pair(bold, italic);
  auto it = fallbacks_.find(key);
  if (it != fallbacks_.end()) return it->second;
  FaceChoice choice;
  for (const char* family : kFallbackFamilies) {
    if (!FamilyInstalled(family)) continue;
    std::optional<FontFile> file = FindFontFile(family, bold, italic);
    if (!file) continue;
    if (FT_Face face = OpenFace(*file)) {
      choice = FaceChoice{face, bold && !file->bold, italic && !file->italic};
      break;
    }
  }
  fallbacks_.emplace(key, choice);
  return choice;
}

const ClassicFont& FreeTypeTextEngine::FontOf(const TextStyle& style) {
  if (lastFont_ == nullptr || style.fontNumber != lastFontNumber_ || style.fontName != lastFontName_) {
    lastFont_ = &ClassicFontFor(style.fontNumber, style.fontName);
    lastFontNumber_ = style.fontNumber;
    lastFontName_ = style.fontName;
  }
  return *lastFont_;
}

Layout FreeTypeTextEngine::LayOut(const TextStyle& style, const std::uint8_t* text, std::size_t n) {
  Layout layout;
  const ClassicFont& font = FontOf(style);
  const bool bold = (style.face & kFaceBold) != 0;
  const bool italic = (style.face & kFaceItalic) != 0;
  layout.primary = Choose(font, bold, italic);
  layout.widthScale = font.widthScale;
  if (layout.primary.face == nullptr || text == nullptr) return layout;
  const std::int32_t size = EffectiveSize(style);
  const double styleExtra = StyleExtra(style.face);
  layout.glyphs.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t c = CharacterOf(font.encoding, text[i]);
    PlacedGlyph glyph;
    glyph.choice = layout.primary;
    glyph.index = c != 0 ? Ft().FT_Get_Char_Index(layout.primary.face, c) : 0;
    if (glyph.index == 0 && c != 0) {
      const FaceChoice fallback = Fallback(bold || font.heavy, italic || font.slanted);
      if (fallback.face != nullptr) {
        if (FT_UInt index = Ft().FT_Get_Char_Index(fallback.face, c); index != 0) {
          glyph.choice = fallback;
          glyph.index = index;
        }
      }
    }
    // Control codes the font has no glyph for take no room; any other
    // character it lacks is drawn as its missing-glyph box.
    if (glyph.index == 0 && IsControl(c)) continue;
    FT_Fixed units = 0;
    if (Ft().FT_Get_Advance(glyph.choice.face, glyph.index, FT_LOAD_NO_SCALE, &units) != 0) units = 0;
    // In points, not device pixels, so the line scales exactly.
    const double outline = static_cast<double>(units) * size * layout.widthScale /
                           static_cast<double>(glyph.choice.face->units_per_EM);
    double advance = GlyphAdvance(font, size, outline);
    glyph.squeeze = GlyphSqueeze(outline, advance);
    advance += styleExtra;
    if (glyph.choice.synthBold) advance += kMadeUpBoldExtra;
    glyph.pen = layout.advance;
    glyph.advance = advance;
    layout.advance += advance;
    layout.glyphs.push_back(glyph);
  }
  return layout;
}

bool FreeTypeTextEngine::SetSize(FT_Face face, double pixelsPerEm) {
  const auto size = static_cast<FT_F26Dot6>(std::lround(pixelsPerEm * 64.0));
  auto it = sizes_.find(face);
  if (it != sizes_.end() && it->second == size) return true;
  // At 72 dpi a point is a pixel.
  if (Ft().FT_Set_Char_Size(face, 0, size, 72, 72) != 0) {
    sizes_.erase(face);
    return false;
  }
  sizes_[face] = size;
  return true;
}

double FreeTypeTextEngine::Measure(const TextStyle& style, const std::uint8_t* text, std::size_t n, double scale) {
  if (!std::isfinite(scale) || scale <= 0) return 0;
  return LayOut(style, text, n).advance * scale;
}

FontMetrics FreeTypeTextEngine::Metrics(const TextStyle& style, double scale) {
  FontMetrics metrics;
  if (!std::isfinite(scale) || scale <= 0) return metrics;
  const ClassicFont& font = FontOf(style);
  const FaceChoice choice =
      Choose(font, (style.face & kFaceBold) != 0, (style.face & kFaceItalic) != 0);
  if (choice.face == nullptr) return metrics;
  const double perUnit = EffectiveSize(style) * scale / static_cast<double>(choice.face->units_per_EM);
  metrics.ascent = choice.face->ascender * perUnit;
  metrics.descent = -choice.face->descender * perUnit;
  const double lineGap = choice.face->height - (choice.face->ascender - choice.face->descender);
  metrics.leading = lineGap > 0 ? lineGap * perUnit : 0;
  return metrics;
}

// A rectangle along the baseline, in the glyphs' orientation.
void AppendRectangle(OutlineBatch* batch, double left, double right, double bottom, double top, const FT_Matrix& turn,
                     bool turned, double dx, double dy) {
  FT_Vector points[4] = {{static_cast<FT_Pos>(std::lround(left * 64)), static_cast<FT_Pos>(std::lround(bottom * 64))},
                         {static_cast<FT_Pos>(std::lround(left * 64)), static_cast<FT_Pos>(std::lround(top * 64))},
                         {static_cast<FT_Pos>(std::lround(right * 64)), static_cast<FT_Pos>(std::lround(top * 64))},
                         {static_cast<FT_Pos>(std::lround(right * 64)), static_cast<FT_Pos>(std::lround(bottom * 64))}};
  char tags[4] = {FT_CURVE_TAG_ON, FT_CURVE_TAG_ON, FT_CURVE_TAG_ON, FT_CURVE_TAG_ON};
  short contours[1] = {3};
  FT_Outline outline{};
  outline.n_points = 4;
  outline.n_contours = 1;
  outline.points = points;
  outline.tags = tags;
  outline.contours = contours;
  if (turned) Ft().FT_Outline_Transform(&outline, &turn);
  Ft().FT_Outline_Translate(&outline, static_cast<FT_Pos>(std::lround(dx * 64)), static_cast<FT_Pos>(std::lround(dy * 64)));
  if (batch->Fits(outline)) batch->Append(&outline);
}

double FreeTypeTextEngine::Draw(const TextStyle& style, const std::uint8_t* text, std::size_t n, double x, double y,
                                double scale, double angle, const CoverageSink& sink) {
  if (!std::isfinite(scale) || scale <= 0) return 0;
  Layout layout = LayOut(style, text, n);
  const double advance = layout.advance * scale;
  if (layout.glyphs.empty() || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle)) return advance;
  const double pixelsPerEm = EffectiveSize(style) * scale;
  if (pixelsPerEm < kMinPixelsPerEm || pixelsPerEm > kMaxPixelsPerEm) return advance;

  const double radians = std::fmod(angle, 360.0) * kPi / 180.0;
  const double cosine = std::cos(radians);
  const double sine = std::sin(radians);
  const bool turned = std::fmod(angle, 360.0) != 0;
  // Clockwise on a y-down device is this matrix in FreeType's y-up space.
  const FT_Matrix turn{Fixed(cosine), Fixed(sine), Fixed(-sine), Fixed(cosine)};

  const bool ring = (style.face & (kFaceOutline | kFaceShadow)) != 0;
  const bool underline = (style.face & kFaceUnderline) != 0;
  double underlineCentre = 0;  // y up, pixels
  double underlineThickness = 0;
  if (underline) {
    FT_Face face = layout.primary.face;
    const double perUnit = pixelsPerEm / static_cast<double>(face->units_per_EM);
    const double thickness = face->underline_thickness > 0 ? face->underline_thickness : face->units_per_EM / 14.0;
    const double position = face->underline_position != 0 ? face->underline_position : -face->units_per_EM / 10.0;
    underlineCentre = position * perUnit;
    // Never thinner than QuickDraw's one pixel at 72 dpi, so it shows.
    underlineThickness = std::max(thickness * perUnit, scale);
  }

  OutlineBatch glyphs;
  OutlineBatch underlines;
  // Unturned plain glyphs, each alone in its pixels, are drawn from their
  // coverage cache (DrawPieces); the rest as one batch.
  const bool pieceByPiece = coverageCacheOn && !turned && !ring && !underline;
  std::vector<BatchGlyph> pieces;
  std::vector<FT_Vector> scratchPoints;
  std::vector<char> scratchTags;
  std::vector<short> scratchContours;
  constexpr double kLimit = 2147483647.0 - kBatchSpan;
  auto originFor = [&](double gx, double gy, DeviceOrigin* origin) {
    if (std::fabs(gx) > kLimit || std::fabs(gy) > kLimit) return false;
    origin->x = static_cast<std::int64_t>(std::floor(gx));
    origin->y = static_cast<std::int64_t>(std::floor(gy));
    return true;
  };
  DeviceOrigin origin;
  bool haveOrigin = false;
  auto flush = [&]() {
    if (haveOrigin) DrawBatch(&glyphs, &underlines, pieces, origin, style.face, scale, sink);
    glyphs.Clear();
    pieces.clear();
    underlines.Clear();
  };

  // How far from its pen position any glyph of these faces can reach, in
  // device pixels, whatever its turn: the faces' own boxes, widened for the
  // styles. A glyph whose reach misses the wanted area is not loaded.
  double reach = 0;
  {
    const auto faceReach = [&](FT_Face face) {
      if (face == nullptr) return;
      const double perUnit = pixelsPerEm / static_cast<double>(face->units_per_EM);
      const double box = std::max({std::abs(static_cast<double>(face->bbox.xMin)),
                                   std::abs(static_cast<double>(face->bbox.xMax)),
                                   std::abs(static_cast<double>(face->bbox.yMin)),
                                   std::abs(static_cast<double>(face->bbox.yMax)), double(face->units_per_EM)});
      reach = std::max(reach, box * perUnit * (std::max(layout.widthScale, 1.0) + kItalicShear) * 1.5);
    };
    faceReach(layout.primary.face);
    for (const PlacedGlyph& glyph : layout.glyphs) {
      if (glyph.choice.face != layout.primary.face) {
        faceReach(glyph.choice.face);
        break;
      }
    }
    reach += 4 * scale + 4;  // bold's smear, the outline's ring and the shadow's shift
  }

  for (const PlacedGlyph& glyph : layout.glyphs) {
    const double pen = glyph.pen * scale;
    const double gx = x + pen * cosine;
    const double gy = y + pen * sine;
    const double glyphReach = reach + (underline ? std::abs(glyph.advance) * scale + std::abs(underlineCentre) +
                                                       underlineThickness
                                                 : 0.0);
    if (sink.work != nullptr && *sink.work > sink.workLimit) break;
    if (!sink.Wanted(gx - glyphReach, gy - glyphReach, gx + glyphReach, gy + glyphReach)) continue;
    if (!haveOrigin || std::fabs(gx - static_cast<double>(origin.x)) > kBatchSpan ||
        std::fabs(gy - static_cast<double>(origin.y)) > kBatchSpan) {
      flush();
      haveOrigin = originFor(gx, gy, &origin);
      if (!haveOrigin) continue;
    }
    const double dx = gx - static_cast<double>(origin.x);
    const double dy = -(gy - static_cast<double>(origin.y));  // y up
    if (underline && glyph.advance > 0) {
      OutlineBatch* target = ring ? &underlines : &glyphs;
      if (!target->Fits(4, 1)) flush();
      AppendRectangle(target, 0, glyph.advance * scale, underlineCentre - underlineThickness / 2,
                      underlineCentre + underlineThickness / 2, turn, turned, dx, dy);
    }
    const CachedGlyph* cached = Shaped(glyph, layout.widthScale * glyph.squeeze, pixelsPerEm, scale);
    if (cached == nullptr) continue;
    // The cached outline, copied to be turned and placed.
    scratchPoints.assign(cached->points.begin(), cached->points.end());
    scratchTags.assign(cached->tags.begin(), cached->tags.end());
    scratchContours.assign(cached->contours.begin(), cached->contours.end());
    FT_Outline placed{};
    placed.n_points = static_cast<short>(scratchPoints.size());
    placed.n_contours = static_cast<short>(scratchContours.size());
    placed.points = scratchPoints.data();
    placed.tags = scratchTags.data();
    placed.contours = scratchContours.data();
    placed.flags = cached->flags;
    FT_Outline* outline = &placed;
    if (turned) Ft().FT_Outline_Transform(outline, &turn);
    const auto tx = static_cast<FT_Pos>(std::lround(dx * 64));
    const auto ty = static_cast<FT_Pos>(std::lround(dy * 64));
    Ft().FT_Outline_Translate(outline, tx, ty);
    if (!glyphs.Fits(*outline)) {
      DrawBatch(&glyphs, &underlines, pieces, origin, style.face, scale, sink);
      glyphs.Clear();
      underlines.Clear();
      pieces.clear();
      if (!glyphs.Fits(*outline)) continue;
    }
    if (pieceByPiece && outline->n_points > 0 && outline->n_contours > 0) {
      BatchGlyph piece;
      piece.id = cached->id;
      piece.tx = tx;
      piece.ty = ty;
      piece.reversed = Ft().FT_Outline_Get_Orientation(outline) == FT_ORIENTATION_POSTSCRIPT;  // as Append does
      piece.firstPoint = glyphs.PointCount();
      piece.points = static_cast<std::size_t>(outline->n_points);
      piece.firstContour = glyphs.ContourCount();
      piece.contours = static_cast<std::size_t>(outline->n_contours);
      pieces.push_back(piece);
    }
    glyphs.Append(outline);
  }
  flush();
  return advance;
}

// A glyph's coverage at its position within a pixel across and its height
// in the batch, rasterised on first use: the glyph's points in the batch
// moved back by its whole pixels across, so that the rasterizer sees what
// it sees in the batch less a shift it gives the same coverage for. (Not
// so down: a whole-pixel shift there changes some edge pixels by a unit or
// two, so the height is kept as it is; a line's glyphs share it anyway,
// within a pixel of the batch's origin.) Null when the glyph is too large
// to keep.
const CoverageMask* FreeTypeTextEngine::Coverage(const OutlineBatch& glyphs, const BatchGlyph& piece) {
  const FT_Pos fx = piece.tx & 63;
  const CoverageKey key{piece.id, fx, piece.ty, piece.reversed};
  if (const auto it = coverageCache_.find(key); it != coverageCache_.end()) return it->second ? &*it->second : nullptr;
  OutlineBatch one;
  one.AppendFrom(glyphs, piece.firstPoint, piece.points, piece.firstContour, piece.contours);
  FT_Outline outline = one.View();
  Ft().FT_Outline_Translate(&outline, -(piece.tx - fx), 0);
  FT_BBox box;
  Ft().FT_Outline_Get_CBox(&outline, &box);
  // The box OutlineClip would give it alone: every cell it touches, and one
  // more pixel each side.
  std::optional<CoverageMask> mask;
  const std::int64_t left = (static_cast<std::int64_t>(box.xMin) >> 6) - 1;
  const std::int64_t bottom = (static_cast<std::int64_t>(box.yMin) >> 6) - 1;
  const std::int64_t right = ((static_cast<std::int64_t>(box.xMax) + 63) >> 6) + 1;
  const std::int64_t top = ((static_cast<std::int64_t>(box.yMax) + 63) >> 6) + 1;
  if ((right - left) * (top - bottom) <= kMaxCachedGlyphPixels) {
    mask.emplace();
    mask->left = static_cast<std::int32_t>(left);
    mask->bottom = static_cast<std::int32_t>(bottom);
    mask->width = static_cast<std::int32_t>(right - left);
    mask->height = static_cast<std::int32_t>(top - bottom);
    mask->alpha.assign(static_cast<std::size_t>(mask->width) * static_cast<std::size_t>(mask->height), 0);
    mask->delivered.assign(mask->alpha.size(), 0);
    RenderOutlineToMask(library_, &outline, &*mask);
  }
  const std::size_t bytes = (mask ? 2 * mask->alpha.size() : 0) + 64;  // and the entry itself, roughly
  if (coverageCacheBytes_ + bytes > kCoverageCacheBytes) {
    coverageCache_.clear();
    coverageCacheBytes_ = 0;
  }
  coverageCacheBytes_ += bytes;
  const auto [it, inserted] = coverageCache_.emplace(key, std::move(mask));
  return it->second ? &*it->second : nullptr;
}

// The batch as RenderOutlineToSink draws it, in parts: a pixel's coverage
// comes only from the glyphs whose boxes hold it (each glyph's contours are
// closed, so none carries coverage past its box), so a glyph whose box
// meets no other's is its own coverage, moved by whole pixels, and the
// others are one outline as before. The same pixels, the same values, the
// same work counted.
void FreeTypeTextEngine::DrawPieces(OutlineBatch* glyphs, const std::vector<BatchGlyph>& pieces, DeviceOrigin origin,
                                    const CoverageSink& sink) {
  FT_Outline shape = glyphs->View();
  FT_BBox clip;
  if (!OutlineClip(shape, origin, sink, &clip)) return;
  struct PixelBox {
    std::int64_t left, bottom, right, top;
  };
  std::vector<PixelBox> boxes(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const FT_Vector* p = glyphs->Points() + pieces[i].firstPoint;
    FT_Pos xMin = p[0].x, xMax = p[0].x, yMin = p[0].y, yMax = p[0].y;
    for (std::size_t k = 1; k < pieces[i].points; ++k) {
      xMin = std::min(xMin, p[k].x);
      xMax = std::max(xMax, p[k].x);
      yMin = std::min(yMin, p[k].y);
      yMax = std::max(yMax, p[k].y);
    }
    boxes[i] = {static_cast<std::int64_t>(xMin) >> 6, static_cast<std::int64_t>(yMin) >> 6,
                (static_cast<std::int64_t>(xMax) + 63) >> 6, (static_cast<std::int64_t>(yMax) + 63) >> 6};
  }
  // Which boxes meet another: by left edge, each against those starting
  // before it ends.
  std::vector<std::size_t> order(pieces.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return boxes[a].left < boxes[b].left; });
  std::vector<bool> alone(pieces.size(), true);
  for (std::size_t a = 0; a < order.size(); ++a) {
    const PixelBox& p = boxes[order[a]];
    for (std::size_t b = a + 1; b < order.size() && boxes[order[b]].left < p.right; ++b) {
      const PixelBox& q = boxes[order[b]];
      if (q.bottom < p.top && p.bottom < q.top) alone[order[a]] = alone[order[b]] = false;
    }
  }
  OutlineBatch rest;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const BatchGlyph& piece = pieces[i];
    const CoverageMask* mask = alone[i] ? Coverage(*glyphs, piece) : nullptr;
    if (mask != nullptr) {
      EmitMaskInClip(*mask, (piece.tx - (piece.tx & 63)) / 64, 0, clip, origin, sink);
    } else {
      rest.AppendFrom(*glyphs, piece.firstPoint, piece.points, piece.firstContour, piece.contours);
    }
  }
  if (!rest.Empty()) {
    FT_Outline others = rest.View();
    RenderOutlineInClip(library_, &others, origin, sink, clip);
  }
}

// The outline style draws a one-point ring round the glyphs and leaves them
// hollow; shadow adds the ring's copy one point right and down, as QuickDraw
// draws an outline heavier on the right and bottom.
void FreeTypeTextEngine::DrawBatch(OutlineBatch* glyphs, OutlineBatch* underline,
                                   const std::vector<BatchGlyph>& pieces, DeviceOrigin origin, std::uint8_t face,
                                   double scale, const CoverageSink& sink) {
  if (!pieces.empty()) {
    DrawPieces(glyphs, pieces, origin, sink);  // no ring and no underline with them
  } else if (!glyphs->Empty()) {
    FT_Outline shape = glyphs->View();
    const bool ring = (face & (kFaceOutline | kFaceShadow)) != 0;
    bool drawn = false;
    if (ring) {
      const auto radius = static_cast<FT_Fixed>(std::lround(scale * 64));
      const std::int32_t shift = (face & kFaceShadow) ? static_cast<std::int32_t>(std::ceil(scale)) : 0;
      FT_Stroker stroker = nullptr;
      CoverageMask inside;
      CoverageMask around;
      if (radius > 0 && Ft().FT_Stroker_New(library_, &stroker) == 0) {
        Ft().FT_Stroker_Set(stroker, radius, FT_STROKER_LINECAP_BUTT, FT_STROKER_LINEJOIN_ROUND, 0);
        FT_UInt points = 0;
        FT_UInt contours = 0;
        const FT_StrokerBorder border = Ft().FT_Outline_GetOutsideBorder(&shape);
        FT_Outline grown{};
        const std::int32_t grow = static_cast<std::int32_t>(std::ceil(scale)) + 1;
        if (Ft().FT_Stroker_ParseOutline(stroker, &shape, false) == 0 &&
            Ft().FT_Stroker_GetBorderCounts(stroker, border, &points, &contours) == 0 && points > 0 &&
            points <= static_cast<FT_UInt>(OutlineBatch::kMaxPoints) * 4 &&
            Ft().FT_Outline_New(library_, points, static_cast<FT_Int>(contours), &grown) == 0) {
          grown.n_points = 0;
          grown.n_contours = 0;
          Ft().FT_Stroker_ExportBorder(stroker, border, &grown);
          if (MaskBoxFor(shape, grow, shift, shift, kMaxMaskPixels, origin, sink, &around)) {
            inside = around;
            RenderOutlineToMask(library_, &shape, &inside);
            RenderOutlineToMask(library_, &grown, &around);
            if (shift > 0) {
              const auto offset = static_cast<FT_Pos>(std::lround(scale * 64));
              Ft().FT_Outline_Translate(&grown, offset, -offset);
              RenderOutlineToMask(library_, &grown, &around);
            }
            for (std::size_t i = 0; i < around.alpha.size(); ++i) {
              around.alpha[i] = static_cast<std::uint8_t>(around.alpha[i] * (255 - inside.alpha[i]) / 255);
            }
            EmitMask(around, origin, sink);
            drawn = true;
          }
          Ft().FT_Outline_Done(library_, &grown);
        }
        Ft().FT_Stroker_Done(stroker);
      }
    }
    if (!drawn) RenderOutlineToSink(library_, &shape, origin, sink);
  }
  if (!underline->Empty()) {
    FT_Outline line = underline->View();
    RenderOutlineToSink(library_, &line, origin, sink);
  }
}

}  // namespace

std::unique_ptr<TextEngine> TextEngine::Create() {
  try {
    if (FreeTypeLibrary() == nullptr || !FontsAvailable()) return nullptr;
    FT_Library library = nullptr;
    if (Ft().FT_Init_FreeType(&library) != 0) return nullptr;
    auto engine = std::make_unique<FreeTypeTextEngine>(library);
    if (!engine->HasAnyFace()) return nullptr;
    return engine;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void SetGlyphCoverageCache(bool on) { coverageCacheOn = on; }

FamilyChoices EngineFamilies(const ClassicFont& font) { return {font.freeFamilies, kMaxFreeFamilies}; }

bool EngineHasFamily(const char* family) { return FamilyInstalled(family); }

}  // namespace pictrender
