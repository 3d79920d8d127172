// Which of the shell's own operations ("facility:operation", for example "window:set_size") a page
// may call, and from which window. Fixed at build time: both windows have the same rights, every
// entry requires the page to come from the shell's own origin, and a key that is absent is refused.
// The application's commands are not in this table; they only need the shell's own origin.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace config {

struct AllowedCommand {
  bool local_only = true;            // the calling page must be served from the shell's own origin
  std::vector<std::string> windows;  // glob patterns matched against the calling window's label
};

struct CommandAccessTable {
  std::map<std::string, std::vector<AllowedCommand>, std::less<>> entries;

  std::size_t entry_count() const;
};

// The built-in table: 103 operation keys, 104 entries.
const CommandAccessTable& command_access_table();

// True when `key` is granted to a page in window `label`; `from_app_origin` says whether that page
// is one of the shell's own.
bool command_allowed(const CommandAccessTable& table, std::string_view key, std::string_view label,
                     bool from_app_origin);

// Glob match with "*" (any run) and "?" (one character).
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace config
