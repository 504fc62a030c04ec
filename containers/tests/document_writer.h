// Builds the documents the document readers take apart: RTF text with
// \pict groups, drawing-layer blip records (deflated with zlib or stored),
// summary information property sets with a thumbnail, Word picture
// descriptors, and compound files written by libgsf's own writer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace p2ptest {

using Bytes = std::vector<std::uint8_t>;

// Upper-case hex digits, `perLine` to a line (0: one line).
std::string Hex(const Bytes& bytes, std::size_t perLine = 64);

// A PICT blip record (0xF01C): one or two 16-byte ids, the metafile header
// (cbSize = `announced`, or the picture's size when 0) and the picture,
// deflated unless `stored`.
Bytes PictBlip(const Bytes& picture, bool stored = false, bool twoIds = false, std::uint32_t announced = 0);
// A record of another blip type (JPEG, 0xF01D) with `body`.
Bytes OtherBlip(const Bytes& body);

// A summary information property set whose thumbnail property holds a
// clipboard value: format tag -2 with 'PICT' and the picture, or (`windows`)
// tag -1 with a Windows metafile format and the bytes.
Bytes SummaryInformation(const Bytes& thumbnail, bool windows = false);

// A Word picture descriptor (0x44-byte header, mapping mode `mm`) and its picture.
Bytes WordPicture(const Bytes& picture, std::uint16_t mm = 0x0064);

// A compound file of the given streams ("Storage/Name" makes a storage),
// written by libgsf; empty when libgsf is not there to write it.
Bytes CompoundFile(const std::vector<std::pair<std::string, Bytes>>& streams);

// Whether CompoundFile can write files here.
bool CanWriteCompoundFiles();

}  // namespace p2ptest
