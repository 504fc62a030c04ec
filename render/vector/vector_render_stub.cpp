// A stand-in for the vector writer until it is built: an SVG page of the
// frame's size, white, with each text run's string as a <text> element;
// PDF is not written. Enough for the interfaces above it to be wired and
// tested on what any writer must give (a valid document, the words).
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "render/text/mac_roman_text.h"
#include "render/vector/vector_render.h"

namespace pictrender {

namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Mac Roman text as XML character data; control codes XML cannot hold are left out.
std::string XmlText(const std::string& bytes) {
  std::string out;
  for (const char byte : bytes) {
    const char32_t c = MacRomanToUnicode(static_cast<std::uint8_t>(byte));
    if (c == U'&') out += "&amp;";
    else if (c == U'<') out += "&lt;";
    else if (c == U'>') out += "&gt;";
    else if (c < 0x20 && c != U'\t') continue;
    else AppendUtf8(out, c);
  }
  return out;
}

}  // namespace

VectorOutcome RenderVector(const Picture& picture, VectorFormat format, const RenderOptions& options,
                           std::vector<std::uint8_t>& out) {
  (void)options;
  VectorOutcome outcome;
  out.clear();
  for (const char* name : kKindNames) outcome.kinds.push_back(KindCount{name});
  if (picture.frame.Empty()) {
    outcome.status = RenderStatus::kEmptyFrame;
    outcome.error = "the picture frame has no pixels";
    return outcome;
  }
  const std::int32_t width = picture.frame.right - picture.frame.left;
  const std::int32_t height = picture.frame.bottom - picture.frame.top;
  outcome.pageWidth = width;
  outcome.pageHeight = height;
  if (format == VectorFormat::kPdf) {
    outcome.error = "PDF output is not built";
    return outcome;
  }
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
                    std::to_string(width) + "pt\" height=\"" + std::to_string(height) + "pt\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(height) + "\">\n<rect width=\"" +
                    std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"#ffffff\"/>\n";
  std::int32_t line = 0;
  for (const Operation& op : picture.ops) {
    const TextOp* text = std::get_if<TextOp>(&op.body);
    if (text == nullptr) continue;
    line += 12;
    svg += "<text x=\"2\" y=\"" + std::to_string(line) + "\" font-family=\"sans-serif\" font-size=\"10\">" +
           XmlText(text->bytes) + "</text>\n";
    ++outcome.textRuns;
    ++outcome.elements;
    for (KindCount& k : outcome.kinds) {
      if (std::string(k.name) == "text") ++k.found, ++k.drawn;
    }
  }
  svg += "</svg>\n";
  out.assign(svg.begin(), svg.end());
  outcome.written = true;
  return outcome;
}

}  // namespace pictrender
