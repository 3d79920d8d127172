// The tray's menu, its clicks, quitting, and the status line the pages set.
#include <gtest/gtest.h>

#include "platform/fake/fake_tray.h"
#include "shell/tray.h"
#include "support/command_runner.h"
#include "support/eventually.h"

namespace {

using testing_support::AppFixture;
using testing_support::call_command;

// Builds the tray on a fake host and then plays the host: it reads the items and the icon the fake
// has kept, calls the icon's callbacks with click events and menu ids, and looks at the fake
// desktop for the effect. The status line is set through the tray_set_status command, as a page
// does it. A test has to create the tray before it uses icon(), because the lookup throws while no
// icon exists.
struct Tray : ::testing::Test {
  AppFixture f;
  platform::fake::FakeTray& tray = f.tray;
  const platform::TrayIconOptions& icon() { return tray.icons.at("parlune-tray"); }
};

TEST_F(Tray, MakesFourItemsAndTheIcon) {
  ASSERT_TRUE(shell::create_tray(f.app));
  std::vector<std::tuple<std::string, std::string, bool>> items;
  for (auto& item : tray.items) items.emplace_back(item->entry.id, item->entry.text, item->entry.enabled);
  EXPECT_EQ(items, (std::vector<std::tuple<std::string, std::string, bool>>{{"status", "Parlune", false},
                                                                             {"show-main", "Show Parlune", true},
                                                                             {"hide-companion", "Hide Companion", true},
                                                                             {"quit", "Quit Parlune", true}}));
  EXPECT_EQ(icon().tooltip, "Parlune");
  EXPECT_FALSE(icon().menu_on_left_click);
  EXPECT_EQ(icon().menu.size(), 4u);
  EXPECT_EQ(icon().image.width, 32);
  // 32 x 32 pixels of four bytes each make 4096.
  EXPECT_EQ(icon().image.rgba.size(), 4096u);
}

class TrayIconSize : public Tray, public testing::WithParamInterface<int> {};

// Whatever size the tray host asks for, the icon is drawn for it: the amber core in the middle, the
// corners clear, and edge pixels partly covered rather than stepped.
TEST_P(TrayIconSize, IsDrawnForTheSizeAsked) {
  ASSERT_TRUE(shell::create_tray(f.app));
  const int size = GetParam();
  auto rgba = icon().draw_at(size);
  ASSERT_EQ(rgba.size(), static_cast<std::size_t>(size * size * 4));
  // Copies the four bytes of one pixel from the row-by-row image. At size 16 the middle pixel (8,
  // 8) starts at byte (8 * 16 + 8) * 4 = 544.
  auto pixel = [&](int x, int y) {
    return std::vector<int>(rgba.begin() + (y * size + x) * 4, rgba.begin() + (y * size + x) * 4 + 4);
  };
  EXPECT_EQ(pixel(size / 2, size / 2), (std::vector<int>{245, 176, 52, 255}));
  EXPECT_EQ(pixel(0, 0)[3], 0);
  int partial = 0;
  // Starting at 3 in steps of 4 visits the alpha byte of each pixel; values strictly between 0 and
  // 255 are the partly covered ones.
  for (std::size_t i = 3; i < rgba.size(); i += 4) partial += rgba[i] > 0 && rgba[i] < 255;
  EXPECT_GT(partial, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TrayIconSize, testing::Values(16, 22, 30, 48, 64));

TEST_F(Tray, NoIconMeansNoTrayAndStatusChangesNothing) {
  // Without a window icon the creation still succeeds, but no tray icon is made.
  f.context.default_window_icon.reset();
  ASSERT_TRUE(shell::create_tray(f.app));
  EXPECT_TRUE(tray.icons.empty());
  auto answer = call_command(f, "tray_set_status", R"({"statusLine":"Listening","tooltip":"x"})");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.text, "null");
  // The status item exists even so, and the command has to leave its first text in place.
  EXPECT_EQ(tray.items.front()->entry.text, "Parlune");
}

TEST_F(Tray, FailureToMakeTheTrayIsReturned) {
  tray.icon_error = "no tray here";
  auto made = shell::create_tray(f.app);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), "no tray here");
}

TEST_F(Tray, StatusBeforeTheTrayExistsIsSuccess) {
  // No tray was created here, so there is no item to change.
  auto answer = call_command(f, "tray_set_status", R"({"statusLine":"a","tooltip":"b"})");
  EXPECT_TRUE(answer.ok);
}

TEST_F(Tray, StatusIsTrimmedAndBlankBecomesTheName) {
  ASSERT_TRUE(shell::create_tray(f.app));
  // The status consists of blanks only, among them the ideographic space U+3000, so trimming has
  // to know Unicode blanks and not just ASCII ones.
  auto answer = call_command(f, "tray_set_status", "{\"statusLine\":\" \\u3000\\t \",\"tooltip\":\"  Listening \\n\"}");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(tray.items.front()->entry.text, "Parlune");
  EXPECT_EQ(icon().tooltip, "Listening");

  // Makes the item refuse the next text. The item is changed before the tooltip, so this failure
  // ends the command with the old tooltip still showing.
  tray.items.front()->set_text_error = "item gone";
  answer = call_command(f, "tray_set_status", R"({"statusLine":"Busy","tooltip":"Busy"})");
  EXPECT_EQ(answer.text, "item gone");
  EXPECT_EQ(icon().tooltip, "Listening") << "stops before the tooltip";
}

TEST_F(Tray, ClicksAndMenuItems) {
  ASSERT_TRUE(shell::create_tray(f.app));
  icon().on_icon_event(platform::TrayIconEvent::other);
  EXPECT_TRUE(f.desktop.calls.empty());
  f.desktop.windows["main"].minimized = true;
  icon().on_icon_event(platform::TrayIconEvent::left_button_released);
  EXPECT_EQ(f.desktop.calls, (std::vector<std::string>{"show main", "unminimize main", "focus main"}));

  f.desktop.calls.clear();
  // The status item only displays text; its id must have no effect.
  icon().on_menu_event("status");
  EXPECT_TRUE(f.desktop.calls.empty());
  icon().on_menu_event("show-main");
  EXPECT_EQ(f.desktop.calls.size(), 3u);

  // The companion is shown first, so that the check at the end can see it being hidden.
  f.desktop.show("companion");
  icon().on_menu_event("hide-companion");
  auto events = f.desktop.events();
  // The main window is told of the request, and the companion is hidden as well without waiting
  // for a page to react.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "companion-hide-requested");
  EXPECT_EQ(events[0].target, "main");
  EXPECT_EQ(events[0].payload, "null");
  EXPECT_FALSE(f.desktop.windows["companion"].visible);
}

TEST_F(Tray, QuitLetsWindowsCloseAndExitsWithZero) {
  ASSERT_TRUE(shell::create_tray(f.app));
  icon().on_menu_event("quit");
  EXPECT_TRUE(f.state.lifecycle.quitting.load());
  // The exit code is polled for, since the quit need not be complete when the click returns.
  EXPECT_TRUE(testing_support::eventually([&] { return f.desktop.exit_code.load() == 0; }));
}

}  // namespace
