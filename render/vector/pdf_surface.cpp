// The PDF surface over cairo's PDF backend. cairo (with pixman, fontconfig,
// FreeType and their own dependencies) is opened on the first PDF, not
// linked: raster output, by far the most common, must not pay for loading
// it at every start. Only cairo's headers are used at build time.
//
// What cairo is asked to write: paths as filled outlines (even-odd or
// winding), patterns as PDF tiling patterns of the tile's own pixels,
// images at their own resolution with interpolation off, a JPEG as its own
// bytes, and text as text in the font file the raster engine draws with,
// embedded as a subset, each glyph at its QuickDraw pen position and mapped
// back to its characters so the words can be found and copied.
#include <unistd.h>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "render/loader/library_loader.h"
#include "render/vector/pdf_surface.h"

#ifndef PICTRENDER_CAIRO_LIBRARY
#define PICTRENDER_CAIRO_LIBRARY "libcairo.so.2"
#endif

namespace pictrender {
namespace {

constexpr double kPi = 3.14159265358979323846;
// QuickDraw's italic, as the raster engine makes it from an upright face.
constexpr double kItalicShear = 0.2;
// cairo holds device coordinates in 24.8 fixed point; anything farther than
// this is clamped rather than left to wrap round.
constexpr double kReach = 4194304.0;
// cairo's image surfaces are at most this wide and high.
constexpr std::uint32_t kMaxImageSide = 32767;
constexpr std::uint32_t kTileRepeat = 1;
constexpr std::uint32_t kMaxTileSide = 256;

// The entries this surface calls, from the library opened on first use.
struct Cairo {
  decltype(&cairo_pdf_surface_create_for_stream) pdfCreate = nullptr;
  decltype(&cairo_pdf_surface_set_size) pdfSetSize = nullptr;
  decltype(&cairo_surface_finish) surfaceFinish = nullptr;
  decltype(&cairo_surface_status) surfaceStatus = nullptr;
  decltype(&cairo_surface_destroy) surfaceDestroy = nullptr;
  decltype(&cairo_surface_flush) surfaceFlush = nullptr;
  decltype(&cairo_surface_mark_dirty) surfaceMarkDirty = nullptr;
  decltype(&cairo_surface_set_mime_data) surfaceSetMimeData = nullptr;
  decltype(&cairo_image_surface_create) imageCreate = nullptr;
  decltype(&cairo_image_surface_get_data) imageData = nullptr;
  decltype(&cairo_image_surface_get_stride) imageStride = nullptr;
  decltype(&cairo_image_surface_get_width) imageWidth = nullptr;
  decltype(&cairo_image_surface_get_height) imageHeight = nullptr;
  decltype(&cairo_create) create = nullptr;
  decltype(&cairo_destroy) destroy = nullptr;
  decltype(&cairo_status) status = nullptr;
  decltype(&cairo_status_to_string) statusToString = nullptr;
  decltype(&cairo_save) save = nullptr;
  decltype(&cairo_restore) restore = nullptr;
  decltype(&cairo_show_page) showPage = nullptr;
  decltype(&cairo_new_path) newPath = nullptr;
  decltype(&cairo_move_to) moveTo = nullptr;
  decltype(&cairo_line_to) lineTo = nullptr;
  decltype(&cairo_curve_to) curveTo = nullptr;
  decltype(&cairo_close_path) closePath = nullptr;
  decltype(&cairo_rectangle) rectangle = nullptr;
  decltype(&cairo_set_fill_rule) setFillRule = nullptr;
  decltype(&cairo_fill) fill = nullptr;
  decltype(&cairo_stroke) stroke = nullptr;
  decltype(&cairo_clip) clip = nullptr;
  decltype(&cairo_set_line_width) setLineWidth = nullptr;
  decltype(&cairo_set_line_join) setLineJoin = nullptr;
  decltype(&cairo_set_source_rgb) setSourceRgb = nullptr;
  decltype(&cairo_set_source) setSource = nullptr;
  decltype(&cairo_translate) translate = nullptr;
  decltype(&cairo_scale) scale = nullptr;
  decltype(&cairo_rotate) rotate = nullptr;
  decltype(&cairo_get_matrix) getMatrix = nullptr;
  decltype(&cairo_pattern_create_for_surface) patternForSurface = nullptr;
  decltype(&cairo_pattern_set_extend) patternSetExtend = nullptr;
  decltype(&cairo_pattern_set_filter) patternSetFilter = nullptr;
  decltype(&cairo_pattern_set_matrix) patternSetMatrix = nullptr;
  decltype(&cairo_pattern_destroy) patternDestroy = nullptr;
  decltype(&cairo_matrix_init) matrixInit = nullptr;
  // 1.16 and later; without it notes are dropped and the date is cairo's.
  decltype(&cairo_pdf_surface_set_metadata) pdfSetMetadata = nullptr;

  // Text: all or nothing (a cairo built without FreeType and fontconfig
  // writes no text).
  bool text = false;
  decltype(&cairo_ft_font_face_create_for_pattern) ftFaceForPattern = nullptr;
  decltype(&cairo_ft_scaled_font_lock_face) ftLockFace = nullptr;
  decltype(&cairo_ft_scaled_font_unlock_face) ftUnlockFace = nullptr;
  decltype(&cairo_font_face_destroy) fontFaceDestroy = nullptr;
  decltype(&cairo_font_face_status) fontFaceStatus = nullptr;
  decltype(&cairo_font_options_create) optionsCreate = nullptr;
  decltype(&cairo_font_options_destroy) optionsDestroy = nullptr;
  decltype(&cairo_font_options_set_hint_style) optionsSetHintStyle = nullptr;
  decltype(&cairo_font_options_set_hint_metrics) optionsSetHintMetrics = nullptr;
  decltype(&cairo_scaled_font_create) scaledFontCreate = nullptr;
  decltype(&cairo_scaled_font_destroy) scaledFontDestroy = nullptr;
  decltype(&cairo_scaled_font_status) scaledFontStatus = nullptr;
  decltype(&cairo_scaled_font_text_to_glyphs) textToGlyphs = nullptr;
  decltype(&cairo_scaled_font_glyph_extents) glyphExtents = nullptr;
  decltype(&cairo_glyph_free) glyphFree = nullptr;
  decltype(&cairo_text_cluster_free) clusterFree = nullptr;
  decltype(&cairo_set_scaled_font) setScaledFont = nullptr;
  decltype(&cairo_show_text_glyphs) showTextGlyphs = nullptr;
  decltype(&cairo_glyph_path) glyphPath = nullptr;
  // fontconfig's, reached through cairo's own dependencies.
  decltype(&FcPatternCreate) fcPatternCreate = nullptr;
  decltype(&FcPatternAddString) fcPatternAddString = nullptr;
  decltype(&FcPatternAddInteger) fcPatternAddInteger = nullptr;
  decltype(&FcPatternDestroy) fcPatternDestroy = nullptr;
};

// Null when the library or one of the entries drawing needs is missing.
// Opened once, by whichever thread comes first.
const Cairo* CairoLibrary() {
  static const Cairo* const entries = []() -> const Cairo* {
    void* library = OpenLibrary(PICTRENDER_CAIRO_LIBRARY);
    if (library == nullptr) return nullptr;
    static Cairo c;
    const bool found =
        FindEntry(library, "cairo_pdf_surface_create_for_stream", &c.pdfCreate) &&
        FindEntry(library, "cairo_pdf_surface_set_size", &c.pdfSetSize) &&
        FindEntry(library, "cairo_surface_finish", &c.surfaceFinish) &&
        FindEntry(library, "cairo_surface_status", &c.surfaceStatus) &&
        FindEntry(library, "cairo_surface_destroy", &c.surfaceDestroy) &&
        FindEntry(library, "cairo_surface_flush", &c.surfaceFlush) &&
        FindEntry(library, "cairo_surface_mark_dirty", &c.surfaceMarkDirty) &&
        FindEntry(library, "cairo_surface_set_mime_data", &c.surfaceSetMimeData) &&
        FindEntry(library, "cairo_image_surface_create", &c.imageCreate) &&
        FindEntry(library, "cairo_image_surface_get_data", &c.imageData) &&
        FindEntry(library, "cairo_image_surface_get_stride", &c.imageStride) &&
        FindEntry(library, "cairo_image_surface_get_width", &c.imageWidth) &&
        FindEntry(library, "cairo_image_surface_get_height", &c.imageHeight) &&
        FindEntry(library, "cairo_create", &c.create) && FindEntry(library, "cairo_destroy", &c.destroy) &&
        FindEntry(library, "cairo_status", &c.status) && FindEntry(library, "cairo_status_to_string", &c.statusToString) &&
        FindEntry(library, "cairo_save", &c.save) && FindEntry(library, "cairo_restore", &c.restore) &&
        FindEntry(library, "cairo_show_page", &c.showPage) && FindEntry(library, "cairo_new_path", &c.newPath) &&
        FindEntry(library, "cairo_move_to", &c.moveTo) && FindEntry(library, "cairo_line_to", &c.lineTo) &&
        FindEntry(library, "cairo_curve_to", &c.curveTo) && FindEntry(library, "cairo_close_path", &c.closePath) &&
        FindEntry(library, "cairo_rectangle", &c.rectangle) && FindEntry(library, "cairo_set_fill_rule", &c.setFillRule) &&
        FindEntry(library, "cairo_fill", &c.fill) && FindEntry(library, "cairo_stroke", &c.stroke) &&
        FindEntry(library, "cairo_clip", &c.clip) && FindEntry(library, "cairo_set_line_width", &c.setLineWidth) &&
        FindEntry(library, "cairo_set_line_join", &c.setLineJoin) &&
        FindEntry(library, "cairo_set_source_rgb", &c.setSourceRgb) && FindEntry(library, "cairo_set_source", &c.setSource) &&
        FindEntry(library, "cairo_translate", &c.translate) && FindEntry(library, "cairo_scale", &c.scale) &&
        FindEntry(library, "cairo_rotate", &c.rotate) && FindEntry(library, "cairo_get_matrix", &c.getMatrix) &&
        FindEntry(library, "cairo_pattern_create_for_surface", &c.patternForSurface) &&
        FindEntry(library, "cairo_pattern_set_extend", &c.patternSetExtend) &&
        FindEntry(library, "cairo_pattern_set_filter", &c.patternSetFilter) &&
        FindEntry(library, "cairo_pattern_set_matrix", &c.patternSetMatrix) &&
        FindEntry(library, "cairo_pattern_destroy", &c.patternDestroy) &&
        FindEntry(library, "cairo_matrix_init", &c.matrixInit);
    if (!found) return nullptr;  // the library stays open for the process
    FindEntry(library, "cairo_pdf_surface_set_metadata", &c.pdfSetMetadata);
    c.text = FindEntry(library, "cairo_ft_font_face_create_for_pattern", &c.ftFaceForPattern) &&
             FindEntry(library, "cairo_ft_scaled_font_lock_face", &c.ftLockFace) &&
             FindEntry(library, "cairo_ft_scaled_font_unlock_face", &c.ftUnlockFace) &&
             FindEntry(library, "cairo_font_face_destroy", &c.fontFaceDestroy) &&
             FindEntry(library, "cairo_font_face_status", &c.fontFaceStatus) &&
             FindEntry(library, "cairo_font_options_create", &c.optionsCreate) &&
             FindEntry(library, "cairo_font_options_destroy", &c.optionsDestroy) &&
             FindEntry(library, "cairo_font_options_set_hint_style", &c.optionsSetHintStyle) &&
             FindEntry(library, "cairo_font_options_set_hint_metrics", &c.optionsSetHintMetrics) &&
             FindEntry(library, "cairo_scaled_font_create", &c.scaledFontCreate) &&
             FindEntry(library, "cairo_scaled_font_destroy", &c.scaledFontDestroy) &&
             FindEntry(library, "cairo_scaled_font_status", &c.scaledFontStatus) &&
             FindEntry(library, "cairo_scaled_font_text_to_glyphs", &c.textToGlyphs) &&
             FindEntry(library, "cairo_scaled_font_glyph_extents", &c.glyphExtents) &&
             FindEntry(library, "cairo_glyph_free", &c.glyphFree) &&
             FindEntry(library, "cairo_text_cluster_free", &c.clusterFree) &&
             FindEntry(library, "cairo_set_scaled_font", &c.setScaledFont) &&
             FindEntry(library, "cairo_show_text_glyphs", &c.showTextGlyphs) &&
             FindEntry(library, "cairo_glyph_path", &c.glyphPath) &&
             FindEntry(library, "FcPatternCreate", &c.fcPatternCreate) &&
             FindEntry(library, "FcPatternAddString", &c.fcPatternAddString) &&
             FindEntry(library, "FcPatternAddInteger", &c.fcPatternAddInteger) &&
             FindEntry(library, "FcPatternDestroy", &c.fcPatternDestroy);
    return &c;
  }();
  return entries;
}

double Clamp(double v) { return std::clamp(v, -kReach, kReach); }

bool Finite(double v) { return std::isfinite(v); }

// The UTF-8 of one character per entry, in order; a byte that starts no
// well-formed sequence stands alone (and is not drawn).
struct Character {
  std::uint32_t code = 0;
  std::size_t start = 0, length = 0;
  bool valid = false;
};

std::vector<Character> SplitUtf8(const std::string& s) {
  std::vector<Character> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<std::uint8_t>(s[i]);
    std::size_t n = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      n = 1;
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      n = 2;
      code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
      n = 3;
      code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
      n = 4;
      code = lead & 0x07u;
    }
    bool valid = n > 0 && i + n <= s.size();
    for (std::size_t k = 1; valid && k < n; ++k) {
      const auto b = static_cast<std::uint8_t>(s[i + k]);
      if ((b & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (b & 0x3Fu);
    }
    if (!valid) n = 1;
    out.push_back(Character{code, i, n, valid});
    i += n;
  }
  return out;
}

// The width and height a JPEG's frame header gives; false when there is
// none before the data.
bool JpegSize(const std::vector<std::uint8_t>& j, std::uint32_t* width, std::uint32_t* height) {
  if (j.size() < 4 || j[0] != 0xFF || j[1] != 0xD8) return false;
  std::size_t p = 2;
  while (p + 4 <= j.size()) {
    if (j[p] != 0xFF) return false;
    const std::uint8_t marker = j[p + 1];
    if (marker == 0xFF) {  // fill byte
      ++p;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      p += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // end, or scan data before any frame
    const std::size_t length = (std::size_t{j[p + 2]} << 8) | j[p + 3];
    if (length < 2 || p + 2 + length > j.size()) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7) return false;
      *height = (std::uint32_t{j[p + 5]} << 8) | j[p + 6];
      *width = (std::uint32_t{j[p + 7]} << 8) | j[p + 8];
      return *width > 0 && *height > 0;
    }
    p += 2 + length;
  }
  return false;
}

using FontKey = std::pair<std::string, int>;  // file, face in it

class PdfSurface final : public VectorSurface {
 public:
  explicit PdfSurface(const Cairo* c) : c_(c) {}
  ~PdfSurface() override {
    Release();
    for (auto& entry : faces_) {
      if (entry.second != nullptr) c_->fontFaceDestroy(entry.second);
    }
  }
  PdfSurface(const PdfSurface&) = delete;
  PdfSurface& operator=(const PdfSurface&) = delete;

  void BeginPage(double width, double height) override;
  void FillPath(const VectorPath& path, const VectorPaint& paint) override;
  void DrawImage(const VectorImage& image, double x, double y, double width, double height) override;
  void DrawText(const VectorTextRun& run) override;
  void PushClip(const VectorPath& path) override;
  void PopClip() override;
  void Note(const std::string& text) override;
  bool EndPage(std::vector<std::uint8_t>& out, std::string& error) override;

 private:
  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length);
  void Release();
  bool Drawing() const { return cr_ != nullptr && c_->status(cr_) == CAIRO_STATUS_SUCCESS; }
  // The path as cairo's current path; false (and no path) when a
  // coordinate is not a number.
  bool SetPath(const VectorPath& path);
  // Pixels as a cairo image, premultiplied, each pixel `repeat` times
  // across and down; null when they do not make one.
  cairo_surface_t* MakeImage(const VectorImage& image, std::uint32_t repeat = 1);
  cairo_font_face_t* FaceFor(const FontKey& key);
  cairo_scaled_font_t* ScaledFontFor(const VectorTextRun& run);
  void ShowRun(const VectorTextRun& run, cairo_scaled_font_t* font);

  const Cairo* c_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::vector<std::uint8_t> bytes_;
  bool writeFailed_ = false;
  bool ended_ = false;
  std::string pageError_;
  int clipDepth_ = 0;
  std::string notes_;
  std::map<FontKey, cairo_font_face_t*> faces_;
};

cairo_status_t PdfSurface::Write(void* closure, const unsigned char* data, unsigned int length) {
  auto* self = static_cast<PdfSurface*>(closure);
  if (self->writeFailed_) return CAIRO_STATUS_WRITE_ERROR;
  try {
    self->bytes_.insert(self->bytes_.end(), data, data + length);
  } catch (const std::bad_alloc&) {  // never thrown through cairo's C frames
    self->writeFailed_ = true;
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

void PdfSurface::Release() {
  if (cr_ != nullptr) c_->destroy(cr_);
  cr_ = nullptr;
  if (surface_ != nullptr) c_->surfaceDestroy(surface_);  // finishes it if not yet
  surface_ = nullptr;
}

void PdfSurface::BeginPage(double width, double height) {
  if (ended_) return;
  if (!(Finite(width) && Finite(height) && width > 0 && height > 0)) {
    // cairo would write a page of no size: refused at EndPage.
    if (pageError_.empty()) pageError_ = "PDF: the page has no size";
    width = height = 1;
  }
  width = std::min(width, kReach);
  height = std::min(height, kReach);
  if (surface_ != nullptr) {
    // A further page: what is drawn so far is one page, the next begins.
    while (clipDepth_ > 0) PopClip();
    if (cr_ != nullptr) c_->showPage(cr_);
    c_->pdfSetSize(surface_, width, height);
    return;
  }
  surface_ = c_->pdfCreate(&PdfSurface::Write, this, width, height);
  if (c_->pdfSetMetadata != nullptr) {
    // No date: two runs over one picture write the same bytes.
    c_->pdfSetMetadata(surface_, CAIRO_PDF_METADATA_CREATE_DATE, "");
  }
  cr_ = c_->create(surface_);
}

bool PdfSurface::SetPath(const VectorPath& path) {
  c_->newPath(cr_);
  for (const PathVerb& v : path.verbs) {
    const int points = v.kind == PathVerb::kCubic ? 3 : (v.kind == PathVerb::kClose ? 0 : 1);
    for (int k = 0; k < points; ++k) {
      if (!Finite(v.x[k]) || !Finite(v.y[k])) {
        c_->newPath(cr_);
        return false;
      }
    }
  }
  for (const PathVerb& v : path.verbs) {
    switch (v.kind) {
      case PathVerb::kMove: c_->moveTo(cr_, Clamp(v.x[0]), Clamp(v.y[0])); break;
      case PathVerb::kLine: c_->lineTo(cr_, Clamp(v.x[0]), Clamp(v.y[0])); break;
      case PathVerb::kCubic:
        c_->curveTo(cr_, Clamp(v.x[0]), Clamp(v.y[0]), Clamp(v.x[1]), Clamp(v.y[1]), Clamp(v.x[2]), Clamp(v.y[2]));
        break;
      case PathVerb::kClose: c_->closePath(cr_); break;
    }
  }
  c_->setFillRule(cr_, path.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  return true;
}

cairo_surface_t* PdfSurface::MakeImage(const VectorImage& image, std::uint32_t repeat) {
  const std::uint32_t w = image.width, h = image.height;
  if (w == 0 || h == 0 || w > kMaxImageSide / repeat || h > kMaxImageSide / repeat) return nullptr;
  const std::uint64_t pixels = std::uint64_t{w} * h;
  if (image.rgba.size() != pixels * 4) return nullptr;
  bool opaque = true;
  for (std::size_t i = 3; i < image.rgba.size() && opaque; i += 4) opaque = image.rgba[i] == 255;
  // An opaque image needs no soft mask in the file.
  cairo_surface_t* s = c_->imageCreate(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                       static_cast<int>(w * repeat), static_cast<int>(h * repeat));
  if (c_->surfaceStatus(s) != CAIRO_STATUS_SUCCESS) {
    c_->surfaceDestroy(s);
    return nullptr;
  }
  c_->surfaceFlush(s);
  unsigned char* data = c_->imageData(s);
  const auto stride = static_cast<std::size_t>(c_->imageStride(s));
  for (std::uint32_t y = 0; y < h * repeat; ++y) {
    const std::uint8_t* from = image.rgba.data() + std::size_t{y / repeat} * w * 4;
    unsigned char* to = data + y * stride;
    for (std::uint32_t x = 0; x < w; ++x, from += 4) {
      const std::uint32_t a = from[3];
      auto pre = [a](std::uint32_t v) { return (v * a + 127) / 255; };
      const std::uint32_t word = (a << 24) | (pre(from[0]) << 16) | (pre(from[1]) << 8) | pre(from[2]);
      for (std::uint32_t k = 0; k < repeat; ++k, to += 4) std::memcpy(to, &word, 4);  // native-endian words
    }
  }
  c_->surfaceMarkDirty(s);
  return s;
}

void PdfSurface::FillPath(const VectorPath& path, const VectorPaint& paint) {
  if (!Drawing() || !SetPath(path)) return;
  cairo_pattern_t* tile = nullptr;
  if (paint.kind == VectorPaint::kTile && Finite(paint.tileWidth) && Finite(paint.tileHeight) &&
      paint.tileWidth > 0 && paint.tileHeight > 0 && Finite(paint.originX) && Finite(paint.originY)) {
    // Each tile pixel written as a block of pixels: viewers that smooth an
    // image they magnify (poppler, whatever /Interpolate says) then only
    // ever shrink it by whole blocks, which keeps it exact.
    std::uint32_t repeat = kTileRepeat;
    while (repeat > 1 && (paint.tile.width * repeat > kMaxTileSide || paint.tile.height * repeat > kMaxTileSide)) {
      repeat /= 2;
    }
    if (cairo_surface_t* image = MakeImage(paint.tile, repeat)) {
      tile = c_->patternForSurface(image);
      c_->surfaceDestroy(image);  // the pattern holds it
      c_->patternSetExtend(tile, CAIRO_EXTEND_REPEAT);
      c_->patternSetFilter(tile, CAIRO_FILTER_NEAREST);
      // User space to the tile's pixels: one tile of tileWidth x tileHeight
      // points with its corner on the origin.
      const double sx = paint.tile.width * repeat / paint.tileWidth;
      const double sy = paint.tile.height * repeat / paint.tileHeight;
      cairo_matrix_t m;
      c_->matrixInit(&m, sx, 0, 0, sy, -Clamp(paint.originX) * sx, -Clamp(paint.originY) * sy);
      c_->patternSetMatrix(tile, &m);
    }
  }
  if (tile != nullptr) {
    c_->setSource(cr_, tile);
    c_->patternDestroy(tile);
  } else {
    // A solid paint, or a tile that makes no image: its colour.
    c_->setSourceRgb(cr_, paint.color.r / 255.0, paint.color.g / 255.0, paint.color.b / 255.0);
  }
  c_->fill(cr_);
}

void PdfSurface::DrawImage(const VectorImage& image, double x, double y, double width, double height) {
  if (!Drawing()) return;
  if (!(Finite(x) && Finite(y) && Finite(width) && Finite(height) && width > 0 && height > 0)) return;
  cairo_surface_t* s = nullptr;
  std::uint32_t w = image.width, h = image.height;
  std::uint32_t jw = 0, jh = 0;
  if (!image.jpeg.empty() && JpegSize(image.jpeg, &jw, &jh)) {
    // The file's image is the JPEG, placed by the cairo image's extent:
    // the pixels when they are the JPEG's size, else one pixel standing in
    // (cairo writes the JPEG's own size into the file), so that a JPEG's
    // header cannot make us allocate what its data never holds.
    if (jw == image.width && jh == image.height) s = MakeImage(image);
    if (s == nullptr) s = c_->imageCreate(CAIRO_FORMAT_RGB24, 1, 1);
    if (c_->surfaceStatus(s) == CAIRO_STATUS_SUCCESS) {
      void* copy = std::malloc(image.jpeg.size());
      if (copy != nullptr) {
        std::memcpy(copy, image.jpeg.data(), image.jpeg.size());
        if (c_->surfaceSetMimeData(s, CAIRO_MIME_TYPE_JPEG, static_cast<unsigned char*>(copy), image.jpeg.size(),
                                   std::free, copy) != CAIRO_STATUS_SUCCESS) {
          std::free(copy);
        }
      }
    }
    w = static_cast<std::uint32_t>(c_->imageWidth(s));
    h = static_cast<std::uint32_t>(c_->imageHeight(s));
  }
  if (s == nullptr) s = MakeImage(image);
  if (s == nullptr) return;
  if (c_->surfaceStatus(s) != CAIRO_STATUS_SUCCESS) {
    c_->surfaceDestroy(s);
    return;
  }
  cairo_pattern_t* pattern = c_->patternForSurface(s);
  c_->surfaceDestroy(s);
  c_->patternSetFilter(pattern, CAIRO_FILTER_NEAREST);
  c_->save(cr_);
  c_->translate(cr_, Clamp(x), Clamp(y));
  c_->scale(cr_, std::min(width, kReach) / w, std::min(height, kReach) / h);
  c_->setSource(cr_, pattern);
  c_->patternDestroy(pattern);
  c_->newPath(cr_);
  c_->rectangle(cr_, 0, 0, w, h);
  c_->fill(cr_);
  c_->restore(cr_);
}

cairo_font_face_t* PdfSurface::FaceFor(const FontKey& key) {
  if (const auto it = faces_.find(key); it != faces_.end()) return it->second;
  cairo_font_face_t* face = nullptr;
  // Only a file that can be read: for any other cairo would look for a
  // font itself, through fontconfig's own configuration, and draw with
  // whatever it found rather than the raster engine's face.
  if (!key.first.empty() && access(key.first.c_str(), R_OK) == 0) {
    if (FcPattern* pattern = c_->fcPatternCreate()) {
      if (c_->fcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(key.first.c_str())) &&
          c_->fcPatternAddInteger(pattern, FC_INDEX, key.second)) {
        face = c_->ftFaceForPattern(pattern);  // cairo copies the pattern
      }
      c_->fcPatternDestroy(pattern);
    }
  }
  if (face != nullptr && c_->fontFaceStatus(face) != CAIRO_STATUS_SUCCESS) {
    c_->fontFaceDestroy(face);
    face = nullptr;
  }
  faces_.emplace(key, face);
  return face;
}

// The run's face at its size (with the made-up italic's slant); null when
// its file cannot be read or is no font.
cairo_scaled_font_t* PdfSurface::ScaledFontFor(const VectorTextRun& run) {
  cairo_font_face_t* face = FaceFor(FontKey{run.fontFile, run.fontIndex});
  if (face == nullptr) return nullptr;
  cairo_matrix_t fontMatrix, ctm;
  // Font space has y down: a glyph's top is at negative y, pushed right.
  const double shear = run.syntheticItalic ? -kItalicShear * run.size : 0.0;
  c_->matrixInit(&fontMatrix, run.size, 0, shear, run.size, 0, 0);
  c_->getMatrix(cr_, &ctm);
  cairo_font_options_t* options = c_->optionsCreate();
  // Outlines as drawn, not fitted to a pixel grid no PDF has.
  c_->optionsSetHintStyle(options, CAIRO_HINT_STYLE_NONE);
  c_->optionsSetHintMetrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* font = c_->scaledFontCreate(face, &fontMatrix, &ctm, options);
  c_->optionsDestroy(options);
  // A file FreeType cannot open shows here, not on the face.
  if (c_->scaledFontStatus(font) != CAIRO_STATUS_SUCCESS) {
    c_->scaledFontDestroy(font);
    return nullptr;
  }
  return font;
}

void PdfSurface::DrawText(const VectorTextRun& run) {
  if (!Drawing() || !c_->text) return;
  if (!(Finite(run.size) && run.size > 0 && Finite(run.baselineY))) return;
  if (run.angle != 0 && !(Finite(run.angle) && Finite(run.pivotX) && Finite(run.pivotY))) return;
  c_->save(cr_);
  if (run.angle != 0) {
    // Clockwise on the page, whose y grows down: cairo's positive turn.
    c_->translate(cr_, Clamp(run.pivotX), Clamp(run.pivotY));
    c_->rotate(cr_, run.angle * kPi / 180.0);
    c_->translate(cr_, -Clamp(run.pivotX), -Clamp(run.pivotY));
  }
  if (cairo_scaled_font_t* font = ScaledFontFor(run)) {
    c_->setScaledFont(cr_, font);
    ShowRun(run, font);
    c_->scaledFontDestroy(font);
  }
  c_->restore(cr_);
}

void PdfSurface::ShowRun(const VectorTextRun& run, cairo_scaled_font_t* font) {
  const std::vector<Character> chars = SplitUtf8(run.utf8);
  const std::size_t n = std::min(chars.size(), run.charX.size());
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string text;
  double end = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Character& ch = chars[i];
    // Control codes take no room and draw nothing, as on the raster; a
    // byte that is no character neither.
    if (!ch.valid || ch.code < 0x20 || ch.code == 0x7F || !Finite(run.charX[i])) continue;
    cairo_glyph_t* mapped = nullptr;
    int count = 0;
    const char* bytes = run.utf8.data() + ch.start;
    if (c_->textToGlyphs(font, 0, 0, bytes, static_cast<int>(ch.length), &mapped, &count, nullptr, nullptr,
                         nullptr) != CAIRO_STATUS_SUCCESS) {
      continue;
    }
    if (count > 0) {
      cairo_glyph_t g = mapped[0];
      g.x = Clamp(run.charX[i]);
      g.y = Clamp(run.baselineY);
      glyphs.push_back(g);
      clusters.push_back(cairo_text_cluster_t{static_cast<int>(ch.length), 1});
      text.append(bytes, ch.length);
      cairo_text_extents_t extents;
      c_->glyphExtents(font, &mapped[0], 1, &extents);
      end = g.x + extents.x_advance;
    }
    c_->glyphFree(mapped);
  }
  if (glyphs.empty()) return;
  const auto count = static_cast<int>(glyphs.size());
  c_->setSourceRgb(cr_, run.color.r / 255.0, run.color.g / 255.0, run.color.b / 255.0);
  // The glyphs shifted as QuickDraw's bold smears them: one point right.
  std::vector<cairo_glyph_t> smear;
  if (run.syntheticBold) {
    smear = glyphs;
    for (cairo_glyph_t& g : smear) g.x += 1;
  }
  auto glyphsPath = [&](double dx, double dy) {
    std::vector<cairo_glyph_t> moved = glyphs;
    for (cairo_glyph_t& g : moved) {
      g.x += dx;
      g.y += dy;
    }
    c_->glyphPath(cr_, moved.data(), count);
    if (!smear.empty()) {
      for (cairo_glyph_t& g : moved) g.x += 1;
      c_->glyphPath(cr_, moved.data(), count);
    }
  };
  if (run.outline || run.shadow) {
    // Hollow glyphs ringed one point wide (shadow: and a copy of the ringed
    // glyphs one point right and down), the glyphs themselves not drawn.
    // The words are written inside a clip that leaves only the ring, so
    // they stay findable; what little of them shows falls on the ring.
    c_->save(cr_);
    c_->newPath(cr_);
    c_->rectangle(cr_, -kReach, -kReach, 2 * kReach, 2 * kReach);
    glyphsPath(0, 0);
    c_->setFillRule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    c_->clip(cr_);
    c_->showTextGlyphs(cr_, text.data(), static_cast<int>(text.size()), glyphs.data(), count, clusters.data(), count,
                       static_cast<cairo_text_cluster_flags_t>(0));
    c_->setLineWidth(cr_, 2);
    c_->setLineJoin(cr_, CAIRO_LINE_JOIN_ROUND);
    c_->newPath(cr_);
    glyphsPath(0, 0);
    c_->stroke(cr_);
    if (run.shadow) {
      glyphsPath(1, 1);
      c_->setFillRule(cr_, CAIRO_FILL_RULE_WINDING);
      c_->fill(cr_);
      glyphsPath(1, 1);
      c_->stroke(cr_);
    }
    c_->restore(cr_);
  } else {
    c_->showTextGlyphs(cr_, text.data(), static_cast<int>(text.size()), glyphs.data(), count, clusters.data(), count,
                       static_cast<cairo_text_cluster_flags_t>(0));
    if (!smear.empty()) {
      // The smear as outlines: a second run of text would read twice.
      c_->newPath(cr_);
      c_->glyphPath(cr_, smear.data(), count);
      c_->setFillRule(cr_, CAIRO_FILL_RULE_WINDING);
      c_->fill(cr_);
    }
  }
  if (run.underline) {
    // The face's own underline, never thinner than a point, from the first
    // glyph's pen to the last one's advance.
    double centre = run.size / 10.0, thickness = run.size / 14.0;
    if (FT_Face face = c_->ftLockFace(font)) {
      if (face->units_per_EM > 0) {
        const double perUnit = run.size / face->units_per_EM;
        if (face->underline_position != 0) centre = -face->underline_position * perUnit;
        if (face->underline_thickness > 0) thickness = face->underline_thickness * perUnit;
      }
      c_->ftUnlockFace(font);
    }
    thickness = std::max(thickness, 1.0);
    const double start = glyphs.front().x;
    if (end > start) {
      c_->newPath(cr_);
      c_->rectangle(cr_, start, Clamp(run.baselineY) + centre - thickness / 2, end - start, thickness);
      c_->setFillRule(cr_, CAIRO_FILL_RULE_WINDING);
      c_->fill(cr_);
    }
  }
}

void PdfSurface::PushClip(const VectorPath& path) {
  if (cr_ == nullptr) return;
  c_->save(cr_);
  ++clipDepth_;
  if (SetPath(path)) {
    c_->clip(cr_);
  } else {
    // An outline that is no outline clips everything away.
    c_->newPath(cr_);
    c_->rectangle(cr_, 0, 0, 0, 0);
    c_->clip(cr_);
  }
}

void PdfSurface::PopClip() {
  if (cr_ == nullptr || clipDepth_ == 0) return;  // one too many: nothing to undo
  --clipDepth_;
  c_->restore(cr_);
}

void PdfSurface::Note(const std::string& text) {
  if (text.empty() || c_->pdfSetMetadata == nullptr) return;
  // Kept to a readable summary: a picture of many comments must not make
  // the document's information larger than its drawing.
  constexpr std::size_t kMaxNotes = 4096;
  if (notes_.size() >= kMaxNotes) return;
  if (!notes_.empty()) notes_ += "; ";
  notes_ += text.substr(0, kMaxNotes - notes_.size());
}

bool PdfSurface::EndPage(std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  error.clear();
  if (ended_) {
    error = "PDF: the page was already ended";
    return false;
  }
  ended_ = true;
  if (surface_ == nullptr) {
    error = "PDF: no page was begun";
    return false;
  }
  cairo_status_t status = cr_ != nullptr ? c_->status(cr_) : CAIRO_STATUS_SUCCESS;
  if (status == CAIRO_STATUS_SUCCESS && !notes_.empty()) {
    // Only text that is valid UTF-8 goes in; anything else would be refused.
    std::string clean;
    for (const Character& ch : SplitUtf8(notes_)) {
      if (ch.valid && ch.code >= 0x20) clean.append(notes_, ch.start, ch.length);
    }
    c_->pdfSetMetadata(surface_, CAIRO_PDF_METADATA_SUBJECT, clean.c_str());
  }
  while (clipDepth_ > 0) PopClip();
  if (cr_ != nullptr) c_->destroy(cr_);
  cr_ = nullptr;
  c_->surfaceFinish(surface_);
  if (status == CAIRO_STATUS_SUCCESS) status = c_->surfaceStatus(surface_);
  c_->surfaceDestroy(surface_);
  surface_ = nullptr;
  if (!pageError_.empty()) {
    error = pageError_;
  } else if (writeFailed_) {
    error = "PDF: out of memory writing the file";
  } else if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("PDF: ") + c_->statusToString(status);
  }
  if (!error.empty()) {
    bytes_.clear();
    return false;
  }
  out.swap(bytes_);
  return true;
}

}  // namespace

std::unique_ptr<VectorSurface> MakePdfSurface() {
  const Cairo* c = CairoLibrary();
  if (c == nullptr) return nullptr;
  return std::unique_ptr<VectorSurface>(new (std::nothrow) PdfSurface(c));
}

}  // namespace pictrender
