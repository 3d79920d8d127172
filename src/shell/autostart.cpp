// The entry file is written to a temporary file beside it and renamed over it, so a crash never
// leaves half an entry. Paths are compared exactly: file names are case-sensitive here. The Exec=
// value is always quoted, so no program path can add arguments or field codes to the command.
#include "shell/autostart.h"

#include <glib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "shell/data_locations.h"
#include "util/utf8.h"

namespace shell {
namespace {

// Turns the launch-at-login setting into an entry file and back into a status. autostart_place
// finds the file and the program path once, and both the writer and the status reader work from
// that place, so they agree on what the entry must name. Reading goes from file text through
// read_desktop_entry to parse_desktop_exec, which undoes the quoting of desktop_exec_argument, so
// a written path compares equal again. Nothing is cached: each call reads the file anew. The
// registry-form functions stand apart and touch no file.
constexpr std::string_view kEntryName = "parlune.desktop";

// The length is passed because a string view need not end in a null byte. GLib returns a new
// buffer, which is copied and then released with g_free.
std::string unicode_lower(std::string_view text) {
  gchar* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string out(lowered);
  g_free(lowered);
  return out;
}

// A carriage return is dropped only at the end, so files with CRLF line ends read the same. The
// result points into the caller's text.
std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The string-value escapes of the Desktop Entry rules: \s \n \t \r \\.
std::string unescape_string_value(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    char next = value[++i];
    switch (next) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      // An unknown escape keeps both characters, so a "\$" written with a single backslash still
      // reaches the quoting level intact.
      default: out += '\\', out += next;
    }
  }
  return out;
}

std::string escape_string_value(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Undoes the doubling of percent signs, pair by pair from the left: "100%%" gives "100%" and "%%%"
// gives "%%". A single "%" stays, so a field code such as "%U" comes through as plain text.
std::string literal_percents(std::string_view argument) {
  std::string out;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    out += argument[i];
    if (argument[i] == '%' && i + 1 < argument.size() && argument[i + 1] == '%') ++i;
  }
  return out;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// Nothing means that the file could not be opened or read. A file that lacks an Exec= line still
// gives an entry, with exec empty.
std::optional<AutostartEntry> read_entry_file(const std::filesystem::path& path) {
  auto text = read_file(path);
  if (!text) return std::nullopt;
  return read_desktop_entry(*text);
}

util::Status write_entry_file(const std::filesystem::path& path, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return util::error(system_error_text(ec));
  // The temporary file sits in the same folder because a rename replaces its target in one step
  // only within one file system. The process id keeps two running processes from writing to the
  // same one.
  auto temporary = path;
  temporary += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushed before the check, since a full disk may show only when the buffer is written out.
    // The enclosing block then closes the file before the rename.
    out.flush();
    if (!out) {
      std::filesystem::remove(temporary, ec);
      return util::error("Unable to write " + path_text(temporary));
    }
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    // A second error code keeps the rename's failure in ec for the text returned below.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return util::error(system_error_text(ec));
  }
  return {};
}

}  // namespace

// The size test comes first because last(8) needs eight bytes. Twelve bytes starting with 0x03
// count as enabled while bytes 4 to 11 are zero; with exactly eight, the first byte is among those
// tested, so 0x03 alone means disabled.
bool approval_bytes_enabled(std::optional<std::span<const std::uint8_t>> bytes) {
  if (!bytes || bytes->size() < 8 || (*bytes)[0] == 0x02 || (*bytes)[0] == 0x06) return true;
  for (auto b : bytes->last(8))
    if (b != 0) return false;
  return true;
}

LaunchAtLoginStatus classify_launch_entry(std::optional<std::string_view> run_text,
                                          std::optional<std::span<const std::uint8_t>> approval,
                                          std::string_view exe_text) {
  if (!run_text) return LaunchAtLoginStatus::disabled;
  std::string_view text = util::utf8::trim_whitespace(*run_text);
  std::string_view command = text;
  // A missing closing quote takes the rest of the text. Without an opening quote the whole text is
  // the command, so unquoted arguments prevent a match.
  if (text.starts_with('"')) {
    command = text.substr(1);
    command = command.substr(0, command.find('"'));
  }
  if (unicode_lower(command) != unicode_lower(exe_text)) return LaunchAtLoginStatus::disabled;
  return approval_bytes_enabled(approval) ? LaunchAtLoginStatus::enabled : LaunchAtLoginStatus::disabled_by_windows;
}

// Two levels of escaping, applied in this order: first the quoting of the argument, then the
// string value. A path a\b becomes a\\b inside the quotes and a\\\\b in the file, and "$" ends up
// as "\\$".
std::string desktop_exec_argument(std::string_view argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';
  }
  quoted += '"';
  return escape_string_value(quoted);
}

std::optional<std::vector<std::string>> parse_desktop_exec(std::string_view value) {
  // The string-value level was applied last when writing, so it is undone first, before quotes are
  // looked at.
  std::string text = unescape_string_value(value);
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    std::string arg;
    if (text[i] == '"') {
      ++i;
      bool closed = false;
      while (i < text.size()) {
        char c = text[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < text.size()) c = text[i++];
        arg += c;
      }
      if (!closed) return std::nullopt;
      // A closing quote must end the argument: "a"b is malformed rather than joined into one.
      if (i < text.size() && text[i] != ' ' && text[i] != '\t') return std::nullopt;
    } else {
      while (i < text.size() && text[i] != ' ' && text[i] != '\t') arg += text[i++];
    }
    args.push_back(literal_percents(arg));
  }
  // A result therefore has at least one element, which classify_autostart_entry relies on when it
  // takes front().
  if (args.empty()) return std::nullopt;
  return args;
}

AutostartEntry read_desktop_entry(std::string_view text) {
  AutostartEntry entry;
  bool in_main_group = false;
  bool seen_main_group = false;
  std::istringstream lines{std::string(text)};
  std::string raw;
  while (std::getline(lines, raw)) {
    std::string_view line = trim_ascii(raw);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Only the first [Desktop Entry] group counts. Any other header, even a repeated one, turns
      // key reading off.
      in_main_group = line == "[Desktop Entry]" && !seen_main_group;
      seen_main_group = seen_main_group || in_main_group;
      continue;
    }
    auto equals = line.find('=');
    if (!in_main_group || equals == std::string_view::npos) continue;
    std::string_view key = trim_ascii(line.substr(0, equals));
    std::string_view value = trim_ascii(line.substr(equals + 1));
    if (key == "Exec" && !entry.exec) {
      entry.exec = std::string(value);
    } else if (key == "Hidden" || key == "X-GNOME-Autostart-enabled") {
      // The whole line is kept, whatever its value, so a rewrite can put it back. One line that
      // switches off is enough; a later line does not undo it.
      entry.switches.emplace_back(line);
      if ((key == "Hidden" && value == "true") || (key != "Hidden" && value == "false")) entry.switched_off = true;
    }
  }
  return entry;
}

// Only the program path is compared, exactly and with case; the arguments after it are not looked
// at. An entry that names another program counts as disabled, even when it is switched off.
LaunchAtLoginStatus classify_autostart_entry(const std::optional<AutostartEntry>& entry, std::string_view exe_text) {
  if (!entry || !entry->exec) return LaunchAtLoginStatus::disabled;
  auto args = parse_desktop_exec(*entry->exec);
  if (!args || args->front() != exe_text) return LaunchAtLoginStatus::disabled;
  return entry->switched_off ? LaunchAtLoginStatus::disabled_by_windows : LaunchAtLoginStatus::enabled;
}

bool exec_can_name(const std::filesystem::path& program) {
  const std::string& raw = program.native();
  return util::utf8::is_valid(raw) && raw.find('%') == std::string::npos;
}

AutostartPlace autostart_place(const platform::KnownFolders& folders, platform::ProgramInstall& program) {
  AutostartPlace place;
  if (auto config = folders.roaming_app_data()) place.entry_file = *config / "autostart" / kEntryName;
  // The program file, not /proc/self/exe as such: after an update that link names the replaced file.
  auto file = program.program_file();
  if (!file) {
    // exe_nameable keeps its default of true here, so users of the place must test exe_text first,
    // as both functions below do.
    place.exe_text = util::error(file.error());
    return place;
  }
  place.exe_text = path_text(*file);
  // A program file that is gone (the link's " (deleted)" text names a removed file) cannot be started
  // at login either: an entry for it would only fail there.
  std::error_code ec;
  place.exe_nameable = exec_can_name(*file) && std::filesystem::exists(*file, ec);
  return place;
}

util::Status write_launch_at_login(const AutostartPlace& place, bool enabled) {
  if (!place.entry_file) return util::error("Unable to resolve the autostart folder.");
  const auto& file = *place.entry_file;
  auto existing = read_entry_file(file);
  // Switching off comes before the program path is tested, so an entry can be removed even when
  // that path is unknown. It is removed whichever program it names.
  if (!enabled) {
    if (!existing || !existing->exec) return {};
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (ec) return util::error(system_error_text(ec));
    return {};
  }
  if (!place.exe_text) return util::error(place.exe_text.error());
  // Succeeds without writing; the status read afterwards says unsupported.
  if (!place.exe_nameable) return {};
  std::string text = "[Desktop Entry]\nType=Application\nName=Parlune\nExec=" + desktop_exec_argument(*place.exe_text) +
                     " --autostart\nTerminal=false\n";
  // The text has a single group, so lines appended at the end still belong to [Desktop Entry]. An
  // entry the desktop switched off thus stays off after enabling.
  if (existing)
    for (const auto& line : existing->switches) text += line + "\n";
  return write_entry_file(file, text);
}

// The order decides the answer: an unknown path or folder gives disabled before unsupported is
// considered.
LaunchAtLoginStatus read_launch_at_login_status(const AutostartPlace& place) {
  if (!place.exe_text || !place.entry_file) return LaunchAtLoginStatus::disabled;
  if (!place.exe_nameable) return LaunchAtLoginStatus::unsupported;
  return classify_autostart_entry(read_entry_file(*place.entry_file), *place.exe_text);
}

}  // namespace shell
