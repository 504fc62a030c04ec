#include "python/src/resources_binding.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "containers/resource_containers.h"
#include "pict2png/file_type_detect.h"
#include "python/src/argument_conversion.h"

namespace py = pybind11;

namespace pictfilter_python {
namespace {

py::bytes Bytes(const std::vector<std::uint8_t>& v) {
  return py::bytes(reinterpret_cast<const char*>(v.data()), v.size());
}

// (kind, data fork or None, [(id, name, data, compressed, error)], error), or
// None when the bytes are no container.
py::object ReadContainer(const py::object& data) {
  const ByteArgument bytes(data, "data");
  pict2png::ContainerContents contents;
  bool found;
  {
    py::gil_scoped_release unlocked;
    found = pict2png::ReadContainer(bytes.data(), bytes.size(), &contents);
  }
  if (!found) return py::none();
  py::list pictures;
  for (const pict2png::PictResource& p : contents.pictures) {
    pictures.append(py::make_tuple(p.id, p.name, Bytes(p.data), p.compressed, p.error.empty() ? py::object(py::none()) : py::str(p.error)));
  }
  return py::make_tuple(pict2png::ContainerKindName(contents.kind),
                        contents.hasDataFork ? py::object(Bytes(contents.dataFork)) : py::object(py::none()), pictures,
                        contents.error.empty() ? py::object(py::none()) : py::str(contents.error));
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
        "(kind, data_fork, [(id, name, data, compressed, error)], error) for an AppleDouble, resource fork, "
        "MacBinary or BinHex file; None for anything else.");
  m.def("detect_file_type", &DetectFileType, py::arg("data"),
        "(recognised, mac_binary): whether the bytes start as a picture file.");
}

}  // namespace pictfilter_python
