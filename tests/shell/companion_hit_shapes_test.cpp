// The overlay's window region from its hit shapes: solid or empty means the whole window; circles
// become one-pixel rows, rectangles are rounded outward, unusable shapes are skipped.
#include "shell/companion_hit_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using platform::RegionRect;
using records::HitShape;

HitShape circle(double cx, double cy, double r) { return HitShape{records::HitShapeCircle{cx, cy, r}}; }
HitShape rect(double x, double y, double w, double h) { return HitShape{records::HitShapeRect{x, y, w, h}}; }

TEST(CompanionPointerRegion, SolidOrEmptyIsTheWholeWindow) {
  EXPECT_EQ(shell::pointer_region({circle(60, 60, 44)}, true), std::nullopt);
  EXPECT_EQ(shell::pointer_region({}, false), std::nullopt);
  double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(shell::pointer_region({circle(nan, 1, 2), rect(0, 0, -5, 5), circle(1, 1, 0)}, false), std::nullopt);
}

TEST(CompanionPointerRegion, RectanglesRoundOutward) {
  auto region = shell::pointer_region({rect(105.5, 6.2, 248, 105.5)}, false);
  ASSERT_TRUE(region);
  EXPECT_EQ(*region, (std::vector<RegionRect>{{105, 6, 249, 106}}));
}

TEST(CompanionPointerRegion, CircleRowsCoverTheDiscOnly) {
  auto region = shell::pointer_region({circle(60, 60, 44)}, false);
  ASSERT_TRUE(region);
  ASSERT_EQ(region->size(), 88u);
  EXPECT_EQ(region->front().y, 16);
  EXPECT_EQ(region->back().y, 103);
  const RegionRect& middle = (*region)[44];
  EXPECT_EQ(middle.y, 60);
  EXPECT_EQ(middle.x, 16);
  EXPECT_EQ(middle.width, 88);
  // The top row is short: the corners of the window stay click-through.
  EXPECT_LT(region->front().width, 20);
  for (const auto& row : *region) {
    double dy = row.y + 0.5 - 60;
    EXPECT_LE(std::abs(row.x + row.width / 2.0 - 60), 1.0);
    EXPECT_LE(row.width / 2.0, std::sqrt(44 * 44 - dy * dy) + 1.0);
  }
}

TEST(CompanionPointerRegion, HugeValuesStayBounded) {
  auto region = shell::pointer_region({rect(-1e12, 0, 2e12, 10)}, false);
  ASSERT_TRUE(region);
  EXPECT_EQ(region->front().x, -16384);
  EXPECT_EQ(region->front().width, 32768);
  EXPECT_EQ(shell::pointer_region({circle(0, 0, 1e9)}, false), std::nullopt);
}

}  // namespace
