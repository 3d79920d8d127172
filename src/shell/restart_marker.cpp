// The marker's whole content is the Unix time in seconds as decimal digits. A marker that cannot be
// read or parsed counts as absent but is deleted all the same, so only one start is ever affected.
#include "shell/restart_marker.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "shell/data_dir.h"
#include "util/utf8.h"

namespace shell {
namespace {

// Leaves a timestamp file in the data directory and later decides from it whether a start follows
// closely enough. The writer and the consumer both take the file's place from restart_marker_path
// and do nothing without a data directory. The consumer reads, deletes, parses and then compares
// with the clock.
constexpr std::uint64_t kFreshSeconds = 600;

std::optional<std::string> read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return out.str();
}

}  // namespace

std::optional<std::filesystem::path> restart_marker_path(const platform::Environment& env, const platform::KnownFolders& folders) {
  auto dir = data_dir(env, folders);
  if (!dir) return std::nullopt;
  return *dir / "restart-shows-window";
}

void write_restart_marker(const platform::Environment& env, const platform::KnownFolders& folders, const platform::Clock& clock) {
  auto path = restart_marker_path(env, folders);
  if (!path) return;
  std::error_code ec;
  std::filesystem::create_directories(path->parent_path(), ec);
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  out << clock.unix_seconds();
}

std::optional<std::uint64_t> parse_marker_seconds(std::string_view text) {
  text = util::utf8::trim_whitespace(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(ch - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently. For
    // 18446744073709551616 the last digit 6 gives a limit of 1844674407370955160; the value so far
    // is 1844674407370955161, so the text is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

bool consume_fresh_restart_marker(const platform::Environment& env, const platform::KnownFolders& folders, const platform::Clock& clock) {
  auto path = restart_marker_path(env, folders);
  if (!path) return false;
  auto text = read_whole(*path);
  std::error_code ec;
  // The text is already in memory, so the file can go before the early returns below; a removal
  // error is ignored.
  std::filesystem::remove(*path, ec);
  if (!text) return false;
  auto written = parse_marker_seconds(*text);
  if (!written) return false;
  std::uint64_t now = clock.unix_seconds();
  // Unsigned subtraction needs the larger value first. A clock set back still counts: written 1000
  // and now 700 gives 300, which is fresh, while now 1601 gives 601, which is not.
  std::uint64_t distance = now > *written ? now - *written : *written - now;
  return distance <= kFreshSeconds;
}

}  // namespace shell
