// The download folder and a free file name in it. The folder's rule follows xdg-user-dir: the
// user-dirs.dirs file first (it is sourced, so it wins over the environment), then the variable;
// where neither names one, ~/Downloads, as desktop users expect.
#include "platform/linux/download_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/linux/linux_platform.h"

namespace platform::linux_backend {
namespace {

// The "=" is part of the key, so a longer variable name that starts the same way does not match.
constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=";
constexpr unsigned kMaxNumberedNames = 10000;

// A shell double-quoted value: a backslash keeps the next character.
std::optional<std::string> unquote(std::string_view value) {
  // The length test rejects a lone quote, which would count as both the opening and the closing
  // one.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  value = value.substr(1, value.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // `a\$b` becomes `a$b`; a backslash at the very end has nothing to keep and stays as it is.
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    out += value[i];
  }
  return out;
}

std::optional<std::filesystem::path> resolve(std::string_view value, const std::filesystem::path& home) {
  if (value == "$HOME") return home;
  // relative_path drops leading slashes. For "$HOME//srv" the rest is "/srv", and joining an
  // absolute path would discard home; this way the result is home/srv.
  if (value.starts_with("$HOME/")) return home / std::filesystem::path(value.substr(6)).relative_path();
  if (value.starts_with("/")) return std::filesystem::path(value);
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::filesystem::path> user_dirs_download_entry(std::string_view text,
                                                              const std::filesystem::path& home) {
  std::optional<std::filesystem::path> found;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    std::string_view entry = trim(line);
    if (!entry.starts_with(kKey)) continue;
    // Like the shell that sources the file, the last assignment counts.
    auto value = unquote(trim(entry.substr(kKey.size())));
    // A later entry that is unquoted or relative clears an earlier good one, so the caller falls
    // through to the next source.
    found = value ? resolve(*value, home) : std::nullopt;
  }
  return found;
}

std::filesystem::path download_folder(const DownloadFolderInputs& in) {
  std::filesystem::path config = in.config_home.value_or(in.home / ".config");
  std::ifstream file(config / "user-dirs.dirs");
  if (file) {
    std::stringstream text;
    text << file.rdbuf();
    if (auto folder = user_dirs_download_entry(text.str(), in.home)) return *folder;
  }
  // current_download_folder passes the variable on unchecked; an empty or relative value is
  // ignored here.
  if (in.download_variable && in.download_variable->starts_with("/")) return *in.download_variable;
  return in.home / "Downloads";
}

std::optional<std::filesystem::path> current_download_folder() {
  auto home = XdgFolders{}.home();
  if (!home) return std::nullopt;
  DownloadFolderInputs in{*home, std::nullopt, std::nullopt};
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') in.config_home = config;
  if (const char* variable = std::getenv("XDG_DOWNLOAD_DIR")) in.download_variable = variable;
  return download_folder(in);
}

std::string plain_download_name(std::string_view suggested) {
  if (auto slash = suggested.find_last_of('/'); slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  // Filtering comes before the dot test, since removing a control character can leave "..". The
  // unsigned cast keeps UTF-8 bytes, which would be negative as signed char.
  for (char c : suggested)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

// Only the last extension is kept apart: "a.tar.gz" with 1 gives "a.tar (1).gz", and "README"
// gives "README (1)".
std::string numbered_download_name(std::string_view name, unsigned n) {
  std::size_t dot = name.find_last_of('.');
  if (dot == 0 || dot == std::string_view::npos) dot = name.size();  // ".profile" has no extension
  return std::string(name.substr(0, dot)) + " (" + std::to_string(n) + ")" + std::string(name.substr(dot));
}

// Expects a name already reduced by plain_download_name, because an absolute one would replace the
// folder in the join. On success an empty file is left at the returned path.
util::Result<std::filesystem::path> claim_download_path(const std::filesystem::path& folder, std::string_view name) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return util::error("Unable to create the download folder " + folder.string() + ": " + ec.message());
  for (unsigned n = 0; n < kMaxNumberedNames; ++n) {
    std::filesystem::path path = folder / (n == 0 ? std::string(name) : numbered_download_name(name, n));
    // O_EXCL makes the existence test and the creation one step, so two processes cannot both
    // claim a name.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Only a taken name is worth another try; errors such as a missing permission end the search
    // at once.
    if (errno != EEXIST) return util::error("Unable to save " + path.string() + ": " + std::strerror(errno));
  }
  return util::error("Unable to find a free name for " + std::string(name) + " in " + folder.string());
}

}  // namespace platform::linux_backend
