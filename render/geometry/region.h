// Regions as QuickDraw keeps them: a bounding box and, unless the region is
// that rectangle, rows of inversion points (each row lists the h values at
// which membership flips compared with the row above).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/geometry/geometry.h"

namespace pictrender {

class Region {
 public:
  Region() = default;  // empty
  explicit Region(const Rect& r);

  // Reads a region record as a picture stores it: rgnSize (counting
  // itself), rgnBBox, then for a non-rectangular region its inversion rows
  // (v, h pairs, 0x7FFF) ended by 0x7FFF. `size` is what the data holds.
  // False for a record that contradicts itself (rows out of order, points
  // outside the box or unsorted, a missing terminator, a size past `size`);
  // *out is then empty. Work is linear in the record's size.
  static bool FromRecord(const std::uint8_t* data, std::size_t size, Region* out);

  // Builds a region from whole rows: `runs` holds, for each row from `top`
  // down in turn, a run count n and then n pairs left, right. Runs of a row
  // may come in any order and overlap; empty ones are ignored. Empty for
  // counts that overrun `runs` or rows past the coordinate range. Work is
  // linear in the runs (plus sorting each row's own runs).
  static Region FromRowRuns(std::int32_t top, const std::vector<std::int32_t>& runs);

  const Rect& Bounds() const { return bounds_; }
  bool Empty() const { return bounds_.Empty(); }
  bool IsRect() const { return !Empty() && rows_.empty(); }
  // Bytes held beyond the object itself.
  std::size_t HeapBytes() const { return rows_.capacity() * sizeof(std::int32_t); }
  bool Contains(Point p) const;

  Region Union(const Region& other) const;
  Region Intersection(const Region& other) const;
  Region Difference(const Region& other) const;  // this minus other
  Region Xor(const Region& other) const;
  void Offset(std::int32_t dh, std::int32_t dv);

  // MapRgn: every point p goes to to.topLeft + (p - from.topLeft) × to.size
  // / from.size, each axis on its own.
  Region Mapped(const Rect& from, const Rect& to) const;

  // Calls f(v, left, right) for every row v of the region from top to
  // bottom and each of its maximal runs [left, right), left to right.
  template <typename F>
  void ForEachSpan(F&& f) const {
    ForEachSpanThunk(
        [](void* c, std::int32_t v, std::int32_t l, std::int32_t r) { (*static_cast<F*>(c))(v, l, r); },
        const_cast<void*>(static_cast<const void*>(&f)));
  }

  // The runs [left, right) of row v, left to right, into `out` (cleared).
  void RowSpans(std::int32_t v, std::vector<std::int32_t>* out) const;

  friend bool operator==(const Region&, const Region&) = default;

 private:
  void ForEachSpanThunk(void (*fn)(void*, std::int32_t, std::int32_t, std::int32_t), void* ctx) const;

  Rect bounds_{};
  // Inversion rows, flattened: v, count n, then n sorted h values; empty for
  // a rectangle. Kept minimal (no empty rows, no duplicate points) so that
  // equal regions compare equal.
  std::vector<std::int32_t> rows_;
};

}  // namespace pictrender
