/*
 * Builds an SVG document as one growing string: BeginPage starts it, drawing calls append their
 * elements in call order, and EndPage closes it and hands over the bytes. Numbers, text, colours
 * and path data go through small helpers first, so the drawing methods mostly join ready strings.
 * A clip is a group element left open until its PopClip, so what is drawn in between nests inside
 * it. A patterned fill looks its tile up by content and may write a definition into the same
 * string ahead of its own path.
 */
#include "render/vector/svg_surface.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "render/text/mac_roman_text.h"
#include "render/vector/image_data.h"
#include "render/vector/region_outline.h"

namespace pictrender {
namespace {

// Up to three decimals, trailing zeros dropped, never "-0".
void Number(std::string* out, double v) {
  // SVG has no spelling for NaN or infinity, so they become 0 and the attribute still parses.
  if (!std::isfinite(v)) v = 0;
  // A tiny negative ends as minus zero here: -0.0004 gives -0, which the next step clears.
  v = std::round(v * 1000.0) / 1000.0;
  if (v == 0) v = 0;  // -0 to 0
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  // With three decimals printed, stripping zeros stops at the point at the latest: 10.000 becomes
  // "10." and then "10", 2.500 becomes "2.5".
  std::string s(buf, r.ptr);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  out->append(s);
}

std::string Num(double v) {
  std::string s;
  Number(&s, v);
  return s;
}


// The characters of XML 1.0: surrogates, U+FFFE, U+FFFF and the control characters other than tab,
// line feed and carriage return are refused, even as character references.
bool XmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Text as character data or an attribute value: markup escaped, each
// character XML does not allow (or a broken UTF-8 sequence) as U+FFFD, so
// that the characters keep their count.
std::string Escape(const std::string& utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // Stays U+FFFD for a stray continuation byte or an impossible lead byte, which is then skipped
    // alone.
    char32_t c = 0xFFFD;
    std::size_t n = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      n = 2;
    } else if ((b & 0xF0) == 0xE0) {
      n = 3;
    } else if ((b & 0xF8) == 0xF0) {
      n = 4;
    }
    if (n > 1) {
      // A sequence cut off by the end of the string gives U+FFFD for its lead byte, and reading
      // goes on at the next byte.
      if (i + n > utf8.size()) {
        n = 1;
      } else {
        // Keeps the lead byte's payload bits: the mask is 0x1F for two bytes, 0x0F for three and
        // 0x07 for four.
        c = b & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
          const auto t = static_cast<unsigned char>(utf8[i + k]);
          if ((t & 0xC0) != 0x80) {
            c = 0xFFFD;
            // Skips just the bytes before the one that broke the sequence, so that byte is read
            // again as a start of its own and an ASCII letter there is not lost.
            n = k;
            break;
          }
          c = (c << 6) | (t & 0x3F);
        }
      }
    }
    i += n;
    if (!XmlChar(c)) c = 0xFFFD;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // Tab and line breaks go out as references because a parser turns literal ones in an
      // attribute into spaces, and a literal carriage return in text into a line feed.
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: AppendUtf8(&out, c);
    }
  }
  return out;
}

std::string Color(Rgb8 c) {
  static const char kHex[] = "0123456789abcdef";
  std::string s = "#";
  for (std::uint8_t v : {c.r, c.g, c.b}) {
    s.push_back(kHex[v >> 4]);
    s.push_back(kHex[v & 15]);
  }
  return s;
}

// Gives the d attribute, for example "M10 20 L30 20 L30 40 L10 40 Z". The even-odd flag is not
// part of it, so callers must write the fill or clip rule themselves.
std::string PathData(const VectorPath& path) {
  std::string d;
  for (const PathVerb& v : path.verbs) {
    if (!d.empty()) d.push_back(' ');
    switch (v.kind) {
      case PathVerb::kMove:
      case PathVerb::kLine:
        d.push_back(v.kind == PathVerb::kMove ? 'M' : 'L');
        Number(&d, v.x[0]);
        d.push_back(' ');
        Number(&d, v.y[0]);
        break;
      case PathVerb::kCubic:
        d.push_back('C');
        for (int k = 0; k < 3; ++k) {
          if (k != 0) d.push_back(' ');
          Number(&d, v.x[k]);
          d.push_back(' ');
          Number(&d, v.y[k]);
        }
        break;
      case PathVerb::kClose: d.push_back('Z'); break;
    }
  }
  return d;
}

std::string ImageHref(const VectorImage& image) {
  // JPEG data is embedded as it is, without a second lossy encoding; other images are packed as
  // PNG from their pixels.
  if (!image.jpeg.empty()) return "data:image/jpeg;base64," + Base64(image.jpeg);
  return "data:image/png;base64," + Base64(EncodePng(image));
}

// Said twice for different viewers: one that does not know the CSS value drops it and falls back
// on the SVG 1.1 attribute. The leading space lets it follow another attribute directly.
constexpr const char* kCrisp = " image-rendering=\"optimizeSpeed\" style=\"image-rendering:pixelated\"";

class SvgSurface final : public VectorSurface {
 public:
  void BeginPage(double width, double height) override {
    out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\"";
    // The viewBox repeats the size in points, so one user unit is one point and coordinates are
    // written unscaled.
    out_ += " width=\"" + Num(width) + "pt\" height=\"" + Num(height) + "pt\" viewBox=\"0 0 " + Num(width) + " " +
            Num(height) + "\">\n";
  }

  void FillPath(const VectorPath& path, const VectorPaint& paint) override {
    if (path.verbs.empty()) return;
    std::string fill;
    if (paint.kind == VectorPaint::kSolid) {
      fill = Color(paint.color);
    } else {
      // Must come before the path element is begun, since PatternId may append a definition to
      // out_.
      fill = "url(#" + PatternId(paint) + ")";
    }
    out_ += "<path d=\"" + PathData(path) + "\" fill=\"" + fill + "\"";
    if (path.evenOdd) out_ += " fill-rule=\"evenodd\"";
    // Not smoothed: QuickDraw's shapes cover whole pixels (an oval the
    // pixels whose centres lie inside it), which is what an unsmoothed
    // rasteriser samples; a smoothed edge would be grey where ours is not.
    out_ += " shape-rendering=\"crispEdges\"";
    out_ += "/>\n";
  }

  void DrawImage(const VectorImage& image, double x, double y, double width, double height) override {
    // The pixel size matters just for images that have to be encoded; a JPEG is placed even if its
    // width and height are zero.
    if (image.jpeg.empty() && (image.width == 0 || image.height == 0)) return;
    out_ += "<image x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(width) + "\" height=\"" + Num(height) +
            "\" preserveAspectRatio=\"none\"" + kCrisp + " xlink:href=\"" + ImageHref(image) + "\"/>\n";
  }

  void DrawText(const VectorTextRun& run) override {
    if (run.utf8.empty() || run.charX.empty()) return;
    std::string xs;
    // Characters get their own x, so spacing does not depend on the viewer's font. The list pairs
    // with the characters in order, which is why Escape replaces bad ones instead of dropping
    // them.
    for (double x : run.charX) {
      if (!xs.empty()) xs.push_back(' ');
      Number(&xs, x);
    }
    const std::string family = Escape(run.family.empty() ? run.genericFamily : run.family + ", " + run.genericFamily);
    std::string attrs = " font-family=\"" + family + "\" font-size=\"" + Num(run.size) + "\"";
    if (run.bold || run.syntheticBold) attrs += " font-weight=\"bold\"";
    if (run.italic || run.syntheticItalic) attrs += " font-style=\"italic\"";
    if (run.underline) attrs += " text-decoration=\"underline\"";
    if (run.angle != 0) {
      // The rotation applies to the whole element about the pivot, so the x list and the baseline
      // stay in unturned coordinates.
      attrs += " transform=\"rotate(" + Num(run.angle) + " " + Num(run.pivotX) + " " + Num(run.pivotY) + ")\"";
    }
    const std::string text = Escape(run.utf8);
    const std::string y = Num(run.baselineY);
    const std::string color = Color(run.color);
    // Outline and shadow as the letters' outline: a white fill with a
    // stroke (the shadow's offset copy would write the words twice).
    if (run.outline || run.shadow) {
      // The stroke grows with the type: size 16 gives a width of 1, size 12 gives 0.75. Preserved
      // space keeps runs of blanks from collapsing, which would shift the x list against the
      // letters.
      out_ += "<text x=\"" + xs + "\" y=\"" + y + "\"" + attrs + " fill=\"#ffffff\" stroke=\"" + color +
              "\" stroke-width=\"" + Num(run.size / 16) + "\" xml:space=\"preserve\">" + text + "</text>\n";
    } else {
      out_ += "<text x=\"" + xs + "\" y=\"" + y + "\"" + attrs + " fill=\"" + color + "\" xml:space=\"preserve\">" +
              text + "</text>\n";
    }
  }

  // Nested clips intersect, because the new group lies inside the open ones. An empty path still
  // opens a group, in which nothing shows, so pushes and pops stay paired.
  void PushClip(const VectorPath& path) override {
    const std::string id = "c" + std::to_string(++clips_);
    out_ += "<clipPath id=\"" + id + "\"><path d=\"" + PathData(path) + "\" shape-rendering=\"crispEdges\"";
    if (path.evenOdd) out_ += " clip-rule=\"evenodd\"";
    out_ += "/></clipPath>\n<g clip-path=\"url(#" + id + ")\">\n";
    ++depth_;
  }

  void PopClip() override {
    // A pop with no clip open is ignored, as a stray end tag would make the document malformed.
    if (depth_ == 0) return;
    --depth_;
    out_ += "</g>\n";
  }

  void Note(const std::string& text) override {
    // A comment may not hold "--" nor end in "-".
    std::string safe = Escape(text);
    // Searching again from the same place handles longer runs: "----" becomes "-~--" and then
    // "-~-~".
    for (std::size_t at = safe.find("--"); at != std::string::npos; at = safe.find("--", at)) safe[at + 1] = '~';
    if (!safe.empty() && safe.back() == '-') safe.push_back(' ');
    out_ += "<!-- " + safe + " -->\n";
  }

  bool EndPage(std::vector<std::uint8_t>& out, std::string& error) override {
    // BeginPage leaves the string non-empty and a finished page clears it, so empty means there is
    // no page to end; out is then left untouched.
    if (out_.empty()) {
      error = "no page was begun";
      return false;
    }
    while (depth_ != 0) PopClip();
    out_ += "</svg>\n";
    out.assign(out_.begin(), out_.end());
    out_.clear();
    return true;
  }

 private:
  // One pattern element for each distinct tile, placed before its first use.
  std::string PatternId(const VectorPaint& paint) {
    // The key holds the numbers as they will be written, then the raw pixels, so placements that
    // round to the same text share one pattern. The same tile at another origin gets its own.
    std::string key = Num(paint.originX) + "," + Num(paint.originY) + "," + Num(paint.tileWidth) + "," +
                      Num(paint.tileHeight) + "," + std::to_string(paint.tile.width) + "x" +
                      std::to_string(paint.tile.height) + ":";
    key.append(paint.tile.rgba.begin(), paint.tile.rgba.end());
    auto it = patterns_.find(key);
    if (it != patterns_.end()) return it->second;
    const std::string id = "p" + std::to_string(patterns_.size() + 1);
    patterns_.emplace(std::move(key), id);
    out_ += "<defs><pattern id=\"" + id + "\" patternUnits=\"userSpaceOnUse\" x=\"" + Num(paint.originX) +
            "\" y=\"" + Num(paint.originY) + "\" width=\"" + Num(paint.tileWidth) + "\" height=\"" +
            Num(paint.tileHeight) + "\">";
    // TileCells writes nothing when it declines, so the image can still go into the pattern
    // element already opened.
    if (!TileCells(paint)) {
      out_ += "<image width=\"" + Num(paint.tileWidth) + "\" height=\"" + Num(paint.tileHeight) +
              "\" preserveAspectRatio=\"none\"" + kCrisp + " xlink:href=\"" + ImageHref(paint.tile) + "\"/>";
    }
    out_ += "</pattern></defs>\n";
    return id;
  }

  // A tile of few colours as its cells, one outline per colour: crisp at
  // every scale in every viewer, where an image in a pattern is smoothed
  // by some when enlarged. False (nothing written) for a tile of many.
  bool TileCells(const VectorPaint& paint) {
    const VectorImage& t = paint.tile;
    const std::size_t w = t.width, h = t.height;
    // The size check keeps the pixel reads below inside the buffer.
    if (w == 0 || h == 0 || t.rgba.size() != w * h * 4) return false;
    std::map<std::uint32_t, std::vector<std::int32_t>> runs;  // colour -> rows of runs for FromRowRuns
    constexpr std::size_t kMaxColors = 64;
    // Each colour's list holds, row by row, a count of runs and then their left and right ends. A
    // row of red, red, blue, red adds 2, 0, 2, 3, 4 to red and 1, 2, 3 to blue.
    for (std::size_t y = 0; y < h; ++y) {
      std::map<std::uint32_t, std::vector<std::int32_t>> row;
      for (std::size_t x = 0; x < w;) {
        const std::uint8_t* p = &t.rgba[(y * w + x) * 4];
        std::size_t e = x + 1;
        while (e < w && std::equal(p, p + 4, &t.rgba[(y * w + e) * 4])) ++e;
        // Fully transparent cells get no run, so what lies under the pattern shows through there.
        if (p[3] != 0) {
          const std::uint32_t c = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
          row[c].insert(row[c].end(), {static_cast<std::int32_t>(x), static_cast<std::int32_t>(e)});
        }
        x = e;
      }
      // A colour missing from this row still needs its zero count, or its later rows would move
      // up.
      for (auto& [c, list] : runs) {
        if (row.find(c) == row.end()) list.push_back(0);
      }
      for (auto& [c, r] : row) {
        auto it = runs.find(c);
        if (it == runs.end()) {
          // Giving up midway is harmless to the output, since paths are written after the whole
          // tile has been read.
          if (runs.size() == kMaxColors) return false;
          it = runs.emplace(c, std::vector<std::int32_t>(y, 0)).first;  // no runs in the rows above
        }
        it->second.push_back(static_cast<std::int32_t>(r.size() / 2));
        it->second.insert(it->second.end(), r.begin(), r.end());
      }
    }
    // Scales tile pixels to page units: 16 pixels across a tile 8 wide give 0.5, so a corner at 3
    // lands on 1.5.
    const double sx = paint.tileWidth / static_cast<double>(w), sy = paint.tileHeight / static_cast<double>(h);
    for (const auto& [c, list] : runs) {
      VectorPath path = RegionOutline(Region::FromRowRuns(0, list));
      for (PathVerb& v : path.verbs) {
        for (int k = 0; k < 3; ++k) {
          v.x[k] *= sx;
          v.y[k] *= sy;
        }
      }
      out_ += "<path d=\"" + PathData(path) + "\" fill=\"" +
              Color(Rgb8{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)}) +
              "\" fill-rule=\"evenodd\" shape-rendering=\"crispEdges\"/>";
    }
    return true;
  }

  std::string out_;
  std::map<std::string, std::string> patterns_;
  // Number of the last clip id; it is not lowered on a pop, so ids stay unique.
  std::uint32_t clips_ = 0;
  // Group elements now open, which EndPage must close before the root.
  std::uint32_t depth_ = 0;
};

}  // namespace

std::unique_ptr<VectorSurface> MakeSvgSurface() { return std::make_unique<SvgSurface>(); }

}  // namespace pictrender
