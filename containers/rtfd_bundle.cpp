// RTFD bundles: a directory holding TXT.rtf and the files it shows, each a
// file of its own format; the PICT files among them are its pictures.
#include <algorithm>

#include "containers/document_pictures.h"
#include "containers/resource_containers.h"

namespace pict2png {

void ReadRtfdBundle(const std::vector<BundleFile>& files, ContainerContents* out) {
  *out = ContainerContents{};
  out->kind = ContainerKind::kRtfd;
  out->documentKind = "an RTFD bundle";
  std::vector<const BundleFile*> sorted;
  for (const BundleFile& f : files) sorted.push_back(&f);
  std::sort(sorted.begin(), sorted.end(), [](const BundleFile* a, const BundleFile* b) { return a->name < b->name; });
  OutputBudget budget;
  for (const BundleFile* f : sorted) {
    // Told by content: bundles name their files as the document's author did.
    if (!LooksLikePictContent({f->bytes.data(), f->bytes.size()})) continue;
    if (!AddDocumentPicture(out, &budget, 0, f->name, {f->bytes.data(), f->bytes.size()})) return;
    const std::size_t dot = f->name.rfind('.');
    out->pictures.back().name = dot == std::string::npos || dot == 0 ? f->name : f->name.substr(0, dot);
  }
}

}  // namespace pict2png
