// Whole pictures of every decoder kind, built from the pixels they should
// deliver, for the decoder suites and the resume property. The tests compute
// the expected lines from the same pixels on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/picture_builder.h"

namespace pictest {

struct BuiltPicture {
  Bytes bytes;
  std::int16_t fileId = 1506;
  std::vector<std::size_t> rowOffsets;  // file offset of each row's data (its count first)
  std::vector<std::size_t> bandOffsets; // file offset of each band's opcode
};

// A picture of 1-, 2-, 4- or 8-bit pixels.
struct IndexedPictureLayout {
  int version = 2;              // 1: one-byte opcodes, file type 1510
  bool bitMap = false;          // a BitMap record (1-bit, no PixMap fields); always so for version 1
  std::uint16_t pixelSize = 8;
  std::uint16_t rowBytes = 0;
  std::uint16_t packType = 0;   // PixMap's packType field
  std::uint16_t op = 0x98;      // of every band: 0x98, 0x99, 0x90, 0x91
  bool packed = true;           // rows as PackBits runs with a count; false: rowBytes raw bytes
  std::vector<Bytes> rows;      // each row's rowBytes bytes as stored
  std::vector<int> bands;       // rows per band; empty: one band
  int bandsWritten = -1;        // write only the first n bands (the rest is missing)
  int frameHeight = -1;         // -1: all rows
};
BuiltPicture BuildIndexedPicture(const IndexedPictureLayout& layout);

// A picture of 16- or 32-bit direct pixels.
struct DirectPictureLayout {
  std::uint16_t pixelSize = 32;
  std::uint16_t packType = 4;
  std::uint16_t cmpCount = 3;   // 4: an alpha plane first (packType 4 only)
  std::uint16_t width = 0;
  std::vector<Bytes> rgbRows;   // 3 * width bytes each: red, green, blue per pixel
  std::vector<int> bands;
  std::vector<std::uint16_t> bandOps;  // per band, default 0x9A
  int bandsWritten = -1;
};
BuiltPicture BuildDirectPicture(const DirectPictureLayout& layout);

// 16-bit pixel of the high five bits of each component; bit 15 set on odd x
// so that readers must ignore it.
std::uint16_t Pixel16(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::size_t x);

// Rows of varied content: runs and literals, distinct per row.
std::vector<Bytes> PatternRows(int height, std::size_t rowLength, int seed);

// The catalogue: one picture of each decoder kind, several bands, missing
// bands and truncated data among them.
struct NamedPicture {
  std::string name;
  BuiltPicture picture;
};
inline void PrintTo(const NamedPicture& p, std::ostream* os) { *os << p.name; }
std::vector<NamedPicture> DecoderPictureCatalogue();

}  // namespace pictest
