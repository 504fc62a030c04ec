#include "python/src/argument_conversion.h"

#include <cmath>

#include "pict2png/command_line.h"

namespace py = pybind11;

namespace pictfilter_python {
namespace {

std::string TypeName(const py::handle& object) { return Py_TYPE(object.ptr())->tp_name; }

[[noreturn]] void WrongType(const char* name, const char* wanted, const py::handle& object) {
  throw py::type_error(std::string(name) + " must be " + wanted + ", not " + TypeName(object));
}

// An integer as Python's operator.index sees it (int, numpy integers; not
// float or bool).
bool IsInteger(const py::handle& object) { return PyIndex_Check(object.ptr()) && !PyBool_Check(object.ptr()); }

}  // namespace

ByteArgument::ByteArgument(const py::handle& object, const char* name) {
  if (!PyObject_CheckBuffer(object.ptr())) WrongType(name, "a bytes-like object", object);
  // Strides are asked for so that any exporter answers, and then checked.
  if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_STRIDES | PyBUF_FORMAT) != 0) {
    PyErr_Clear();
    view_ = Py_buffer{};
    WrongType(name, "a readable bytes-like object", object);
  }
  const py::ssize_t itemsize = view_.itemsize;
  if (itemsize != 1 || !PyBuffer_IsContiguous(&view_, 'C')) {
    PyBuffer_Release(&view_);
    throw py::type_error(std::string(name) + " must be a C-contiguous buffer of bytes" +
                         (itemsize == 1 ? " (a strided or reversed view is not): pass bytes(" + std::string(name) + ")"
                                        : ", not of " + std::to_string(itemsize) + "-byte items"));
  }
}

ByteArgument::~ByteArgument() {
  if (view_.obj != nullptr) PyBuffer_Release(&view_);
}

std::string StringArgument(const py::handle& object, const char* name) {
  if (!PyUnicode_Check(object.ptr())) WrongType(name, "a str", object);
  return object.cast<std::string>();
}

bool FlagArgument(const py::handle& object, const char* name) {
  if (!PyBool_Check(object.ptr())) WrongType(name, "True or False", object);
  return object.ptr() == Py_True;
}

std::optional<double> PositiveArgument(const py::handle& object, const char* name) {
  if (object.is_none()) return std::nullopt;
  if (PyBool_Check(object.ptr()) || !(PyFloat_Check(object.ptr()) || PyIndex_Check(object.ptr()) ||
                                      py::hasattr(object, "__float__"))) {
    WrongType(name, "a number", object);
  }
  const double v = PyFloat_AsDouble(object.ptr());
  if (v == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    throw py::value_error(std::string(name) + " must be a positive number");
  }
  if (!(v > 0) || !std::isfinite(v)) throw py::value_error(std::string(name) + " must be a positive number");
  return v;
}

std::optional<std::uint64_t> CountArgument(const py::handle& object, const char* name) {
  if (object.is_none()) return std::nullopt;
  if (!IsInteger(object)) WrongType(name, "an integer", object);
  const py::int_ value = py::reinterpret_steal<py::int_>(PyNumber_Index(object.ptr()));
  if (!value) throw py::error_already_set();
  const unsigned long long v = PyLong_AsUnsignedLongLong(value.ptr());
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    PyErr_Clear();
    throw py::value_error(std::string(name) + " must be from 0 to 2**64 - 1");
  }
  return static_cast<std::uint64_t>(v);
}

bool BackgroundArgument(const py::handle& object, std::uint8_t out[4]) {
  if (object.is_none()) return false;
  constexpr const char* kForm =
      "background is (r, g, b) or (r, g, b, a), integers 0 to 255, or a colour as pict2png takes it "
      "(#rrggbb, #rrggbbaa, white, black, ..., transparent)";
  if (PyUnicode_Check(object.ptr())) {
    // As pict2png's --background reads it: one rule for both.
    if (!pict2png::ParseBackground(object.cast<std::string>(), out)) {
      throw py::value_error(std::string(kForm) + "; got " + py::repr(object).cast<std::string>().substr(0, 40));
    }
    return true;
  }
  if (!PySequence_Check(object.ptr())) {
    throw py::type_error(std::string(kForm) + ", not " + TypeName(object));
  }
  const py::sequence values = py::reinterpret_borrow<py::sequence>(object);
  const std::size_t n = values.size();
  if (n != 3 && n != 4) throw py::value_error(std::string(kForm) + "; got " + std::to_string(n) + " values");
  out[3] = 255;
  for (std::size_t i = 0; i < n; ++i) {
    const py::object v = values[i];
    if (!IsInteger(v)) throw py::type_error(std::string(kForm) + "; value " + std::to_string(i) + " is " + TypeName(v));
    const py::int_ index = py::reinterpret_steal<py::int_>(PyNumber_Index(v.ptr()));
    if (!index) throw py::error_already_set();
    int overflow = 0;
    const long long c = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (overflow != 0 || c < 0 || c > 255) {
      throw py::value_error(std::string(kForm) + "; value " + std::to_string(i) + " is out of range");
    }
    out[i] = static_cast<std::uint8_t>(c);
  }
  return true;
}

}  // namespace pictfilter_python
