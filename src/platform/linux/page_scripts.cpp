// The shell's page scripts. The listener registry lives in the user script rather than in the page's
// bundle so that events sent while the bundle loads reach listeners registered later in the same way
// in every page, and the page cannot replace the functions the shell calls.
#include "platform/linux/page_scripts.h"

#include <cstdlib>

#include "platform/linux/bridge_message.h"

namespace platform::linux_backend {

std::string window_user_script(std::string_view label, const config::PageServices& services, bool self_test,
                               std::string_view desktop_font) {
  return R"JS((() => {
  const label = )JS" +
         json_string(label) + R"JS(;
  const services = Object.freeze({
    nimbraBaseUrl: )JS" +
         json_string(services.nimbra_base_url) + R"JS(,
    appServiceBaseUrl: )JS" +
         json_string(services.app_service_base_url) + R"JS(,
  });
  const listeners = new Map();
  let nextId = 1;
  const listen = (event, callback) => {
    const id = nextId++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, callback);
    return () => {
      const forEvent = listeners.get(event);
      if (forEvent) forEvent.delete(id);
    };
  };
  const deliver = (event, payloadJson) => {
    const forEvent = listeners.get(event);
    if (!forEvent) return;
    const payload = JSON.parse(payloadJson);
    for (const [id, callback] of [...forEvent]) {
      try {
        callback({ event, id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };
  const fixed = (value) => ({ value, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, "__parlune_window", fixed(label));
  Object.defineProperty(window, "__parlune_services", fixed(services));
  Object.defineProperty(window, "__parlune_listen", fixed(listen));
  Object.defineProperty(window, "__parlune_event", fixed(deliver));
  Object.defineProperty(window, "__parlune_desktop_font", fixed()JS" +
         json_string(desktop_font) + R"JS());
})();
)JS" +
         (self_test ? std::string("Object.defineProperty(window, \"__parlune_selftest\", { value: true });\n")
                    : std::string());
}

bool page_self_test_requested() {
  const char* value = std::getenv("PARLUNE_PAGE_SELFTEST");
  return value && std::string_view(value) == "1";
}

std::string event_dispatch_script(std::string_view event, std::string_view payload_json) {
  std::string payload = payload_json.empty() ? std::string("null") : std::string(payload_json);
  return "window.__parlune_event && window.__parlune_event(" + json_string(event) + ", " + json_string(payload) + ");";
}

}  // namespace platform::linux_backend
