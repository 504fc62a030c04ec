// The file format a picture is, as archives and pipelines name it: the
// registry identifier of the PICT version with its 512-byte file header.
#pragma once

#include <cstdint>
#include <string>

namespace pict2png {

struct FormatIdentity {
  std::string name;    // "PICT version 2, with file header", ...
  const char* pronom;  // nullptr: the registry has no identifier for this form
};

// `version`: the picture's (1 or 2, 0 when none was found); `fileHeader`:
// whether the 512-byte header is in front of it.
FormatIdentity IdentifyFormat(int version, bool fileHeader, bool macBinary);

}  // namespace pict2png
