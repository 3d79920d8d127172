// Every command handler, one per command of the table; each file of handlers groups one area.
#pragma once

#include "shell/command_support.h"

namespace shell::handlers {

// commands_shell.cpp
Answer request_permissions(const App& app, CommandArgs& args);
// Every handler here has this same signature, so the command table can hold them all as plain
// function pointers. A new one needs a row there as well: without it the declaration compiles, but
// no page can call the command by name.
Answer open_external_url(const App& app, CommandArgs& args);
Answer open_data_folder(const App& app, CommandArgs& args);
Answer data_locations(const App& app, CommandArgs& args);
Answer tray_set_status(const App& app, CommandArgs& args);
Answer open_launch_at_login_settings(const App& app, CommandArgs& args);
Answer launch_at_login_status(const App& app, CommandArgs& args);
Answer set_launch_at_login(const App& app, CommandArgs& args);
Answer open_permission_settings(const App& app, CommandArgs& args);
Answer updater_install(const App& app, CommandArgs& args);
Answer updater_check_now(const App& app, CommandArgs& args);
Answer network_diagnostics_check(const App& app, CommandArgs& args);

// commands_dictation.cpp
Answer start_dictation(const App& app, CommandArgs& args);
// Both dictation commands are sync in the table, while the native recording commands below are
// async.
Answer stop_dictation(const App& app, CommandArgs& args);
Answer companion_set_hit_shapes(const App& app, CommandArgs& args);
Answer companion_apply_native_panel(const App& app, CommandArgs& args);

// commands_recorder.cpp
Answer list_input_devices(const App& app, CommandArgs& args);
Answer start_native_recording(const App& app, CommandArgs& args);
Answer stop_native_recording(const App& app, CommandArgs& args);

// commands_clipboard_cues.cpp
Answer play_sound_cue(const App& app, CommandArgs& args);
// Takes the clipboard turn after its arguments are read, so a bad argument never waits for another
// clipboard command. It may sleep on the calling thread, and a restore it asks for runs two
// seconds later.
Answer paste_text(const App& app, CommandArgs& args);
Answer copy_text(const App& app, CommandArgs& args);
// Ignores its arguments, so it has no invalid-args answer. It waits for the clipboard turn and so
// never reads in the middle of a paste.
Answer clipboard_marker(const App& app, CommandArgs& args);

// commands_history.cpp
Answer prune_sessions(const App& app, CommandArgs& args);
Answer delete_session(const App& app, CommandArgs& args);
Answer clear_sessions(const App& app, CommandArgs& args);
Answer save_session(const App& app, CommandArgs& args);
Answer list_sessions(const App& app, CommandArgs& args);

// commands_engine.cpp
Answer runnable_tiers(const App& app, CommandArgs& args);
Answer detect_gpu(const App& app, CommandArgs& args);
Answer delete_quiren_model(const App& app, CommandArgs& args);
Answer import_quiren_model(const App& app, CommandArgs& args);
// Sync, whereas download_quiren_model is async, so the two are not dispatched as the same kind.
Answer cancel_quiren_download(const App& app, CommandArgs& args);
Answer select_quiren_model(const App& app, CommandArgs& args);
Answer quiren_models(const App& app, CommandArgs& args);
Answer quiren_status(const App& app, CommandArgs& args);
Answer hardware_profile(const App& app, CommandArgs& args);
Answer finalize_calibration(const App& app, CommandArgs& args);
Answer rerun_benchmark(const App& app, CommandArgs& args);
Answer write_runnable_tiers(const App& app, CommandArgs& args);
Answer transcribe_quiren(const App& app, CommandArgs& args);
Answer benchmark_tier(const App& app, CommandArgs& args);
Answer download_quiren_model(const App& app, CommandArgs& args);
Answer nimbra_transcription_request(const App& app, CommandArgs& args);

}  // namespace shell::handlers
