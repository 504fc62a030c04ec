#include "support/decoder_pictures.h"

namespace pictest {

namespace {

std::vector<int> BandsOf(const std::vector<int>& bands, std::size_t rows) {
  if (!bands.empty()) return bands;
  return {static_cast<int>(rows)};
}

// The offset at which Op() will write the next opcode of a version 2 picture.
std::size_t NextOpOffset(const PictureBuilder& b, int version) {
  return version == 2 && (b.Size() & 1u) ? b.Size() + 1 : b.Size();
}

Bytes DirectRowData(const DirectPictureLayout& s, const Bytes& rgb, std::size_t y) {
  const std::size_t w = s.width;
  Bytes out;
  if (s.pixelSize == 16) {
    std::vector<std::uint16_t> px(w);
    for (std::size_t x = 0; x < w; ++x) px[x] = Pixel16(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2], x);
    if (s.packType == 1) {
      for (std::uint16_t p : px) {
        out.push_back(static_cast<std::uint8_t>(p >> 8));
        out.push_back(static_cast<std::uint8_t>(p));
      }
      return out;
    }
    return PackBits16(px);
  }
  if (s.packType == 2) return rgb;
  if (s.packType == 1) {
    for (std::size_t x = 0; x < w; ++x) {
      out.push_back(0x5A);  // pad
      out.insert(out.end(), rgb.begin() + static_cast<std::ptrdiff_t>(3 * x),
                 rgb.begin() + static_cast<std::ptrdiff_t>(3 * x + 3));
    }
    return out;
  }
  Bytes planes;
  if (s.cmpCount == 4) {
    for (std::size_t x = 0; x < w; ++x) planes.push_back(static_cast<std::uint8_t>(0xC0 ^ (x * 3 + y)));
  }
  for (int c = 0; c < 3; ++c) {
    for (std::size_t x = 0; x < w; ++x) planes.push_back(rgb[3 * x + static_cast<std::size_t>(c)]);
  }
  return PackBits(planes);
}

}  // namespace

std::uint16_t Pixel16(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::size_t x) {
  const unsigned p = ((r >> 3u) << 10u) | ((g >> 3u) << 5u) | (b >> 3u) | ((x & 1u) ? 0x8000u : 0u);
  return static_cast<std::uint16_t>(p);
}

std::vector<Bytes> PatternRows(int height, std::size_t rowLength, int seed) {
  std::vector<Bytes> rows;
  for (int y = 0; y < height; ++y) {
    Bytes row(rowLength);
    for (std::size_t x = 0; x < rowLength; ++x) {
      const bool inRun = (x / 5 + static_cast<std::size_t>(y)) % 3 == 0;
      const std::size_t v = inRun ? static_cast<std::size_t>(seed * 31 + y * 7) + x / 5
                                  : x * 13 + static_cast<std::size_t>(y * 29 + seed);
      row[x] = static_cast<std::uint8_t>(v);
    }
    rows.push_back(row);
  }
  return rows;
}

BuiltPicture BuildIndexedPicture(const IndexedPictureLayout& s) {
  BuiltPicture out;
  const bool v1 = s.version == 1;
  out.fileId = v1 ? 1510 : 1506;
  const int height = static_cast<int>(s.rows.size());
  const int frameHeight = s.frameHeight >= 0 ? s.frameHeight : height;
  const auto width = static_cast<std::int16_t>(s.rowBytes * 8 / s.pixelSize);
  PictureBuilder b(s.version);
  b.Start({0, 0, static_cast<std::int16_t>(frameHeight), width});
  const std::vector<int> bands = BandsOf(s.bands, s.rows.size());
  int row = 0;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    if (s.bandsWritten >= 0 && i >= static_cast<std::size_t>(s.bandsWritten)) break;
    const Rect bounds{static_cast<std::int16_t>(row), 0, static_cast<std::int16_t>(row + bands[i]), width};
    out.bandOffsets.push_back(NextOpOffset(b, s.version));
    if (v1 || s.bitMap) {
      b.BitMapRecord(s.op, s.rowBytes, bounds);
    } else {
      PictureBuilder::PixMap pm;
      pm.rowBytes = s.rowBytes;
      pm.bounds = bounds;
      pm.packType = s.packType;
      pm.pixelSize = s.pixelSize;
      pm.cmpSize = s.pixelSize;
      pm.colors = TestPalette(1 << s.pixelSize);
      b.IndexedPixMapRecord(s.op, pm);
    }
    for (int k = 0; k < bands[i] && row < height; ++k, ++row) {
      out.rowOffsets.push_back(b.Size());
      const Bytes& data = s.rows[static_cast<std::size_t>(row)];
      if (s.packed) {
        b.PackedRow(s.rowBytes, PackBits(data));
      } else {
        b.Raw(data);
      }
    }
  }
  b.EndPic();
  out.bytes = b.Take();
  return out;
}

BuiltPicture BuildDirectPicture(const DirectPictureLayout& s) {
  BuiltPicture out;
  const std::uint16_t rowBytes = static_cast<std::uint16_t>(s.width * (s.pixelSize == 32 ? 4 : 2));
  const auto height = static_cast<std::int16_t>(s.rgbRows.size());
  const auto width = static_cast<std::int16_t>(s.width);
  PictureBuilder b(2);
  b.Start({0, 0, height, width});
  const std::vector<int> bands = BandsOf(s.bands, s.rgbRows.size());
  int row = 0;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    if (s.bandsWritten >= 0 && i >= static_cast<std::size_t>(s.bandsWritten)) break;
    PictureBuilder::PixMap pm;
    pm.rowBytes = rowBytes;
    pm.bounds = {static_cast<std::int16_t>(row), 0, static_cast<std::int16_t>(row + bands[i]), width};
    // The first record's source rectangle gives the image's height.
    if (i == 0) pm.srcRect = {0, 0, height, width};
    pm.packType = s.packType;
    pm.pixelType = 16;
    pm.pixelSize = s.pixelSize;
    pm.cmpCount = s.cmpCount;
    pm.cmpSize = s.pixelSize == 16 ? 5 : 8;
    pm.maskRegionSize = static_cast<std::uint16_t>(10 + 4 * i);
    const std::uint16_t op = i < s.bandOps.size() ? s.bandOps[i] : 0x9A;
    out.bandOffsets.push_back(NextOpOffset(b, 2));
    b.DirectPixMapRecord(op, pm);
    for (int k = 0; k < bands[i] && row < height; ++k, ++row) {
      out.rowOffsets.push_back(b.Size());
      const Bytes data = DirectRowData(s, s.rgbRows[static_cast<std::size_t>(row)], static_cast<std::size_t>(row));
      const bool counted = !(s.packType == 1 || (s.packType == 2 && s.pixelSize == 32));
      if (counted) {
        b.PackedRow(rowBytes, data);
      } else {
        b.Raw(data);
      }
    }
  }
  b.EndPic();
  out.bytes = b.Take();
  return out;
}

std::vector<NamedPicture> DecoderPictureCatalogue() {
  std::vector<NamedPicture> all;
  auto indexed = [&all](const std::string& name, IndexedPictureLayout s) {
    all.push_back({name, BuildIndexedPicture(s)});
  };
  auto direct = [&all](const std::string& name, DirectPictureLayout s) {
    all.push_back({name, BuildDirectPicture(s)});
  };

  {
    IndexedPictureLayout s;
    s.version = 1;
    s.pixelSize = 1;
    s.rowBytes = 12;
    s.rows = PatternRows(9, 12, 1);
    s.bands = {5, 4};
    indexed("v1_1bit_packed_two_bands", s);
    s.rowBytes = 4;
    s.packed = false;
    s.rows = PatternRows(6, 4, 2);
    s.bands = {};
    indexed("v1_1bit_unpacked", s);
  }
  {
    IndexedPictureLayout s;
    s.bitMap = true;
    s.pixelSize = 1;
    s.rowBytes = 10;
    s.rows = PatternRows(7, 10, 3);
    indexed("v2_bitmap_1bit", s);
  }
  {
    IndexedPictureLayout s;
    s.pixelSize = 2;
    s.rowBytes = 10;
    s.rows = PatternRows(6, 10, 4);
    s.bands = {3, 3};
    indexed("2bit_packed_two_bands", s);
    s.op = 0x90;
    s.packed = false;
    s.rowBytes = 6;
    s.rows = PatternRows(5, 6, 5);
    s.bands = {2, 3};
    indexed("2bit_unpacked_two_bands", s);
  }
  {
    IndexedPictureLayout s;
    s.pixelSize = 4;
    s.rowBytes = 24;
    s.rows = PatternRows(9, 24, 6);
    s.bands = {3, 2, 4};
    indexed("4bit_packed_three_bands", s);
  }
  {
    IndexedPictureLayout s;
    s.rowBytes = 300;
    s.rows = PatternRows(40, 300, 7);
    s.bands = {16, 16, 8};
    indexed("8bit_word_counts_three_bands", s);
    s.rowBytes = 220;
    s.rows = PatternRows(6, 220, 8);
    s.bands = {};
    indexed("8bit_rowbytes_220", s);
    s.rowBytes = 20;
    s.rows = PatternRows(8, 20, 9);
    s.bands = {4, 4};
    s.bandsWritten = 1;
    indexed("8bit_second_band_missing", s);
    s.bandsWritten = -1;
    s.op = 0x99;
    indexed("8bit_packbits_rgn_two_bands", s);
    s.op = 0x90;
    s.packed = false;
    indexed("8bit_bitsrect_two_bands", s);
    s.op = 0x98;
    s.packType = 1;
    s.bands = {};
    indexed("8bit_packtype1", s);
    s.packType = 5;
    s.packed = true;
    indexed("8bit_packtype5", s);
  }
  {
    IndexedPictureLayout s;
    s.rowBytes = 40;
    s.rows = PatternRows(6, 40, 10);
    BuiltPicture p = BuildIndexedPicture(s);
    p.bytes.resize(p.rowOffsets[3] + 7);  // the data ends inside the fourth row
    all.push_back({"8bit_data_ends_in_band", p});
    s.bands = {3, 3};
    p = BuildIndexedPicture(s);
    p.bytes.resize(p.rowOffsets[1] + 3);  // ends in the first band: its end finds no opcode
    all.push_back({"8bit_data_ends_in_first_of_two_bands", p});
    // Cut at a multiple of the 8192-byte read window: the read past the end
    // delivers no bytes at all.
    s.rowBytes = 300;
    s.rows = PatternRows(70, 300, 18);
    s.bands = {};
    p = BuildIndexedPicture(s);
    p.bytes.resize(16384);
    all.push_back({"8bit_data_ends_at_a_window_boundary", p});
  }

  {
    DirectPictureLayout s;
    s.pixelSize = 16;
    s.packType = 3;
    s.width = 40;
    s.rgbRows = PatternRows(6, 120, 11);
    s.bands = {2, 4};
    s.bandOps = {0x9A, 0x9B};
    direct("16bit_packtype3_rect_then_rgn", s);
    s.bands = {3, 3};
    s.bandsWritten = 1;
    direct("16bit_second_band_missing", s);
    s.bandsWritten = -1;
    s.bands = {};
    s.bandOps = {};
    s.width = 20;
    s.rgbRows = PatternRows(5, 60, 12);
    s.packType = 1;
    direct("16bit_packtype1", s);
    s.packType = 0;
    direct("16bit_packtype0", s);
  }
  {
    DirectPictureLayout s;
    s.packType = 2;
    s.width = 30;
    s.rgbRows = PatternRows(6, 90, 13);
    s.bands = {3, 3};
    direct("32bit_packtype2_two_bands", s);
    s.bandOps = {0x9A, 0x9B};
    direct("32bit_packtype2_then_rgn", s);
    s.bandOps = {};
    s.packType = 4;
    s.width = 70;
    s.rgbRows = PatternRows(30, 210, 14);
    s.bands = {10, 12, 8};
    direct("32bit_packtype4_three_bands", s);
    s.bands = {};
    s.cmpCount = 4;
    s.width = 50;
    s.rgbRows = PatternRows(7, 150, 15);
    direct("32bit_packtype4_four_planes", s);
    s.cmpCount = 3;
    s.packType = 1;
    s.width = 16;
    s.rgbRows = PatternRows(5, 48, 16);
    direct("32bit_packtype1", s);
    s.packType = 0;
    direct("32bit_packtype0", s);
    s.packType = 4;
    s.width = 24;
    s.rgbRows = PatternRows(6, 72, 17);
    BuiltPicture p = BuildDirectPicture(s);
    p.bytes.resize(p.rowOffsets[2] + 20);
    all.push_back({"32bit_packtype4_data_ends_in_band", p});
  }
  return all;
}

}  // namespace pictest
