// The scripts the shell runs in its pages: the per-window user script that every page of a window
// gets before its own scripts, and the call that delivers one event. Event names and payloads travel
// as JSON string literals, so no text from the native half is ever read as script.
#pragma once

#include <string>
#include <string_view>

#include "config/app_context.h"

namespace platform::linux_backend {

// Defines, read-only on `window`: `__parlune_window` (the label), `__parlune_services` (a frozen
// {nimbraBaseUrl, appServiceBaseUrl}), `__parlune_listen(event, callback)` (returns the unlisten
// function), `__parlune_event(event, payloadJson)` (calls each listener of the event with the
// envelope {event, id, payload}) and `__parlune_desktop_font` (the family of the desktop's interface
// font, text for the page's font stack). With `self_test`, also `__parlune_selftest` = true, which
// makes the page run its whole-program checks.
std::string window_user_script(std::string_view label, const config::PageServices& services, bool self_test = false,
                               std::string_view desktop_font = {});

// True when the environment asks the pages to run their whole-program checks (PARLUNE_PAGE_SELFTEST=1,
// set only by the whole-program tests).
bool page_self_test_requested();

// Script that delivers `event` with the compact JSON `payload_json` to the page's listeners.
std::string event_dispatch_script(std::string_view event, std::string_view payload_json);

}  // namespace platform::linux_backend
