// The reported locations, the data folder that is created and shown, and the fixed permission
// answers and settings pages, through the dispatcher where the answer's JSON form matters.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/fake/fake_launcher.h"
#include "shell/data_locations.h"
#include "support/command_runner.h"

namespace {

using testing_support::AppFixture;
using testing_support::call_command;

struct DataLocations : ::testing::Test {
  AppFixture f;
  platform::fake::FakeLauncher& launcher = f.launcher;
  std::string local(const std::string& tail) { return (*f.folders.local / tail).string(); }
};

TEST_F(DataLocations, ReportsFoldersThatDoNotExistAndCreatesNothing) {
  f.env.vars["PARLUNE_DATA_DIR"] = (f.temp.path() / "elsewhere").string();
  auto answer = call_command(f, "data_locations");
  ASSERT_TRUE(answer.ok) << answer.text;
  std::string id = f.context.identity.identifier;
  EXPECT_EQ(answer.text, "{\"historyDb\":\"" + local("Parlune/local.sqlite3") + "\",\"modelsRoot\":\"" +
                             local("Parlune/quiren/models") + "\",\"workDir\":\"" + local("Parlune/quiren/work") +
                             "\",\"cacheDir\":\"" + local(id) + "\"}");
  EXPECT_FALSE(std::filesystem::exists(*f.folders.local));
}

TEST_F(DataLocations, FirstUnresolvableLocationIsTheError) {
  f.folders.local.reset();
  auto answer = call_command(f, "data_locations");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "unknown path");
}

TEST_F(DataLocations, OpenDataFolderCreatesAndShowsTheVariablesFolder) {
  auto dir = f.temp.path() / "my data" / "deep";
  f.env.vars["PARLUNE_DATA_DIR"] = dir.string();
  auto answer = call_command(f, "open_data_folder");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, "\"" + dir.string() + "\"");
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_EQ(launcher.opened_folders, std::vector<std::filesystem::path>{dir});
}

TEST_F(DataLocations, OpenDataFolderFailures) {
  std::ofstream(f.temp.path() / "file") << "x";
  f.env.vars["PARLUNE_DATA_DIR"] = (f.temp.path() / "file" / "sub").string();
  auto answer = call_command(f, "open_data_folder");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text.rfind("Unable to prepare the data folder: ", 0), 0u) << answer.text;
  EXPECT_NE(answer.text.find("(os error "), std::string::npos) << answer.text;
  EXPECT_TRUE(launcher.opened_folders.empty());

  f.env.vars["PARLUNE_DATA_DIR"] = (f.temp.path() / "ok").string();
  launcher.folder_error = "Operation not supported (code 15)";
  answer = call_command(f, "open_data_folder");
  EXPECT_EQ(answer.text, "Unable to open the data folder: Operation not supported (code 15)");
  EXPECT_TRUE(std::filesystem::is_directory(f.temp.path() / "ok")) << "the folder stays";
}

TEST(PathText, ReplacesBytesThatAreNotUtf8AndNothingElse) {
  EXPECT_EQ(shell::path_text("/a b/\"q\"/%/"), "/a b/\"q\"/%/");
  EXPECT_EQ(shell::path_text("/x\xff\xfey/\xc3\xa9"), "/x\uFFFD\uFFFDy/\u00e9");
}

TEST_F(DataLocations, RequestPermissionsIsFixed) {
  for (int i = 0; i < 2; ++i) {
    auto answer = call_command(f, "request_permissions");
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.text,
              R"({"microphone":"not-determined","accessibility":"not-required","pasteAutomation":"not-verified"})");
  }
}

TEST_F(DataLocations, PermissionSettingsOpenThePageOrExplain) {
  auto answer = call_command(f, "open_permission_settings", R"({"target":{"pasteAutomation":null}})");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.text, "null");
  answer = call_command(f, "open_permission_settings", R"({"target":"microphone"})");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(launcher.opened_pages, (std::vector<platform::SettingsPage>{platform::SettingsPage::paste_automation,
                                                                         platform::SettingsPage::microphone}));

  launcher.settings_found = false;
  answer = call_command(f, "open_permission_settings", R"({"target":"accessibility"})");
  EXPECT_EQ(answer.text,
            "Unable to open system settings automatically. Open Privacy & Security in system settings and grant the "
            "permission manually.");
  launcher.settings_error = "Failed to execute child process (code 8)";
  answer = call_command(f, "open_permission_settings", R"({"target":"accessibility"})");
  EXPECT_EQ(answer.text, "Unable to open system settings: Failed to execute child process (code 8)");

  answer = call_command(f, "open_permission_settings", R"({"target":"Microphone"})");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text.rfind("invalid args", 0), 0u) << answer.text;
}

TEST_F(DataLocations, ExternalUrlThroughTheDispatcher) {
  f.context.hosts.support_email = "help@example.test";
  auto answer = call_command(f, "open_external_url", R"({"url":" mailto:help@example.test "})");
  EXPECT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(launcher.opened_uris, std::vector<std::string>{"mailto:help@example.test"});
  answer = call_command(f, "open_external_url", R"({"url":"mailto:support@parlune.app"})");
  EXPECT_EQ(answer.text, "Only trusted Parlune web and support email links can be opened from Parlune.");
}

}  // namespace
