// gmtime_r does the calendar; the fraction is nanoseconds, so the text never rounds up a second.
#include "util/rfc3339.h"

#include <cstdio>
#include <ctime>

namespace util {

std::optional<std::string> format_rfc3339(std::chrono::system_clock::time_point at) {
  using namespace std::chrono;
  auto since = duration_cast<nanoseconds>(at.time_since_epoch());
  auto whole = floor<seconds>(since);
  long long nanos = (since - whole).count();
  std::time_t t = static_cast<std::time_t>(whole.count());
  std::tm tm{};
  if (!gmtime_r(&t, &tm) || tm.tm_year + 1900 < 0 || tm.tm_year + 1900 > 9999) return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string out = text;
  if (nanos > 0) {
    char fraction[24];  // nanos < 1e9; sized for any long long to keep the truncation check quiet
    std::snprintf(fraction, sizeof fraction, "%09lld", nanos);
    std::string digits = fraction;
    digits.erase(digits.find_last_not_of('0') + 1);
    out += "." + digits;
  }
  return out + "Z";
}

}  // namespace util
