// The page scripts run in a real JavaScript engine (no web view, no display): listeners get the
// envelope, hostile event names and payloads stay data, and the page cannot replace the shell's hooks.
#include "platform/linux/page_scripts.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

namespace platform::linux_backend {
namespace {

// The two addresses differ, so a mix-up between the services would show.
const config::PageServices kServices{"https://api.parlune.example", "http://127.0.0.1:8123"};

// Every test gets a fresh engine context, so `seen` starts empty and listener ids start at 1.
class PageScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = jsc_context_new();
    // A bare engine has no `window`, which the page scripts expect, so the global object takes its
    // place. Listeners record what they receive in `seen`.
    run("var window = globalThis; var seen = [];");
  }
  void TearDown() override { g_object_unref(context_); }

  // Returns a string result as it is, a thrown error as "exception: ..." and anything else as an
  // empty string. That is why the tests wrap numbers and arrays in String() or JSON.stringify().
  std::string run(const std::string& script) {
    JSCValue* value = jsc_context_evaluate(context_, script.c_str(), -1);
    JSCException* exception = jsc_context_get_exception(context_);
    std::string out;
    if (exception) {
      out = std::string("exception: ") + jsc_exception_get_message(exception);
      // The context keeps an exception until it is cleared, so without this the next script would
      // seem to have failed too.
      jsc_context_clear_exception(context_);
    } else if (jsc_value_is_string(value)) {
      gchar* text = jsc_value_to_string(value);
      out = text;
      g_free(text);
    }
    g_object_unref(value);
    return out;
  }

  JSCContext* context_ = nullptr;
};

// The window script has to run first, as it defines the hooks that the other scripts use. The
// payload reaches the listener as a parsed object, not as text. `other-event` adds nothing, and
// after `un()` the count stays at 1.
TEST_F(PageScripts, ListenersReceiveTheEnvelope) {
  run(window_user_script("main", kServices));
  EXPECT_EQ(run("window.__parlune_window"), "main");
  run("var un = window.__parlune_listen('quiren-download-progress', (e) => seen.push(e));");
  run(event_dispatch_script("quiren-download-progress", R"({"modelId":"tiny","percent":5})"));
  run(event_dispatch_script("other-event", "1"));
  EXPECT_EQ(run("JSON.stringify(seen)"),
            R"([{"event":"quiren-download-progress","id":1,"payload":{"modelId":"tiny","percent":5}}])");
  run("un();");
  run(event_dispatch_script("quiren-download-progress", "2"));
  EXPECT_EQ(run("String(seen.length)"), "1");
}

// An empty payload text must still give a valid script, so it is delivered as null.
TEST_F(PageScripts, EmptyPayloadIsNull) {
  run(window_user_script("main", kServices));
  run("window.__parlune_listen('companion-hide-requested', (e) => seen.push(e.payload));");
  run(event_dispatch_script("companion-hide-requested", ""));
  EXPECT_EQ(run("JSON.stringify(seen)"), "[null]");
}

TEST_F(PageScripts, TheServicesAreHandedToThePage) {
  run(window_user_script("main", kServices));
  EXPECT_EQ(run("JSON.stringify(window.__parlune_services)"),
            R"({"nimbraBaseUrl":"https://api.parlune.example","appServiceBaseUrl":"http://127.0.0.1:8123"})");
}

TEST_F(PageScripts, TheDesktopFontIsHandedToThePage) {
  run(window_user_script("main", kServices, false, "Noto Sans"));
  EXPECT_EQ(run("window.__parlune_desktop_font"), "Noto Sans");
}

// The text tries to close a string literal and call code, and adds a line separator and a closing
// script tag. It serves as window name, both addresses, font and event name, and must come back
// unchanged each time.
TEST_F(PageScripts, HostileTextStaysData) {
  const std::string hostile = "\"); seen.push('injected'); (\"\u2028</script>";
  run(window_user_script(hostile, {hostile, hostile}, false, hostile));
  EXPECT_EQ(run("window.__parlune_window"), hostile);
  EXPECT_EQ(run("window.__parlune_desktop_font"), hostile);
  EXPECT_EQ(run("window.__parlune_services.nimbraBaseUrl + window.__parlune_services.appServiceBaseUrl"),
            hostile + hostile);
  // The event name is read from the window's own variable, so the test need not quote the hostile
  // text itself.
  run("window.__parlune_listen(" + std::string("window.__parlune_window") + ", (e) => seen.push(e.payload));");
  run(event_dispatch_script(hostile, R"("\"); seen.push('injected'); (\"")"));
  // A single entry equal to the payload shows that the listener ran once and the `seen.push`
  // inside the text did not.
  EXPECT_EQ(run("JSON.stringify(seen)"), R"(["\"); seen.push('injected'); (\""])");
}

TEST_F(PageScripts, ThePageCannotReplaceTheHooks) {
  run(window_user_script("companion", kServices));
  // Every attempt has its own try block, so one that throws does not keep the next from running.
  run("try { window.__parlune_window = 'main'; } catch (e) {}"
      "try { window.__parlune_event = () => seen.push('replaced'); } catch (e) {}"
      "try { window.__parlune_services = { nimbraBaseUrl: 'https://elsewhere' }; } catch (e) {}"
      "try { window.__parlune_services.nimbraBaseUrl = 'https://elsewhere'; } catch (e) {}");
  EXPECT_EQ(run("window.__parlune_window"), "companion");
  EXPECT_EQ(run("window.__parlune_services.nimbraBaseUrl"), kServices.nimbra_base_url);
  run(event_dispatch_script("x", "1"));
  // No listener was registered, so an entry could only come from the replaced event hook.
  EXPECT_EQ(run("String(seen.length)"), "0");
}

// The throwing listener has id 1 and the second id 2, so "[2]" shows that the event went on past
// the error. `console.error` is silenced before the event is sent.
TEST_F(PageScripts, AThrowingListenerDoesNotStopTheOthers) {
  run(window_user_script("main", kServices));
  run("globalThis.console = globalThis.console || {}; console.error = () => {};"
      "window.__parlune_listen('e', () => { throw new Error('boom'); });"
      "window.__parlune_listen('e', (e) => seen.push(e.id));");
  run(event_dispatch_script("e", "0"));
  EXPECT_EQ(run("JSON.stringify(seen)"), "[2]");
}

}  // namespace
}  // namespace platform::linux_backend
