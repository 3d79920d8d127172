// Test helpers: the outcome of a read as one string, the record written back compact on success or
// the failure text otherwise, so tables of cases can state either in one column.
#pragma once

#include <string>
#include <string_view>

#include "records/json.h"

namespace records_test {

template <class T>
std::string arg_outcome(std::string_view argument_json) {
  auto value = json::parse(argument_json);
  if (!value) return "unparsable argument: " + value.error();
  auto read = json::read_arg<T>(*value);
  return read ? json::write_compact(*read) : read.error();
}

template <class T>
std::string text_outcome(std::string_view text) {
  auto read = json::read_text<T>(text);
  return read ? json::write_compact(*read) : read.error();
}

}  // namespace records_test
