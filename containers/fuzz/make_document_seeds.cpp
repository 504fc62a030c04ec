// Writes the document fuzzers' seeds, built with the tests' document writer:
// OUT_DIR/rtf (RTF with hex and \bin groups), OUT_DIR/compound (compound
// files written by libgsf, when it is there to write them) and
// OUT_DIR/records (streams, behind the byte that picks their reader).
// Usage: make_document_seeds OUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "containers/tests/document_writer.h"
#include "support/picture_builder.h"

namespace {

using p2ptest::Bytes;

Bytes Picture(int width) {
  pictest::PictureBuilder b(2);
  b.Start({0, 0, 3, static_cast<std::int16_t>(width)}, /*withFileHeader=*/false);
  b.RectOp(0x0031, {0, 0, 3, static_cast<std::int16_t>(width)});
  return b.EndPic().Take();
}

bool Write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Tagged(std::uint8_t reader, const Bytes& stream) {
  Bytes b{reader};
  b.insert(b.end(), stream.begin(), stream.end());
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_document_seeds OUT_DIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  for (const char* sub : {"rtf", "compound", "records"}) std::filesystem::create_directories(out / sub);
  const Bytes a = Picture(8), b = Picture(5);
  const std::vector<std::pair<std::string, Bytes>> rtf = {
      {"hex", Text("{\\rtf1{\\pict\\macpict\\picw8\\pich3\\picscalex50 " + p2ptest::Hex(a, 32) + "}}")},
      {"bin", Text("{\\rtf1{\\*\\shppict{\\pict{\\*\\picprop{\\sv 1}}\\macpict\\bin" + std::to_string(b.size()) + " " +
                   std::string(b.begin(), b.end()) + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}}")},
  };
  Bytes blips = p2ptest::OtherBlip(Bytes(40, 0xD8));
  for (const Bytes& r : {p2ptest::PictBlip(a), p2ptest::PictBlip(b, true, true)}) blips.insert(blips.end(), r.begin(), r.end());
  const std::vector<std::pair<std::string, Bytes>> records = {
      {"blips", Tagged(0, blips)},
      {"thumbnail", Tagged(1, p2ptest::SummaryInformation(a))},
      {"word-data", Tagged(2, p2ptest::WordPicture(b, 8))},
      {"bundle-file", Tagged(3, a)},
  };
  for (const auto& [name, bytes] : rtf) {
    if (!Write(out / "rtf" / name, bytes)) return 1;
  }
  for (const auto& [name, bytes] : records) {
    if (!Write(out / "records" / name, bytes)) return 1;
  }
  if (p2ptest::CanWriteCompoundFiles()) {
    const Bytes file = p2ptest::CompoundFile({{"PowerPoint Document", Bytes(64, 0)},
                                              {"Pictures", blips},
                                              {"\x05SummaryInformation", p2ptest::SummaryInformation(b)},
                                              {"ObjectPool/Data", p2ptest::WordPicture(a, 8)}});
    if (!Write(out / "compound" / "presentation", file)) return 1;
  }
  return 0;
}
