// One picture's pixels as Python sees them: rows of RGBA or RGB bytes with
// what was drawn and what was not.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "include/pictfilter/pictrender.h"

namespace pictfilter_python {

namespace py = pybind11;

// Frees a result the renderer made; one the binding made (pixels from
// pict2png's conversion) is deleted as the plain record it is.
struct ResultDeleter {
  bool fromRenderer = true;
  void operator()(PictRenderResult* r) const {
    if (fromRenderer) {
      pictrender_free(r);
    } else {
      delete r;
    }
  }
};
using ResultPtr = std::unique_ptr<PictRenderResult, ResultDeleter>;

// Owns the result, so the pixels stay where they are for as long as any
// buffer view (NumPy array, memoryview) of them.
class RenderedImage {
 public:
  explicit RenderedImage(ResultPtr result) : result_(std::move(result)) {
    for (std::uint32_t i = 0; i < result_->warning_count; ++i) warnings_.emplace_back(result_->warnings[i]);
    // The renderer says why it stopped in its warning "picture stopped at
    // byte N: REASON".
    constexpr char kStopped[] = "picture stopped at byte ";
    for (const std::string& w : warnings_) {
      const std::size_t colon = w.find(": ");
      if (result_->stopped_at >= 0 && w.rfind(kStopped, 0) == 0 && colon != std::string::npos) {
        stopReason_ = w.substr(colon + 2);
        break;
      }
    }
  }
  // Pixels held here rather than by the renderer; `result` describes them
  // (its pixels pointer is set to them, its warnings are not read).
  // `stopReason`: why the bitmap ends early, when result.stopped_at >= 0.
  RenderedImage(PictRenderResult result, std::vector<std::uint8_t> pixels, std::vector<std::string> warnings,
                std::string stopReason = {})
      : result_(new PictRenderResult(result), ResultDeleter{false}), pixels_(std::move(pixels)),
        warnings_(std::move(warnings)), stopReason_(std::move(stopReason)) {
    result_->pixels = pixels_.data();
    result_->warning_count = 0;
    result_->warnings = nullptr;
    result_->kind_count = 0;
    result_->kinds = nullptr;
  }

  const PictRenderResult& r() const { return *result_; }
  const std::vector<std::string>& warnings() const { return warnings_; }
  const std::string& stop_reason() const { return stopReason_; }
  // The picture was cut short: its data ends before its end opcode (the
  // renderer's reasons for that all begin "the data ends").
  bool truncated() const { return result_->stopped_at >= 0 && stopReason_.rfind("the data ends", 0) == 0; }

  py::dict kinds() const {
    py::dict out;
    for (std::uint32_t i = 0; i < result_->kind_count; ++i) {
      const PictRenderKind& k = result_->kinds[i];
      out[py::str(k.name)] = py::make_tuple(k.found, k.drawn);
    }
    return out;
  }

  py::buffer_info Buffer() {
    const auto channels = static_cast<py::ssize_t>(result_->channels);
    return py::buffer_info(result_->pixels, 1, py::format_descriptor<std::uint8_t>::format(), 3,
                           {static_cast<py::ssize_t>(result_->height), static_cast<py::ssize_t>(result_->width), channels},
                           {static_cast<py::ssize_t>(result_->stride), channels, py::ssize_t{1}}, /*readonly=*/false);
  }

 private:
  ResultPtr result_;
  std::vector<std::uint8_t> pixels_;
  std::vector<std::string> warnings_;
  std::string stopReason_;
};

}  // namespace pictfilter_python
