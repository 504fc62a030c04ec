#include "render/geometry/region.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace pictrender {
namespace {

// Inversion rows, flattened as Region keeps them: v, n, then n sorted h.
using Flat = std::vector<std::int32_t>;

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

bool FitsInt32(std::int64_t x) { return x >= kInt32Min && x <= kInt32Max; }

// The inversion rows of a region, a rectangle's made explicit in `box`
// (eight values), without copying a region's own rows.
struct Inversions {
  const std::int32_t* data = nullptr;
  std::size_t size = 0;
  std::int32_t box[8] = {};
};
void InversionsOf(const Rect& bounds, const Flat& rows, Inversions* out) {
  if (!rows.empty()) {
    out->data = rows.data();
    out->size = rows.size();
    return;
  }
  out->data = out->box;
  out->size = 0;
  if (bounds.Empty()) return;
  const std::int32_t box[8] = {bounds.top, 2, bounds.left, bounds.right, bounds.bottom, 2, bounds.left, bounds.right};
  std::copy(box, box + 8, out->box);
  out->size = 8;
}
std::span<const std::int32_t> View(const Inversions& v) { return {v.data, v.size}; }

// Symmetric difference of two strictly increasing sequences, appended to
// `out`.
void XorSortedAppend(const std::int32_t* a, std::size_t na, const std::int32_t* b, std::size_t nb,
                     std::vector<std::int32_t>* out) {
  std::size_t i = 0, j = 0;
  while (i < na && j < nb) {
    if (a[i] < b[j]) {
      out->push_back(a[i++]);
    } else if (b[j] < a[i]) {
      out->push_back(b[j++]);
    } else {
      ++i;
      ++j;
    }
  }
  out->insert(out->end(), a + i, a + na);
  out->insert(out->end(), b + j, b + nb);
}

// The same, in place of what `out` held.
void XorSorted(const std::int32_t* a, std::size_t na, const std::int32_t* b, std::size_t nb,
               std::vector<std::int32_t>* out) {
  out->clear();
  XorSortedAppend(a, na, b, nb, out);
}

// Appends row v with the inversions between two rows' boundaries, unless
// there are none.
void AppendInversionRow(std::int32_t v, const std::vector<std::int32_t>& now, const std::vector<std::int32_t>& before,
                        std::vector<std::int32_t>* out) {
  const std::size_t at = out->size();
  out->push_back(v);
  out->push_back(0);
  XorSortedAppend(now.data(), now.size(), before.data(), before.size(), out);
  const std::size_t k = out->size() - at - 2;
  if (k == 0) {
    out->resize(at);
  } else {
    (*out)[at + 1] = static_cast<std::int32_t>(k);
  }
}

// Row boundaries (span edges l0 r0 l1 r1 ...) of two rows combined by a
// membership rule, as the boundaries of the result.
template <typename Op>
void CombineBoundaries(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b, Op op,
                       std::vector<std::int32_t>* out) {
  out->clear();
  std::size_t i = 0, j = 0;
  bool in_a = false, in_b = false, in_c = false;
  while (i < a.size() || j < b.size()) {
    std::int32_t x;
    if (i < a.size() && (j >= b.size() || a[i] <= b[j])) {
      x = a[i];
    } else {
      x = b[j];
    }
    if (i < a.size() && a[i] == x) {
      in_a = !in_a;
      ++i;
    }
    if (j < b.size() && b[j] == x) {
      in_b = !in_b;
      ++j;
    }
    const bool c = op(in_a, in_b);
    if (c != in_c) {
      out->push_back(x);
      in_c = c;
    }
  }
}

struct Parts {
  Rect bounds{};
  Flat rows;
};

// Drops empty rows, makes the box tight and a rectangle's rows implicit, so
// that one set of pixels has one representation. Rows must come in
// increasing v, each row's points strictly increasing. Works in place.
Parts Canonical(Flat&& inv) {
  Parts p;
  std::int32_t top = 0, bottom = 0, left = 0, right = 0;
  bool any = false;
  std::size_t i = 0, w = 0;
  while (i + 1 < inv.size()) {
    const std::int32_t v = inv[i];
    const std::size_t n = static_cast<std::size_t>(inv[i + 1]);
    const std::size_t h = i + 2;
    i += 2 + n;
    if (n == 0) continue;
    if (!any) {
      top = v;
      left = inv[h];
      right = inv[h + n - 1];
      any = true;
    }
    bottom = v;
    left = std::min(left, inv[h]);
    right = std::max(right, inv[h + n - 1]);
    // Writing never overtakes reading: w <= the row's start.
    inv[w] = v;
    inv[w + 1] = static_cast<std::int32_t>(n);
    if (w + 2 != h) std::copy(inv.begin() + static_cast<std::ptrdiff_t>(h), inv.begin() + static_cast<std::ptrdiff_t>(h + n),
                              inv.begin() + static_cast<std::ptrdiff_t>(w + 2));
    w += 2 + n;
  }
  if (!any) return Parts{};
  inv.resize(w);
  p.bounds = Rect{top, left, bottom, right};
  const Flat& r = inv;
  const bool rect = r.size() == 8 && r[1] == 2 && r[5] == 2 && r[2] == r[6] && r[3] == r[7];
  if (rect) inv.clear();
  p.rows = std::move(inv);
  return p;
}

// The rows a combination keeps between rows, reused by every combination of
// the thread so that the work allocates only its result.
struct CombineScratch {
  std::vector<std::int32_t> row_a, row_b, combined, previous, scratch;
};

// Walks two regions' inversion rows together, keeping each one's current
// row boundaries, and emits the inversions of op applied row by row.
template <typename Op>
Flat Combine(const Inversions& ia, const Inversions& ib, Op op) {
  thread_local CombineScratch t;
  t.row_a.clear();
  t.row_b.clear();
  t.previous.clear();
  const std::int32_t* a = ia.data;
  const std::int32_t* b = ib.data;
  const std::size_t na_all = ia.size, nb_all = ib.size;
  Flat out;
  out.reserve(na_all + nb_all);
  std::size_t i = 0, j = 0;
  while (i < na_all || j < nb_all) {
    std::int32_t v;
    if (i < na_all && (j >= nb_all || a[i] <= b[j])) {
      v = a[i];
    } else {
      v = b[j];
    }
    if (i < na_all && a[i] == v) {
      const std::size_t n = static_cast<std::size_t>(a[i + 1]);
      XorSorted(t.row_a.data(), t.row_a.size(), a + i + 2, n, &t.scratch);
      t.row_a.swap(t.scratch);
      i += 2 + n;
    }
    if (j < nb_all && b[j] == v) {
      const std::size_t n = static_cast<std::size_t>(b[j + 1]);
      XorSorted(t.row_b.data(), t.row_b.size(), b + j + 2, n, &t.scratch);
      t.row_b.swap(t.scratch);
      j += 2 + n;
    }
    CombineBoundaries(t.row_a, t.row_b, op, &t.combined);
    AppendInversionRow(v, t.combined, t.previous, &out);
    t.previous.swap(t.combined);
  }
  return out;
}

std::int16_t ReadInt16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((p[0] << 8) | p[1]));
}

// floor(n / d) for d > 0.
std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {
  std::int64_t q = n / d;
  if (n % d != 0 && n < 0) --q;
  return q;
}

}  // namespace

Region::Region(const Rect& r) {
  if (!r.Empty()) bounds_ = r;
}

bool Region::FromRecord(const std::uint8_t* data, std::size_t size, Region* out) {
  *out = Region();
  if (data == nullptr || size < 10) return false;
  const std::size_t record_size = static_cast<std::size_t>((data[0] << 8) | data[1]);
  if (record_size < 10 || record_size > size || record_size % 2 != 0) return false;
  const Rect box{ReadInt16(data + 2), ReadInt16(data + 4), ReadInt16(data + 6), ReadInt16(data + 8)};
  if (record_size == 10) {
    *out = Region(box);
    return true;
  }
  constexpr std::int16_t kEnd = 0x7FFF;
  Flat rows;
  rows.reserve(record_size / 2);
  std::vector<std::int32_t> columns;  // every h, to check that each column closes
  columns.reserve(record_size / 2);
  std::size_t pos = 10;
  std::int64_t previous_v = kInt32Min;
  for (;;) {
    if (pos + 2 > record_size) return false;
    const std::int16_t v = ReadInt16(data + pos);
    pos += 2;
    if (v == kEnd) break;
    if (v <= previous_v || v < box.top || v > box.bottom) return false;
    previous_v = v;
    const std::size_t row_start = rows.size();
    rows.push_back(v);
    rows.push_back(0);
    std::int64_t previous_h = kInt32Min;
    for (;;) {
      if (pos + 2 > record_size) return false;
      const std::int16_t h = ReadInt16(data + pos);
      pos += 2;
      if (h == kEnd) break;
      if (h <= previous_h || h < box.left || h > box.right) return false;
      previous_h = h;
      rows.push_back(h);
      columns.push_back(h);
    }
    const std::size_t n = rows.size() - row_start - 2;
    // Every row flips an even number of points: an odd count leaves the
    // region open to the right, which no writer's region can be.
    if (n % 2 != 0) return false;
    rows[row_start + 1] = static_cast<std::int32_t>(n);
  }
  if (pos != record_size) return false;
  // Each column's flips must pair up too, or the region is open below.
  std::sort(columns.begin(), columns.end());
  for (std::size_t k = 0; k < columns.size();) {
    std::size_t e = k;
    while (e < columns.size() && columns[e] == columns[k]) ++e;
    if ((e - k) % 2 != 0) return false;
    k = e;
  }
  // A copy, whose capacity is the rows' count: the model's memory is
  // counted by it.
  Parts parts = Canonical(Flat(rows));
  out->bounds_ = parts.bounds;
  out->rows_ = std::move(parts.rows);
  return true;
}

Region Region::FromRowRuns(std::int32_t top, const std::vector<std::int32_t>& runs) {
  Flat inv;
  inv.reserve(runs.size() + 16);
  // Kept by the thread: a region is built from rows often, mostly small.
  thread_local std::vector<std::pair<std::int32_t, std::int32_t>> row_runs;
  thread_local std::vector<std::int32_t> current, previous;
  previous.clear();
  std::int64_t v = top;
  std::size_t i = 0;
  while (i < runs.size()) {
    if (runs[i] < 0) return Region();
    const std::size_t n = static_cast<std::size_t>(runs[i]);
    ++i;
    if (n > (runs.size() - i) / 2) return Region();
    current.clear();
    if (n == 1) {  // most rows of most shapes: one run
      if (runs[i] < runs[i + 1]) {
        current.push_back(runs[i]);
        current.push_back(runs[i + 1]);
      }
    } else {
      row_runs.clear();
      for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t l = runs[i + 2 * k], r = runs[i + 2 * k + 1];
        if (l < r) row_runs.emplace_back(l, r);
      }
      std::sort(row_runs.begin(), row_runs.end());
      for (const auto& [l, r] : row_runs) {
        if (!current.empty() && l <= current.back()) {
          current.back() = std::max(current.back(), r);
        } else {
          current.push_back(l);
          current.push_back(r);
        }
      }
    }
    i += 2 * n;
    AppendInversionRow(static_cast<std::int32_t>(v), current, previous, &inv);
    previous.swap(current);
    ++v;
    if (!FitsInt32(v)) return Region();
  }
  if (!previous.empty()) {
    inv.push_back(static_cast<std::int32_t>(v));
    inv.push_back(static_cast<std::int32_t>(previous.size()));
    inv.insert(inv.end(), previous.begin(), previous.end());
  }
  Parts parts = Canonical(std::move(inv));
  Region out;
  out.bounds_ = parts.bounds;
  out.rows_ = std::move(parts.rows);
  return out;
}

bool Region::Contains(Point p) const {
  if (p.v < bounds_.top || p.v >= bounds_.bottom || p.h < bounds_.left || p.h >= bounds_.right) return false;
  if (rows_.empty()) return true;
  // Inside when an odd number of inversion points lie above and to the left.
  bool inside = false;
  std::size_t i = 0;
  while (i < rows_.size() && rows_[i] <= p.v) {
    const std::size_t n = static_cast<std::size_t>(rows_[i + 1]);
    for (std::size_t k = 0; k < n && rows_[i + 2 + k] <= p.h; ++k) inside = !inside;
    i += 2 + n;
  }
  return inside;
}

Region Region::Union(const Region& other) const {
  if (Empty()) return other;
  if (other.Empty()) return *this;
  Inversions a, b;
  InversionsOf(bounds_, rows_, &a);
  InversionsOf(other.bounds_, other.rows_, &b);
  Parts p = Canonical(Combine(a, b, [](bool x, bool y) { return x || y; }));
  Region out;
  out.bounds_ = p.bounds;
  out.rows_ = std::move(p.rows);
  return out;
}

Region Region::Intersection(const Region& other) const {
  const Rect common = Intersect(bounds_, other.bounds_);
  if (common.Empty()) return Region();
  // A rectangle holding the other's box leaves the other as it is; two
  // rectangles meet in one.
  if (IsRect() && common == other.bounds_) return other;
  if (other.IsRect() && common == bounds_) return *this;
  if (IsRect() && other.IsRect()) return Region(common);
  Inversions a, b;
  InversionsOf(bounds_, rows_, &a);
  InversionsOf(other.bounds_, other.rows_, &b);
  Parts p = Canonical(Combine(a, b, [](bool x, bool y) { return x && y; }));
  Region out;
  out.bounds_ = p.bounds;
  out.rows_ = std::move(p.rows);
  return out;
}

Region Region::Difference(const Region& other) const {
  if (Empty() || Intersect(bounds_, other.bounds_).Empty()) return *this;
  Inversions a, b;
  InversionsOf(bounds_, rows_, &a);
  InversionsOf(other.bounds_, other.rows_, &b);
  Parts p = Canonical(Combine(a, b, [](bool x, bool y) { return x && !y; }));
  Region out;
  out.bounds_ = p.bounds;
  out.rows_ = std::move(p.rows);
  return out;
}

Region Region::Xor(const Region& other) const {
  if (Empty()) return other;
  if (other.Empty()) return *this;
  // The inversions of a symmetric difference are those of the two regions
  // taken symmetrically, row by row.
  Inversions ia, ib;
  InversionsOf(bounds_, rows_, &ia);
  InversionsOf(other.bounds_, other.rows_, &ib);
  const std::span<const std::int32_t> a = View(ia), b = View(ib);
  Flat inv;
  std::vector<std::int32_t> row;
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    const std::int32_t* ha = nullptr;
    const std::int32_t* hb = nullptr;
    std::size_t na = 0, nb = 0;
    std::int32_t v;
    if (i < a.size() && (j >= b.size() || a[i] <= b[j])) {
      v = a[i];
    } else {
      v = b[j];
    }
    if (i < a.size() && a[i] == v) {
      na = static_cast<std::size_t>(a[i + 1]);
      ha = a.data() + i + 2;
      i += 2 + na;
    }
    if (j < b.size() && b[j] == v) {
      nb = static_cast<std::size_t>(b[j + 1]);
      hb = b.data() + j + 2;
      j += 2 + nb;
    }
    XorSorted(ha, na, hb, nb, &row);
    inv.push_back(v);
    inv.push_back(static_cast<std::int32_t>(row.size()));
    inv.insert(inv.end(), row.begin(), row.end());
  }
  Parts p = Canonical(std::move(inv));
  Region out;
  out.bounds_ = p.bounds;
  out.rows_ = std::move(p.rows);
  return out;
}

void Region::Offset(std::int32_t dh, std::int32_t dv) {
  if (Empty()) return;
  // The box holds every point, so if it fits after the move all points do.
  if (!FitsInt32(std::int64_t{bounds_.top} + dv) || !FitsInt32(std::int64_t{bounds_.bottom} + dv) ||
      !FitsInt32(std::int64_t{bounds_.left} + dh) || !FitsInt32(std::int64_t{bounds_.right} + dh)) {
    *this = Region();
    return;
  }
  bounds_ = Rect{bounds_.top + dv, bounds_.left + dh, bounds_.bottom + dv, bounds_.right + dh};
  std::size_t i = 0;
  while (i < rows_.size()) {
    rows_[i] += dv;
    const std::size_t n = static_cast<std::size_t>(rows_[i + 1]);
    for (std::size_t k = 0; k < n; ++k) rows_[i + 2 + k] += dh;
    i += 2 + n;
  }
}

Region Region::Mapped(const Rect& from, const Rect& to) const {
  // Sizes up to 2^30 keep (p - from) × to.size within 64 bits.
  constexpr std::int64_t kMaxSize = std::int64_t{1} << 30;
  if (Empty() || from.Width() <= 0 || from.Height() <= 0 || to.Width() <= 0 || to.Height() <= 0 ||
      from.Width() > kMaxSize || from.Height() > kMaxSize || to.Width() > kMaxSize || to.Height() > kMaxSize) {
    return Region();
  }
  bool overflow = false;
  // Floor keeps the map monotonic, so mapped points stay sorted; points that
  // land together cancel in pairs, which samples each device pixel at the
  // last source pixel mapping onto or before it.
  auto map = [&overflow](std::int32_t x, std::int32_t from_origin, std::int64_t from_size, std::int32_t to_origin,
                         std::int64_t to_size) {
    const std::int64_t r = to_origin + FloorDiv((std::int64_t{x} - from_origin) * to_size, from_size);
    if (!FitsInt32(r)) {
      overflow = true;
      return std::int32_t{0};
    }
    return static_cast<std::int32_t>(r);
  };
  Inversions iin;
  InversionsOf(bounds_, rows_, &iin);
  const std::span<const std::int32_t> in = View(iin);
  Flat inv;
  std::vector<std::int32_t> row, merged;
  std::size_t last_start = static_cast<std::size_t>(-1);
  std::size_t i = 0;
  while (i < in.size()) {
    const std::int32_t v = map(in[i], from.top, from.Height(), to.top, to.Height());
    const std::size_t n = static_cast<std::size_t>(in[i + 1]);
    row.clear();
    for (std::size_t k = 0; k < n; ++k) {
      const std::int32_t h = map(in[i + 2 + k], from.left, from.Width(), to.left, to.Width());
      if (!row.empty() && row.back() == h) {
        row.pop_back();
      } else {
        row.push_back(h);
      }
    }
    i += 2 + n;
    if (overflow) return Region();
    // Rows landing on the same device row merge.
    if (last_start < inv.size() && inv[last_start] == v) {
      const std::size_t m = static_cast<std::size_t>(inv[last_start + 1]);
      XorSorted(inv.data() + last_start + 2, m, row.data(), row.size(), &merged);
      inv.resize(last_start);
    } else {
      merged.swap(row);
    }
    last_start = inv.size();
    inv.push_back(v);
    inv.push_back(static_cast<std::int32_t>(merged.size()));
    inv.insert(inv.end(), merged.begin(), merged.end());
  }
  Parts p = Canonical(std::move(inv));
  Region out;
  out.bounds_ = p.bounds;
  out.rows_ = std::move(p.rows);
  return out;
}

void Region::ForEachSpanThunk(void (*fn)(void*, std::int32_t, std::int32_t, std::int32_t), void* ctx) const {
  if (Empty()) return;
  if (rows_.empty()) {
    for (std::int32_t v = bounds_.top; v < bounds_.bottom; ++v) fn(ctx, v, bounds_.left, bounds_.right);
    return;
  }
  // Reused by the thread's walks; a walk inside f (another region's) takes
  // its own.
  thread_local int depth = 0;
  thread_local std::vector<std::int32_t> kept[2][2];
  std::vector<std::int32_t> own[2];
  const bool reuse = depth < 2;
  std::vector<std::int32_t>& boundaries = reuse ? kept[depth][0] : own[0];
  std::vector<std::int32_t>& scratch = reuse ? kept[depth][1] : own[1];
  boundaries.clear();
  struct Depth {
    Depth() { ++depth; }
    ~Depth() { --depth; }
  } nested;
  std::size_t i = 0;
  while (i < rows_.size()) {
    const std::int32_t v = rows_[i];
    const std::size_t n = static_cast<std::size_t>(rows_[i + 1]);
    XorSorted(boundaries.data(), boundaries.size(), rows_.data() + i + 2, n, &scratch);
    boundaries.swap(scratch);
    i += 2 + n;
    if (i >= rows_.size()) break;
    const std::int32_t next_v = rows_[i];
    for (std::int32_t y = v; y < next_v; ++y) {
      for (std::size_t k = 0; k + 1 < boundaries.size(); k += 2) fn(ctx, y, boundaries[k], boundaries[k + 1]);
    }
  }
}

void Region::RowSpans(std::int32_t v, std::vector<std::int32_t>* out) const {
  out->clear();
  if (v < bounds_.top || v >= bounds_.bottom) return;
  if (rows_.empty()) {
    out->push_back(bounds_.left);
    out->push_back(bounds_.right);
    return;
  }
  // The row's boundaries are the points above it that occur an odd number
  // of times.
  std::vector<std::int32_t> points;
  std::size_t i = 0;
  while (i < rows_.size() && rows_[i] <= v) {
    const std::size_t n = static_cast<std::size_t>(rows_[i + 1]);
    points.insert(points.end(), rows_.begin() + static_cast<std::ptrdiff_t>(i + 2),
                  rows_.begin() + static_cast<std::ptrdiff_t>(i + 2 + n));
    i += 2 + n;
  }
  std::sort(points.begin(), points.end());
  for (std::size_t k = 0; k < points.size();) {
    std::size_t e = k;
    while (e < points.size() && points[e] == points[k]) ++e;
    if ((e - k) % 2 != 0) out->push_back(points[k]);
    k = e;
  }
}

}  // namespace pictrender
