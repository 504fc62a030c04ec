#include "fuzz/seed_pictures.h"

#include "support/picture_builder.h"

namespace pictfuzz {
namespace {

using pictest::Bytes;
using pictest::PictureBuilder;
using pictest::Rect;

constexpr std::uint8_t kPict1 = 0, kPict2 = 1, kBare = 2;

// Rows with runs and literals both, so the runs' flag bytes vary.
Bytes PatternRow(std::size_t n, int y) {
  Bytes row(n);
  for (std::size_t x = 0; x < n; ++x) {
    row[x] = static_cast<std::uint8_t>(x < n / 2 ? y * 17 : x * 5 + y);
  }
  return row;
}

Bytes OneBitPicture(std::uint16_t op, std::uint16_t rowBytes, int rows) {
  PictureBuilder b(1);
  const Rect r{0, 0, static_cast<std::int16_t>(rows), static_cast<std::int16_t>(rowBytes * 8)};
  b.Start(r);
  b.BitMapRecord(op, rowBytes, r);
  for (int y = 0; y < rows; ++y) {
    const Bytes row = PatternRow(rowBytes, y);
    if (op == 0x90 || op == 0x91 || rowBytes < 8) {
      b.Raw(row);
    } else {
      b.PackedRow(rowBytes, pictest::PackBits(row));
    }
  }
  return b.EndPic().Take();
}

// An indexed PixMap picture in `bands` records of `rows` rows each.
Bytes IndexedPicture(std::uint16_t op, std::uint16_t pixelSize, std::uint16_t rowBytes, int rows,
                     int bands, bool withFileHeader = true) {
  PictureBuilder b(2);
  const auto width = static_cast<std::int16_t>(rowBytes * 8 / pixelSize);
  b.Start({0, 0, static_cast<std::int16_t>(rows * bands), width}, withFileHeader);
  for (int band = 0; band < bands; ++band) {
    PictureBuilder::PixMap pm;
    pm.rowBytes = rowBytes;
    pm.bounds = {static_cast<std::int16_t>(band * rows), 0,
                 static_cast<std::int16_t>((band + 1) * rows), width};
    pm.pixelSize = pixelSize;
    pm.cmpSize = pixelSize;
    pm.colors = pictest::TestPalette(1 << pixelSize);
    b.IndexedPixMapRecord(op, pm);
    for (int y = 0; y < rows; ++y) {
      const Bytes row = PatternRow(rowBytes, band * rows + y);
      if (op == 0x90 || op == 0x91 || rowBytes < 8) {
        b.Raw(row);
      } else {
        b.PackedRow(rowBytes, pictest::PackBits(row));
      }
    }
  }
  return b.EndPic().Take();
}

// A direct PixMap picture; rows are packed the way packType says.
Bytes DirectPicture(std::uint16_t op, std::uint16_t pixelSize, std::uint16_t packType,
                    std::uint16_t cmpCount, std::int16_t width, int rows, int bands) {
  PictureBuilder b(2);
  const auto rowBytes = static_cast<std::uint16_t>(width * pixelSize / 8);
  b.Start({0, 0, static_cast<std::int16_t>(rows * bands), width});
  for (int band = 0; band < bands; ++band) {
    PictureBuilder::PixMap pm;
    pm.rowBytes = rowBytes;
    pm.bounds = {static_cast<std::int16_t>(band * rows), 0,
                 static_cast<std::int16_t>((band + 1) * rows), width};
    pm.packType = packType;
    pm.pixelType = 16;
    pm.pixelSize = pixelSize;
    pm.cmpCount = cmpCount;
    pm.cmpSize = pixelSize == 16 ? 5 : 8;
    b.DirectPixMapRecord(op, pm);
    for (int y = 0; y < rows; ++y) {
      const int line = band * rows + y;
      if (packType == 3) {
        std::vector<std::uint16_t> row(static_cast<std::size_t>(width));
        for (int x = 0; x < width; ++x) row[x] = static_cast<std::uint16_t>(x < width / 2 ? line * 99 : x * 1031 + line);
        b.PackedRow(rowBytes, pictest::PackBits16(row));
      } else if (packType == 4) {
        // Component planes one after another, as the writers store them.
        b.PackedRow(rowBytes, pictest::PackBits(PatternRow(static_cast<std::size_t>(width) * cmpCount, line)));
      } else if (packType == 2) {
        b.Raw(PatternRow(static_cast<std::size_t>(width) * 3, line));
      } else {
        b.Raw(PatternRow(rowBytes, line));
      }
    }
  }
  return b.EndPic().Take();
}

// A picture that passes one of each kind of opcode data before its bitmap.
Bytes OpcodeTourPicture() {
  PictureBuilder b(2);
  b.Start({0, 0, 2, 16});
  b.Op(0x0001).Word(10).Zeros(8);                  // Clip region
  b.Op(0x001E);                                     // DefHilite
  b.Op(0x001A).Word(0xFFFF).Word(0).Word(0);        // RGBFgCol
  b.Op(0x00A1).Word(100).Word(4).Raw({1, 2, 3, 4}); // LongComment
  b.Op(0x00A0).Word(7);                             // ShortComment
  b.Op(0x002C).Word(5).Raw({3, 'a', 'b', 'c', 0}); // fontName
  b.Op(0x0028).Word(10).Word(10).Byte(2).Raw({'h', 'i'});  // LongText
  b.Op(0x0070).Word(12).Zeros(10);                  // framePoly
  b.Op(0x0031).Zeros(8);                            // paintRect
  b.Op(0x0012).Word(2).Zeros(14);                   // BkPixPat, dither kind
  b.Op(0x8200).Long(6).Zeros(6);                    // reserved, 32-bit length
  b.Op(0x0100).Zeros(2);
  PictureBuilder::PixMap pm;
  pm.rowBytes = 16;
  pm.bounds = {0, 0, 2, 16};
  pm.colors = pictest::TestPalette(256);
  b.IndexedPixMapRecord(0x98, pm);
  for (int y = 0; y < 2; ++y) b.PackedRow(16, pictest::PackBits(PatternRow(16, y)));
  return b.EndPic().Take();
}

Bytes MacBinaryPicture() {
  PictureBuilder b(1);
  const Rect r{0, 0, 2, 64};
  b.Start(r, true, true);
  b.BitMapRecord(0x98, 8, r);
  for (int y = 0; y < 2; ++y) b.PackedRow(8, pictest::PackBits(PatternRow(8, y)));
  return b.EndPic().Take();
}

}  // namespace

std::vector<Seed> SeedsForPicture(const std::string& name, const std::vector<std::uint8_t>& picture,
                                  std::uint8_t fileIdBits) {
  struct Variant {
    const char* suffix;
    std::uint8_t c0, c1, c2, c3;
  };
  static constexpr Variant kVariants[] = {
      {"straight", 0x00, 0, 0x00, 0x00},
      {"stops-save-restore", 0x00, 1, 0x21, 0x00},
      {"short-read-seek-fails", 0x20, 3, 0x11, 0x23},
  };
  std::vector<Seed> out;
  for (const Variant& v : kVariants) {
    Seed s;
    s.name = name + "." + v.suffix;
    s.input = {static_cast<std::uint8_t>(v.c0 | fileIdBits), v.c1, v.c2, v.c3};
    s.input.insert(s.input.end(), picture.begin(), picture.end());
    out.push_back(std::move(s));
  }
  return out;
}

// An indexed image whose strips are stored three ways (unpacked, packed,
// packed with a mask region), after a full pixel pattern and a reserved
// opcode with a length, followed by an unrelated bitmap at the same place.
Bytes MixedBandsPicture() {
  PictureBuilder b(2);
  b.Start({0, 0, 6, 16});
  b.Op(0x24).Word(3).Raw({1, 2, 3});
  PictureBuilder::PixMap pattern;
  pattern.rowBytes = 8;
  pattern.bounds = {0, 0, 2, 8};
  pattern.colors = pictest::TestPalette(2);
  b.Op(0x12).FullPixelPattern(pattern, {PatternRow(8, 0), PatternRow(8, 1)});
  const std::uint16_t ops[] = {0x90, 0x98, 0x99, 0x98};
  for (int band = 0; band < 4; ++band) {
    PictureBuilder::PixMap pm;
    pm.rowBytes = 16;
    const auto top = static_cast<std::int16_t>(band < 3 ? band * 2 : 0);
    pm.bounds = {top, 0, static_cast<std::int16_t>(top + 2), 16};
    pm.srcRect = {top, 0, static_cast<std::int16_t>(top + 2), 15};
    pm.colors = pictest::TestPalette(256);
    b.IndexedPixMapRecord(ops[band], pm);
    for (int y = 0; y < 2; ++y) {
      const Bytes row = PatternRow(16, band * 2 + y);
      if (ops[band] == 0x90) {
        b.Raw(row);
      } else {
        b.PackedRow(16, pictest::PackBits(row));
      }
    }
  }
  return b.EndPic().Take();
}

std::vector<Seed> BuilderSeeds() {
  struct Picture {
    const char* name;
    std::uint8_t fileIdBits;
    Bytes bytes;
  };
  const Picture pictures[] = {
      {"v1-bitmap-packed", kPict1, OneBitPicture(0x98, 8, 4)},
      {"v1-bitmap-narrow", kPict1, OneBitPicture(0x99, 4, 3)},
      {"v1-bitsrect", kPict1, OneBitPicture(0x90, 10, 3)},
      {"v1-macbinary", kPict1, MacBinaryPicture()},
      {"v2-8bit", kPict2, IndexedPicture(0x98, 8, 16, 3, 1)},
      {"v2-8bit-bands", kPict2, IndexedPicture(0x98, 8, 16, 3, 3)},
      {"v2-8bit-wordcounts", kPict2, IndexedPicture(0x98, 8, 300, 2, 2)},
      {"v2-8bit-bitsrect", kPict2, IndexedPicture(0x90, 8, 12, 2, 2)},
      {"v2-4bit-rgn", kPict2, IndexedPicture(0x99, 4, 12, 3, 1)},
      {"v2-2bit-bands", kPict2, IndexedPicture(0x98, 2, 10, 2, 2)},
      {"v2-2bit-unpacked", kPict2, IndexedPicture(0x98, 2, 6, 3, 1)},
      {"bare-8bit", kBare, IndexedPicture(0x98, 8, 16, 2, 1, false)},
      {"v2-opcode-tour", kPict2, OpcodeTourPicture()},
      {"v2-mixed-bands", kPict2, MixedBandsPicture()},
      {"direct16-packed-bands", kPict2, DirectPicture(0x9A, 16, 3, 3, 12, 2, 2)},
      {"direct16-unpacked", kPict2, DirectPicture(0x9A, 16, 1, 3, 6, 2, 1)},
      {"direct32-planes", kPict2, DirectPicture(0x9A, 32, 4, 3, 12, 3, 2)},
      {"direct32-argb-rgn", kPict2, DirectPicture(0x9B, 32, 4, 4, 12, 3, 1)},
      {"direct32-rgb", kPict2, DirectPicture(0x9A, 32, 2, 3, 5, 2, 1)},
      {"direct32-unpacked", kPict2, DirectPicture(0x9A, 32, 1, 3, 5, 2, 1)},
  };
  std::vector<Seed> out;
  for (const Picture& p : pictures) {
    for (Seed& s : SeedsForPicture(p.name, p.bytes, p.fileIdBits)) out.push_back(std::move(s));
  }
  return out;
}

}  // namespace pictfuzz
