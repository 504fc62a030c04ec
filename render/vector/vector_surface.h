// What a vector output needs from the picture: outlines filled by a rule,
// clip groups, tiled patterns, images and text runs. The player's vector
// writer speaks only this; SVG and PDF each implement it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pictrender {

// Picture coordinates in points (1/72 inch), origin at the frame's top left,
// y down. Curves are cubic Beziers.
struct PathVerb {
  enum Kind : std::uint8_t { kMove, kLine, kCubic, kClose } kind;
  double x[3];  // kMove/kLine: x[0]; kCubic: control 1, control 2, end
  double y[3];
};
struct VectorPath {
  std::vector<PathVerb> verbs;
  bool evenOdd = true;  // regions and QuickDraw's coverage are even-odd
};

struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
};

// An image of straight (not premultiplied) RGBA rows, top row first.
struct VectorImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4
  // A JPEG that may be embedded as it stands (no re-encode); empty otherwise.
  // When set, rgba may be empty.
  std::vector<std::uint8_t> jpeg;
};

// A solid colour, or an image tiled from (originX, originY) with one tile of
// tileWidth x tileHeight points; drawn crisp (no smoothing).
struct VectorPaint {
  enum Kind : std::uint8_t { kSolid, kTile } kind = kSolid;
  Rgb8 color;
  VectorImage tile;
  double originX = 0, originY = 0;
  double tileWidth = 8, tileHeight = 8;
};

// One run of text as QuickDraw placed it: each character's pen x (points,
// on the baseline y), in the order drawn.
struct VectorTextRun {
  std::string utf8;                 // the run's characters, Mac Roman decoded
  std::vector<double> charX;        // one per Unicode character of utf8
  double baselineY = 0;
  double size = 12;                 // points
  std::string family;               // the mapped family ("Liberation Serif")
  std::string genericFamily;        // "serif", "sans-serif" or "monospace"
  std::string fontFile;             // the face the raster engine uses, for embedding
  int fontIndex = 0;
  bool bold = false, italic = false, underline = false;
  bool outline = false, shadow = false;
  bool syntheticBold = false;       // the file is not bold: embolden
  bool syntheticItalic = false;     // the file is upright: slant
  Rgb8 color;
  // Turned text: degrees clockwise about (pivotX, pivotY); 0 when upright.
  double angle = 0, pivotX = 0, pivotY = 0;
};

class VectorSurface {
 public:
  virtual ~VectorSurface() = default;
  // The page, in points: the picture frame at 72 points an inch.
  virtual void BeginPage(double width, double height) = 0;
  virtual void FillPath(const VectorPath& path, const VectorPaint& paint) = 0;
  // An image drawn into the rectangle (points), crisp.
  virtual void DrawImage(const VectorImage& image, double x, double y, double width, double height) = 0;
  virtual void DrawText(const VectorTextRun& run) = 0;
  // Clips nest: each PushClip intersects with the clips already pushed;
  // every PushClip is matched by a PopClip before EndPage.
  virtual void PushClip(const VectorPath& path) = 0;
  virtual void PopClip() = 0;
  // A note for the reader of the file (an SVG comment, PDF metadata or a
  // comment in the content); never drawn.
  virtual void Note(const std::string& text) = 0;
  // False when the output could not be made (the reason in `error`).
  virtual bool EndPage(std::vector<std::uint8_t>& out, std::string& error) = 0;
};

}  // namespace pictrender
