// The flag is stored after the lock is released, as a reader never needs both at once.
#include "shell/companion_hit_shapes.h"

#include <algorithm>
#include <cmath>

namespace shell {

// Keeps the overlay's last reported shapes and solid flag for later readers, and turns such a
// report into rectangles for the window's region. Circles are cut into rows one pixel high, rects
// are widened to whole pixels, and coordinates are held within a fixed limit. When no rectangle
// results, the region is left out, which stands for the whole window.
void companion_set_hit_shapes(CompanionHitState& state, std::vector<records::HitShape> shapes, bool solid) {
  if (auto guard = state.shapes.lock()) **guard = std::move(shapes);
  state.solid.store(solid);
}

namespace {

constexpr double kLimit = 16384;

bool finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Clamps before the cast, as converting a double outside the range of int is undefined. NaN would
// pass through the clamp, so callers test with finite first.
int bounded(double v) { return static_cast<int>(std::clamp(v, -kLimit, kLimit)); }

void add_rect(std::vector<platform::RegionRect>& out, double x0, double y0, double x1, double y1) {
  int left = bounded(std::floor(x0)), top = bounded(std::floor(y0));
  int right = bounded(std::ceil(x1)), bottom = bounded(std::ceil(y1));
  // An x from 1.2 to 3.7 gives left 1, right 4 and width 3. A rect wholly beyond the limit has
  // both edges clamped to the same value and is dropped here.
  if (right > left && bottom > top) out.push_back({left, top, right - left, bottom - top});
}

void add_circle(std::vector<platform::RegionRect>& out, const records::HitShapeCircle& c) {
  if (!finite({c.cx, c.cy, c.r}) || c.r <= 0 || c.r > kLimit) return;
  int first = bounded(std::floor(c.cy - c.r)), last = bounded(std::ceil(c.cy + c.r));
  for (int row = first; row < last; ++row) {
    // Measured at the middle of the pixel row. With centre 10,10 and radius 2, row 8 has dy -1.5
    // and half about 1.32, so it runs from 9 to 11, two pixels wide.
    double dy = row + 0.5 - c.cy;
    if (std::abs(dy) >= c.r) continue;
    double half = std::sqrt(c.r * c.r - dy * dy);
    int left = bounded(std::round(c.cx - half)), right = bounded(std::round(c.cx + half));
    if (right > left) out.push_back({left, row, right - left, 1});
  }
}

}  // namespace

std::optional<std::vector<platform::RegionRect>> pointer_region(const std::vector<records::HitShape>& shapes,
                                                                bool solid) {
  if (solid || shapes.empty()) return std::nullopt;
  std::vector<platform::RegionRect> out;
  for (const auto& shape : shapes) {
    if (const auto* c = std::get_if<records::HitShapeCircle>(&shape.shape)) {
      add_circle(out, *c);
    } else if (const auto* r = std::get_if<records::HitShapeRect>(&shape.shape)) {
      if (finite({r->x, r->y, r->w, r->h}) && r->w > 0 && r->h > 0) add_rect(out, r->x, r->y, r->x + r->w, r->y + r->h);
    }
  }
  // Nothing usable: keep the window clickable rather than leave an invisible one.
  if (out.empty()) return std::nullopt;
  return out;
}

std::string_view companion_apply_native_panel() { return "non-macOS \u2014 no-op"; }

}  // namespace shell
