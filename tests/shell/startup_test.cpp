// Start-up decisions: hidden start and the restart marker, the data directory, and the set-up
// hook's order and failures.
#include <gtest/gtest.h>

#include <fstream>

#include "capture/clipboard.h"
#include "platform/fake/fake_clipboard.h"
#include "shell/data_dir.h"
#include "shell/restart_marker.h"
#include "shell/startup.h"
#include "support/app_fixture.h"
#include "support/eventually.h"
#include "support/main_loop_clipboard.h"

namespace {

using testing_support::AppFixture;
// Checks the decisions made while the program starts and ends, over a fixture with fake services
// and a clock set to this moment. A start is hidden or visible depending on the arguments and on a
// marker file in the data directory, which the restart code writes and the next start consumes.
// The set-up tests pass in recorded steps to see their order and where a failure stops them. The
// last two tests follow a pending clipboard restore through shutdown and through a quit, both of
// which use one restore state for the whole process.
constexpr long long kNow = 1'780'000'000;

void write_file(const std::filesystem::path& path, const std::string& text) {
  // The folder is made first because an ofstream does not create missing folders; the write would
  // fail without a word and a case would run without its marker.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

struct HiddenCase {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> marker;
  bool hidden;
};

class ShouldStartHidden : public ::testing::TestWithParam<HiddenCase> {};

TEST_P(ShouldStartHidden, DecidesAndAlwaysDeletesTheMarker) {
  const auto& c = GetParam();
  AppFixture f;
  f.clock.set_unix_seconds(kNow);
  f.env.argv = c.args;
  auto marker = f.data_dir() / "restart-shows-window";
  if (c.marker) write_file(marker, *c.marker);

  EXPECT_EQ(shell::should_start_hidden(f.app), c.hidden);
  // The marker has to be gone whichever way the decision went, and also when its text could not be
  // read as a time.
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// Marker text for a moment `offset` seconds from kNow; a negative offset lies in the past.
std::string at(long long offset) { return std::to_string(kNow + offset); }

// A hidden start needs an argument that is exactly --autostart, after the program path. A marker
// at most 600 seconds from now, in either direction, makes the start visible: with -600 it still
// counts, with -601 it no longer does. Blanks around the digits and one leading plus are accepted,
// while empty, negative or exponent text counts as no marker.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShouldStartHidden,
    ::testing::Values(
        HiddenCase{"autostart_no_marker", {"/p", "--autostart"}, std::nullopt, true},
        HiddenCase{"plain_start", {"/p"}, std::nullopt, false},
        HiddenCase{"marker_599s_ago", {"/p", "--autostart"}, at(-599), false},
        HiddenCase{"marker_600s_ago", {"/p", "--autostart"}, at(-600), false},
        HiddenCase{"marker_601s_ago", {"/p", "--autostart"}, at(-601), true},
        HiddenCase{"marker_601s_ahead", {"/p", "--autostart"}, at(601), true},
        HiddenCase{"marker_600s_ahead", {"/p", "--autostart"}, at(600), false},
        HiddenCase{"marker_with_blanks_and_newline", {"/p", "--autostart"}, "  " + at(-10) + "\n", false},
        HiddenCase{"marker_with_plus", {"/p", "--autostart"}, "+" + at(0), false},
        HiddenCase{"marker_empty", {"/p", "--autostart"}, "", true},
        HiddenCase{"marker_plus_only", {"/p", "--autostart"}, "+", true},
        HiddenCase{"marker_negative", {"/p", "--autostart"}, "-" + at(0), true},
        HiddenCase{"marker_exponent", {"/p", "--autostart"}, "1.78e9", true},
        HiddenCase{"flag_in_capitals", {"/p", "--AUTOSTART"}, std::nullopt, false},
        HiddenCase{"flag_with_value", {"/p", "--autostart=1"}, std::nullopt, false},
        HiddenCase{"flag_as_program_path", {"--autostart"}, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RestartMarker, ParsesOnlyUnsignedDecimalWithinU64) {
  // The largest 64-bit value is accepted; one more gives no value instead of wrapping round to 0.
  EXPECT_EQ(shell::parse_marker_seconds("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(shell::parse_marker_seconds("18446744073709551616"), std::nullopt);
  // Blanks are dropped at the ends only: the next case, with one between the digits, is refused.
  EXPECT_EQ(shell::parse_marker_seconds("\t42 \r\n"), 42u);
  EXPECT_EQ(shell::parse_marker_seconds("4 2"), std::nullopt);
  EXPECT_EQ(shell::parse_marker_seconds("++4"), std::nullopt);
}

TEST(RestartMarker, WrittenMarkerMakesTheNextAutostartVisible) {
  AppFixture f;
  f.clock.set_unix_seconds(kNow);
  shell::write_restart_marker(f.env, f.folders, f.clock);
  std::ifstream in(f.data_dir() / "restart-shows-window");
  std::string content((std::istreambuf_iterator<char>(in)), {});
  // The file holds the bare digits of the clock's seconds, with no line end.
  EXPECT_EQ(content, std::to_string(kNow));

  f.env.argv = {"/p", "--autostart"};
  // The clock has not moved, so the marker is 0 seconds old and outweighs --autostart.
  EXPECT_FALSE(shell::should_start_hidden(f.app));
  EXPECT_TRUE(shell::should_start_hidden(f.app));  // read once, then gone
}

TEST(RestartMarker, WithoutDataDirectoryNothingIsWritten) {
  AppFixture f;
  // With both folders gone there is nowhere to put a marker; the write has to return quietly and
  // the path stays empty.
  f.folders.local.reset();
  f.folders.roaming.reset();
  shell::write_restart_marker(f.env, f.folders, f.clock);
  EXPECT_FALSE(shell::restart_marker_path(f.env, f.folders).has_value());
}

TEST(DataDir, ResolvesInOrder) {
  AppFixture f;
  EXPECT_EQ(*shell::data_dir(f.env, f.folders), *f.folders.local / "Parlune");

  // A value of blanks only counts as not set.
  f.env.vars["PARLUNE_DATA_DIR"] = " \t ";
  EXPECT_EQ(*shell::data_dir(f.env, f.folders), *f.folders.local / "Parlune");

  f.env.vars["PARLUNE_DATA_DIR"] = " /srv/data ";
  // Any other value is taken as it stands: the blanks around it are part of the path and are not
  // trimmed.
  EXPECT_EQ(shell::data_dir(f.env, f.folders)->string(), " /srv/data ");

  // The byte 0xff cannot occur in UTF-8 text, and such a value is passed over in favour of the
  // local folder.
  f.env.vars["PARLUNE_DATA_DIR"] = "/srv/\xff";
  EXPECT_EQ(*shell::data_dir(f.env, f.folders), *f.folders.local / "Parlune");

  f.env.vars.clear();
  // The roaming folder is used only once the local one is missing.
  f.folders.local.reset();
  EXPECT_EQ(*shell::data_dir(f.env, f.folders), *f.folders.roaming / "Parlune");

  f.folders.roaming.reset();
  auto none = shell::data_dir(f.env, f.folders);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "Unable to resolve local data directory.");
}

// Stands in for the three set-up steps, noting the order they run in and returning the results set
// in `history` and `tray`, which mean success unless a test changes them. The steps made by make()
// hold a pointer to this object, so it has to outlive the call to setup().
struct SetupRecorder {
  std::vector<std::string> steps;
  std::optional<std::chrono::seconds> first_delay;
  util::Status history, tray;

  shell::SetupSteps make() {
    return {
        [this](const shell::App&) { steps.push_back("history"); return history; },
        [this](const shell::App&) { steps.push_back("tray"); return tray; },
        [this](const shell::App&, std::chrono::seconds d) { steps.push_back("updates"); first_delay = d; },
    };
  }
};

TEST(Setup, ShowsMainAndChecksForUpdatesAfterFiveSeconds) {
  AppFixture f;
  SetupRecorder r;
  ASSERT_TRUE(shell::setup(f.app, r.make()).ok());
  EXPECT_EQ(r.steps, (std::vector<std::string>{"history", "tray", "updates"}));
  EXPECT_EQ(r.first_delay, std::chrono::seconds(5));
  // The window is unminimized between being shown and being focused, and these are the only calls
  // made to the desktop.
  EXPECT_EQ(f.desktop.calls, (std::vector<std::string>{"show main", "unminimize main", "focus main"}));
}

TEST(Setup, AutostartStaysHiddenAndWaitsSixtySeconds) {
  AppFixture f;
  f.env.argv = {"/p", "--autostart"};
  SetupRecorder r;
  ASSERT_TRUE(shell::setup(f.app, r.make()).ok());
  EXPECT_EQ(r.first_delay, std::chrono::seconds(60));
  EXPECT_TRUE(f.desktop.calls.empty());
  // The update check is still scheduled on a hidden start; only the window is left alone.
  EXPECT_FALSE(f.desktop.windows["main"].visible);
}

TEST(Setup, HistoryFailureStopsBeforeTrayAndWindow) {
  AppFixture f;
  SetupRecorder r;
  r.history = util::error("disk I/O error");
  auto result = shell::setup(f.app, r.make());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "disk I/O error");
  // The missing "updates" entry shows that a failed step also keeps the update check from being
  // scheduled.
  EXPECT_EQ(r.steps, (std::vector<std::string>{"history"}));
  EXPECT_TRUE(f.desktop.calls.empty());
}

TEST(Setup, TrayFailureStopsBeforeWindow) {
  AppFixture f;
  SetupRecorder r;
  r.tray = util::error("no tray");
  EXPECT_EQ(shell::setup(f.app, r.make()).error(), "no tray");
  EXPECT_EQ(r.steps, (std::vector<std::string>{"history", "tray"}));
  EXPECT_TRUE(f.desktop.calls.empty());
}

// The shutdown after the loop: a paste's pending restore is carried out (the timer will never fire),
// the runtime is stopped, and a restart asked for by an update comes back with the arguments.
TEST(ShutDown, RestoresThePendingClipboardAndHandsBackARestart) {
  AppFixture f;
  platform::fake::FakeClipboard& clipboard = f.clipboard;
  f.env.argv = {"/opt/parlune/parlune", "--autostart"};
  clipboard.set_text("pasted");
  // The restore state is shared by the whole process, so a restore left pending here would be met
  // by a later test.
  auto& restore = capture::ClipboardRestoreState::process_wide();
  restore.schedule(capture::content_signature("text", "before"), capture::content_signature("text", "pasted"),
                   capture::TextSnapshot{"before", std::nullopt});
  // No restart was asked for yet, so none is handed back even though the arguments are set.
  EXPECT_FALSE(shell::shut_down(f.app, 3).restart_with);
  EXPECT_EQ(clipboard.text, "before");
  EXPECT_TRUE(f.state.lifecycle.quitting.load());

  f.state.lifecycle.restart_requested.store(true);
  auto end = shell::shut_down(f.app, 0);
  EXPECT_EQ(end.exit_code, 0);
  // The whole argument list comes back, program path included, ready to start the program again.
  EXPECT_EQ(end.restart_with, f.env.argv);
}

// The quit restores a pending clipboard while the main loop still runs: the clipboard may be the
// program's own page's, which only the loop can serve. The loop here runs until the quit ends it.
TEST(Quit, RestoresTheClipboardBeforeTheLoopEnds) {
  AppFixture f;
  testing_support::MainLoopOwnedClipboard owned(f.desktop);
  platform::Services s = f.services();
  // A second App with the fixture's services, except that the clipboard is the one owned by the
  // main loop. The list is filled by position, so its order has to follow the struct. The state is
  // the fixture's own, which is why the flags can be read through `f`.
  shell::App app({s.env, s.folders, s.clock, s.desktop, s.microphone, s.speaker, owned, s.keyboard, s.active_window,
                  s.launcher, s.program_install, s.hardware, s.tray},
                 f.app.engine(), f.context, f.state, f.runtime);
  owned.set_text("pasted");
  auto& restore = capture::ClipboardRestoreState::process_wide();
  restore.schedule(capture::content_signature("text", "before"), capture::content_signature("text", "pasted"),
                   capture::TextSnapshot{"before", std::nullopt});
  shell::quit_program(app, 0);
  EXPECT_TRUE(f.state.lifecycle.quitting.load()) << "background waits are told at once";
  // This thread plays the main loop: the restore needs the loop to serve the clipboard, so pending
  // tasks are run on every poll until the exit code is set.
  bool ended = testing_support::eventually([&] {
    f.desktop.run_pending();
    return f.desktop.exit_code.load() == 0;
  });
  ASSERT_TRUE(ended);
  EXPECT_EQ(owned.text, "before");
  // Nothing may stay pending, or the restore could be carried out a second time.
  EXPECT_FALSE(restore.peek());
  // `app` and `owned` were made after `f` and are destroyed before it, so background work that
  // could still use them is stopped here.
  f.runtime.shutdown();
}

}  // namespace
