#include "python/src/info_binding.h"

#include <pybind11/stl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/filter_entries.h"
#include "python/src/argument_conversion.h"
#include "python/src/binding_errors.h"
#include "python/src/bitmap_sink.h"
#include "python/src/rendered_image.h"
#include "pict2png/output_names.h"
#include "pict2png/picture_conversion.h"
#include "pict2png/picture_report.h"

namespace py = pybind11;

namespace pictfilter_python {
namespace {

// The filter library, loaded once per path for the interpreter's life, as
// pict2png loads it once per run.
const pict2png::FilterEntries& Filter(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<pict2png::FilterEntries>> loaded;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& entry = loaded[path];
  if (!entry) {
    auto filter = std::make_unique<pict2png::FilterEntries>();
    std::string message;
    if (!filter->Load(path, &message)) throw std::runtime_error("the filter library: " + message);
    entry = std::move(filter);
  }
  return *entry;
}

// The argument's bytes as pict2png's source of a picture in memory.
pict2png::PictureSource InMemory(const ByteArgument& bytes) {
  pict2png::PictureSource source;
  source.inMemory = true;
  source.bytes = bytes.data();
  source.size = bytes.size();
  return source;
}

// (json, status, message): pict2png --info --json's object for the picture in
// `data`, its exit status and the message it would print (empty for none).
py::tuple Info(const py::object& data, const py::object& name_argument, const py::object& library_argument,
               const py::object& bare_argument, const py::object& verbose_argument) {
  const std::string name = StringArgument(name_argument, "name");
  const std::string library = StringArgument(library_argument, "library");
  const bool bare = FlagArgument(bare_argument, "bare");
  const bool verbose = FlagArgument(verbose_argument, "verbose");
  const ByteArgument bytes(data, "data");
  const pict2png::FilterEntries& filter = Filter(library);
  const pict2png::PictureSource source = InMemory(bytes);
  pict2png::ConversionOptions options;
  options.infoOnly = true;
  // Resources hold the picture without its file header, as pict2png reads them.
  options.forcedFileId = bare ? std::int16_t{5004} : std::int16_t{0};
  pict2png::ConversionReport report;
  std::string message;
  pict2png::Status status;
  std::string json;
  {
    py::gil_scoped_release unlocked;
    status = pict2png::ConvertPicture(filter, source, options, &report, &message);
    json = pict2png::InfoJsonLine(name, report, verbose, status, message);
  }
  return py::make_tuple(json, static_cast<int>(status), message);
}

// The filter's first bitmap, as pict2png --first-bitmap gives it (its rows
// and every band that continues it, at the picture's width), taken into
// memory as RGB or RGBA; or the exception for pict2png's refusal with its
// message. A bitmap of more than `max_pixels` pixels is refused before any
// memory is taken for it.
RenderedImage FirstBitmap(const py::object& data, const py::object& library_argument, const py::object& bare_argument,
                          const py::object& rgba_argument, const py::object& max_pixels_argument) {
  const std::string library = StringArgument(library_argument, "library");
  const bool bare = FlagArgument(bare_argument, "bare");
  const bool rgba = FlagArgument(rgba_argument, "rgba");
  std::uint64_t max_pixels = CountArgument(max_pixels_argument, "max_pixels").value_or(0);
  if (max_pixels == 0) max_pixels = PICTRENDER_DEFAULT_MAX_PIXELS;
  const ByteArgument bytes(data, "data");
  const pict2png::FilterEntries& filter = Filter(library);
  const pict2png::PictureSource source = InMemory(bytes);
  BitmapSink sink(max_pixels, rgba ? 4 : 3);
  pict2png::ConversionOptions options;
  options.forcedFileId = bare ? std::int16_t{5004} : std::int16_t{0};
  options.sink = &sink;
  options.render.draw = pict2png::DrawChoice::kFirstBitmap;  // never drawn: the filter's view only
  pict2png::ConversionReport report;
  std::string message;
  pict2png::Status status;
  {
    py::gil_scoped_release unlocked;
    status = pict2png::ConvertPicture(filter, source, options, &report, &message);
  }
  if (sink.refusal() == BitmapSink::Refusal::kTooLarge) {
    RaiseRenderStatus(PICTRENDER_TOO_LARGE, ("the bitmap of " + std::to_string(sink.width()) + " x " +
                                             std::to_string(sink.height()) + " pixels passes the limit of " +
                                             std::to_string(sink.maxPixels()) + " pixels")
                                                .c_str());
  }
  if (sink.refusal() == BitmapSink::Refusal::kNoMemory) throw std::bad_alloc();
  std::vector<std::string> warnings = report.warnings;
  // Corrupt bitmap data keeps the rows before it, as pict2png's image does.
  const bool kept = status == pict2png::Status::kCorrupt && report.wrote;
  if (status != pict2png::Status::kOk && !kept) {
    switch (status) {
      case pict2png::Status::kNoMemory: throw std::bad_alloc();
      case pict2png::Status::kFileError: throw py::value_error(message);
      case pict2png::Status::kLibrary:
      case pict2png::Status::kFilterFault: throw std::runtime_error(message);
      default: RaisePictError("", message);
    }
  }
  if (kept) warnings.push_back(message);
  if (!sink.begun()) throw std::runtime_error("pict2png's conversion delivered no bitmap");
  PictRenderResult r{};
  r.width = sink.width();
  r.height = sink.height();
  r.channels = sink.channels();
  r.stride = r.width * r.channels;
  // The resolution pict2png's PNG carries; a BitMap gives none: 72 dpi.
  r.dpi = report.hDpi != 0 ? report.hDpi : 72.0;
  r.scale = r.dpi / 72.0;
  r.frame_top = report.frame.top;
  r.frame_left = report.frame.left;
  r.frame_bottom = report.frame.bottom;
  r.frame_right = report.frame.right;
  r.version = static_cast<std::uint16_t>(report.scan.version);
  // The bitmap cut short by the end of the data: where the data ends.
  std::string stop_reason;
  r.stopped_at = -1;
  if (report.scan.dataEndsInImage) {
    r.stopped_at = static_cast<std::int64_t>(bytes.size());
    stop_reason = "the data ends inside the bitmap's rows";
  }
  return RenderedImage(r, sink.TakePixels(), std::move(warnings), std::move(stop_reason));
}

// (status, message, warnings, wrote): the picture in `data` converted to the
// PNG file `output` by pict2png's own conversion (the filter's bitmap or the
// renderer's drawing, as pict2png chooses; its writer, palette and all), with
// pict2png's options --dpi, --scale, --background and --first-bitmap.
py::tuple Convert(const py::object& data, const py::object& output_argument, const py::object& library_argument,
                  const py::object& bare_argument, const py::object& dpi, const py::object& scale,
                  const py::object& background, const py::object& first_bitmap_argument) {
  const std::string output = StringArgument(output_argument, "output");
  const std::string library = StringArgument(library_argument, "library");
  const bool bare = FlagArgument(bare_argument, "bare");
  const bool firstBitmap = FlagArgument(first_bitmap_argument, "first_bitmap");
  pict2png::ConversionOptions options;
  options.forcedFileId = bare ? std::int16_t{5004} : std::int16_t{0};
  options.format = pict2png::OutputFormat::kPng;
  options.output = output;
  if (firstBitmap) options.render.draw = pict2png::DrawChoice::kFirstBitmap;
  if (const auto v = PositiveArgument(dpi, "dpi")) options.render.dpi = *v;
  if (const auto v = PositiveArgument(scale, "scale")) options.render.scale = *v;
  options.render.backgroundGiven = BackgroundArgument(background, options.render.background);
  const ByteArgument bytes(data, "data");
  const pict2png::FilterEntries& filter = Filter(library);
  const pict2png::PictureSource source = InMemory(bytes);
  pict2png::ConversionReport report;
  std::string message;
  pict2png::Status status;
  {
    py::gil_scoped_release unlocked;
    status = pict2png::ConvertPicture(filter, source, options, &report, &message);
  }
  return py::make_tuple(static_cast<int>(status), message, report.warnings, report.wrote);
}

}  // namespace

void RegisterInfo(py::module_& m) {
  m.def("info", &Info, py::arg("data"), py::arg("name"), py::arg("library"), py::arg("bare") = py::bool_(false),
        py::arg("verbose") = py::bool_(false),
        "(json, status, message): pict2png --info --json's report of the picture, its exit status and message.");
  m.def("first_bitmap", &FirstBitmap, py::arg("data"), py::arg("library"), py::arg("bare") = py::bool_(false),
        py::arg("rgba") = py::bool_(true), py::arg("max_pixels") = py::none(),
        "The filter's first bitmap as pict2png --first-bitmap gives it, refused past max_pixels "
        "(default: the renderer's limit). Releases the GIL.");
  m.def("convert", &Convert, py::arg("data"), py::arg("output"), py::arg("library"), py::arg("bare") = py::bool_(false),
        py::kw_only(), py::arg("dpi") = py::none(), py::arg("scale") = py::none(), py::arg("background") = py::none(),
        py::arg("first_bitmap") = py::bool_(false),
        "(status, message, warnings, wrote): the picture written to `output` as pict2png writes it. Releases the GIL.");
  // pict2png's output names: an input's name without folder and extension,
  // and the extension of its PNG.
  m.def("base_name", [](const std::string& path) { return pict2png::BaseName(path); }, py::arg("path"),
        "An input's name as pict2png's outputs take it: no folder, no extension, no \"._\" of an AppleDouble file.");
  m.attr("PNG_EXTENSION") = pict2png::FormatExtension(pict2png::OutputFormat::kPng);
  // pict2png's exit statuses by name, from its own enum: the package's
  // `Status` is built from them.
  py::dict statuses;
  statuses["OK"] = static_cast<int>(pict2png::Status::kOk);
  statuses["STRICT_WARNING"] = static_cast<int>(pict2png::Status::kStrictWarning);
  statuses["USAGE"] = static_cast<int>(pict2png::Status::kUsage);
  statuses["NO_BITMAP"] = static_cast<int>(pict2png::Status::kNoBitmap);
  statuses["CORRUPT"] = static_cast<int>(pict2png::Status::kCorrupt);
  statuses["FILE_ERROR"] = static_cast<int>(pict2png::Status::kFileError);
  statuses["NO_MEMORY"] = static_cast<int>(pict2png::Status::kNoMemory);
  statuses["LIBRARY"] = static_cast<int>(pict2png::Status::kLibrary);
  statuses["FILTER_FAULT"] = static_cast<int>(pict2png::Status::kFilterFault);
  m.attr("STATUSES") = statuses;
  // No input is read whole into memory beyond this, as in pict2png.
  m.attr("INPUT_LIMIT") = pict2png::kWholeInputLimit;
  // The filter library's file name; the package keeps it beside the module.
  m.attr("FILTER_LIBRARY") = PICTFILTER_FILTER_LIBRARY;
}

}  // namespace pictfilter_python
