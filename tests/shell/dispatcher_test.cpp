// The command door: lookup, argument reading with its exact texts, answers, and the hand-back of
// asynchronous answers to the main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "shell/invoke_handler.h"
#include "support/app_fixture.h"

namespace {

using testing_support::AppFixture;

// Tests how a command name and its JSON text become an answer: the table lookup, the reading of
// arguments, the body, and the return to the caller. The test thread plays the main thread,
// because asynchronous answers are posted to the fake desktop and delivered when run_pending is
// called. The call helper therefore pumps that queue until the answer comes, and error_of and
// body_ran judge its result. Fixture state such as the clock and the stored hit shapes is set or
// inspected directly.
struct Dispatch : ::testing::Test {
  AppFixture f;

  // Calls a command and waits for its answer, running main-thread work as it is posted.
  std::optional<platform::CommandAnswer> call(const std::string& name, const std::string& args, bool bytes = false) {
    std::optional<platform::CommandAnswer> answer;
    platform::CommandCall c{name, args, bytes, "main", [&](platform::CommandAnswer a) { answer = std::move(a); }};
    // An unknown name makes invoke_handler return false, so the helper builds the failed answer
    // itself. It uses name, since c has been moved from.
    if (!shell::invoke_handler(f.app, std::move(c))) return platform::CommandAnswer{false, shell::command_not_found_text(name)};
    // Sleeps just when nothing was pending, so an idle wait ends after about a second (500 times 2
    // ms). The result is then empty, which callers have to allow for.
    for (int i = 0; i < 500 && !answer; ++i) {
      if (f.desktop.run_pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return answer;
  }
  // Gives "" when no answer came, so the caller's text comparison fails without reading an empty
  // optional.
  std::string error_of(const std::string& name, const std::string& args) {
    auto a = call(name, args);
    EXPECT_TRUE(a && !a->ok) << name << " " << args;
    return a ? a->text : "";
  }
  // True when the body ran: the answer is not an argument error.
  bool body_ran(const std::string& name, const std::string& args) {
    // A body that fails for its own reasons still counts as having run, so cases need no working
    // engine, network or device. A timeout counts as not run.
    auto a = call(name, args);
    return a && (a->ok || a->text.rfind("invalid args", 0) != 0);
  }
};

TEST_F(Dispatch, TableHasEveryCommandWithItsKind) {
  // The engine run, the model copy and the wait for a cue's start are long: they run off the main
  // thread, answering the same.
  const std::set<std::string_view> async = {"transcribe_quiren",
                                            "import_quiren_model",
                                            "play_sound_cue",
                                            "launch_at_login_status",
                                            "set_launch_at_login",
                                            "updater_install",
                                            "updater_check_now",
                                            "benchmark_tier",
                                            "download_quiren_model",
                                            "list_input_devices",
                                            "request_permissions",
                                            "start_native_recording",
                                            "stop_native_recording",
                                            "network_diagnostics_check",
                                            "nimbra_transcription_request",
                                            "paste_text",
                                            "copy_text",
                                            "clipboard_marker"};
  std::set<std::string_view> names;
  for (const auto& entry : shell::command_table()) {
    names.insert(entry.name);
    // Compares both ways: a listed command must be async, and one not listed must not be. A new
    // async command therefore has to be added to the set above.
    EXPECT_EQ(entry.kind == shell::CommandKind::async, async.count(entry.name) == 1) << entry.name;
  }
  // The set drops duplicates, so a repeated name would make it smaller than the table.
  EXPECT_EQ(names.size(), shell::command_table().size()) << "names are unique";
  // This list may be incomplete: it catches commands that vanish from the table, not ones that
  // were added.
  for (auto name : {"request_permissions", "open_external_url", "open_data_folder", "data_locations",
                    "tray_set_status", "start_dictation", "stop_dictation", "runnable_tiers", "detect_gpu",
                    "delete_quiren_model", "import_quiren_model", "cancel_quiren_download", "select_quiren_model",
                    "quiren_models", "quiren_status", "hardware_profile", "play_sound_cue", "paste_text",
                    "copy_text", "clipboard_marker", "open_launch_at_login_settings", "open_permission_settings",
                    "prune_sessions", "delete_session", "clear_sessions", "finalize_calibration",
                    "rerun_benchmark", "save_session", "list_sessions", "write_runnable_tiers",
                    "transcribe_quiren", "companion_set_hit_shapes", "companion_apply_native_panel"})
    EXPECT_TRUE(names.count(name)) << name;
  // The loop over the table cannot notice an expected async name that is missing from it, so that
  // is checked here.
  for (auto name : async) EXPECT_TRUE(names.count(name)) << name;
}

TEST_F(Dispatch, UnknownNamesAreNotFoundAsCalled) {
  // Lookup neither folds case nor trims, and the message repeats the name as given. The empty name
  // thus yields two spaces in a row: "Command  not found".
  for (std::string name : {"Start_dictation", "start_dictation ", "", "START_DICTATION"}) {
    EXPECT_EQ(shell::find_command(name), nullptr);
    EXPECT_EQ(error_of(name, "{}"), "Command " + name + " not found");
  }
}

TEST_F(Dispatch, FixedAnswers) {
  // The session id is made from the clock's whole seconds, so two starts within the same second
  // give the same id.
  f.clock.set_unix_seconds(1'780'000'123);
  EXPECT_EQ(call("start_dictation", "{}")->text, "\"session-1780000123\"");
  EXPECT_EQ(call("start_dictation", "{}")->text, "\"session-1780000123\"");
  EXPECT_EQ(call("stop_dictation", "{}")->text, "\"Dictation stopped\"");
  EXPECT_EQ(call("companion_apply_native_panel", "{}")->text, "\"non-macOS \u2014 no-op\"");
}

// The arguments are the raw JSON text of the call, and the error is the full answer, prefix
// included.
struct ArgCase {
  const char* command;
  const char* args;
  const char* error;  // nullptr: the body runs
};

// Deriving from Dispatch gives each case a new fixture, so a body that runs leaves nothing behind
// for the next one.
class ArgumentErrors : public Dispatch, public ::testing::WithParamInterface<ArgCase> {};

TEST_P(ArgumentErrors, ExactTexts) {
  const auto& c = GetParam();
  // With no expected error, it is enough that reading the arguments succeeded; the body's own
  // result is not judged.
  if (c.error)
    EXPECT_EQ(error_of(c.command, c.args), c.error);
  else
    EXPECT_TRUE(body_ran(c.command, c.args)) << c.command << " " << c.args;
}

// Pairs of cases mark the borders. 4294967295 is the largest u32 and passes, 4294967296 is
// refused. Leaving out maxAgeDays is fine, but leaving out maxCount is an error. A null body for
// nimbra_transcription_request counts as given, while an absent one is a missing key. An integer
// is accepted for measuredMediumRtf. An error inside a list, such as the 1 in promptTerms, is
// reported under the argument's name without its position.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentErrors,
    ::testing::Values(
        ArgCase{"prune_sessions", R"({"maxAgeDays":null,"maxCount":100})", nullptr},
        ArgCase{"prune_sessions", R"({"maxAgeDays":30})",
                "invalid args `maxCount` for command `prune_sessions`: command prune_sessions missing required key maxCount"},
        ArgCase{"prune_sessions", R"({"maxCount":2.5})",
                "invalid args `maxCount` for command `prune_sessions`: invalid type: floating point `2.5`, expected u32"},
        ArgCase{"prune_sessions", R"({"maxCount":-1})",
                "invalid args `maxCount` for command `prune_sessions`: invalid value: integer `-1`, expected u32"},
        ArgCase{"prune_sessions", R"({"maxCount":4294967296})",
                "invalid args `maxCount` for command `prune_sessions`: invalid value: integer `4294967296`, expected u32"},
        ArgCase{"prune_sessions", R"({"maxCount":4294967295,"maxAgeDays":4294967295})", nullptr},
        ArgCase{"play_sound_cue", R"({"cue":"start"})", nullptr},
        ArgCase{"play_sound_cue", R"({"cue":"start","variant":null})", nullptr},
        ArgCase{"play_sound_cue", R"({"cue":{"stop":null}})", nullptr},
        ArgCase{"play_sound_cue", R"({"cue":"Start"})",
                "invalid args `cue` for command `play_sound_cue`: unknown variant `Start`, expected one of `start`, `stop`, `success`, `error`"},
        ArgCase{"nimbra_transcription_request", R"({"apiBaseUrl":"https://x","body":null})", nullptr},
        ArgCase{"nimbra_transcription_request", R"({"apiBaseUrl":"https://x"})",
                "invalid args `body` for command `nimbra_transcription_request`: command nimbra_transcription_request missing required key body"},
        ArgCase{"save_session",
                R"({"session":["id","t","message","en","local-only","local-whisper","2026-01-01T00:00:00Z",3,2,null,"hi there",null]})",
                nullptr},
        ArgCase{"save_session", R"({"session":["a","b"]})",
                "invalid args `session` for command `save_session`: invalid length 2, expected struct LocalSession with 12 elements"},
        ArgCase{"save_session", R"({"session":null})",
                "invalid args `session` for command `save_session`: invalid type: null, expected struct LocalSession"},
        ArgCase{"finalize_calibration", R"({"measuredMediumRtf":1,"mediumModelId":"base"})", nullptr},
        ArgCase{"transcribe_quiren", R"({"language":"en"})",
                "invalid args `audioBase64` for command `transcribe_quiren`: command transcribe_quiren missing required key audioBase64"},
        ArgCase{"transcribe_quiren", R"({"audioBase64":"","language":"en","promptTerms":["a",1],"mode":"m","source":"s","profile":"fast"})",
                "invalid args `promptTerms` for command `transcribe_quiren`: invalid type: integer `1`, expected a string"},
        ArgCase{"open_permission_settings", R"({"target":"Microphone"})",
                "invalid args `target` for command `open_permission_settings`: unknown variant `Microphone`, expected one of `microphone`, `accessibility`, `pasteAutomation`"},
        ArgCase{"set_launch_at_login", R"({"enabled":"yes"})",
                "invalid args `enabled` for command `set_launch_at_login`: invalid type: string \"yes\", expected a boolean"},
        ArgCase{"tray_set_status", R"({"tooltip":"x"})",
                "invalid args `statusLine` for command `tray_set_status`: command tray_set_status missing required key statusLine"}));

TEST_F(Dispatch, BytesPayloadIsRefusedByEveryArgument) {
  // The text is empty because the bytes flag alone decides: a command that wants a key must refuse
  // before trying to parse anything.
  auto a = call("delete_session", "", /*bytes=*/true);
  ASSERT_TRUE(a && !a->ok);
  EXPECT_EQ(a->text,
            "invalid args `sessionId` for command `delete_session`: command delete_session expected a value for key "
            "sessionId but the IPC call used a bytes payload");
  // A command without arguments never looks at the payload.
  EXPECT_TRUE(call("stop_dictation", "", true)->ok);
}

TEST_F(Dispatch, HitShapesAreStoredOrTheCallFailsWhole) {
  // Stores one shape and solid true, the known state that the failing call below must leave alone.
  ASSERT_TRUE(call("companion_set_hit_shapes", R"({"shapes":[{"kind":"circle","cx":1,"cy":2,"r":3}],"solid":true})")->ok);
  EXPECT_EQ(f.state.companion_hits.shapes.lock().value()->size(), 1u);
  EXPECT_TRUE(f.state.companion_hits.solid.load());

  // Here solid is valid and differs from the stored value. If arguments were stored one by one, it
  // would turn false although the shapes were refused.
  auto bad = call("companion_set_hit_shapes", R"({"shapes":[{"kind":"oval"}],"solid":false})");
  ASSERT_FALSE(bad->ok);
  // Just the prefix is compared, which leaves the wording of the shape error open.
  EXPECT_EQ(bad->text.rfind("invalid args `shapes` for command `companion_set_hit_shapes`: ", 0), 0u) << bad->text;
  EXPECT_EQ(f.state.companion_hits.shapes.lock().value()->size(), 1u);
  EXPECT_TRUE(f.state.companion_hits.solid.load());

  // An empty list is a valid value, not a missing one: it replaces the stored shape.
  ASSERT_TRUE(call("companion_set_hit_shapes", R"({"shapes":[],"solid":true})")->ok);
  EXPECT_TRUE(f.state.companion_hits.shapes.lock().value()->empty());
}

TEST_F(Dispatch, AsynchronousAnswersArriveOnTheMainThread) {
  std::optional<platform::CommandAnswer> answer;
  // Filled in by the callback, so the test can tell which thread delivered the answer. The call
  // helper does not report this, hence the separate loop here.
  std::thread::id answered_on;
  // The command is one of the async ones, so its body runs elsewhere and the answer has to be
  // handed back. Both locals are captured by reference and must outlive the wait.
  platform::CommandCall c{"list_input_devices", "{}", false, "main", [&](platform::CommandAnswer a) {
                         answered_on = std::this_thread::get_id();
                         answer = std::move(a);
                       }};
  ASSERT_TRUE(shell::invoke_handler(f.app, std::move(c)));
  // The answer can arrive just while run_pending runs here; without this pumping it would stay
  // queued and the wait would run out.
  for (int i = 0; i < 500 && !answer; ++i)
    if (f.desktop.run_pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(answer);
  // Equal ids mean the callback ran inside run_pending on this thread. It also explains why answer
  // needs no lock: it is written and read on one thread.
  EXPECT_EQ(answered_on, std::this_thread::get_id());
}

}  // namespace
