// Small pictures that once took seconds to decode: rows wholly past the end
// of the data, and a wide picture filled blank one line per call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictbench {

struct SlowPathPicture {
  std::string name;
  std::vector<std::uint8_t> file;
  std::int16_t fileId = 1506;
  std::uint32_t stopEvery = 0;  // the host stops at every n-th scan-line break; 0: never
};

std::vector<SlowPathPicture> MakeSlowPathPictures();

}  // namespace pictbench
