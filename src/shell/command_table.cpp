// The fixed command table: every command's name, kind and handler. The table is built into the
// program; a lookup compares names and allocates nothing.
#include "shell/command_handlers.h"
#include "shell/invoke_handler.h"

namespace shell {
namespace {

using namespace handlers;

// Ties each command name a page can send to its handler and to the kind that tells the dispatcher
// how to run it. The rows are constant data inside this file, and command_table is the one way to
// reach them. The two short constants keep a row on one line.
constexpr auto S = CommandKind::sync;
constexpr auto A = CommandKind::async;

// The string is the name pages use, so renaming a handler function need not change it, and
// changing the string breaks the callers. The compiler checks that each handler exists and has the
// right signature, but not that a name is unique or that every declared handler has a row.
constexpr CommandSpec kCommands[] = {
    {"request_permissions", A, request_permissions},
    {"open_external_url", S, open_external_url},
    {"open_data_folder", S, open_data_folder},
    {"data_locations", S, data_locations},
    {"tray_set_status", S, tray_set_status},
    {"start_dictation", S, start_dictation},
    {"stop_dictation", S, stop_dictation},
    {"runnable_tiers", S, runnable_tiers},
    {"detect_gpu", S, detect_gpu},
    {"delete_quiren_model", S, delete_quiren_model},
    {"import_quiren_model", A, import_quiren_model},
    {"cancel_quiren_download", S, cancel_quiren_download},
    {"select_quiren_model", S, select_quiren_model},
    {"quiren_models", S, quiren_models},
    {"quiren_status", S, quiren_status},
    {"hardware_profile", S, hardware_profile},
    {"play_sound_cue", A, play_sound_cue},
    {"paste_text", A, paste_text},
    {"copy_text", A, copy_text},
    {"clipboard_marker", A, clipboard_marker},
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
    {"transcribe_quiren", A, transcribe_quiren},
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

// The span points at an array with static storage, so it stays valid for the whole run and callers
// may keep it.
std::span<const CommandSpec> command_table() { return kCommands; }

}  // namespace shell
