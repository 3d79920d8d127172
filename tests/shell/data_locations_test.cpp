// The reported locations, the data folder that is created and shown, and the permission answers and
// settings pages, through the dispatcher where the answer's JSON form matters.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/fake/fake_launcher.h"
#include "records/shell_records.h"
#include "shell/data_locations.h"
#include "shell/permission_settings.h"
#include "support/command_runner.h"

namespace {

using testing_support::AppFixture;
using testing_support::call_command;

// Checks where the program says its data lives, what it creates and opens, and what it reports
// about permissions. Most tests set up the fixture's folders, environment or fake devices, run a
// command with call_command, then compare the answer text and what the fake launcher recorded. The
// path text and permission answer tests call their functions directly, as these need nothing but
// their input.
struct DataLocations : ::testing::Test {
  AppFixture f;
  // A reference into f, so it has to be declared after it: members are initialised in declaration
  // order.
  platform::fake::FakeLauncher& launcher = f.launcher;
  // Reads the optional local folder, so it must not be used once a test has reset that folder.
  std::string local(const std::string& tail) { return (*f.folders.local / tail).string(); }
};

TEST_F(DataLocations, ReportsFoldersThatDoNotExistAndCreatesNothing) {
  // The variable is set to show that it has no effect here: the expected paths all lie under the
  // local folder.
  f.env.vars["PARLUNE_DATA_DIR"] = (f.temp.path() / "elsewhere").string();
  auto answer = call_command(f, "data_locations");
  ASSERT_TRUE(answer.ok) << answer.text;
  std::string id = f.context.identity.identifier;
  EXPECT_EQ(answer.text, "{\"historyDb\":\"" + local("Parlune/local.sqlite3") + "\",\"modelsRoot\":\"" +
                             local("Parlune/quiren/models") + "\",\"workDir\":\"" + local("Parlune/quiren/work") +
                             "\",\"cacheDir\":\"" + local(id) + "\"}");
  // Not even the parent of the reported paths may appear, since reporting is meant to be a pure
  // lookup.
  EXPECT_FALSE(std::filesystem::exists(*f.folders.local));
}

TEST_F(DataLocations, FirstUnresolvableLocationIsTheError) {
  // The roaming folder is left in place, yet the whole call fails and no partial object is
  // returned.
  f.folders.local.reset();
  auto answer = call_command(f, "data_locations");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "unknown path");
}

TEST_F(DataLocations, OpenDataFolderCreatesAndShowsTheVariablesFolder) {
  // Two missing levels and a space: the parents must be created too, and the path must reach the
  // launcher as one piece.
  auto dir = f.temp.path() / "my data" / "deep";
  f.env.vars["PARLUNE_DATA_DIR"] = dir.string();
  auto answer = call_command(f, "open_data_folder");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, "\"" + dir.string() + "\"");
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_EQ(launcher.opened_folders, std::vector<std::filesystem::path>{dir});
}

TEST_F(DataLocations, OpenDataFolderFailures) {
  // A plain file where a parent directory is needed makes creating the folder fail.
  std::ofstream(f.temp.path() / "file") << "x";
  f.env.vars["PARLUNE_DATA_DIR"] = (f.temp.path() / "file" / "sub").string();
  auto answer = call_command(f, "open_data_folder");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text.rfind("Unable to prepare the data folder: ", 0), 0u) << answer.text;
  // The number differs between systems, so the test looks for the marker alone.
  EXPECT_NE(answer.text.find("(os error "), std::string::npos) << answer.text;
  // A folder that could not be prepared must not be passed to the launcher.
  EXPECT_TRUE(launcher.opened_folders.empty());

  // A usable path lets the second half get past creation, so the launcher's own error is what
  // comes back.
  f.env.vars["PARLUNE_DATA_DIR"] = (f.temp.path() / "ok").string();
  launcher.folder_error = "Operation not supported (code 15)";
  answer = call_command(f, "open_data_folder");
  EXPECT_EQ(answer.text, "Unable to open the data folder: Operation not supported (code 15)");
  EXPECT_TRUE(std::filesystem::is_directory(f.temp.path() / "ok")) << "the folder stays";
}

TEST(PathText, ReplacesBytesThatAreNotUtf8AndNothingElse) {
  // Quotes, spaces and percent signs pass through: this is neither JSON nor URL escaping.
  EXPECT_EQ(shell::path_text("/a b/\"q\"/%/"), "/a b/\"q\"/%/");
  // Each of the two invalid bytes gets its own U+FFFD, while the valid pair c3 a9 stays one
  // letter. The y also ends the hex escape before it; a hex digit there would be read as part of
  // it.
  EXPECT_EQ(shell::path_text("/x\xff\xfey/\xc3\xa9"), "/x\uFFFD\uFFFDy/\u00e9");
}

// The facts are filled in by position, so reordering the fields of PermissionFacts would change
// what these cases mean without a compile error.
struct PermissionCase {
  const char* name;
  shell::PermissionFacts facts;
  std::string answer;
};

class PermissionAnswers : public testing::TestWithParam<PermissionCase> {};

// Nothing gates capture or keystrokes here: a device present is ready, keystrokes that cannot be
// sent leave copying, and the settings list names only the pages a program was found for.
TEST_P(PermissionAnswers, SayWhatTheDesktopHas) {
  EXPECT_EQ(records::serialize_permission_statuses(shell::permission_statuses(GetParam().facts)), GetParam().answer);
}

// Accessibility is "not-required" in all three cases, even when its settings page is offered. The
// last case shows that the parts are independent: no microphone is found, yet its settings page is
// listed and pasting is granted.
INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionAnswers,
    testing::Values(
        PermissionCase{"everything",
                       {true, true, true, true, true},
                       R"({"microphone":"granted","accessibility":"not-required","pasteAutomation":"granted",)"
                       R"("settingsPages":["microphone","accessibility","pasteAutomation"]})"},
        PermissionCase{"bare_desktop",
                       {false, false, false, false, false},
                       R"({"microphone":"not-determined","accessibility":"not-required",)"
                       R"("pasteAutomation":"clipboard-only","settingsPages":[]})"},
        PermissionCase{"sound_settings_only",
                       {false, true, true, false, false},
                       R"({"microphone":"not-determined","accessibility":"not-required","pasteAutomation":"granted",)"
                       R"("settingsPages":["microphone"]})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataLocations, RequestPermissionsAsksTheRecorderTheKeyboardAndTheLauncher) {
  // The three fakes are set to differ, a device but no keystrokes and no settings program, so a
  // value taken from the wrong source would show.
  f.microphone.devices = {{"Built-in"}};
  f.keyboard.sends_keys = false;
  launcher.settings_found = false;
  auto answer = call_command(f, "request_permissions");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, R"({"microphone":"granted","accessibility":"not-required","pasteAutomation":"clipboard-only",)"
                         R"("settingsPages":[]})");
  f.microphone.devices.clear();
  // Position 1 is right after the opening brace. The changed answer also shows that devices are
  // looked up again on every request.
  EXPECT_EQ(call_command(f, "request_permissions").text.find(R"("microphone":"not-determined")"), 1u);
  EXPECT_TRUE(launcher.opened_pages.empty()) << "looking a program up starts nothing";
}

TEST_F(DataLocations, PermissionSettingsOpenThePageOrExplain) {
  // A target may be an object with a null value or a plain string; the two calls use one form each
  // and must open their pages in that order.
  auto answer = call_command(f, "open_permission_settings", R"({"target":{"pasteAutomation":null}})");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.text, "null");
  answer = call_command(f, "open_permission_settings", R"({"target":"microphone"})");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(launcher.opened_pages, (std::vector<platform::SettingsPage>{platform::SettingsPage::paste_automation,
                                                                         platform::SettingsPage::microphone}));

  // No program found and no error set: the answer is advice to do it by hand.
  launcher.settings_found = false;
  answer = call_command(f, "open_permission_settings", R"({"target":"accessibility"})");
  EXPECT_EQ(answer.text,
            "Unable to open system settings automatically. Open Privacy & Security in system settings and grant the "
            "permission manually.");
  // The program still counts as not found, so this also shows that a launch error takes precedence
  // over the advice.
  launcher.settings_error = "Failed to execute child process (code 8)";
  answer = call_command(f, "open_permission_settings", R"({"target":"accessibility"})");
  EXPECT_EQ(answer.text, "Unable to open system settings: Failed to execute child process (code 8)");

  // Names are case-sensitive. The launch error is still set, so the "invalid args" text shows that
  // the argument was refused before the launcher was asked.
  answer = call_command(f, "open_permission_settings", R"({"target":"Microphone"})");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text.rfind("invalid args", 0), 0u) << answer.text;
}

TEST_F(DataLocations, ExternalUrlThroughTheDispatcher) {
  // The accepted address comes from the context. The surrounding spaces in the request are trimmed
  // before the link is opened, and an address other than the configured one is refused.
  f.context.hosts.support_email = "help@example.test";
  auto answer = call_command(f, "open_external_url", R"({"url":" mailto:help@example.test "})");
  EXPECT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(launcher.opened_uris, std::vector<std::string>{"mailto:help@example.test"});
  answer = call_command(f, "open_external_url", R"({"url":"mailto:support@parlune.app"})");
  EXPECT_EQ(answer.text, "Only trusted Parlune web and support email links can be opened from Parlune.");
}

}  // namespace
