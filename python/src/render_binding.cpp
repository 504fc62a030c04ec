// pictfilter._pictfilter: the renderer's C API as Python types. Converts
// arguments and results and maps statuses to exceptions; decides nothing the
// renderer or pict2png does not.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "include/pictfilter/pictrender.h"
#include "pict2png/refusal_messages.h"
#include "python/src/argument_conversion.h"
#include "python/src/binding_errors.h"
#include "python/src/info_binding.h"
#include "python/src/rendered_image.h"
#include "python/src/resources_binding.h"

namespace py = pybind11;

namespace pictfilter_python {
namespace {

std::uint32_t PixelFormatFrom(const py::handle& object) {
  const std::string mode = StringArgument(object, "mode");
  if (mode == "RGBA") return PICTRENDER_RGBA8;
  if (mode == "RGB") return PICTRENDER_RGB8;
  throw py::value_error("mode must be 'RGBA' or 'RGB'");
}

std::uint32_t InputFrom(const py::handle& object) {
  const std::string input = StringArgument(object, "input");
  if (input == "auto") return PICTRENDER_INPUT_AUTO;
  if (input == "file") return PICTRENDER_INPUT_FILE_HEADER;
  if (input == "bare") return PICTRENDER_INPUT_BARE;
  throw py::value_error("input must be 'auto', 'file' or 'bare'");
}

PictRenderOptions OptionsFrom(const py::handle& dpi, const py::handle& scale, const py::handle& mode,
                              const py::handle& input, const py::handle& background, const py::handle& max_pixels) {
  PictRenderOptions options;
  pictrender_default_options(&options);
  if (const auto v = PositiveArgument(dpi, "dpi")) options.dpi = *v;
  if (const auto v = PositiveArgument(scale, "scale")) options.scale = *v;
  options.pixel_format = PixelFormatFrom(mode);
  options.input = InputFrom(input);
  BackgroundArgument(background, options.background);
  if (const auto v = CountArgument(max_pixels, "max_pixels")) options.max_pixels = *v;
  return options;
}

ResultPtr RenderWith(const ByteArgument& bytes, const PictRenderOptions& options, int* status) {
  PictRenderResult* raw = nullptr;
  {
    py::gil_scoped_release unlocked;
    *status = pictrender_render(bytes.data(), bytes.size(), &options, &raw);
  }
  ResultPtr result(raw);
  if (!result) throw std::bad_alloc();
  return result;
}

RenderedImage Render(const py::object& data, const py::object& dpi, const py::object& scale, const py::object& mode,
                     const py::object& input, const py::object& background, const py::object& max_pixels,
                     bool print) {
  PictRenderOptions options = OptionsFrom(dpi, scale, mode, input, background, max_pixels);
  if (print) options.flags |= PICTRENDER_FLAG_PRINT;
  const ByteArgument bytes(data, "data");
  int status;
  ResultPtr result = RenderWith(bytes, options, &status);
  if (status == PICTRENDER_NOT_A_PICTURE) {
    // Another format's file gets the cause pict2png gives it.
    const std::string foreign = pict2png::ForeignFormatCause(bytes.data(), bytes.size());
    if (!foreign.empty()) RaiseRenderStatus(status, foreign.c_str());
  }
  if (status != PICTRENDER_OK) RaiseRenderStatus(status, result->error);
  return RenderedImage(std::move(result));
}

std::uint32_t VectorFormatFrom(const py::handle& object) {
  const std::string format = StringArgument(object, "format");
  if (format == "svg") return PICTRENDER_FORMAT_SVG;
  if (format == "pdf") return PICTRENDER_FORMAT_PDF;
  throw py::value_error("format must be 'svg' or 'pdf'");
}

struct DocumentDeleter {
  void operator()(PictRenderDocument* d) const { pictrender_free_document(d); }
};

// The picture as an SVG or PDF document's bytes; render's refusals.
py::bytes RenderVector(const py::object& data, const py::object& format, const py::object& input,
                       const py::object& background, const py::object& max_pixels, bool print) {
  const std::uint32_t chosen = VectorFormatFrom(format);
  PictRenderOptions options = OptionsFrom(py::none(), py::none(), py::str("RGBA"), input, background, max_pixels);
  if (print) options.flags |= PICTRENDER_FLAG_PRINT;
  const ByteArgument bytes(data, "data");
  PictRenderDocument* raw = nullptr;
  int status;
  {
    py::gil_scoped_release unlocked;
    status = pictrender_render_vector(bytes.data(), bytes.size(), &options, static_cast<int>(chosen), &raw);
  }
  const std::unique_ptr<PictRenderDocument, DocumentDeleter> document(raw);
  if (!document) throw std::bad_alloc();
  if (status == PICTRENDER_NOT_A_PICTURE) {
    const std::string foreign = pict2png::ForeignFormatCause(bytes.data(), bytes.size());
    if (!foreign.empty()) RaiseRenderStatus(status, foreign.c_str());
  }
  if (status != PICTRENDER_OK) RaiseRenderStatus(status, document->error);
  return py::bytes(reinterpret_cast<const char*>(document->bytes), document->size);
}

// (width, height, dpi, scale) of the canvas a render would draw, without
// drawing it: a one-pixel limit makes the renderer stop once it knows them.
py::tuple Measure(const py::object& data, const py::object& dpi, const py::object& scale, const py::object& input) {
  // The canvas a render would have, whatever its size: the parse and plan
  // alone, nothing drawn or decoded.
  PictRenderOptions options = OptionsFrom(dpi, scale, py::str("RGBA"), input, py::none(), py::none());
  options.max_pixels = UINT64_MAX;
  const ByteArgument bytes(data, "data");
  PictRenderResult* raw = nullptr;
  int status;
  {
    py::gil_scoped_release unlocked;
    status = pictrender_measure(bytes.data(), bytes.size(), &options, &raw);
  }
  const ResultPtr result(raw);
  if (!result) throw std::bad_alloc();
  if (status != PICTRENDER_OK && status != PICTRENDER_TOO_LARGE) RaiseRenderStatus(status, result->error);
  return py::make_tuple(result->width, result->height, result->dpi, result->scale);
}

}  // namespace
}  // namespace pictfilter_python

PYBIND11_MODULE(_pictfilter, m) {
  using pictfilter_python::RenderedImage;
  m.doc() = "The renderer's C API (pictrender.h) for Python.";
  pictfilter_python::RegisterErrors(m);

  py::class_<RenderedImage>(m, "RenderedImage", py::buffer_protocol(),
                            "A rendered picture: rows of RGBA or RGB bytes, top row first.")
      .def_buffer(&RenderedImage::Buffer)
      .def_property_readonly("width", [](const RenderedImage& i) { return i.r().width; })
      .def_property_readonly("height", [](const RenderedImage& i) { return i.r().height; })
      .def_property_readonly("stride", [](const RenderedImage& i) { return i.r().stride; })
      .def_property_readonly("channels", [](const RenderedImage& i) { return i.r().channels; })
      .def_property_readonly("mode", [](const RenderedImage& i) { return i.r().channels == 4 ? "RGBA" : "RGB"; })
      .def_property_readonly("dpi", [](const RenderedImage& i) { return i.r().dpi; })
      .def_property_readonly("scale", [](const RenderedImage& i) { return i.r().scale; })
      .def_property_readonly("version", [](const RenderedImage& i) { return i.r().version; })
      .def_property_readonly("frame",
                             [](const RenderedImage& i) {
                               const PictRenderResult& r = i.r();
                               return py::make_tuple(r.frame_top, r.frame_left, r.frame_bottom, r.frame_right);
                             })
      .def_property_readonly("stopped_at",
                             [](const RenderedImage& i) -> std::optional<std::int64_t> {
                               if (i.r().stopped_at < 0) return std::nullopt;
                               return i.r().stopped_at;
                             })
      .def_property_readonly("stop_reason",
                             [](const RenderedImage& i) -> std::optional<std::string> {
                               if (i.r().stopped_at < 0) return std::nullopt;
                               return i.stop_reason();
                             })
      .def_property_readonly("truncated", &RenderedImage::truncated)
      .def_property_readonly("kinds", &RenderedImage::kinds)
      .def_property_readonly("warnings", &RenderedImage::warnings)
      .def_property_readonly("pixels", [](py::object self) { return py::memoryview(py::buffer(self)); })
      .def("tobytes", [](const RenderedImage& i) {
        const PictRenderResult& r = i.r();
        const std::size_t row = std::size_t{r.width} * r.channels;
        std::string out;
        out.reserve(row * r.height);
        for (std::uint32_t y = 0; y < r.height; ++y) {
          out.append(reinterpret_cast<const char*>(r.pixels) + std::size_t{y} * r.stride, row);
        }
        return py::bytes(out);
      });

  m.def("render", &pictfilter_python::Render, py::arg("data"), py::kw_only(), py::arg("dpi") = py::none(),
        py::arg("scale") = py::none(), py::arg("mode") = py::str("RGBA"), py::arg("input") = py::str("auto"),
        py::arg("background") = py::none(), py::arg("max_pixels") = py::none(), py::arg("print") = false,
        "Renders the picture in `data` (bytes-like); print=True reads it as a PostScript printer did. "
        "Releases the GIL while drawing.");
  m.def("render_vector", &pictfilter_python::RenderVector, py::arg("data"), py::kw_only(),
        py::arg("format") = py::str("svg"), py::arg("input") = py::str("auto"), py::arg("background") = py::none(),
        py::arg("max_pixels") = py::none(), py::arg("print") = false,
        "The picture in `data` as an SVG or PDF document's bytes (format 'svg' or 'pdf'); the page is the frame "
        "at 72 points an inch. Releases the GIL while writing.");
  m.def("measure", &pictfilter_python::Measure, py::arg("data"), py::kw_only(), py::arg("dpi") = py::none(),
        py::arg("scale") = py::none(), py::arg("input") = py::str("auto"),
        "(width, height, dpi, scale) of the canvas render() would draw, without drawing.");
  m.def("renderer_version", [] { return std::string(pictrender_version()); });
  pictfilter_python::RegisterResources(m);
  pictfilter_python::RegisterInfo(m);
}
