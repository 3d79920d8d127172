// The size a page may give a window: never below the window's minimum, for the fixed-size companion
// as for the resizable main window.
#include "platform/linux/web_window.h"

#include <gtest/gtest.h>

namespace {

// Takes the real window definitions from the context built on the embedded assets, finds one by
// label and checks that size_within_minimum raises a requested size to that window's minimum.
const config::WindowDefinition& window(const config::AppContext& context, const std::string& label) {
  for (const auto& w : context.windows)
    if (w.label == label) return w;
  // A returned reference cannot stand for "not found", so an unknown label throws and fails the
  // test.
  throw std::runtime_error("no window " + label);
}

TEST(WindowSize, PageRequestsStayAtOrAboveTheMinimum) {
  const auto context = config::generate_context(config::embedded_asset_table());
  struct Case {
    const char* label;
    platform::linux_backend::WindowSize requested, given;
  };
  // Width and height are raised independently: the companion's 300x50 keeps its width and becomes
  // 300x92. A size exactly at the minimum passes unchanged.
  const Case cases[] = {
      {"companion", {1, 1}, {92, 92}},    {"companion", {91, 400}, {92, 400}},   {"companion", {300, 50}, {300, 92}},
      {"companion", {92, 92}, {92, 92}},  {"companion", {120, 140}, {120, 140}}, {"main", {100, 100}, {980, 680}},
      {"main", {1200, 900}, {1200, 900}},
  };
  for (const auto& c : cases) {
    auto given = platform::linux_backend::size_within_minimum(window(context, c.label), c.requested);
    EXPECT_EQ(given.width, c.given.width) << c.label << " " << c.requested.width << "x" << c.requested.height;
    EXPECT_EQ(given.height, c.given.height) << c.label << " " << c.requested.width << "x" << c.requested.height;
  }
}

}  // namespace
