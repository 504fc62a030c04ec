#include "python/src/resources_binding.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "containers/resource_containers.h"
#include "pict2png/file_type_detect.h"
#include "pict2png/picture_conversion.h"
#include "pict2png/picture_selection.h"
#include "python/src/argument_conversion.h"
#include "python/src/binding_errors.h"

namespace py = pybind11;

namespace pictfilter_python {
namespace {

py::bytes Bytes(const std::vector<std::uint8_t>& v) {
  return py::bytes(reinterpret_cast<const char*>(v.data()), v.size());
}

py::object OrNone(const std::string& s) { return s.empty() ? py::object(py::none()) : py::object(py::str(s)); }

// (kind, data fork or None, [(id, name, data, compressed, error, locator)],
// error); locator is None for a Mac container's resources.
py::object Contents(const pict2png::ContainerContents& contents) {
  py::list pictures;
  for (const pict2png::PictResource& p : contents.pictures) {
    pictures.append(py::make_tuple(p.id, p.name, Bytes(p.data), p.compressed, OrNone(p.error), OrNone(p.locator)));
  }
  return py::make_tuple(pict2png::ContainerKindName(contents.kind),
                        contents.hasDataFork ? py::object(Bytes(contents.dataFork)) : py::object(py::none()), pictures,
                        contents.error.empty() ? py::object(py::none()) : py::str(contents.error));
}

// Reads a container or document with the interpreter's lock let go.
bool ReadUnlocked(const ByteArgument& bytes, pict2png::ContainerContents* contents) {
  py::gil_scoped_release unlocked;
  return pict2png::ReadContainer(bytes.data(), bytes.size(), contents);
}

// The contents of a container or document, or None when the bytes are neither.
py::object ReadContainer(const py::object& data) {
  const ByteArgument bytes(data, "data");
  pict2png::ContainerContents contents;
  const bool found = ReadUnlocked(bytes, &contents);
  if (!found) return py::none();
  return Contents(contents);
}

using BundleFiles = std::vector<std::pair<std::string, py::bytes>>;

// The contents of an RTFD bundle, given its files as [(name, bytes)].
pict2png::ContainerContents BundleContents(const BundleFiles& files) {
  std::vector<pict2png::BundleFile> bundle;
  for (const auto& [name, data] : files) {
    const std::string_view view = data;
    bundle.push_back({name, std::vector<std::uint8_t>(view.begin(), view.end())});
  }
  pict2png::ContainerContents contents;
  {
    py::gil_scoped_release unlocked;
    pict2png::ReadRtfdBundle(bundle, &contents);
  }
  return contents;
}


// Raises PictError with pict2png's cause for a container too broken to give
// anything.
void RefuseBroken(const pict2png::ContainerContents& contents, const std::string& name) {
  if (const std::string broken = pict2png::BrokenContainerMessage(contents); !broken.empty()) {
    RaisePictError("", name + ": " + broken);
  }
}

// Every picture a container lists, [(id, name, data, error, locator)], in
// its order; PictError for a broken one.
py::list Listed(const pict2png::ContainerContents& contents, const std::string& name) {
  RefuseBroken(contents, name);
  py::list out;
  for (const pict2png::PictResource& p : contents.pictures) {
    out.append(py::make_tuple(p.id, p.name, Bytes(p.data), OrNone(p.error), OrNone(p.locator)));
  }
  return out;
}

// pict2png's choice of the pictures a container holds, each as (label,
// suffix, json members, data, bare, (id, name, error, locator) or None for
// the data fork); PictError with pict2png's cause when there is none.
py::list Selection(const pict2png::ContainerContents& contents, const std::string& name) {
  RefuseBroken(contents, name);
  const std::vector<pict2png::SelectedPicture> items = pict2png::SelectPictures(name, contents, {});
  if (items.empty()) RaisePictError("", name + ": " + pict2png::NoPictureMessage(contents, {}));
  py::list out;
  for (const pict2png::SelectedPicture& item : items) {
    const pict2png::PictResource* p = item.resource;
    const py::object resource =
        p == nullptr ? py::object(py::none())
                     : py::object(py::make_tuple(p->id, p->name, OrNone(p->error), OrNone(p->locator)));
    out.append(py::make_tuple(item.label, item.suffix, item.json, Bytes(*item.bytes), item.fileId != 0, resource));
  }
  return out;
}

// The pictures pict2png converts of a file's bytes read whole; None when it
// reads the bytes as one picture (no container, or a picture of its own).
py::object SelectPictures(const py::object& data, const std::string& name) {
  const ByteArgument bytes(data, "data");
  std::uint8_t head[pict2png::kDetectBytes] = {};
  const std::size_t n = std::min(sizeof head, bytes.size());
  std::copy_n(bytes.data(), n, head);
  const pict2png::FileType t = pict2png::DetectFileType(head, n);
  if ((t.recognised && !t.macBinary) || bytes.size() > pict2png::kWholeInputLimit) return py::none();
  pict2png::ContainerContents contents;
  bool found;
  {
    py::gil_scoped_release unlocked;
    found = pict2png::ReadAsContainer(bytes.data(), bytes.size(), false, &contents);
  }
  if (!found) return py::none();
  return Selection(contents, name);
}

// The pictures a container or document lists; None when the bytes are neither.
py::object ListPictures(const py::object& data, const std::string& name) {
  const ByteArgument bytes(data, "data");
  pict2png::ContainerContents contents;
  const bool found = ReadUnlocked(bytes, &contents);
  if (!found) return py::none();
  return Listed(contents, name);
}

py::list ListBundlePictures(const BundleFiles& files, const std::string& name) {
  return Listed(BundleContents(files), name);
}

// The same for an RTFD bundle, given its files as [(name, bytes)].
py::list SelectBundlePictures(const BundleFiles& files, const std::string& name) {
  return Selection(BundleContents(files), name);
}

// (recognised, mac_binary): whether the bytes start as a picture file (with
// or without the 512-byte header, perhaps behind MacBinary), by pict2png's
// detection.
py::tuple DetectFileType(const py::object& data) {
  const ByteArgument bytes(data, "data");
  std::uint8_t head[pict2png::kDetectBytes] = {};
  const std::size_t n = std::min(sizeof head, bytes.size());
  std::copy_n(bytes.data(), n, head);
  const pict2png::FileType t = pict2png::DetectFileType(head, n);
  return py::make_tuple(t.recognised, t.macBinary);
}

}  // namespace

void RegisterResources(py::module_& m) {
  m.def("read_container", &ReadContainer, py::arg("data"),
        "(kind, data_fork, [(id, name, data, compressed, error, locator)], error) for an AppleDouble, resource "
        "fork, MacBinary or BinHex file, an OLE2 compound file or an RTF document; None for anything else.");
  m.def("select_pictures", &SelectPictures, py::arg("data"), py::arg("name"),
        "The pictures pict2png converts of a file's bytes: [(label, suffix, json_members, data, bare, "
        "(id, name, error, locator) or None)], None when the bytes are one picture; PictError when there is none.");
  m.def("select_bundle_pictures", &SelectBundlePictures, py::arg("files"), py::arg("name"),
        "select_pictures for an RTFD bundle, given its files as [(name, bytes)].");
  m.def("list_pictures", &ListPictures, py::arg("data"), py::arg("name"),
        "Every picture a container or document lists, [(id, name, data, error, locator)]; None for anything "
        "else; PictError with pict2png's cause for a broken one.");
  m.def("list_bundle_pictures", &ListBundlePictures, py::arg("files"), py::arg("name"),
        "list_pictures for an RTFD bundle, given its files as [(name, bytes)].");
  m.def("detect_file_type", &DetectFileType, py::arg("data"),
        "(recognised, mac_binary): whether the bytes start as a picture file.");
}

}  // namespace pictfilter_python
