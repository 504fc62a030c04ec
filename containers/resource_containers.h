// Files that hold pictures rather than being one: old-Mac containers, whose
// pictures are 'PICT' resources (AppleDouble files, raw resource forks,
// MacBinary and BinHex 4.0), and documents, whose pictures sit in their own
// records (OLE2 compound files, RTF; RTFD bundles are directories, read by
// ReadRtfdBundle). Recognised by their structure, never by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pict2png {

enum class ContainerKind {
  kNone,          // not a container: the bytes are to be taken as they are
  kAppleDouble,   // AppleDouble (or AppleSingle) header with a resource-fork entry
  kResourceFork,  // a bare resource fork
  kMacBinary,     // MacBinary I/II/III: data fork and resource fork
  kBinHex,        // BinHex 4.0 text
  kOleCompound,   // OLE2 compound file (Word, PowerPoint, Excel): drawing-layer blips, Data-stream pictures, the thumbnail
  kRtf,           // RTF: \pict\macpict groups
  kRtfd,          // RTFD bundle: the picture files beside TXT.rtf
};

// Documents number their pictures themselves and name each by a locator;
// the Mac containers name theirs by resource id.
bool IsDocumentKind(ContainerKind kind);

const char* ContainerKindName(ContainerKind kind);

struct PictResource {
  std::int16_t id = 0;              // a document's pictures: their number, from 1 (RTF: the \pict group's)
  std::string locator;              // documents: where the picture is ("Pictures/1234", "\\pict 3", a file name)
  std::uint32_t hintWidth = 0;      // documents: the size the document gives the picture, in points; 0: none
  std::uint32_t hintHeight = 0;
  std::string name;                 // the resource's own name, may be empty
  std::uint32_t storedSize = 0;     // bytes in the fork
  bool compressed = false;          // marked by the compressed-resource header
  int decompressorId = -1;          // compressed: the 'dcmp' id it names
  std::vector<std::uint8_t> data;   // the picture (resources: without a 512-byte header); empty when `error` is set
  bool maybeFileHeader = false;     // documents: the bytes may start with a 512-byte file header (tell by content)
  std::string error;                // why this resource cannot be delivered, else empty
  std::string warning;              // documents: what was odd about a picture delivered all the same
};

struct ContainerContents {
  ContainerKind kind = ContainerKind::kNone;
  std::string documentKind;            // documents: what the file is ("a PowerPoint presentation"), else empty
  bool hasDataFork = false;
  std::vector<std::uint8_t> dataFork;  // MacBinary, BinHex, AppleSingle: the data fork's bytes
  bool hasResourceFork = false;
  std::vector<PictResource> pictures;  // every 'PICT' resource, in map order
  std::string error;                   // a container whose structure is broken, else empty
};

// Fills `out` and returns true when `bytes` are one of the containers above
// (also when broken: then `out->error` says how). Returns false, with `out`
// left as kNone, for anything else. Never reads outside `bytes`; bounded work
// on any input.
bool ReadContainer(const std::uint8_t* bytes, std::size_t size, ContainerContents* out);

// One file of an RTFD bundle: its name inside the bundle and its bytes.
struct BundleFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// The picture files of an RTFD bundle (the directory's files, TXT.rtf among
// them): each file that is a PICT, with or without its file header, in name
// order. The caller reads the directory, within kMaxContainerOutput.
void ReadRtfdBundle(const std::vector<BundleFile>& files, ContainerContents* out);

}  // namespace pict2png
