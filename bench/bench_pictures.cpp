#include "bench_pictures.h"

#include <fstream>
#include <iterator>
#include <random>

#include "bench_host.h"
#include "support/picture_builder.h"

namespace pictbench {

namespace {

using pictest::Bytes;
using pictest::PictureBuilder;

// Stretches of noise and of one repeated value, 16 to 160 bytes each, the
// way scanned or rendered artwork packs: long literals and long runs.
Bytes TypicalRow(std::size_t n, std::mt19937& rng) {
  Bytes row;
  row.reserve(n);
  std::uniform_int_distribution<int> len(16, 160), byte(0, 255);
  bool noise = (rng() & 1u) != 0;
  while (row.size() < n) {
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(len(rng)), n - row.size());
    const auto v = static_cast<std::uint8_t>(byte(rng));
    for (std::size_t i = 0; i < k; ++i) row.push_back(noise ? static_cast<std::uint8_t>(byte(rng)) : v);
    noise = !noise;
  }
  return row;
}

// Runs of 1 to 8 equal bytes, each value different from its neighbour: every
// run is short, so the decoder spends its time on flag bytes.
Bytes WorstRow(std::size_t n, std::mt19937& rng) {
  Bytes row;
  row.reserve(n);
  std::uniform_int_distribution<int> len(1, 8), byte(0, 255);
  std::uint8_t last = 0;
  while (row.size() < n) {
    auto v = static_cast<std::uint8_t>(byte(rng));
    if (v == last) v = static_cast<std::uint8_t>(v + 1);
    last = v;
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(len(rng)), n - row.size());
    row.insert(row.end(), k, v);
  }
  return row;
}

Bytes NoiseRow(std::size_t n, std::mt19937& rng) {
  Bytes row(n);
  for (auto& b : row) b = static_cast<std::uint8_t>(rng());
  return row;
}

// 16-bit pixels in stretches of noise and of one colour.
std::vector<std::uint16_t> TypicalRow16(std::size_t n, std::mt19937& rng) {
  std::vector<std::uint16_t> row;
  row.reserve(n);
  std::uniform_int_distribution<int> len(16, 160);
  bool noise = (rng() & 1u) != 0;
  while (row.size() < n) {
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(len(rng)), n - row.size());
    const auto v = static_cast<std::uint16_t>(rng() & 0x7FFFu);
    for (std::size_t i = 0; i < k; ++i) row.push_back(noise ? static_cast<std::uint16_t>(rng() & 0x7FFFu) : v);
    noise = !noise;
  }
  return row;
}

pictest::Rect Bounds(std::uint16_t w, std::uint16_t h) {
  return {0, 0, static_cast<std::int16_t>(h), static_cast<std::int16_t>(w)};
}

Bytes Finish(PictureBuilder& b) {
  b.EndPic();
  return b.Take();
}

// PackBits by bytes over indexed pixels of the given depth.
Bytes PackedIndexed(std::uint16_t w, std::uint16_t h, std::uint16_t depth,
                    Bytes (*makeRow)(std::size_t, std::mt19937&)) {
  std::mt19937 rng(depth * 7919u + h);
  const auto rowBytes = static_cast<std::uint16_t>(w * depth / 8);
  PictureBuilder b(2);
  b.Start(Bounds(w, h));
  if (depth == 1) {
    b.BitMapRecord(0x98, rowBytes, Bounds(w, h));
  } else {
    PictureBuilder::PixMap pm;
    pm.rowBytes = rowBytes;
    pm.bounds = Bounds(w, h);
    pm.pixelSize = depth;
    pm.cmpSize = depth;
    pm.colors = pictest::TestPalette(1 << depth);
    b.IndexedPixMapRecord(0x98, pm);
  }
  for (std::uint16_t y = 0; y < h; ++y) b.PackedRow(rowBytes, pictest::PackBits(makeRow(rowBytes, rng)));
  return Finish(b);
}

Bytes Unpacked8(std::uint16_t w, std::uint16_t h) {
  std::mt19937 rng(8);
  PictureBuilder b(2);
  b.Start(Bounds(w, h));
  PictureBuilder::PixMap pm;
  pm.rowBytes = w;
  pm.bounds = Bounds(w, h);
  pm.colors = pictest::TestPalette(256);
  b.IndexedPixMapRecord(0x90, pm);  // BitsRect: rows stored as they are
  for (std::uint16_t y = 0; y < h; ++y) b.Raw(NoiseRow(w, rng));
  return Finish(b);
}

PictureBuilder::PixMap DirectPixMap(std::uint16_t w, std::uint16_t h, std::uint16_t depth,
                                    std::uint16_t packType, std::uint16_t cmpCount) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = static_cast<std::uint16_t>(w * depth / 8);
  pm.bounds = Bounds(w, h);
  pm.packType = packType;
  pm.pixelType = 16;
  pm.pixelSize = depth;
  pm.cmpCount = cmpCount;
  pm.cmpSize = depth == 16 ? 5 : 8;
  return pm;
}

Bytes Packed16(std::uint16_t w, std::uint16_t h) {
  std::mt19937 rng(16);
  PictureBuilder b(2);
  b.Start(Bounds(w, h));
  const PictureBuilder::PixMap pm = DirectPixMap(w, h, 16, 3, 3);
  b.DirectPixMapRecord(0x9A, pm);
  for (std::uint16_t y = 0; y < h; ++y) b.PackedRow(pm.rowBytes, pictest::PackBits16(TypicalRow16(w, rng)));
  return Finish(b);
}

Bytes Unpacked32(std::uint16_t w, std::uint16_t h) {
  std::mt19937 rng(32);
  PictureBuilder b(2);
  b.Start(Bounds(w, h));
  b.DirectPixMapRecord(0x9A, DirectPixMap(w, h, 32, 2, 3));
  for (std::uint16_t y = 0; y < h; ++y) b.Raw(TypicalRow(3u * w, rng));  // no pad byte stored
  return Finish(b);
}

// packType 4: each row is its planes one after another, packed by bytes.
Bytes Planes32(std::uint16_t w, std::uint16_t h, std::uint16_t planes) {
  std::mt19937 rng(40u + planes);
  PictureBuilder b(2);
  b.Start(Bounds(w, h));
  const PictureBuilder::PixMap pm = DirectPixMap(w, h, 32, 4, planes);
  b.DirectPixMapRecord(0x9A, pm);
  for (std::uint16_t y = 0; y < h; ++y) {
    Bytes row;
    if (planes == 4) row.insert(row.end(), w, 0xFF);  // opaque alpha
    for (int c = 0; c < 3; ++c) {
      const Bytes plane = TypicalRow(w, rng);
      row.insert(row.end(), plane.begin(), plane.end());
    }
    b.PackedRow(pm.rowBytes, pictest::PackBits(row));
  }
  return Finish(b);
}

}  // namespace

std::vector<BenchPicture> MakeBenchPictures(std::uint16_t w, std::uint16_t h) {
  std::vector<BenchPicture> all;
  auto add = [&](std::string name, std::uint32_t lineBytes, std::function<Bytes()> build) -> BenchPicture& {
    BenchPicture p;
    p.name = std::move(name);
    p.build = std::move(build);
    p.lines = h;
    p.lineBytes = lineBytes;
    all.push_back(std::move(p));
    return all.back();
  };
  const std::uint32_t rgb = 3u * w;
  add("packbits_1bit", w / 8u, [=] { return PackedIndexed(w, h, 1, TypicalRow); }).typicalPackBits = true;
  // 2-bit pixels are delivered widened to 4 bits.
  add("packbits_2bit_widened", w / 2u, [=] { return PackedIndexed(w, h, 2, TypicalRow); }).typicalPackBits = true;
  add("packbits_4bit", w / 2u, [=] { return PackedIndexed(w, h, 4, TypicalRow); }).typicalPackBits = true;
  add("packbits_8bit", w, [=] { return PackedIndexed(w, h, 8, TypicalRow); }).typicalPackBits = true;
  add("packbits_8bit_worst", w, [=] { return PackedIndexed(w, h, 8, WorstRow); }).worstPackBits = true;
  add("unpacked_8bit", w, [=] { return Unpacked8(w, h); }).unpacked = true;
  add("direct16_pack3", rgb, [=] { return Packed16(w, h); });
  add("direct32_pack2", rgb, [=] { return Unpacked32(w, h); }).unpacked = true;
  add("direct32_pack4_rgb", rgb, [=] { return Planes32(w, h, 3); }).typicalPackBits = true;
  add("direct32_pack4_argb", rgb, [=] { return Planes32(w, h, 4); }).typicalPackBits = true;
  return all;
}

bool LoadPictureFile(const std::string& fileArg, BenchPicture* out) {
  std::string path = fileArg;
  std::int16_t fileId = 1506;
  const std::size_t colon = fileArg.rfind(':');
  if (colon != std::string::npos && colon + 1 < fileArg.size()) {
    path = fileArg.substr(0, colon);
    fileId = static_cast<std::int16_t>(std::stoi(fileArg.substr(colon + 1)));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  BenchHost host;
  const DecodeStats s = host.Decode(file, fileId);
  if (s.open != 0 || !s.sectionEnded || s.bailedOut || s.lines == 0) return false;
  const std::size_t slash = path.find_last_of('/');
  out->name = "file:" + (slash == std::string::npos ? path : path.substr(slash + 1));
  out->fileId = fileId;
  out->lines = s.lines;
  out->lineBytes = static_cast<std::uint32_t>(s.lineBytes / s.lines);
  out->file = std::move(file);
  return true;
}

}  // namespace pictbench
