// Command arguments as a page sends them, through the dispatcher to the commands whose work stays
// on the fake platform and in a private folder: the fake clipboard, keyboard, windows and speaker
// take the pastes and cues, the fake hardware facts the probes. The first byte chooses the command
// and whether the call carries a bytes payload instead of JSON. A link the shell agrees to open is
// exactly the link that was sent (trimmed), and nothing is opened for a refused one or for a
// bytes payload.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "records/json.h"
#include "shell/external_links.h"
#include "support/command_runner.h"

namespace {

constexpr const char* kCommands[] = {
    "open_external_url",
    "request_permissions",
    "data_locations",
    "tray_set_status",
    "cancel_quiren_download",
    "select_quiren_model",
    "delete_quiren_model",
    "quiren_models",
    "save_session",
    "list_sessions",
    "delete_session",
    "prune_sessions",
    "companion_set_hit_shapes",
    "copy_text",
    "clipboard_marker",
    "write_runnable_tiers",
    "launch_at_login_status",
    "open_permission_settings",
    "paste_text",
    "play_sound_cue",
    "clear_sessions",
    "finalize_calibration",
    "runnable_tiers",
    "start_dictation",
    "stop_dictation",
    "companion_apply_native_panel",
    "quiren_status",
    "detect_gpu",
    "hardware_profile",
};

struct Harness {
  testing_support::AppFixture f;
  platform::fake::FakeLauncher& launcher = f.launcher;
};

[[noreturn]] void fail_property(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

void check_link(const std::string& args, const platform::CommandAnswer& answer, Harness& h, std::size_t opened_before) {
  const bool opened = h.launcher.opened_uris.size() > opened_before;
  if (!answer.ok) {
    if (opened && answer.text == shell::kUntrustedLinkText) fail_property("a refused link was opened", args);
    return;
  }
  auto value = json::parse(args);
  const json::Value* url = value && value->kind() == json::Kind::object ? value->find("url") : nullptr;
  if (!url || url->kind() != json::Kind::string) fail_property("a link without a url was accepted", args);
  auto trusted = shell::trusted_link(url->as_string(), h.f.context.hosts.support_email);
  if (!opened || !trusted || h.launcher.opened_uris.back() != *trusted)
    fail_property("the opened link is not the accepted one", args);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness* harness = new Harness;  // one application for the whole run
  if (size == 0) return 0;
  const std::string command = kCommands[(data[0] & 0x7f) % std::size(kCommands)];
  const bool bytes_payload = (data[0] & 0x80) != 0;
  const std::string args(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t opened_before = harness->launcher.opened_uris.size();
  auto answer = testing_support::call_command(harness->f, command, args, std::chrono::seconds(60), bytes_payload);
  if (bytes_payload) {
    if (answer.ok && harness->launcher.opened_uris.size() > opened_before)
      fail_property("a bytes payload opened a link", command);
    return 0;
  }
  if (command == "open_external_url") check_link(args, answer, *harness, opened_before);
  return 0;
}
