// Python arguments to C++ values, each refusal a one-line TypeError or
// ValueError that names the argument and never shows its value (which may be
// a whole file's bytes).
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pictfilter_python {

// A bytes-like argument, held (and kept unchanged: an exported buffer cannot
// be resized) for as long as this lives. Only C-contiguous buffers of single
// bytes: a strided or reversed view is refused, never read as if contiguous.
class ByteArgument {
 public:
  ByteArgument(const pybind11::handle& object, const char* name);
  ~ByteArgument();
  ByteArgument(const ByteArgument&) = delete;
  ByteArgument& operator=(const ByteArgument&) = delete;

  const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(view_.buf); }
  std::size_t size() const { return static_cast<std::size_t>(view_.len); }

 private:
  Py_buffer view_{};
};

std::string StringArgument(const pybind11::handle& object, const char* name);
bool FlagArgument(const pybind11::handle& object, const char* name);
// None, or a positive finite number.
std::optional<double> PositiveArgument(const pybind11::handle& object, const char* name);
// None, or an integer from 0 to 2^64 - 1.
std::optional<std::uint64_t> CountArgument(const pybind11::handle& object, const char* name);
// None, or (r, g, b) or (r, g, b, a), integers 0 to 255; alpha 255 when left out.
bool BackgroundArgument(const pybind11::handle& object, std::uint8_t out[4]);

}  // namespace pictfilter_python
