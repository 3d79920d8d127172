// Launch at login: the registry rules as pure functions, the Exec= escaping, and the autostart
// entry written and read back in a private configuration folder.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "shell/autostart.h"
#include "support/temp_dir.h"

namespace {

using records::LaunchAtLoginStatus;
using Bytes = std::vector<std::uint8_t>;

// Tests launch at login on two levels. Pure functions judge registry values and turn a program
// path into an Exec= argument and back; the fixture tests then write, read and remove a real
// desktop entry. There an AutostartPlace carries the entry file, the program path and whether an
// entry can name it: write_launch_at_login changes the file accordingly, and
// read_launch_at_login_status judges the file against the same place. Each fixture test builds its
// own temporary folder and place, so entries do not carry over.
std::optional<std::span<const std::uint8_t>> view(const std::optional<Bytes>& b) {
  if (!b) return std::nullopt;
  return std::span<const std::uint8_t>(*b);
}

struct ApprovalCase {
  // nullopt is a value that does not exist, as distinct from one that exists with no bytes; both
  // count as enabled.
  std::optional<Bytes> bytes;
  bool enabled;
};

class ApprovalBytes : public ::testing::TestWithParam<ApprovalCase> {};

// view only borrows the bytes, so they must outlive the call; here they belong to the test
// parameter.
TEST_P(ApprovalBytes, Rule) { EXPECT_EQ(shell::approval_bytes_enabled(view(GetParam().bytes)), GetParam().enabled); }

// Values shorter than eight bytes count as enabled whatever they hold: a 3 with six ones passes,
// with seven ones it does not. The rows starting with 2 or 6 are enabled despite their nonzero
// ends. For twelve bytes starting with 3 the last eight decide: all zero is enabled, a single
// nonzero byte, first or last among them, is disabled. An eight-byte value is disabled even when
// its leading 1 is the only nonzero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApprovalBytes,
    ::testing::Values(ApprovalCase{std::nullopt, true}, ApprovalCase{Bytes{}, true}, ApprovalCase{Bytes{3}, true},
                      ApprovalCase{Bytes{3, 1, 1, 1, 1, 1, 1}, true},
                      ApprovalCase{Bytes{2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, true},
                      ApprovalCase{Bytes{6, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, true},
                      ApprovalCase{Bytes{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
                      ApprovalCase{Bytes{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
                      ApprovalCase{Bytes{3, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}, false},
                      ApprovalCase{Bytes{3, 1, 1, 1, 1, 1, 1, 1}, false},
                      ApprovalCase{Bytes{1, 0, 0, 0, 0, 0, 0, 0}, false}));

struct RunCase {
  std::optional<std::string> run;
  LaunchAtLoginStatus status;
};

class RunEntry : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunEntry, Classification) {
  const std::string exe = "C:\\Program Files\\Parlune\\Parlune.exe";
  // A named copy keeps the characters alive while the string_view made from it is in use.
  auto run = GetParam().run;
  // The approval bytes are left absent, so these cases depend on the command text alone.
  EXPECT_EQ(shell::classify_launch_entry(run ? std::optional<std::string_view>(*run) : std::nullopt, std::nullopt, exe),
            GetParam().status)
      << run.value_or("(none)");
}

// Outer blanks are trimmed and the path is compared without regard to case. With a closed quote,
// the program is what stands between the quotes and the arguments don't matter. Without quotes the
// whole text is taken as the path: blanks inside it are harmless, but an added `--autostart`
// becomes part of the path and no longer matches. A quote that is never closed is treated the same
// way.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunEntry,
    ::testing::Values(RunCase{std::nullopt, LaunchAtLoginStatus::disabled},
                      RunCase{"\"C:\\Program Files\\Parlune\\Parlune.exe\" --autostart", LaunchAtLoginStatus::enabled},
                      RunCase{"  \"c:\\program files\\PARLUNE\\parlune.EXE\" --autostart \n", LaunchAtLoginStatus::enabled},
                      RunCase{"\"D:\\Other\\Parlune.exe\" --autostart", LaunchAtLoginStatus::disabled},
                      RunCase{"C:\\Program Files\\Parlune\\Parlune.exe", LaunchAtLoginStatus::enabled},
                      RunCase{"C:\\Program Files\\Parlune\\Parlune.exe --autostart", LaunchAtLoginStatus::disabled},
                      RunCase{"\"C:\\Program Files\\Parlune\\Parlune.exe", LaunchAtLoginStatus::enabled},
                      RunCase{"\"C:\\Program Files\\Parlune\\Parlune.exe --autostart", LaunchAtLoginStatus::disabled},
                      RunCase{"", LaunchAtLoginStatus::disabled}));

TEST(RunEntry, ApprovalOnlyCountsForThisProgram) {
  Bytes off{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(shell::classify_launch_entry("\"/p/x\" --autostart", view(off), "/p/x"),
            LaunchAtLoginStatus::disabled_by_windows);
  // The same switched-off bytes give plain disabled here, because the entry starts another program
  // and the path is judged before the approval.
  EXPECT_EQ(shell::classify_launch_entry("\"/p/y\" --autostart", view(off), "/p/x"), LaunchAtLoginStatus::disabled);
  // Full Unicode lower-casing, not ASCII only.
  EXPECT_EQ(shell::classify_launch_entry("\"/P/\u00c9T\u00c9\"", std::nullopt, "/p/\u00e9t\u00e9"),
            LaunchAtLoginStatus::enabled);
}

class ExecEscaping : public ::testing::TestWithParam<std::string> {};

TEST_P(ExecEscaping, PathComesBackAsOneArgument) {
  // Builds the value the way an entry holds it, with a further argument behind the path, so a path
  // that leaks out of its quotes would change the argument list.
  std::string value = shell::desktop_exec_argument(GetParam()) + " --autostart";
  auto args = shell::parse_desktop_exec(value);
  ASSERT_TRUE(args) << value;
  EXPECT_EQ(*args, (std::vector<std::string>{GetParam(), "--autostart"})) << value;
  // A raw line break would end the Exec= line in the entry file and turn the rest of the path into
  // a line of its own.
  EXPECT_EQ(value.find('\n'), std::string::npos);
}

// The paths include characters with a meaning in quoting, in a shell or in Exec= field codes such
// as %f and %u, plus blanks, control characters and non-ASCII letters.
INSTANTIATE_TEST_SUITE_P(Paths, ExecEscaping,
                         ::testing::Values("/opt/parlune/parlune", "/home/a b/My Apps/parlune",
                                           "/x/\"quoted\"/p", "/x/it's/p", "/x/100%/p", "/x/%f %u/p", "/x/$HOME/`id`/p",
                                           "/x/back\\slash/p", "/x/new\nline/p", "/x/tab\there", "/x/;&|<>~*?#()/p",
                                           "/x/\u00e9t\u00e9/p"));

TEST(ExecEscaping, WrittenForm) {
  // Two layers of escaping add up. Quoting puts a backslash before `"` and `$`, and the string
  // rule of desktop entries then doubles that backslash, so each gets two. The percent sign is
  // doubled instead, as a single one would begin a field code.
  EXPECT_EQ(shell::desktop_exec_argument("/a b/100%/\"q\"/$x"), "\"/a b/100%%/\\\\\"q\\\\\"/\\\\$x\"");
}

TEST(ExecParsing, MalformedValues) {
  EXPECT_FALSE(shell::parse_desktop_exec(""));
  // Blanks alone name no program, so they are refused like empty text rather than giving an empty
  // list.
  EXPECT_FALSE(shell::parse_desktop_exec("   "));
  EXPECT_FALSE(shell::parse_desktop_exec("\"/unterminated --autostart"));
  EXPECT_EQ(*shell::parse_desktop_exec("/plain/path --autostart"),
            (std::vector<std::string>{"/plain/path", "--autostart"}));
  // `\s` is turned into a blank before the value is split, so an unquoted one separates two
  // arguments.
  EXPECT_EQ(*shell::parse_desktop_exec("/a\\sb"), (std::vector<std::string>{"/a", "b"})) << "string escapes come first";
}

struct Autostart : ::testing::Test {
  testing_support::TempDir temp;
  shell::AutostartPlace place;
  Autostart() {
    // Neither `config` nor `autostart` is created here, so enabling has to make the folders
    // itself.
    place.entry_file = temp.path() / "config" / "autostart" / "parlune.desktop";
    // Blanks and quotes in the path send the fixture tests through the escaping as well. The field
    // can also hold an error in place of a path.
    place.exe_text = std::string("/opt/my apps/Parlune \"1\"/parlune");
  }
  // Gives an empty string when the file does not exist, since nothing can be read from an unopened
  // stream.
  std::string entry_text() {
    std::ifstream in(*place.entry_file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write_entry(const std::string& text) {
    std::filesystem::create_directories(place.entry_file->parent_path());
    // Replaces the whole file. The stream is a temporary, so it is flushed and closed by the end
    // of this statement, before a following status() reads the file.
    std::ofstream(*place.entry_file) << text;
  }
  LaunchAtLoginStatus status() { return shell::read_launch_at_login_status(place); }
};

TEST_F(Autostart, EnableWritesTheEntryAndDisableRemovesIt) {
  EXPECT_EQ(status(), LaunchAtLoginStatus::disabled);
  ASSERT_TRUE(shell::write_launch_at_login(place, true));
  EXPECT_EQ(status(), LaunchAtLoginStatus::enabled);
  auto entry = shell::read_desktop_entry(entry_text());
  ASSERT_TRUE(entry.exec);
  EXPECT_EQ(*shell::parse_desktop_exec(*entry.exec),
            (std::vector<std::string>{"/opt/my apps/Parlune \"1\"/parlune", "--autostart"}));
  // rfind with start position 0 can only match at the very beginning, so this checks how the text
  // starts, not merely that it contains the lines.
  EXPECT_EQ(entry_text().rfind("[Desktop Entry]\nType=Application\n", 0), 0u);

  ASSERT_TRUE(shell::write_launch_at_login(place, false));
  EXPECT_FALSE(std::filesystem::exists(*place.entry_file));
  EXPECT_EQ(status(), LaunchAtLoginStatus::disabled);
  EXPECT_TRUE(shell::write_launch_at_login(place, false)) << "nothing to remove is success";
}

TEST_F(Autostart, DesktopSwitchIsReportedAndKeptOnRewrite) {
  ASSERT_TRUE(shell::write_launch_at_login(place, true));
  // Adding the key at the end relies on the written entry ending with a line break and on its last
  // group being [Desktop Entry].
  write_entry(entry_text() + "X-GNOME-Autostart-enabled=false\n");
  EXPECT_EQ(status(), LaunchAtLoginStatus::disabled_by_windows);
  ASSERT_TRUE(shell::write_launch_at_login(place, true));
  // Enabling again succeeds but leaves the desktop's own switch off, so a successful write does
  // not guarantee the status enabled.
  EXPECT_EQ(status(), LaunchAtLoginStatus::disabled_by_windows);

  // Hidden=true has the same effect as the GNOME key. The entry also lacks `--autostart`, which
  // shows that only the program is compared, not its arguments.
  write_entry("[Desktop Entry]\nExec=" + shell::desktop_exec_argument(*place.exe_text) + "\nHidden=true\n");
  EXPECT_EQ(status(), LaunchAtLoginStatus::disabled_by_windows);
  write_entry("[Desktop Entry]\nExec=" + shell::desktop_exec_argument(*place.exe_text) +
              "\nHidden=false\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(status(), LaunchAtLoginStatus::enabled);
}

TEST_F(Autostart, OtherProgramOrOtherCaseIsDisabledAndReplaced) {
  write_entry("[Desktop Entry]\nExec=\"/opt/other/parlune\" --autostart\n");
  EXPECT_EQ(status(), LaunchAtLoginStatus::disabled);
  // Only the case of the first folder differs. Registry commands ignore case, but desktop entries
  // do not.
  write_entry("[Desktop Entry]\nExec=" + shell::desktop_exec_argument("/OPT/my apps/Parlune \"1\"/parlune") + "\n");
  EXPECT_EQ(status(), LaunchAtLoginStatus::disabled) << "paths are compared exactly";
  // Enabling takes over an entry that belongs to another program instead of refusing.
  ASSERT_TRUE(shell::write_launch_at_login(place, true));
  EXPECT_EQ(status(), LaunchAtLoginStatus::enabled);
}

TEST_F(Autostart, EntryWithoutExecStaysOnDisable) {
  // The Exec line stands outside [Desktop Entry] and so does not count as the entry's command.
  write_entry("[Other Group]\nExec=/x\n");
  EXPECT_EQ(status(), LaunchAtLoginStatus::disabled);
  ASSERT_TRUE(shell::write_launch_at_login(place, false));
  // Disabling still reports success, but a file that names no program is left in place.
  EXPECT_TRUE(std::filesystem::exists(*place.entry_file));
}

TEST(ExecNaming, ProgramsThatAnEntryCannotName) {
  EXPECT_TRUE(shell::exec_can_name("/opt/my apps/Parlune \"1\"/parlune"));
  EXPECT_TRUE(shell::exec_can_name("/x/\u00e9t\u00e9/parlune"));
  // The percent sign rules a path out here even though desktop_exec_argument can double it and
  // parse_desktop_exec reads it back.
  EXPECT_FALSE(shell::exec_can_name("/x/100%/parlune"));
  // The lone byte 0xE9 is not well-formed UTF-8, unlike the encoded letters in the accepted path
  // above.
  EXPECT_FALSE(shell::exec_can_name("/x/\xe9t\xe9/parlune")) << "Latin-1 bytes";
  EXPECT_FALSE(shell::exec_can_name(std::string("/x/a\xff", 6)));
}

TEST_F(Autostart, ProgramThatNoEntryCanNameIsUnsupportedAndNothingIsWritten) {
  // The path itself is still one that an entry could name, so it is this flag that decides, not a
  // fresh look at the text.
  place.exe_nameable = false;
  EXPECT_EQ(status(), LaunchAtLoginStatus::unsupported);
  // Succeeds without writing, so a caller learns that nothing was set up only from the status.
  ASSERT_TRUE(shell::write_launch_at_login(place, true));
  EXPECT_FALSE(std::filesystem::exists(*place.entry_file));
  EXPECT_EQ(status(), LaunchAtLoginStatus::unsupported);
}

TEST_F(Autostart, UnknownProgramPath) {
  // An entry is written first, so that the disabled status below comes from the unknown path and
  // not from a missing file.
  ASSERT_TRUE(shell::write_launch_at_login(place, true));
  place.exe_text = util::error("No such file or directory (os error 2)");
  EXPECT_EQ(status(), LaunchAtLoginStatus::disabled);
  auto written = shell::write_launch_at_login(place, true);
  ASSERT_FALSE(written);
  // The error stored in the place reaches the caller with its text unchanged.
  EXPECT_EQ(written.error(), "No such file or directory (os error 2)");
}

}  // namespace
