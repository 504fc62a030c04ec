// Which pictures of a container or document are converted, and how each is
// named in messages, output names and --json: the one rule pict2png and the
// Python package both follow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "containers/resource_containers.h"
#include "pict2png/exit_status.h"

namespace pict2png {

// --id: a resource by its id, a document's picture by number or locator.
struct PictureChoice {
  bool given = false;
  int id = 0;
  std::string locator;  // a document's picture by its locator instead of its number

  bool Matches(const PictResource& p) const {
    if (!given) return true;
    return locator.empty() ? p.id == id : p.locator == locator;
  }
};

struct SelectedPicture {
  std::string label;                          // the picture in messages: "NAME 'PICT' 128 \"Art\""
  const std::vector<std::uint8_t>* bytes = nullptr;
  std::string suffix;                         // of the default output name: "" for the data fork, "-128"
  const PictResource* resource = nullptr;     // null: the container's data fork
  std::string json;                           // further --json members, each with its leading comma
  // The file id the bytes are read with: a resource's picture has no file
  // header (5004); a document's or a data fork's is told by content (0).
  std::int16_t fileId = 0;
};

// Whether bytes read whole are taken as the container `contents` holds:
// ReadContainer found one, and it is not a MacBinary picture without
// resources (read as the picture it is, headers and all). `listing`: for
// --list, which lists even that one.
bool ReadAsContainer(const std::uint8_t* bytes, std::size_t size, bool listing, ContainerContents* contents);

// A container too broken to give anything: no picture and no data fork. The
// message, else empty.
std::string BrokenContainerMessage(const ContainerContents& c);

// The pictures of `c` (named `name`) that `choice` takes, in order: the data
// fork when it starts as a picture and no --id is given, then every picture
// or resource chosen. The results point into `c`.
std::vector<SelectedPicture> SelectPictures(const std::string& name, const ContainerContents& c,
                                            const PictureChoice& choice);

// Why SelectPictures found nothing, as pict2png says it.
std::string NoPictureMessage(const ContainerContents& c, const PictureChoice& choice);

}  // namespace pict2png
