// The pictures the benchmarks decode: one per way rows are stored, about
// 2048 x 2048, made in memory with the tests' picture builder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pictbench {

struct BenchPicture {
  std::string name;
  // Made on first use, so a filtered run builds only what it decodes.
  std::function<std::vector<std::uint8_t>()> build;
  const std::vector<std::uint8_t>& File() {
    if (file.empty()) file = build();
    return file;
  }
  std::vector<std::uint8_t> file;
  std::int16_t fileId = 1506;
  std::uint32_t lines = 0;
  std::uint32_t lineBytes = 0;  // bytes of one delivered scan line
  bool typicalPackBits = false;  // held to the typical PackBits target
  bool worstPackBits = false;
  bool unpacked = false;
};

// Every kind, at the given size (width and height in pixels).
std::vector<BenchPicture> MakeBenchPictures(std::uint16_t width, std::uint16_t height);

// A picture file, "PATH" or "PATH:FILEID", measured once to learn its line
// count and length. False when it cannot be read or does not decode whole.
bool LoadPictureFile(const std::string& fileArg, BenchPicture* out);

}  // namespace pictbench
