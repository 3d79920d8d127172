// The history commands through the dispatcher over a real database in the fixture's folders: the
// exact answer texts, argument failures that leave the history untouched, and the start-up step.
#include <gtest/gtest.h>

#include <fstream>

#include "shell/invoke_handler.h"
#include "shell/startup.h"
#include "support/app_fixture.h"

namespace {

using testing_support::AppFixture;

// Sends save, list, delete, clear and prune calls through the dispatcher and compares the answers
// as text, so key order and spacing count. SetUp prepares the store first; then call sends one
// command, ok adds the success check and save wraps a session in its argument object. Cases that
// must be refused are made by editing the valid session texts, so a change in the spelling of
// those constants can break the edits.
constexpr const char* kSession =
    R"({"id":"s1","title":"Note","mode":"raw","language":"en","privacyMode":"local-only","provider":"local-whisper",)"
    R"("createdAt":"2025-03-01T08:05:09.042Z","durationSeconds":4,"wordCount":9,"text":"Buy milk."})";
// The same session as it comes back: the keys left out on saving, rawText and summary, are listed
// as explicit nulls, and rawText stands before text.
constexpr const char* kListed =
    R"([{"id":"s1","title":"Note","mode":"raw","language":"en","privacyMode":"local-only","provider":"local-whisper",)"
    R"("createdAt":"2025-03-01T08:05:09.042Z","durationSeconds":4,"wordCount":9,"rawText":null,"text":"Buy milk.",)"
    R"("summary":null}])";

struct HistoryCommands : ::testing::Test {
  AppFixture f;

  // As at start-up: the set-up hook prepares the store before any command runs.
  void SetUp() override { ASSERT_TRUE(shell::default_setup_steps().init_history_store(f.app)); }

  std::filesystem::path db_path() const { return f.data_dir() / "local.sqlite3"; }

  // Kind S: the answer is sent before the dispatcher returns.
  platform::CommandAnswer call(const std::string& name, const std::string& args) {
    // Starts as a failure, so a command that has not answered by the return shows up as "no
    // answer" in the caller's check.
    platform::CommandAnswer answer{false, "no answer"};
    // The callback writes to a local by reference, which works because these commands answer
    // before invoke_handler returns. A command that answers later needs a waiting loop instead.
    platform::CommandCall c{name, args, false, "main", [&](platform::CommandAnswer a) { answer = std::move(a); }};
    EXPECT_TRUE(shell::invoke_handler(f.app, std::move(c))) << name;
    return answer;
  }
  // The check is not fatal: the text is returned even after a failure, so the caller's comparison
  // still runs and shows it.
  std::string ok(const std::string& name, const std::string& args = "{}") {
    auto a = call(name, args);
    EXPECT_TRUE(a.ok) << name << " " << args << ": " << a.text;
    return a.text;
  }
  // The session is spliced in as raw JSON, so an object and an array both work, and so does
  // malformed input.
  std::string save(const std::string& session_json) {
    return ok("save_session", R"({"session":)" + session_json + "}");
  }
};

TEST_F(HistoryCommands, SavesAndListsInTheAnswerForm) {
  EXPECT_EQ(ok("list_sessions"), "[]");
  EXPECT_EQ(save(kSession), "null");
  EXPECT_EQ(ok("list_sessions"), kListed);
}

TEST_F(HistoryCommands, ArrayFormSavesAsTheObjectForm) {
  // Elements go by position: the null after 9 is rawText and the last null is summary. The listing
  // must match the object form exactly.
  EXPECT_EQ(save(R"(["s1","Note","raw","en","local-only","local-whisper","2025-03-01T08:05:09.042Z",4,9,null,)"
                 R"("Buy milk.",null])"),
            "null");
  EXPECT_EQ(ok("list_sessions"), kListed);
}

TEST_F(HistoryCommands, SummaryAndExtraKeysAsTheRecordsSay) {
  // Boundary values that must survive as given: a negative duration, an empty title and an empty
  // rawText, which stays "" and does not turn into null. The unknown key is accepted and dropped,
  // nested content included.
  save(R"({"id":"s2","title":"","mode":"m","language":"l","privacyMode":"p","provider":"v","createdAt":"c",)"
       R"("durationSeconds":-4,"wordCount":0,"rawText":"","text":"t","unknown":{"deep":[1,2]},)"
       R"("summary":{"summary":"Hi","decisions":["a"],"actionItems":[],"questions":[]}})");
  EXPECT_EQ(ok("list_sessions"),
            R"([{"id":"s2","title":"","mode":"m","language":"l","privacyMode":"p","provider":"v","createdAt":"c",)"
            R"("durationSeconds":-4,"wordCount":0,"rawText":"","text":"t",)"
            R"("summary":{"summary":"Hi","decisions":["a"],"actionItems":[],"questions":[]}}])");
}

// The session is raw JSON text, and the error is just the part after the common prefix. The name
// becomes part of the test's name, so it is limited to letters, digits and underscores.
struct BadSession {
  const char* name;
  std::string session;
  std::string error;
};

class RefusedSession : public HistoryCommands, public ::testing::WithParamInterface<BadSession> {};

TEST_P(RefusedSession, AnswersTheReadFailureAndSavesNothing) {
  auto a = call("save_session", R"({"session":)" + GetParam().session + "}");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "invalid args `session` for command `save_session`: " + GetParam().error);
  // An empty listing shows that the refusal came before anything was written.
  EXPECT_EQ(ok("list_sessions"), "[]");
}

// Edits a copy, at the first match. The searched text must occur: otherwise find gives npos and
// replace throws std::out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// Kept without brackets so that cases can shorten or extend it. Cutting the last five characters,
// ",null", leaves eleven elements; appending ",null" makes thirteen.
const std::string kTwelve =
    R"("s1","Note","raw","en","local-only","local-whisper","2025-03-01T08:05:09.042Z",4,9,null,"Buy milk.",null)";

// The session has a single closing brace, so replacing "}" adds a summary key at the end. The
// duration 9223372036854775808 is 2^63, one above the largest i64, and 4.0 is refused although it
// is a whole number. The missing_text edit takes the comma along, which keeps the JSON well
// formed.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSession,
    ::testing::Values(
        BadSession{"eleven_elements", "[" + kTwelve.substr(0, kTwelve.size() - 5) + "]",
                   "invalid length 11, expected struct LocalSession with 12 elements"},
        BadSession{"thirteen_elements", "[" + kTwelve + ",null]",
                   "invalid length 13, expected fewer elements in array"},
        BadSession{"float_duration", replaced(kSession, "\"durationSeconds\":4", "\"durationSeconds\":4.0"),
                   "invalid type: floating point `4.0`, expected i64"},
        BadSession{"duration_beyond_i64",
                   replaced(kSession, "\"durationSeconds\":4", "\"durationSeconds\":9223372036854775808"),
                   "invalid value: integer `9223372036854775808`, expected i64"},
        BadSession{"summary_a_number", replaced(kSession, "}", R"(,"summary":5})"),
                   "invalid type: integer `5`, expected struct LegacySummary"},
        BadSession{"summary_without_questions",
                   replaced(kSession, "}", R"(,"summary":{"summary":"s","decisions":[],"actionItems":[]}})"),
                   "missing field `questions`"},
        BadSession{
            "summary_decision_a_number",
            replaced(kSession, "}", R"(,"summary":{"summary":"s","decisions":[1],"actionItems":[],"questions":[]}})"),
            "invalid type: integer `1`, expected a string"},
        BadSession{"missing_text", replaced(kSession, R"(,"text":"Buy milk.")", ""), "missing field `text`"},
        BadSession{"id_a_number", replaced(kSession, R"("id":"s1")", R"("id":7)"),
                   "invalid type: integer `7`, expected a string"},
        BadSession{"a_string", R"("s1")", "invalid type: string \"s1\", expected struct LocalSession"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryCommands, PruneArgumentFailuresDeleteNothing) {
  save(kSession);
  // The last two carry a maxCount that fits u32, so the failure has to come from maxAgeDays:
  // 4294967296 is 2^32, one too large, and -30 is negative. Both arguments must therefore be read
  // before any deletion.
  for (const char* args : {R"({"maxAgeDays":null})", R"({"maxCount":2.5})", R"({"maxCount":-1})",
                           R"({"maxCount":0,"maxAgeDays":4294967296})", R"({"maxCount":0,"maxAgeDays":-30})"}) {
    auto a = call("prune_sessions", args);
    EXPECT_FALSE(a.ok) << args;
    EXPECT_EQ(a.text.rfind("invalid args `", 0), 0u) << a.text;
  }
  EXPECT_EQ(ok("list_sessions"), kListed);
}

TEST_F(HistoryCommands, PruneAnswersTheDeletedCount) {
  // The saved session is then 30 days and almost 4 hours old. The first two prunes must keep it,
  // because the third needs it.
  f.clock.set_unix_seconds(1'743'422'400);  // 2025-03-31T12:00:00Z
  save(kSession);
  // The largest u32 values reach back millions of years; the cutoff must not wrap round and delete
  // the session.
  EXPECT_EQ(ok("prune_sessions", R"({"maxAgeDays":4294967295,"maxCount":4294967295})"), R"({"deleted":0})");
  EXPECT_EQ(ok("prune_sessions", R"({"maxAgeDays":null,"maxCount":100})"), R"({"deleted":0})");
  // 29 days back is 2025-03-02T12:00:00Z, later than the session's 1 March, so age removes it
  // although the count limit of 100 is not reached.
  EXPECT_EQ(ok("prune_sessions", R"({"maxAgeDays":29,"maxCount":100})"), R"({"deleted":1})");
  EXPECT_EQ(ok("list_sessions"), "[]");
}

TEST_F(HistoryCommands, DeleteAndClearAnswerNull) {
  save(kSession);
  // An unknown id also answers null, so the listing is what tells whether something was deleted.
  EXPECT_EQ(ok("delete_session", R"({"sessionId":"other"})"), "null");
  EXPECT_EQ(ok("list_sessions"), kListed);
  EXPECT_EQ(ok("delete_session", R"({"sessionId":"s1"})"), "null");
  EXPECT_EQ(ok("list_sessions"), "[]");
  save(kSession);
  EXPECT_EQ(ok("clear_sessions"), "null");
  EXPECT_EQ(ok("list_sessions"), "[]");
}

TEST_F(HistoryCommands, DataDirectoryOverrideIsNotConsulted) {
  // The open_data_folder command follows this variable, but the history stays in its own folder
  // and must not even create the other one.
  f.env.vars["PARLUNE_DATA_DIR"] = (f.temp.path() / "elsewhere").string();
  save(kSession);
  EXPECT_EQ(ok("list_sessions"), kListed);
  EXPECT_FALSE(std::filesystem::exists(f.temp.path() / "elsewhere"));
}

TEST_F(HistoryCommands, StoreErrorsReachThePageUnchanged) {
  // Replaces the database that SetUp made. The temporary stream closes at the end of the
  // statement, so the bytes are on file before the first command.
  std::ofstream(db_path(), std::ios::binary) << std::string(4096, 'x');
  // The arguments are all valid, so the failure comes from the store; the text is SQLite's own
  // message.
  for (const auto& [name, args] : std::vector<std::pair<std::string, std::string>>{
           {"list_sessions", "{}"},
           {"save_session", std::string(R"({"session":)") + kSession + "}"},
           {"delete_session", R"({"sessionId":"s1"})"},
           {"clear_sessions", "{}"},
           {"prune_sessions", R"({"maxCount":1})"}}) {
    auto a = call(name, args);
    EXPECT_FALSE(a.ok) << name;
    EXPECT_EQ(a.text, "file is not a database") << name;
  }
}

TEST_F(HistoryCommands, StartUpStepPreparesTheStoreOrFails) {
  auto steps = shell::default_setup_steps();
  EXPECT_TRUE(std::filesystem::exists(db_path()));

  // Both folders have to go, leaving the step no base directory to resolve.
  f.folders.local.reset();
  f.folders.roaming.reset();
  auto failed = steps.init_history_store(f.app);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Unable to resolve local data directory");
}

}  // namespace
