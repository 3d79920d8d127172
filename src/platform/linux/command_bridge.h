// The native end of the command bridge: one script message (with reply) from a page becomes one
// platform::CommandCall for the dispatcher. The reply stays open until the dispatcher answers, possibly
// later and from another thread; it is always sent on the main thread, exactly once, and a call
// dropped without an answer is answered with an error rather than left hanging.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "platform/command_call.h"
#include "platform/linux/bridge_message.h"
#include "util/result.h"

namespace platform::linux_backend {

inline constexpr const char* kBridgeHandlerName = "parlune";

// The text of a posted message, whole (NUL characters included), or the refusal of one larger than
// `limit` bytes, decided before the text is copied out of the page's value where its length allows.
util::Result<std::string> read_message_text(JSCValue* value, std::size_t limit = kMaxBridgeMessageBytes);

// Handles one message posted by the page of window `label`. `from_app_origin` says whether the view
// shows one of the application's own pages; other pages are refused without calling `invoke`.
void handle_command_message(const std::string& label, bool from_app_origin, JSCValue* value,
                            WebKitScriptMessageReply* reply, const std::function<bool(platform::CommandCall)>& invoke);

}  // namespace platform::linux_backend
