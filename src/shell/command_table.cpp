// The fixed command table: every command's name, kind, argument keys and types in reading order,
// and the body it runs. A body whose feature is not in this build yet still reads its arguments,
// so the page gets the same argument errors, and then answers that it is not available.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/capture_records.h"
#include "records/history_records.h"
#include "records/json.h"
#include "records/shell_records.h"
#include "records/tier_cache.h"
#include "shell/companion_hit_shapes.h"
#include "shell/invoke_handler.h"

namespace shell {
namespace {

using Answer = util::Result<std::string>;

// Reads a required argument into `var`, or returns the invalid-args answer.
#define PARLUNE_ARG(var, T, key)                        \
  auto var##_read = args.required<T>(key);              \
  if (!var##_read) return util::error(var##_read.error()); \
  T var = std::move(*var##_read)

// Reads an optional argument (missing or null is absent) into `var`.
#define PARLUNE_OPT(var, T, key)                        \
  auto var##_read = args.optional<T>(key);              \
  if (!var##_read) return util::error(var##_read.error()); \
  std::optional<T> var = std::move(*var##_read)

template <class T>
Answer value(const T& v) {
  return json::write_compact(v);
}

Answer null_answer() { return std::string("null"); }

Answer not_built(std::string_view name) {
  return util::error(std::string(name) + " is not available in this build.");
}

// ---- shell commands ----

Answer request_permissions(const App&, CommandArgs&) { return not_built("request_permissions"); }

Answer open_external_url(const App&, CommandArgs& args) {
  PARLUNE_ARG(url, std::string, "url");
  (void)url;
  return not_built("open_external_url");
}

Answer open_data_folder(const App&, CommandArgs&) { return not_built("open_data_folder"); }
Answer data_locations(const App&, CommandArgs&) { return not_built("data_locations"); }

Answer tray_set_status(const App&, CommandArgs& args) {
  PARLUNE_ARG(status_line, std::string, "statusLine");
  PARLUNE_ARG(tooltip, std::string, "tooltip");
  (void)status_line, (void)tooltip;
  return not_built("tray_set_status");
}

Answer start_dictation(const App& app, CommandArgs&) {
  return value("session-" + std::to_string(app.clock().unix_seconds()));
}

Answer stop_dictation(const App&, CommandArgs&) { return value(std::string("Dictation stopped")); }

Answer open_launch_at_login_settings(const App&, CommandArgs&) { return not_built("open_launch_at_login_settings"); }
Answer launch_at_login_status(const App&, CommandArgs&) { return not_built("launch_at_login_status"); }

Answer set_launch_at_login(const App&, CommandArgs& args) {
  PARLUNE_ARG(enabled, bool, "enabled");
  (void)enabled;
  return not_built("set_launch_at_login");
}

Answer open_permission_settings(const App&, CommandArgs& args) {
  PARLUNE_ARG(target, records::PermissionSettingsTarget, "target");
  (void)target;
  return not_built("open_permission_settings");
}

Answer companion_set_hit_shapes(const App& app, CommandArgs& args) {
  PARLUNE_ARG(shapes, std::vector<records::HitShape>, "shapes");
  PARLUNE_ARG(solid, bool, "solid");
  shell::companion_set_hit_shapes(app.state().companion_hits, std::move(shapes), solid);
  return null_answer();
}

Answer companion_apply_native_panel(const App&, CommandArgs&) { return value(std::string(companion_apply_native_panel())); }

Answer updater_install(const App&, CommandArgs&) { return not_built("updater_install"); }
Answer updater_check_now(const App&, CommandArgs&) { return not_built("updater_check_now"); }
Answer network_diagnostics_check(const App&, CommandArgs&) { return not_built("network_diagnostics_check"); }

// ---- capture, cues, paste and history ----

Answer list_input_devices(const App&, CommandArgs&) { return not_built("list_input_devices"); }

Answer start_native_recording(const App&, CommandArgs& args) {
  PARLUNE_OPT(device_name, std::string, "deviceName");
  (void)device_name;
  return not_built("start_native_recording");
}

Answer stop_native_recording(const App&, CommandArgs&) { return not_built("stop_native_recording"); }

Answer play_sound_cue(const App&, CommandArgs& args) {
  PARLUNE_ARG(cue, records::SoundCue, "cue");
  PARLUNE_OPT(variant, std::string, "variant");
  (void)cue, (void)variant;
  return not_built("play_sound_cue");
}

Answer paste_text(const App&, CommandArgs& args) {
  PARLUNE_ARG(text, std::string, "text");
  PARLUNE_OPT(marker, records::ClipboardMarker, "expectedClipboardMarker");
  (void)text, (void)marker;
  return not_built("paste_text");
}

Answer copy_text(const App&, CommandArgs& args) {
  PARLUNE_ARG(text, std::string, "text");
  (void)text;
  return not_built("copy_text");
}

Answer clipboard_marker(const App&, CommandArgs&) { return not_built("clipboard_marker"); }

Answer prune_sessions(const App&, CommandArgs& args) {
  PARLUNE_OPT(max_age_days, std::uint32_t, "maxAgeDays");
  PARLUNE_ARG(max_count, std::uint32_t, "maxCount");
  (void)max_age_days, (void)max_count;
  return not_built("prune_sessions");
}

Answer delete_session(const App&, CommandArgs& args) {
  PARLUNE_ARG(session_id, std::string, "sessionId");
  (void)session_id;
  return not_built("delete_session");
}

Answer clear_sessions(const App&, CommandArgs&) { return not_built("clear_sessions"); }

Answer save_session(const App&, CommandArgs& args) {
  PARLUNE_ARG(session, records::LocalSession, "session");
  (void)session;
  return not_built("save_session");
}

Answer list_sessions(const App&, CommandArgs&) { return not_built("list_sessions"); }

// ---- engines ----

Answer runnable_tiers(const App&, CommandArgs&) { return not_built("runnable_tiers"); }
Answer detect_gpu(const App&, CommandArgs&) { return not_built("detect_gpu"); }

Answer delete_quiren_model(const App&, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  (void)model_id;
  return not_built("delete_quiren_model");
}

Answer import_quiren_model(const App&, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  PARLUNE_ARG(source_path, std::string, "sourcePath");
  (void)model_id, (void)source_path;
  return not_built("import_quiren_model");
}

Answer cancel_quiren_download(const App&, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  (void)model_id;
  return not_built("cancel_quiren_download");
}

Answer select_quiren_model(const App&, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  (void)model_id;
  return not_built("select_quiren_model");
}

Answer quiren_models(const App&, CommandArgs&) { return not_built("quiren_models"); }
Answer quiren_status(const App&, CommandArgs&) { return not_built("quiren_status"); }
Answer hardware_profile(const App&, CommandArgs&) { return not_built("hardware_profile"); }

Answer finalize_calibration(const App&, CommandArgs& args) {
  PARLUNE_ARG(measured_medium_rtf, float, "measuredMediumRtf");
  PARLUNE_ARG(medium_model_id, std::string, "mediumModelId");
  (void)measured_medium_rtf, (void)medium_model_id;
  return not_built("finalize_calibration");
}

Answer rerun_benchmark(const App&, CommandArgs&) { return not_built("rerun_benchmark"); }

Answer write_runnable_tiers(const App&, CommandArgs& args) {
  PARLUNE_ARG(tiers, records::RunnableTiers, "tiers");
  (void)tiers;
  return not_built("write_runnable_tiers");
}

Answer transcribe_quiren(const App&, CommandArgs& args) {
  PARLUNE_ARG(audio_base64, std::string, "audioBase64");
  PARLUNE_OPT(model_id, std::string, "modelId");
  PARLUNE_ARG(language, std::string, "language");
  PARLUNE_ARG(prompt_terms, std::vector<std::string>, "promptTerms");
  PARLUNE_ARG(mode, std::string, "mode");
  PARLUNE_ARG(source, std::string, "source");
  PARLUNE_ARG(profile, std::string, "profile");
  (void)audio_base64, (void)model_id, (void)language, (void)prompt_terms, (void)mode, (void)source, (void)profile;
  return not_built("transcribe_quiren");
}

Answer benchmark_tier(const App&, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  (void)model_id;
  return not_built("benchmark_tier");
}

Answer download_quiren_model(const App&, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  (void)model_id;
  return not_built("download_quiren_model");
}

Answer nimbra_transcription_request(const App&, CommandArgs& args) {
  PARLUNE_ARG(api_base_url, std::string, "apiBaseUrl");
  PARLUNE_OPT(authorization, std::string, "authorization");
  PARLUNE_OPT(user_id, std::string, "userId");
  PARLUNE_ARG(body, json::Value, "body");
  (void)api_base_url, (void)authorization, (void)user_id, (void)body;
  return not_built("nimbra_transcription_request");
}

#undef PARLUNE_ARG
#undef PARLUNE_OPT

constexpr auto S = CommandKind::sync;
constexpr auto A = CommandKind::async;

constexpr CommandSpec kCommands[] = {
    {"request_permissions", S, request_permissions},
    {"open_external_url", S, open_external_url},
    {"open_data_folder", S, open_data_folder},
    {"data_locations", S, data_locations},
    {"tray_set_status", S, tray_set_status},
    {"start_dictation", S, start_dictation},
    {"stop_dictation", S, stop_dictation},
    {"runnable_tiers", S, runnable_tiers},
    {"detect_gpu", S, detect_gpu},
    {"delete_quiren_model", S, delete_quiren_model},
    {"import_quiren_model", S, import_quiren_model},
    {"cancel_quiren_download", S, cancel_quiren_download},
    {"select_quiren_model", S, select_quiren_model},
    {"quiren_models", S, quiren_models},
    {"quiren_status", S, quiren_status},
    {"hardware_profile", S, hardware_profile},
    {"play_sound_cue", S, play_sound_cue},
    {"paste_text", S, paste_text},
    {"copy_text", S, copy_text},
    {"clipboard_marker", S, clipboard_marker},
    {"open_launch_at_login_settings", S, open_launch_at_login_settings},
    {"launch_at_login_status", A, launch_at_login_status},
    {"open_permission_settings", S, open_permission_settings},
    {"prune_sessions", S, prune_sessions},
    {"delete_session", S, delete_session},
    {"clear_sessions", S, clear_sessions},
    {"finalize_calibration", S, finalize_calibration},
    {"rerun_benchmark", S, rerun_benchmark},
    {"save_session", S, save_session},
    {"list_sessions", S, list_sessions},
    {"write_runnable_tiers", S, write_runnable_tiers},
    {"transcribe_quiren", S, transcribe_quiren},
    {"companion_set_hit_shapes", S, companion_set_hit_shapes},
    {"companion_apply_native_panel", S, companion_apply_native_panel},
    {"updater_install", A, updater_install},
    {"updater_check_now", A, updater_check_now},
    {"benchmark_tier", A, benchmark_tier},
    {"download_quiren_model", A, download_quiren_model},
    {"list_input_devices", A, list_input_devices},
    {"stop_native_recording", A, stop_native_recording},
    {"start_native_recording", A, start_native_recording},
    {"set_launch_at_login", A, set_launch_at_login},
    {"network_diagnostics_check", A, network_diagnostics_check},
    {"nimbra_transcription_request", A, nimbra_transcription_request},
};

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

}  // namespace shell
