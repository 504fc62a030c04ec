#include "pict2png/picture_report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "include/pictfilter/pictrender.h"
#include "pict/opcode_table.h"
#include "pict2png/counted_noun.h"
#include "pict2png/format_identity.h"
#include "pict2png/json_text.h"

namespace pict2png {

namespace {

const char* TypeName(std::int16_t id) {
  switch (id) {
    case PICTFILTER_TYPE_PICT1: return "Macintosh PICT (version 1, file header)";
    case PICTFILTER_TYPE_PICT2: return "Macintosh (PICT2) (version 2, file header)";
    case PICTFILTER_TYPE_BARE: return "Macintosh (PICT) (no file header)";
    default: return "unknown";
  }
}

const char* KindName(ScannedKind k) {
  switch (k) {
    case ScannedKind::kBitMap: return "BitMap";
    case ScannedKind::kIndexed: return "indexed PixMap";
    case ScannedKind::kDirect: return "direct PixMap";
  }
  return "bitmap";
}

// The bitmap record's opcode by its name in the reader's table.
std::string BitmapOpcodeName(std::uint16_t op) {
  if (OpcodeRangeOf(op).data != OpcodeData::kBitmap) return "bitmap";
  return std::string(OpcodeName(op));
}

struct Field {
  std::string name, text;  // text: as shown to a person
  std::string json;        // the JSON value
};

std::string Decimal(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// How the picture was converted and, when drawn, the canvas and what the
// picture holds of each kind the renderer tells. --info measures a drawn
// picture rather than drawing it: what drawing would leave undrawn is not
// known here, and the output's kind (RGB or a palette) neither.
template <typename Add>
void AddRenderFields(const ConversionReport& r, Add& add) {
  if (!r.rendered) {
    add("conversion", "first bitmap, as stored", JsonString("first bitmap"));
    return;
  }
  add("conversion", "drawn by the renderer", JsonString("rendered"));
  const RenderReport& d = r.render;
  if (d.vector && d.status == PICTRENDER_OK) {
    add("document",
        std::string(d.vectorFormat) + " page " + Decimal(d.pageWidth) + " x " + Decimal(d.pageHeight) + " pt, " +
            Plural(static_cast<std::uint32_t>(d.elements), "element", "elements") + ", " +
            Plural(static_cast<std::uint32_t>(d.textRuns), "text run", "text runs"),
        "{\"format\":" + JsonString(d.vectorFormat) + ",\"pageWidth\":" + Decimal(d.pageWidth) +
            ",\"pageHeight\":" + Decimal(d.pageHeight) + ",\"elements\":" + std::to_string(d.elements) +
            ",\"textRuns\":" + std::to_string(d.textRuns) + "}");
    std::string text, json = "[";
    for (const std::string& f : d.fallbacks) {
      if (!text.empty()) text += "; ";
      text += f;
      if (json.size() > 1) json += ",";
      json += JsonString(f);
    }
    add("fallbacks", text.empty() ? std::string("none") : text, json + "]");
  } else if (d.status == PICTRENDER_OK || d.status == PICTRENDER_TOO_LARGE) {
    const std::string size = std::to_string(d.width) + " x " + std::to_string(d.height);
    add("canvas",
        d.status == PICTRENDER_OK ? size + " at " + Decimal(d.dpi) + " dpi (scale " + Decimal(d.scale) + ")"
                                  : size + ", over the pixel limit",
        "{\"width\":" + std::to_string(d.width) + ",\"height\":" + std::to_string(d.height) +
            ",\"dpi\":" + Decimal(d.dpi) + ",\"scale\":" + Decimal(d.scale) + "}");
  }
  std::string text, json = "{";
  // Appended piece by piece, as above, for GCC 12's -Wrestrict.
  for (const RenderedKind& k : d.kinds) {
    if (json.size() > 1) json += ",";
    json += JsonString(k.name);
    json += ":";
    json += std::to_string(k.found);
    if (k.found == 0) continue;
    if (!text.empty()) text += ", ";
    text += k.name;
    text += " ";
    text += std::to_string(k.found);
  }
  add("found", text.empty() ? std::string("nothing to draw") : text, json + "}");
  if (d.stoppedAt >= 0) add("stopped at", "byte " + std::to_string(d.stoppedAt), std::to_string(d.stoppedAt));
}

std::vector<Field> Fields(const std::string& input, const ConversionReport& r, bool verbose) {
  std::vector<Field> f;
  auto num = [](long long v) { return std::to_string(v); };
  auto add = [&f](std::string name, std::string text, std::string json) {
    f.push_back({std::move(name), std::move(text), std::move(json)});
  };
  add("file", input, JsonString(input));
  add("size", num(r.fileSize) + " bytes", num(r.fileSize));
  const char* how = r.detected.recognised ? (r.detected.macBinary ? "detected behind a MacBinary header" : "detected")
                                          : "not detected";
  // How the type was told: by content alone, since a picture without its
  // header (a document's, a resource's) has no other mark.
  const char* by = !r.detected.recognised ? "nothing: no version opcode after a frame at 0, 512 or 640"
                   : r.detected.macBinary ? "content: the version opcode after the frame behind MacBinary and file headers"
                   : r.detected.fileId == 5004 ? "content: the version opcode right after the frame, no file header"
                                               : "content: the version opcode after the frame behind a 512-byte header";
  add("file type", num(r.fileId) + " " + TypeName(r.fileId) + ", " + how,
      "{\"id\":" + num(r.fileId) + ",\"name\":" + JsonString(TypeName(r.fileId)) + ",\"detection\":" + JsonString(how) +
          ",\"recognisedBy\":" + JsonString(by) + "}");
  const PictureScan& s = r.scan;
  add("version", s.version == 0 ? std::string("none (not a PICT picture)") : num(s.version), num(s.version));
  const FormatIdentity format = IdentifyFormat(s.version, r.fileId != PICTFILTER_TYPE_BARE, r.detected.macBinary);
  add("format", format.pronom != nullptr ? format.name + " (PRONOM " + format.pronom + ")" : format.name + " (no PRONOM identifier)",
      "{\"name\":" + JsonString(format.name) + ",\"pronom\":" +
          (format.pronom != nullptr ? JsonString(format.pronom) : std::string("null")) +
          ",\"mediaType\":\"image/x-pict\"}");
  if (r.frame.present) {
    add("frame",
        "top " + num(r.frame.top) + " left " + num(r.frame.left) + " bottom " + num(r.frame.bottom) + " right " +
            num(r.frame.right) + " (" + num(r.frame.width()) + " x " + num(r.frame.height()) + ")",
        "{\"top\":" + num(r.frame.top) + ",\"left\":" + num(r.frame.left) + ",\"bottom\":" + num(r.frame.bottom) +
            ",\"right\":" + num(r.frame.right) + "}");
  }
  if (s.hasImage) {
    const ScannedBitmap& b = s.image;
    const std::uint16_t hDpi = b.kind == ScannedKind::kBitMap ? 0 : b.hDpi, vDpi = b.kind == ScannedKind::kBitMap ? 0 : b.vDpi;
    add("resolution", hDpi == 0 || vDpi == 0 ? std::string("none given") : num(hDpi) + " x " + num(vDpi) + " dpi",
        hDpi == 0 || vDpi == 0 ? std::string("null") : "{\"h\":" + num(hDpi) + ",\"v\":" + num(vDpi) + "}");
    const std::uint32_t width = r.gotHeader ? r.outputWidth : static_cast<std::uint16_t>(b.right - b.left);
    const std::uint32_t height = r.gotHeader ? r.header.wImageLength : s.imageRows;
    add("bitmap",
        num(b.pixelSize) + "-bit " + KindName(b.kind) + ", " + num(width) + " x " +
            num(height) + ", " + Plural(s.bands, "band", "bands") + " (" + BitmapOpcodeName(b.opcode) + ")" +
            (s.rowsFound < s.imageRows ? ", rows " + num(s.rowsFound + 1) + " to " + num(s.imageRows) + " blank" : ""),
        "{\"kind\":" + JsonString(KindName(b.kind)) + ",\"opcode\":" + JsonString(BitmapOpcodeName(b.opcode)) +
            ",\"pixelSize\":" + num(b.pixelSize) + ",\"width\":" + num(width) + ",\"height\":" + num(height) +
            ",\"bands\":" + num(s.bands) + ",\"rowsWithData\":" + num(s.rowsFound) + "}");
    if (r.paletteEntries >= 0) add("palette", Plural(static_cast<std::uint32_t>(r.paletteEntries), "entry", "entries"), num(r.paletteEntries));
  } else {
    add("bitmap", "none", "null");
  }
  add("also holds",
      Plural(s.drawing, "drawing opcode", "drawing opcodes") + ", " + Plural(s.text, "text opcode", "text opcodes") +
          ", " + Plural(s.comments, "comment", "comments") + ", " + Plural(s.quickTime, "QuickTime image", "QuickTime images") +
          ", " + Plural(s.furtherBitmaps, "further bitmap", "further bitmaps") + " (" + Plural(s.opcodes, "opcode", "opcodes") +
          " in all)",
      "{\"opcodes\":" + num(s.opcodes) + ",\"drawing\":" + num(s.drawing) + ",\"text\":" + num(s.text) +
          ",\"comments\":" + num(s.comments) + ",\"quickTime\":" + num(s.quickTime) +
          ",\"furtherBitmaps\":" + num(s.furtherBitmaps) + "}");
  AddRenderFields(r, add);
  std::string warnText, warnJson = "[";
  for (const std::string& w : r.warnings) {
    // Appended piece by piece: a literal joined to a temporary string sets
    // off a false -Wrestrict in GCC 12's optimised builds.
    if (!warnText.empty()) warnText += "; ";
    warnText += w;
    if (warnJson.size() > 1) warnJson += ",";
    warnJson += JsonString(w);
  }
  add("warnings", warnText.empty() ? std::string("none") : warnText, warnJson + "]");
  // Each text run's string, for whoever checks that the words survive a conversion.
  if (r.rendered) {
    std::string runs, runsJson = "[";
    for (const std::string& t : r.render.texts) {
      if (!runs.empty()) runs += ", ";
      runs += "\"";
      runs += t;
      runs += "\"";
      if (runsJson.size() > 1) runsJson += ",";
      runsJson += JsonString(t);
    }
    add("text", runs.empty() ? std::string("none") : runs, runsJson + "]");
  }
  if (!verbose) return f;
  // The filter's own record.
  add("open result", num(r.openResult), num(r.openResult));
  if (r.openResult != 0) return f;
  const char* name = r.filterInfo.szFilterName;
  const std::string filterName(name, std::find(name, name + sizeof r.filterInfo.szFilterName, '\0'));
  add("filter name", filterName, JsonString(filterName));
  add("section info", num(r.sectionInfo[0]) + " " + num(r.sectionInfo[1]) + " " + num(r.sectionInfo[2]),
      std::string("[") + num(r.sectionInfo[0]) + "," + num(r.sectionInfo[1]) + "," + num(r.sectionInfo[2]) + "]");
  add("section result", num(r.sectionResult), num(r.sectionResult));
  const SOBITMAPHEADER& h = r.header;
  const struct {
    const char* name;
    long long value;
  } header[] = {{"header size", h.wStructSize},   {"image flags", h.wImageFlags}, {"image width", h.wImageWidth},
                {"image length", h.wImageLength}, {"tile width", h.wTileWidth},   {"tile length", h.wTileLength},
                {"bits per pixel", h.wBitsPerPixel}, {"planes", h.wNPlanes},      {"filter hdpi", h.wHDpi},
                {"filter vdpi", h.wVDpi},         {"palette entries", r.paletteEntries},
                {"output width", r.outputWidth},  {"lines delivered", r.lines},   {"scan-line breaks", r.scanLineBreaks},
                {"section-end breaks", r.sectionEndBreaks}, {"reads", r.reads}, {"pauses", r.pauses},
                {"last read result", r.lastReadResult}};
  for (const auto& e : header) add(e.name, num(e.value), num(e.value));
  add("bailed out", r.bailedOut ? "yes" : "no", r.bailedOut ? "true" : "false");
  return f;
}

}  // namespace

std::string DeliveredKind(const ConversionReport& r) {
  if (!r.gotHeader) return "no bitmap";
  const SOBITMAPHEADER& h = r.header;
  std::string kind;
  switch (h.wImageFlags) {
    case SO_BITMAP_1BIT: kind = "1-bit BitMap"; break;
    case SO_BITMAP_INDEXED: kind = std::to_string(r.scan.hasImage ? r.scan.image.pixelSize : h.wBitsPerPixel) + "-bit indexed PixMap"; break;
    default: kind = std::to_string(r.scan.hasImage ? r.scan.image.pixelSize : 24) + "-bit direct PixMap"; break;
  }
  return kind + " " + std::to_string(r.outputWidth) + " x " + std::to_string(h.wImageLength);
}

std::string DescribePicture(const std::string& input, const ConversionReport& r, bool verbose) {
  std::string out;
  for (const Field& f : Fields(input, r, verbose)) out += f.name + ": " + Printable(f.text) + "\n";
  return out;
}

std::string DescribePictureJson(const std::string& input, const ConversionReport& r, bool verbose) {
  std::string out = "{";
  for (const Field& f : Fields(input, r, verbose)) {
    std::string key;
    bool up = false;
    for (const char c : f.name) {
      if (c == ' ' || c == '-') {
        up = true;
      } else {
        key += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        up = false;
      }
    }
    if (out.size() > 1) out += ",";
    out += JsonString(key);
    out += ":";
    out += f.json;
  }
  return out + "}\n";
}

std::string InfoJsonLine(const std::string& input, const ConversionReport& report, bool verbose, Status status,
                         const std::string& error, const std::string& extra) {
  // Only what was read as a picture is described; a file that is none is
  // refused, as its conversion is.
  const bool picture = report.scanned && report.scan.end != ScanEnd::kNotPicture && status != Status::kFileError;
  std::string object = picture ? DescribePictureJson(input, report, verbose) : "{\"file\":" + JsonString(input) + "}\n";
  // Last, which converter said so, for the records of an archive's pipeline.
  object.insert(object.size() - 2, extra + ",\"status\":" + std::to_string(static_cast<int>(status)) +
                                       ",\"error\":" + (status == Status::kOk ? std::string("null") : JsonString(error)) +
                                       ",\"converter\":{\"name\":\"pict2png\",\"version\":\"" PICT2PNG_VERSION "\"}");
  return object;
}

}  // namespace pict2png
