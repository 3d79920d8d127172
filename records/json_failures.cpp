// Failure wording. A found string is shown in double quotes with quotes, backslashes and control
// characters escaped, so a failure text stays one line whatever the input held.
#include "records/json_failures.h"

#include <charconv>
#include <cstdio>

namespace json {

// Builds the wording of read failures: some functions name a found value, others compose a whole
// message, and nearly all join their pieces through one helper that sums the sizes first and so
// reserves once. The pieces are views, and a temporary such as a std::to_string result lives until
// the end of the full call, so it needs no separate owner. No state is shared, and the texts carry
// no line or column.
std::string concat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string out;
  out.reserve(size);
  for (std::string_view part : parts) out.append(part);
  return out;
}

std::string float_display(double value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, r.ptr - buf);  // [-]d[.ddd]e±xx, shortest round trip
  const bool negative = sci.front() == '-';
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  const int exponent = std::stoi(std::string(sci.substr(e + 1)));
  const long point = static_cast<long>(exponent) + 1;  // digits before the decimal point
  std::string out = negative ? "-" : "";
  // 1e-07 has point -6, so six zeros go between "0." and the digit 1. In the next case 1.2e+01 has
  // point 2 and two digits, so nothing is padded and ".0" completes 12.0.
  if (point <= 0) {
    out.append("0.").append(static_cast<std::size_t>(-point), '0').append(digits);
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out.append(digits).append(static_cast<std::size_t>(point) - digits.size(), '0').append(".0");
  } else {
    out.append(digits, 0, point).append(".").append(digits, point);
  }
  return out;
}

std::string describe_integer(Integer value) {
  // A negative value is stored as its two's complement, so it is cast back before printing;
  // without the cast -5 would read 18446744073709551611.
  const std::string digits =
      value.negative ? std::to_string(static_cast<std::int64_t>(value.bits)) : std::to_string(value.bits);
  return concat({"integer `", digits, "`"});
}

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for control
    // characters. As unsigned they fail it, and UTF-8 text is copied unchanged.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", u);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return concat({"invalid length ", std::to_string(length), ", expected ", expected});
}

std::string missing_field(std::string_view key) { return concat({"missing field `", key, "`"}); }

std::string duplicate_field(std::string_view key) { return concat({"duplicate field `", key, "`"}); }

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string out = concat({"unknown variant `", name, "`, expected "});
  if (names.empty()) return out.append("there are no variants");
  if (names.size() == 1) return out.append(concat({"`", names[0], "`"}));
  if (names.size() == 2) return out.append(concat({"`", names[0], "` or `", names[1], "`"}));
  out += "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    out.append(concat({i > 0 ? ", `" : "`", names[i], "`"}));
  }
  return out;
}

std::string struct_with_elements(std::string_view type_name, std::size_t count) {
  return concat({"struct ", type_name, " with ", std::to_string(count), " elements"});
}

}  // namespace json
