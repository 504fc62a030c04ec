#include "pict2png/refusal_messages.h"

#include <cstring>

#include "pict2png/counted_noun.h"
#include "pict2png/file_type_detect.h"

namespace pict2png {

std::string ForeignFormatCause(const std::uint8_t* head, std::size_t headSize) {
  const char* foreign = ForeignFormat(head, headSize);
  if (foreign == nullptr) return std::string();
  std::string m = std::string("not a PICT picture: it is ") + foreign;
  if (std::strstr(foreign, "Apple") != nullptr) m += "; its resource fork may hold pictures (see --list)";
  return m;
}

std::string RefusalCause(const ConversionReport& r, const ConversionOptions& options, const std::uint8_t* head,
                         std::size_t headSize) {
  const PictureScan& s = r.scan;
  if (!r.scanned) return "no bitmap the filter can deliver (result -7)";
  // Read as another type, a picture may still pass for one, with nothing in
  // it: what it is tells more than what it then seems to hold.
  if (options.forcedFileId != 0 && r.detected.recognised && r.detected.fileId != options.forcedFileId) {
    const char* what = r.detected.fileId == 1510   ? "a version 1 picture"
                       : r.detected.fileId == 1506 ? "a version 2 picture"
                                                   : "a picture without file header";
    return "not a PICT picture of type " + std::to_string(options.forcedFileId) + " (--type); it is " + what +
           " (type " + std::to_string(r.detected.fileId) + ")";
  }
  if (s.end == ScanEnd::kNotPicture) {
    if (std::string m = ForeignFormatCause(head, headSize); !m.empty()) return m;
    if (options.forcedFileId != 0) {
      return "not a PICT picture of type " + std::to_string(options.forcedFileId) + " (--type)";
    }
    return "not a PICT picture (no version opcode after the picture frame)";
  }
  if (!s.hasImage) {
    if (s.quickTime > 0) return "a QuickTime-compressed picture with no fallback bitmap";
    if (s.end == ScanEnd::kPixelPattern) {
      return "a pixel pattern the reader cannot pass after " + Plural(s.opcodes, "opcode", "opcodes") +
             "; no bitmap before it";
    }
    if (s.end == ScanEnd::kEndOfData) {
      return "a PICT picture whose data ends after " + Plural(s.opcodes, "opcode", "opcodes") + ", before any bitmap";
    }
    if (s.drawing + s.text > 0) {
      return "a PICT picture that holds only drawing commands (" + Plural(s.drawing, "drawing opcode", "drawing opcodes") +
             ", " + Plural(s.text, "text opcode", "text opcodes") + ")" +
             (options.render.draw == DrawChoice::kFirstBitmap ? "; drop --first-bitmap to draw it" : ", no bitmap");
    }
    return "a PICT picture without a bitmap (" + Plural(s.opcodes, "opcode", "opcodes") + ")";
  }
  const ScannedBitmap& b = s.image;
  if (b.kind == ScannedKind::kIndexed && b.pixelSize != 1 && b.pixelSize != 2 && b.pixelSize != 4 && b.pixelSize != 8) {
    return "an indexed bitmap of " + std::to_string(b.pixelSize) + "-bit pixels, which the filter does not deliver";
  }
  if (b.kind == ScannedKind::kDirect && b.pixelSize != 16 && b.pixelSize != 32) {
    return "a direct bitmap of " + std::to_string(b.pixelSize) + "-bit pixels, which the filter does not deliver";
  }
  return "no bitmap the filter can deliver (result -7)";
}

std::vector<std::string> Warnings(const PictureScan& s) {
  std::vector<std::string> w;
  if (!s.hasImage) return w;
  if (s.quickTime > 0) w.push_back("a QuickTime image: only its fallback bitmap was delivered");
  if (s.drawing + s.text > 0) {
    std::string m = "also holds ";
    if (s.drawing > 0) m += Plural(s.drawing, "drawing command", "drawing commands");
    if (s.drawing > 0 && s.text > 0) m += " and ";
    if (s.text > 0) m += Plural(s.text, "text opcode", "text opcodes");
    w.push_back(m + ", not rendered");
  }
  if (s.furtherBitmaps > 0) {
    w.push_back("holds " + Plural(s.furtherBitmaps, "further bitmap", "further bitmaps") +
                " beyond the delivered image, not delivered");
  }
  if (s.dataEndsInImage) {
    w.push_back("the data ends inside the bitmap: rows " + std::to_string(s.rowsFound + 1) + " to " +
                std::to_string(s.imageRows) + " left blank");
  }
  return w;
}

}  // namespace pict2png
