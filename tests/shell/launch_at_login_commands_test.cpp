// The three launch-at-login commands through the dispatcher, with the autostart folder inside the
// test's private configuration folder and a program file of the test's own as the program the entry
// names.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/fake/fake_launcher.h"
#include "shell/autostart.h"
#include "support/command_runner.h"

namespace {

using testing_support::call_command;

struct LaunchAtLogin : ::testing::Test {
  testing_support::AppFixture f;
  platform::fake::FakeLauncher& launcher = f.launcher;
  LaunchAtLogin() { f.program_install.file = program("parlune"); }
  std::filesystem::path entry() { return *f.folders.roaming / "autostart" / "parlune.desktop"; }
  // An existing program file in the test's folder.
  std::filesystem::path program(const std::string& name) {
    auto file = f.temp.path() / "opt" / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "program";
    return file;
  }
  std::string entry_text() {
    std::ifstream in(entry());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(LaunchAtLogin, EnableDisableAndStatus) {
  EXPECT_EQ(call_command(f, "launch_at_login_status").text, "\"disabled\"");
  EXPECT_EQ(call_command(f, "set_launch_at_login", R"({"enabled":false})").text, "\"disabled\"");
  EXPECT_EQ(call_command(f, "set_launch_at_login", R"({"enabled":true})").text, "\"enabled\"");
  ASSERT_TRUE(std::filesystem::exists(entry()));
  std::ofstream(entry(), std::ios::app) << "Hidden=true\n";
  EXPECT_EQ(call_command(f, "launch_at_login_status").text, "\"disabledByWindows\"");
  EXPECT_EQ(call_command(f, "set_launch_at_login", R"({"enabled":true})").text, "\"disabledByWindows\"");
  EXPECT_EQ(call_command(f, "set_launch_at_login", R"({"enabled":false})").text, "\"disabled\"");
  EXPECT_FALSE(std::filesystem::exists(entry()));
}

TEST_F(LaunchAtLogin, TheEntryNamesTheInstalledProgramFile) {
  EXPECT_EQ(call_command(f, "set_launch_at_login", R"({"enabled":true})").text, "\"enabled\"");
  std::string exec = "\nExec=\"" + f.program_install.file.string() + "\" --autostart\n";
  EXPECT_NE(entry_text().find(exec), std::string::npos) << entry_text();
  // An updated program is known by its installed file, never by the replaced file's link text.
  f.program_install.file = program("parlune-next");
  EXPECT_EQ(call_command(f, "launch_at_login_status").text, "\"disabled\"");
}

// The running program's file was removed (its link reads "... (deleted)"): no entry may name a file
// that is not there, and an earlier entry is not reported as working.
TEST_F(LaunchAtLogin, AProgramFileThatIsGoneIsUnsupported) {
  EXPECT_EQ(call_command(f, "set_launch_at_login", R"({"enabled":true})").text, "\"enabled\"");
  std::filesystem::remove(f.program_install.file);
  EXPECT_EQ(call_command(f, "launch_at_login_status").text, "\"unsupported\"");
  std::filesystem::remove(entry());
  EXPECT_EQ(call_command(f, "set_launch_at_login", R"({"enabled":true})").text, "\"unsupported\"");
  EXPECT_FALSE(std::filesystem::exists(entry()));
}

TEST_F(LaunchAtLogin, AProgramPathTheDesktopCannotRunAsWrittenIsUnsupported) {
  const std::string names[] = {"100%/parlune", "\xe9t\xe9/parlune"};
  for (const auto& name : names) {
    auto path = program(name);
    f.program_install.file = path;
    EXPECT_EQ(call_command(f, "set_launch_at_login", R"({"enabled":true})").text, "\"unsupported\"") << path;
    EXPECT_FALSE(std::filesystem::exists(entry())) << "no entry names another file: " << path;
    EXPECT_EQ(call_command(f, "launch_at_login_status").text, "\"unsupported\"") << path;
  }
}

TEST_F(LaunchAtLogin, WriteFailureIsTheAnswer) {
  std::filesystem::create_directories(*f.folders.roaming);
  std::ofstream(*f.folders.roaming / "autostart") << "a file where the folder should be";
  auto answer = call_command(f, "set_launch_at_login", R"({"enabled":true})");
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.text.find("(os error "), std::string::npos) << answer.text;
}

TEST_F(LaunchAtLogin, SettingsPage) {
  EXPECT_EQ(call_command(f, "open_launch_at_login_settings").text, "null");
  EXPECT_EQ(launcher.opened_pages, std::vector<platform::SettingsPage>{platform::SettingsPage::startup_apps});
  launcher.settings_found = false;
  EXPECT_EQ(call_command(f, "open_launch_at_login_settings").text,
            "No settings program for startup applications was found on this desktop.");
  launcher.settings_error = "Failed to execute child process (code 8)";
  EXPECT_EQ(call_command(f, "open_launch_at_login_settings").text, "Failed to execute child process (code 8)");
}

}  // namespace
