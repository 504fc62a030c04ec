#include "containers/rtf_pictures.h"

#include <cstring>
#include <string>
#include <vector>

#include "containers/document_pictures.h"

namespace pict2png {
namespace {

bool IsLetter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

int HexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The \pict group being read.
struct PictGroup {
  std::uint32_t depth = 0;  // its group depth; 0: not in one
  std::uint32_t number = 0;
  bool macpict = false;
  std::int64_t picw = 0, pich = 0, scalex = 100, scaley = 100;
  std::vector<std::uint8_t> data;
  int highNibble = -1;  // a hex digit waiting for its partner
  bool badCharacter = false, tooLarge = false, cutBin = false;
};

std::uint32_t Hint(std::int64_t size, std::int64_t scale) {
  if (size <= 0 || scale <= 0) return 0;
  // Both at most 2^32 - 1 as parsed, so the product fits in 64 bits.
  const std::uint64_t v = static_cast<std::uint64_t>(size) * static_cast<std::uint64_t>(scale) / 100;
  return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

void Finish(PictGroup* g, bool closed, OutputBudget* budget, ContainerContents* out) {
  if (g->macpict) {
    std::string error, warning;
    if (g->tooLarge) {
      error = "its picture data come to more than 256 MiB";
    } else if (g->cutBin) {
      error = "its \\bin data run past the end of the file";
    } else if (g->data.empty()) {
      error = "its group holds no picture data";
    }
    if (!closed) warning = "the \\pict group is not closed before the end of the file";
    if (g->highNibble >= 0) warning += std::string(warning.empty() ? "" : "; ") + "an odd number of hex digits (the last is left out)";
    if (g->badCharacter) warning += std::string(warning.empty() ? "" : "; ") + "characters that are no hex digits were skipped";
    // The bytes were charged to the budget as they were decoded.
    budget->left += g->data.size();
    const std::int16_t id = g->number <= kMaxDocumentPictures ? static_cast<std::int16_t>(g->number) : std::int16_t{0};
    if (AddDocumentPicture(out, budget, id, "\\pict " + std::to_string(g->number), {g->data.data(), g->data.size()},
                           error)) {
      PictResource& p = out->pictures.back();
      p.hintWidth = Hint(g->picw, g->scalex);
      p.hintHeight = Hint(g->pich, g->scaley);
      p.warning = warning;
    }
  }
  const std::uint32_t number = g->number;
  *g = PictGroup{};
  g->number = number;
}

}  // namespace

bool LooksLikeRtf(ByteSpan file) { return file.Has(0, 5) && std::memcmp(file.data, "{\\rtf", 5) == 0; }

void ReadRtf(ByteSpan file, OutputBudget* budget, ContainerContents* out) {
  out->kind = ContainerKind::kRtf;
  out->documentKind = "an RTF document";
  PictGroup g;
  std::uint32_t depth = 0;
  std::size_t i = 0;
  while (i < file.size) {
    const std::uint8_t c = file.U8(i);
    if (c == '{') {
      if (depth == 0xFFFFFFFF) break;
      ++depth;
      ++i;
      continue;
    }
    if (c == '}') {
      if (g.depth != 0 && depth == g.depth) Finish(&g, true, budget, out);
      if (depth > 0) --depth;  // a stray closing brace is no group
      ++i;
      continue;
    }
    const bool inData = g.depth != 0 && depth == g.depth;
    if (c == '\\') {
      ++i;
      if (i >= file.size) break;
      if (!IsLetter(file.U8(i))) {
        // A control symbol; \'hh carries a character in hex.
        i += file.U8(i) == '\'' ? 3 : 1;
        continue;
      }
      const std::size_t wordStart = i;
      while (i < file.size && IsLetter(file.U8(i)) && i - wordStart < 32) ++i;
      const std::string word(reinterpret_cast<const char*>(file.data + wordStart), i - wordStart);
      bool negative = false, hasNumber = false;
      std::int64_t number = 0;
      if (i < file.size && file.U8(i) == '-') negative = true, ++i;
      while (i < file.size && IsDigit(file.U8(i))) {
        hasNumber = true;
        number = number * 10 + (file.U8(i) - '0');
        if (number > 0xFFFFFFFFLL) number = 0xFFFFFFFFLL;  // saturates: no count or size is larger
        ++i;
      }
      if (negative) number = -number;
      if (i < file.size && file.U8(i) == ' ') ++i;  // the delimiter belongs to the word
      if (word == "bin" && hasNumber && number > 0) {
        // Raw bytes: never read as text, whatever group they are in.
        // Compared as 64 bits: a count past the file must not wrap on a 32-bit size_t.
        const std::uint64_t wanted = static_cast<std::uint64_t>(number);
        const std::size_t left = file.size - i;
        const bool cut = wanted > left;
        const std::size_t have = cut ? left : static_cast<std::size_t>(wanted);
        if (inData) {
          if (cut) g.cutBin = true;
          if (!g.tooLarge && budget->Take(have)) {
            g.data.insert(g.data.end(), file.data + i, file.data + i + have);
          } else {
            g.tooLarge = true;
          }
        }
        i += have;
        continue;
      }
      if (word == "pict" && g.depth == 0 && depth > 0) {
        ++g.number;
        g.depth = depth;
        continue;
      }
      if (!inData) continue;
      if (word == "macpict") g.macpict = true;
      else if (word == "picw" && hasNumber) g.picw = number;
      else if (word == "pich" && hasNumber) g.pich = number;
      else if (word == "picscalex" && hasNumber) g.scalex = number;
      else if (word == "picscaley" && hasNumber) g.scaley = number;
      continue;
    }
    ++i;
    if (!inData) continue;
    const int v = HexValue(c);
    if (v < 0) {
      if (c != ' ' && c != '\r' && c != '\n' && c != '\t') g.badCharacter = true;
      continue;
    }
    if (g.highNibble < 0) {
      g.highNibble = v;
      continue;
    }
    if (!g.tooLarge && budget->Take(1)) {
      g.data.push_back(static_cast<std::uint8_t>((g.highNibble << 4) | v));
    } else {
      g.tooLarge = true;
    }
    g.highNibble = -1;
  }
  if (g.depth != 0) Finish(&g, false, budget, out);
}

}  // namespace pict2png
