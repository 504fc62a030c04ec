// Seed inputs for the fuzzer: pictures of every kind the filter decodes, made
// with the test-picture builder, each behind the fuzz host's control bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictfuzz {

struct Seed {
  std::string name;
  std::vector<std::uint8_t> input;  // control bytes, then the picture
};

// Control-byte variants: straight decode, stops with a save and restore, and
// a short host read with a failing seek.
std::vector<Seed> BuilderSeeds();

// A picture file put behind the same control-byte variants; fileIdBits is the
// file-type field of control byte 0.
std::vector<Seed> SeedsForPicture(const std::string& name, const std::vector<std::uint8_t>& picture,
                                  std::uint8_t fileIdBits);

}  // namespace pictfuzz
