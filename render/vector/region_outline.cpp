#include "render/vector/region_outline.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace pictrender {
namespace {

struct Edge {
  std::int32_t x0, y0, x1, y1;
  bool used = false;
};

// Runs of one row: flattened left, right pairs.
using Runs = std::vector<std::int32_t>;

bool Inside(const Runs& runs, std::size_t* i, std::int32_t x) {
  while (*i < runs.size() && runs[*i + 1] <= x) *i += 2;
  return *i < runs.size() && runs[*i] <= x;
}

// The horizontal edges at grid line y between the row above and the row
// below: left to right where the inside is below, right to left where it
// is above (the inside keeps to the right of every edge, y down).
void HorizontalEdges(const Runs& above, const Runs& below, std::int32_t y, std::vector<Edge>* edges) {
  std::vector<std::int32_t> xs(above);
  xs.insert(xs.end(), below.begin(), below.end());
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::size_t ia = 0, ib = 0;
  std::int32_t start = 0;
  int open = 0;  // +1 inside below only, -1 inside above only
  for (std::size_t k = 0; k + 1 <= xs.size(); ++k) {
    const std::int32_t x = xs[k];
    int kind = 0;
    if (k + 1 < xs.size()) {
      const bool a = Inside(above, &ia, x), b = Inside(below, &ib, x);
      kind = a == b ? 0 : (b ? 1 : -1);
    }
    if (kind != open) {
      if (open == 1) edges->push_back(Edge{start, y, x, y});
      if (open == -1) edges->push_back(Edge{x, y, start, y});
      open = kind;
      start = x;
    }
  }
}

}  // namespace

void AppendRect(VectorPath* path, double left, double top, double right, double bottom) {
  path->verbs.push_back(PathVerb{PathVerb::kMove, {left, 0, 0}, {top, 0, 0}});
  path->verbs.push_back(PathVerb{PathVerb::kLine, {right, 0, 0}, {top, 0, 0}});
  path->verbs.push_back(PathVerb{PathVerb::kLine, {right, 0, 0}, {bottom, 0, 0}});
  path->verbs.push_back(PathVerb{PathVerb::kLine, {left, 0, 0}, {bottom, 0, 0}});
  path->verbs.push_back(PathVerb{PathVerb::kClose, {0, 0, 0}, {0, 0, 0}});
}

VectorPath RegionOutline(const Region& region) {
  VectorPath path;
  if (region.Empty()) return path;
  const Rect b = region.Bounds();
  if (region.IsRect()) {
    AppendRect(&path, b.left, b.top, b.right, b.bottom);
    return path;
  }
  // Every unit of boundary between a pixel inside and one outside, as an
  // edge with the inside on its right; vertical edges joined down a column
  // while the run's end stays there.
  std::vector<Edge> edges;
  std::map<std::int32_t, std::vector<std::int32_t>> rows;
  region.ForEachSpan([&](std::int32_t v, std::int32_t l, std::int32_t r) {
    Runs& row = rows[v];
    row.push_back(l);
    row.push_back(r);
  });
  Runs previous;
  std::int32_t previousV = b.top - 1;
  std::map<std::int32_t, std::size_t> openLeft, openRight;  // x -> edge growing down (right) / up (left)
  const Runs none;
  for (auto& [v, row] : rows) {
    if (v != previousV + 1) {
      HorizontalEdges(previous, none, previousV + 1, &edges);
      previous.clear();
      openLeft.clear();
      openRight.clear();
    }
    HorizontalEdges(previous, row, v, &edges);
    std::map<std::int32_t, std::size_t> nextLeft, nextRight;
    for (std::size_t i = 0; i < row.size(); i += 2) {
      const std::int32_t l = row[i], r = row[i + 1];
      if (auto it = openLeft.find(l); it != openLeft.end()) {
        edges[it->second].y0 = v + 1;  // the left side runs up: its start moves down
        nextLeft[l] = it->second;
      } else {
        nextLeft[l] = edges.size();
        edges.push_back(Edge{l, v + 1, l, v});
      }
      if (auto it = openRight.find(r); it != openRight.end()) {
        edges[it->second].y1 = v + 1;
        nextRight[r] = it->second;
      } else {
        nextRight[r] = edges.size();
        edges.push_back(Edge{r, v, r, v + 1});
      }
    }
    openLeft = std::move(nextLeft);
    openRight = std::move(nextRight);
    previous = row;
    previousV = v;
  }
  HorizontalEdges(previous, none, previousV + 1, &edges);

  // Loops: from each unused edge, on along the edges that start where the
  // last ended. Where two loops touch at a corner either way round gives
  // the same even-odd fill.
  std::multimap<std::pair<std::int32_t, std::int32_t>, std::size_t> starts;
  for (std::size_t i = 0; i < edges.size(); ++i) starts.emplace(std::make_pair(edges[i].x0, edges[i].y0), i);
  for (std::size_t first = 0; first < edges.size(); ++first) {
    if (edges[first].used) continue;
    std::size_t e = first;
    path.verbs.push_back(PathVerb{PathVerb::kMove, {double(edges[e].x0), 0, 0}, {double(edges[e].y0), 0, 0}});
    while (true) {
      edges[e].used = true;
      const Edge& cur = edges[e];
      auto [lo, hi] = starts.equal_range(std::make_pair(cur.x1, cur.y1));
      std::size_t next = edges.size();
      for (auto it = lo; it != hi; ++it) {
        if (!edges[it->second].used) {
          next = it->second;
          starts.erase(it);
          break;
        }
      }
      if (next == edges.size()) break;
      // A corner only where the direction turns.
      const Edge& n = edges[next];
      const bool sameWay = (cur.x0 == cur.x1) == (n.x0 == n.x1);
      if (!sameWay) path.verbs.push_back(PathVerb{PathVerb::kLine, {double(cur.x1), 0, 0}, {double(cur.y1), 0, 0}});
      e = next;
    }
    path.verbs.push_back(PathVerb{PathVerb::kClose, {0, 0, 0}, {0, 0, 0}});
  }
  return path;
}

}  // namespace pictrender
