#include "slow_path_pictures.h"

#include "support/picture_builder.h"

namespace pictbench {

namespace {

using pictest::PictureBuilder;
using pictest::Rect;

// A DirectBitsRect 65535 rows high whose data ends with the record, so
// every row lies past the end; as the first reproducer, 32-bit pixels stored
// unpacked (packType 1), 8191 wide: 622 bytes.
std::vector<std::uint8_t> RowsPastTheEnd(std::uint16_t pixelSize = 32, std::uint16_t packType = 1,
                                         std::uint16_t rowBytes = 4 * 8191, std::uint16_t cmpCount = 3) {
  const Rect r{0, 0, -1, static_cast<std::int16_t>(rowBytes * 8 / pixelSize)};
  PictureBuilder b(2);
  b.Start(r);
  PictureBuilder::PixMap pm;
  pm.rowBytes = rowBytes;
  pm.bounds = r;
  pm.packType = packType;
  pm.pixelType = 16;
  pm.pixelSize = pixelSize;
  pm.cmpCount = cmpCount;
  pm.cmpSize = pixelSize == 16 ? 5 : 8;
  b.DirectPixMapRecord(0x9A, pm);
  return b.Take();
}

// A one-bit PixMap 262136 pixels wide (rowBytes 32767) and 65535 rows high
// stored with a packing no decoder reads, so every line is a blank one: the
// scan-line buffer is 24 times the delivered line.
std::vector<std::uint8_t> WideBlankFill() {
  const Rect r{0, 0, -1, 0};
  PictureBuilder b(2);
  b.Start(r);
  PictureBuilder::PixMap pm;
  pm.rowBytes = 32767;
  pm.bounds = r;
  pm.packType = 5;
  pm.pixelSize = 1;
  pm.cmpSize = 1;
  pm.colors = pictest::TestPalette(2);
  b.IndexedPixMapRecord(0x98, pm);
  return b.EndPic().Take();
}

}  // namespace

std::vector<SlowPathPicture> MakeSlowPathPictures() {
  std::vector<SlowPathPicture> out;
  out.push_back({"rows-past-the-end-32bit-unpacked", RowsPastTheEnd(), 1506, 0});
  out.push_back({"rows-past-the-end-32bit-unpacked-line-per-call", RowsPastTheEnd(), 1506, 1});
  out.push_back({"wide-blank-fill-line-per-call", WideBlankFill(), 1506, 1});
  out.push_back({"wide-blank-fill-straight", WideBlankFill(), 1506, 0});
  // The slowest of the other storages once, 16-bit pixels unpacked.
  out.push_back({"rows-past-the-end-16bit-unpacked", RowsPastTheEnd(16, 1, 32766, 3), 1506, 0});
  return out;
}

}  // namespace pictbench
