// The wording of read failures. Every reader builds its texts here so that they stay exactly the
// same in both reading modes: how a found value is named ("integer `5`", "string \"a\"", "map") and
// the message forms ("invalid type: {}, expected {}", "missing field `{}`", ...).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "records/json_text.h"
#include "records/json_value.h"

namespace json {

// The pieces joined into one string. (Chains of `"literal" + std::string` trip a false -Wrestrict
// in GCC 12 at -O2 and above.)
std::string concat(std::initializer_list<std::string_view> parts);

// A float as the failure texts show it: shortest round-trip digits in plain notation, with ".0"
// when it has no fraction (12.0, 0.0000001, -0.0).
std::string float_display(double value);

std::string describe_integer(Integer value);
std::string describe_string(std::string_view text);

// How a found value is named in "invalid type" and "invalid value" texts.
template <class N>
std::string describe(const N& n) {
  switch (n.kind()) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return n.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::integer:
      return describe_integer(n.as_integer());
    case Kind::floating:
      return concat({"floating point `", float_display(n.as_double()), "`"});
    case Kind::string:
      return describe_string(n.as_string());
    case Kind::array:
      return "sequence";
    case Kind::object:
      return "map";
  }
  return "null";
}

template <class N>
std::string invalid_type(const N& n, std::string_view expected) {
  return concat({"invalid type: ", describe(n), ", expected ", expected});
}

template <class N>
std::string invalid_value(const N& n, std::string_view expected) {
  return concat({"invalid value: ", describe(n), ", expected ", expected});
}

std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// "unknown variant `x`, expected ..." with the names as one, two, or "one of" three and more.
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);
// "struct Name with N elements".
std::string struct_with_elements(std::string_view type_name, std::size_t count);

}  // namespace json
