// Command bridge. Replies are JSON text that the page parses itself (a JavaScript value built here
// would not keep key order). WebKit objects are only touched on the main thread: open replies wait in
// a main-thread table under a number, and answers from other threads travel by that number.
#include "platform/linux/command_bridge.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/linux/bridge_message.h"
#include "platform/linux/main_thread.h"

namespace platform::linux_backend {
namespace {

struct OpenReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;  // the message's own context: replies are built there
};

// Main thread only.
std::map<std::uint64_t, OpenReply>& open_replies() {
  static std::map<std::uint64_t, OpenReply> replies;
  return replies;
}
std::uint64_t next_reply_id = 1;

void send_reply(std::uint64_t id, const std::string& text) {
  auto it = open_replies().find(id);
  if (it == open_replies().end()) return;
  OpenReply open = it->second;
  open_replies().erase(it);
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  JSCValue* value = jsc_value_new_string(open.context, valid);
  webkit_script_message_reply_return_value(open.reply, value);
  g_object_unref(value);
  g_free(valid);
  webkit_script_message_reply_unref(open.reply);
  g_object_unref(open.context);
}

// Shared by every copy of the call's respond function; the first answer wins.
class Answerer {
 public:
  Answerer(std::uint64_t id, std::string name) : id_(id), name_(std::move(name)) {}
  ~Answerer() {
    if (!answered_.load()) deliver(bridge_reply({false, "Command " + name_ + " ended without an answer."}));
  }

  void answer(platform::CommandAnswer answer) {
    if (answered_.exchange(true)) return;
    deliver(bridge_reply(answer));
  }

 private:
  void deliver(std::string text) {
    if (on_main_thread()) {
      send_reply(id_, text);
    } else {
      run_on_main([id = id_, text = std::move(text)] { send_reply(id, text); });
    }
  }

  std::uint64_t id_;
  std::string name_;
  std::atomic<bool> answered_{false};
};

// A string's length in UTF-16 units, read without converting it: its UTF-8 form is at least as long.
std::size_t utf16_length(JSCValue* value) {
  JSCValue* length = jsc_value_object_get_property(value, "length");
  double units = length && jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
  if (length) g_object_unref(length);
  return units > 0 ? static_cast<std::size_t>(units) : 0;
}

}  // namespace

util::Result<std::string> read_message_text(JSCValue* value, std::size_t limit) {
  std::string out;
  if (jsc_value_is_string(value)) {
    if (std::size_t units = utf16_length(value); units > limit)
      return util::error(oversized_message_text(units, limit));
    // As bytes with their length, not as a C string, which would end at the first NUL character.
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const char* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
    if (size > limit) {
      g_bytes_unref(bytes);
      return util::error(oversized_message_text(size, limit));
    }
    if (data) out.assign(data, size);
    if (bytes) g_bytes_unref(bytes);
  } else {
    // The page's bridge posts text; anything else is read as its JSON form, which escapes NUL.
    gchar* text = jsc_value_to_json(value, 0);
    out = text ? text : "";
    g_free(text);
    if (out.size() > limit) return util::error(oversized_message_text(out.size(), limit));
  }
  return out;
}

void handle_command_message(const std::string& label, bool from_app_origin, JSCValue* value,
                            WebKitScriptMessageReply* reply, const std::function<bool(platform::CommandCall)>& invoke) {
  std::uint64_t id = next_reply_id++;
  open_replies().emplace(
      id, OpenReply{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))});
  if (!from_app_origin) {
    send_reply(id, bridge_reply({false, "Commands are only accepted from Parlune's own pages."}));
    return;
  }
  auto text = read_message_text(value);
  if (!text) {
    send_reply(id, bridge_reply({false, text.error()}));
    return;
  }
  auto message = parse_bridge_message(*text);
  text->clear();
  text->shrink_to_fit();
  if (!message) {
    send_reply(id, bridge_reply({false, message.error()}));
    return;
  }
  auto answerer = std::make_shared<Answerer>(id, shown_id(message->cmd));
  platform::CommandCall call;
  call.name = message->cmd;
  call.args_json = std::move(message->args_json);
  call.bytes_payload = message->bytes_payload;
  call.window = label;
  call.respond = [answerer](platform::CommandAnswer answer) { answerer->answer(std::move(answer)); };
  bool known = false;
  try {
    known = invoke && invoke(std::move(call));
  } catch (const std::exception& e) {
    answerer->answer({false, "Command " + shown_id(message->cmd) + " failed: " + e.what()});
    return;
  }
  if (!known) answerer->answer({false, "Command " + shown_id(message->cmd) + " not found"});
}

}  // namespace platform::linux_backend
