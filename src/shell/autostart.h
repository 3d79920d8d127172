// Launch at login as an XDG autostart entry, "parlune.desktop" in the autostart folder of the
// user's configuration home, starting the program with "--autostart". A desktop's own switch for the
// entry (Hidden=true, X-GNOME-Autostart-enabled=false) is read, kept when the entry is rewritten,
// and reported as "disabledByWindows". The registry form of the same rules stays as pure functions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/known_folders.h"
#include "platform/program_install.h"
#include "records/shell_records.h"
#include "util/result.h"

namespace shell {

using records::LaunchAtLoginStatus;

// --- Registry form: the Run value's text and the StartupApproved bytes. ---

// Switched off only when there are at least 8 bytes, the first is neither 0x02 nor 0x06, and one of
// the last 8 is not zero.
bool approval_bytes_enabled(std::optional<std::span<const std::uint8_t>> bytes);
// Command path from the (optionally quoted) run text, compared with the program's path ignoring case.
LaunchAtLoginStatus classify_launch_entry(std::optional<std::string_view> run_text,
                                          std::optional<std::span<const std::uint8_t>> approval,
                                          std::string_view exe_text);

// --- Desktop entry form. ---

// One Exec= argument, quoted and escaped so that blanks, quotes, "$", "%" and backslashes stay
// literal, then escaped as a string value.
std::string desktop_exec_argument(std::string_view argument);
// The arguments of an Exec= value as written in the file; nothing when it is malformed.
std::optional<std::vector<std::string>> parse_desktop_exec(std::string_view value);

struct AutostartEntry {
  std::optional<std::string> exec;   // the raw Exec= value of [Desktop Entry]
  std::vector<std::string> switches;  // the desktop's own Hidden= / X-GNOME-Autostart-enabled= lines
  bool switched_off = false;
};
AutostartEntry read_desktop_entry(std::string_view text);
LaunchAtLoginStatus classify_autostart_entry(const std::optional<AutostartEntry>& entry, std::string_view exe_text);

// Where the entry lives and which program it must name. A program that no entry can name, or whose
// file no longer exists, is reported as "unsupported" and no entry is written for it.
struct AutostartPlace {
  std::optional<std::filesystem::path> entry_file;
  util::Result<std::string> exe_text = util::error("unknown program path");
  bool exe_nameable = true;
};
AutostartPlace autostart_place(const platform::KnownFolders& folders, platform::ProgramInstall& program);
// Whether an Exec= value can name `program` so that the desktop starts that very file: its text must
// be valid UTF-8 (the lossy text would name another file) and hold no "%" (launchers differ in how
// they read it next to field codes).
bool exec_can_name(const std::filesystem::path& program);

util::Status write_launch_at_login(const AutostartPlace& place, bool enabled);
LaunchAtLoginStatus read_launch_at_login_status(const AutostartPlace& place);

}  // namespace shell
