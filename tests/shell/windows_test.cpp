// Closing hides the two windows until the application quits; a second launch brings main back.
#include <gtest/gtest.h>

#include "shell/windows.h"
#include "support/app_fixture.h"

namespace {

using testing_support::AppFixture;

TEST(Windows, CloseHidesUntilQuitting) {
  AppFixture f;
  f.desktop.show("main");
  // False refuses the close, so the window survives as a hidden one.
  EXPECT_FALSE(shell::on_window_event_close_requested(f.app, "main"));
  EXPECT_FALSE(f.desktop.windows["main"].visible);
  EXPECT_FALSE(shell::on_window_event_close_requested(f.app, "companion"));
  // A label outside the two hidden windows may close even while quitting is unset.
  EXPECT_TRUE(shell::on_window_event_close_requested(f.app, "other"));

  // The same request for main now gets the opposite answer, so the flag alone decides it.
  f.state.lifecycle.quitting = true;
  EXPECT_TRUE(shell::on_window_event_close_requested(f.app, "main"));
}

TEST(Windows, SecondInstanceShowsUnminimizesAndFocusesMain) {
  AppFixture f;
  f.desktop.windows["main"].minimized = true;
  // The autostart argument does not keep main hidden here.
  shell::on_second_instance(f.app, {"/p", "--autostart"}, "/");
  // Comparing the whole list fixes the order and rules out extra calls.
  EXPECT_EQ(f.desktop.calls, (std::vector<std::string>{"show main", "unminimize main", "focus main"}));
  EXPECT_TRUE(f.desktop.windows["main"].visible);
  EXPECT_FALSE(f.desktop.windows["main"].minimized);
}

TEST(Windows, MissingWindowIsSkipped) {
  AppFixture f;
  f.desktop.windows.erase("main");
  shell::on_second_instance(f.app, {}, "/");
  // Without main, none of the three calls is recorded.
  EXPECT_TRUE(f.desktop.calls.empty());
}

}  // namespace
