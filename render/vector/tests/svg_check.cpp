/*
 * Checks SVG text in two independent ways. ParseSvg runs it through expat, whose callbacks share
 * one ParseState and fill an SvgParse with element counts, text and comments. RasteriseSvg has
 * rsvg-convert draw it to a PNG, which libpng reads back into a Canvas, and MatchingShare scores
 * two canvases by the share of pixels that agree. The scratch files take the caller's name, so two
 * drawings under one name overwrite each other.
 */
#include "svg_check.h"

#include <expat.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace pictest {
namespace {

struct ParseState {
  SvgParse* out;
  // A flag, not a depth: set from a text element's start tag to its end tag, so a tspan inside
  // leaves it set.
  int inText = 0;
};

void Start(void* data, const XML_Char* name, const XML_Char**) {
  auto* s = static_cast<ParseState*>(data);
  const std::string n = name;
  ++s->out->elements;
  if (n == "text") {
    s->inText = 1;
    // Made at the start tag because expat may hand over one element's characters in several calls,
    // each appended to this entry.
    s->out->texts.emplace_back();
  }
  if (n == "path") ++s->out->paths;
  if (n == "image") ++s->out->images;
  if (n == "clipPath") ++s->out->clipPaths;
  if (n == "pattern") ++s->out->patterns;
}
void End(void* data, const XML_Char* name) {
  auto* s = static_cast<ParseState*>(data);
  if (std::string(name) == "text") s->inText = 0;
}
void Characters(void* data, const XML_Char* text, int n) {
  auto* s = static_cast<ParseState*>(data);
  // Expat's text is not null-terminated; n is its length.
  if (s->inText != 0) s->out->texts.back().append(text, static_cast<std::size_t>(n));
}
void Comment(void* data, const XML_Char* text) { static_cast<ParseState*>(data)->out->comments.emplace_back(text); }

bool ReadPng(const std::string& path, pictrender::Canvas* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) return false;
  out->Reset(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height), {});
  for (std::size_t i = 0; i < out->pixels.size(); ++i) {
    // Over white, as the raster canvas's default background.
    const unsigned a = rgba[i * 4 + 3];
    // Adding 127 rounds to the nearest: black at alpha 128 gives (0 + 32385 + 127) / 255 = 127,
    // and alpha 0 gives 255 whatever the colour.
    const auto over = [&](unsigned c) { return static_cast<std::uint8_t>((c * a + 255u * (255u - a) + 127u) / 255u); };
    out->pixels[i] = pictrender::Rgba8{over(rgba[i * 4]), over(rgba[i * 4 + 1]), over(rgba[i * 4 + 2]), 255};
  }
  return true;
}

bool Near(pictrender::Rgba8 a, pictrender::Rgba8 b) {
  const auto d = [](int x, int y) { return x > y ? x - y : y - x; };
  return d(a.r, b.r) <= 2 && d(a.g, b.g) <= 2 && d(a.b, b.b) <= 2;
}

// Looks at the pixel and its eight neighbours, skipping those off the canvas.
bool NearAround(const pictrender::Canvas& c, int x, int y, pictrender::Rgba8 p) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int X = x + dx, Y = y + dy;
      if (X >= 0 && Y >= 0 && X < c.width && Y < c.height && Near(c.At(X, Y), p)) return true;
    }
  }
  return false;
}

}  // namespace

SvgParse ParseSvg(const std::string& svg) {
  SvgParse out;
  ParseState state{&out};
  XML_Parser p = XML_ParserCreate("UTF-8");
  XML_SetUserData(p, &state);
  XML_SetElementHandler(p, Start, End);
  XML_SetCharacterDataHandler(p, Characters);
  XML_SetCommentHandler(p, Comment);
  // The final 1 marks the end of the document, so empty input or an unclosed element is an error
  // too.
  out.wellFormed = XML_Parse(p, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
  if (!out.wellFormed) {
    out.error = std::string(XML_ErrorString(XML_GetErrorCode(p))) + " at line " +
                std::to_string(XML_GetCurrentLineNumber(p));
  }
  XML_ParserFree(p);
  return out;
}

// A missing rsvg-convert only returns false with *why set, while a failed conversion also fails
// the running test.
bool RasteriseSvg(const std::string& svg, const std::string& name, pictrender::Canvas* out, std::string* why,
                  int dpi) {
  if (std::system("command -v rsvg-convert > /dev/null 2>&1") != 0) {
    *why = "rsvg-convert is not installed";
    return false;
  }
  const std::string base = std::string(PICTRENDER_TEST_TMP) + "/" + name;
  {
    // The inner scope closes the file, flushing it before rsvg-convert reads it.
    std::ofstream f(base + ".svg", std::ios::binary);
    f << svg;
  }
  const std::string d = std::to_string(dpi);
  const std::string command = "rsvg-convert --dpi-x " + d + " --dpi-y " + d + " -f png -o '" + base + ".png' '" + base +
                              ".svg' 2>'" + base + ".log'";
  if (std::system(command.c_str()) != 0) {
    *why = "rsvg-convert failed on " + base + ".svg";
    ADD_FAILURE() << *why;
    return false;
  }
  // It draws without a word on its standard error.
  std::ifstream log(base + ".log");
  const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // No return here: a warning fails the test, yet the picture is still read.
  if (!said.empty()) ADD_FAILURE() << "rsvg-convert on " << base << ".svg: " << said;
  if (!ReadPng(base + ".png", out)) {
    *why = "rsvg-convert's PNG did not read";
    return false;
  }
  return true;
}

// From 0 to 1; differing sizes or an empty raster score 0.
double MatchingShare(const pictrender::Canvas& raster, const pictrender::Canvas& vector, bool edgeTolerance) {
  if (raster.width != vector.width || raster.height != vector.height || raster.pixels.empty()) return 0;
  std::size_t matching = 0;
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) {
      const pictrender::Rgba8 r = raster.At(x, y), v = vector.At(x, y);
      // With edgeTolerance, a match in either direction is enough, so an edge drawn one pixel over
      // still counts.
      if (Near(r, v) || (edgeTolerance && (NearAround(raster, x, y, v) || NearAround(vector, x, y, r)))) ++matching;
    }
  }
  return static_cast<double>(matching) / static_cast<double>(raster.pixels.size());
}

}  // namespace pictest
