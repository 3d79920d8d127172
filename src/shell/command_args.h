// Reading a command's arguments by key from the call's JSON object, with the dispatcher's exact
// failure texts. The argument text is parsed once, on the first read; a command without arguments
// never looks at it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/json.h"
#include "util/result.h"

namespace shell {

class CommandArgs {
 public:
  CommandArgs(std::string_view command, std::string_view args_json, bool bytes_payload)
      : command_(command), text_(args_json), bytes_payload_(bytes_payload) {}

  template <class T>
  util::Result<T> required(std::string_view key) {
    auto found = lookup(key);
    if (!found) return util::error(found.error());
    if (!*found) return invalid(key, "command " + std::string(command_) + " missing required key " + std::string(key));
    return convert<T>(key, **found);
  }

  // Absent when the key is missing or null.
  template <class T>
  util::Result<std::optional<T>> optional(std::string_view key) {
    auto found = lookup(key);
    if (!found) return util::error(found.error());
    if (!*found || (*found)->is_null()) return std::optional<T>();
    auto value = convert<T>(key, **found);
    if (!value) return util::error(value.error());
    return std::optional<T>(std::move(*value));
  }

 private:
  // The value under `key`, nullptr when the key is missing, or the invalid-args failure.
  util::Result<const json::Value*> lookup(std::string_view key);
  util::Error invalid(std::string_view key, std::string_view inner) const;

  template <class T>
  util::Result<T> convert(std::string_view key, const json::Value& value) {
    auto read = json::read_arg<T>(value);
    if (!read) return invalid(key, read.error());
    return read;
  }

  std::string_view command_;
  std::string_view text_;
  bool bytes_payload_;
  std::optional<util::Result<json::Value>> parsed_;
};

}  // namespace shell
