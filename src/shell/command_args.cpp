// Failure texts of argument reading; the page sees them inside the invalid-args answer.
#include "shell/command_args.h"

namespace shell {

// Builds the failure texts and finds one key in the lazily parsed arguments, for the typed readers
// in the header.
util::Error CommandArgs::invalid(std::string_view key, std::string_view inner) const {
  return util::error("invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " +
                     std::string(inner));
}

// Empty text counts as "{}", so keys are missing rather than malformed. A failed parse is kept
// too. The pointer leads into parsed_ and lasts as long as this object.
util::Result<const json::Value*> CommandArgs::lookup(std::string_view key) {
  if (bytes_payload_)
    return invalid(key, "command " + std::string(command_) + " expected a value for key " + std::string(key) +
                            " but the IPC call used a bytes payload");
  if (!parsed_) parsed_.emplace(text_.empty() ? json::parse("{}") : json::parse(text_));
  if (!parsed_->ok()) return invalid(key, parsed_->error());
  const json::Value& object = parsed_->value();
  return object.find(key);
}

}  // namespace shell
