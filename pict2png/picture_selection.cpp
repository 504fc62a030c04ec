#include "pict2png/picture_selection.h"

#include <algorithm>

#include "pict2png/file_type_detect.h"
#include "pict2png/json_text.h"

namespace pict2png {

namespace {

bool StartsAsPicture(const std::uint8_t* bytes, std::size_t size) {
  std::uint8_t head[kDetectBytes] = {};
  const std::size_t n = std::min(sizeof head, size);
  std::copy_n(bytes, n, head);
  return DetectFileType(head, n).recognised;
}

std::string Quoted(const std::string& name) { return name.empty() ? std::string() : " \"" + name + "\""; }

}  // namespace

bool ReadAsContainer(const std::uint8_t* bytes, std::size_t size, bool listing, ContainerContents* contents) {
  if (!ReadContainer(bytes, size, contents)) return false;
  const bool plainPicture = StartsAsPicture(bytes, size);
  return !(plainPicture && contents->pictures.empty() && contents->error.empty() && !listing);
}

std::string BrokenContainerMessage(const ContainerContents& c) {
  if (c.error.empty() || !c.pictures.empty() || c.hasDataFork) return {};
  return std::string("a broken ") + ContainerKindName(c.kind) + (c.kind == ContainerKind::kOleCompound ? "" : " file") +
         ": " + c.error;
}

std::vector<SelectedPicture> SelectPictures(const std::string& name, const ContainerContents& c,
                                            const PictureChoice& choice) {
  std::vector<SelectedPicture> items;
  const std::string container = ",\"container\":" + JsonString(name);
  if (c.hasDataFork && !choice.given && StartsAsPicture(c.dataFork.data(), c.dataFork.size())) {
    items.push_back({name, &c.dataFork, "", nullptr, container + ",\"dataFork\":true", 0});
  }
  const bool document = IsDocumentKind(c.kind);
  for (const PictResource& p : c.pictures) {
    if (!choice.Matches(p)) continue;
    if (document) {
      items.push_back({name + " " + p.locator + Quoted(p.name), &p.data, "-" + std::to_string(p.id), &p,
                       container + ",\"containerKind\":" + JsonString(ContainerKindName(c.kind)) +
                           ",\"document\":" + JsonString(c.documentKind) +
                           ",\"documentPictures\":" + std::to_string(c.pictures.size()) +
                           ",\"picture\":{\"id\":" + std::to_string(p.id) + ",\"locator\":" + JsonString(p.locator) +
                           ",\"name\":" + JsonString(p.name) + "}",
                       p.maybeFileHeader ? std::int16_t{0} : std::int16_t{5004}});
      continue;
    }
    items.push_back({name + " 'PICT' " + std::to_string(p.id) + Quoted(p.name), &p.data, "-" + std::to_string(p.id), &p,
                     container + ",\"resource\":{\"type\":\"PICT\",\"id\":" + std::to_string(p.id) +
                         ",\"name\":" + JsonString(p.name) + "}",
                     p.maybeFileHeader ? std::int16_t{0} : std::int16_t{5004}});
  }
  return items;
}

std::string NoPictureMessage(const ContainerContents& c, const PictureChoice& choice) {
  if (IsDocumentKind(c.kind)) {
    if (!choice.given) return c.documentKind + " with no PICT picture";
    return choice.locator.empty() ? c.documentKind + " with no picture number " + std::to_string(choice.id)
                                  : c.documentKind + " with no picture at " + choice.locator;
  }
  const std::string what = std::string("a ") + ContainerKindName(c.kind) + " file";
  return choice.given ? what + " with no 'PICT' resource of id " + std::to_string(choice.id)
                      : what + " with no 'PICT' resource" + (c.hasDataFork ? " and no PICT data fork" : "");
}

}  // namespace pict2png
