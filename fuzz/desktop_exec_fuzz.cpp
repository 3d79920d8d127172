// The autostart entry's Exec= text as it is read back from the user's file, and the writer's side:
// arguments written as an Exec= value stay one line of the file and read back equal.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shell/autostart.h"

namespace {
[[noreturn]] void fail_property(const char* what, const std::string& value) {
  std::fprintf(stderr, "%s: %s\n", what, value.c_str());
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)shell::read_desktop_entry(text);
  (void)shell::parse_desktop_exec(text);

  // The input as arguments separated by NUL bytes, which no argument can hold.
  std::vector<std::string> args;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = std::min(text.find('\0', start), text.size());
    args.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::string value;
  for (const auto& arg : args) value += (value.empty() ? "" : " ") + shell::desktop_exec_argument(arg);
  if (value.find_first_of("\r\n") != std::string::npos) fail_property("an Exec= value spans lines", value);
  auto read = shell::parse_desktop_exec(value);
  if (!read || *read != args) fail_property("written arguments read back differently", value);
  return 0;
}
