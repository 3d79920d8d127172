// RFC 3339 text of a UTC instant: "YYYY-MM-DDTHH:MM:SS", a fraction with its trailing zeros dropped
// (none when whole), and "Z". Callers choose what stands in for an instant outside years 0-9999.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace util {

std::optional<std::string> format_rfc3339(std::chrono::system_clock::time_point at);

}  // namespace util
