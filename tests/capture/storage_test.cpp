// The history store against real SQLite files in a private folder: where the file lives, the schema
// and the start-up preparation, saving, listing, deleting, clearing and pruning, and what a corrupt
// or locked file gives (its own error text, and nothing already stored lost).
#include "capture/storage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <thread>

#include "platform/fake/fake_platform.h"
#include "support/temp_dir.h"
#include "support/umask_guard.h"

namespace {

using testing_support::TempDir;
using namespace std::chrono;
using namespace std::string_literals;

// A connection of its own to the file, to arrange and check what the store's operations cannot.
class RawDb {
 public:
  // Opening creates a missing database file but not its folder, so tests that build the file
  // before the store does call create_directories first.
  explicit RawDb(const std::filesystem::path& path) { sqlite3_open(path.c_str(), &db_); }
  // Closing rolls back a transaction still open on this connection, so changes made after a begin
  // last only if the test ran commit.
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  // Runs SQL; returns "" or SQLite's error text.
  std::string exec(const std::string& sql) {
    // SQLite allocates the error text and the caller frees it. It is copied into a std::string
    // before sqlite3_free, and freeing a null pointer when nothing failed does nothing.
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    std::string text = rc == SQLITE_OK ? "" : (message ? message : "error");
    sqlite3_free(message);
    return text;
  }
  // The first column of every row, as text ("NULL" for null).
  std::vector<std::string> column(const std::string& sql) {
    // A failed prepare leaves the statement null: the expectation records the error, the loop is
    // skipped and finalizing null does nothing, so the caller gets an empty list.
    std::vector<std::string> out;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
      // The pointer belongs to the statement and holds only until the next step or finalize, so
      // each value is copied into the vector at once. SQL null comes back as a null pointer, and
      // text is read up to its first NUL byte.
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      out.push_back(text ? text : "NULL");
    }
    // Finalizing ends the read and releases its lock. A RawDb can therefore stay open and idle
    // beside the store without blocking its writes or its compaction.
    sqlite3_finalize(statement);
    return out;
  }
  long long number(const std::string& sql) {
    auto values = column(sql);
    return values.empty() ? -1 : std::stoll(values[0]);
  }

 private:
  sqlite3* db_ = nullptr;
};

// Sets neither raw_text nor summary, so both list as absent unless a test adds them. Sessions made
// here differ only in id, title and creation time, which keeps expected rows short to write.
records::LocalSession make_session(const std::string& id, const std::string& created_at) {
  records::LocalSession s;
  s.id = id;
  s.title = "Note " + id;
  s.mode = "raw";
  s.language = "en";
  s.privacy_mode = "local-only";
  s.provider = "local-whisper";
  s.created_at = created_at;
  s.duration_seconds = 4;
  s.word_count = 9;
  s.text = "Buy milk.";
  return s;
}

// Creation times that sort as their numbers do: minute n of 2025-03-01.
std::string minute(int n) {
  char text[64];
  // The fixed width and leading zeros make text order equal time order. Minute 149 gives
  // 2025-03-01T02:29 and minute 1440 rolls over to 2025-03-02T00:00; n must stay from 0 to 44639
  // to remain a real day of March.
  std::snprintf(text, sizeof text, "2025-03-%02dT%02d:%02d:00.000Z", 1 + n / 1440, n / 60 % 24, n % 60);
  return text;
}

// Binary mode keeps the bytes exactly as stored, since the corruption tests compare file contents.
// A file that cannot be opened gives an empty string.
std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every test gets its own temporary folder with separate local and roaming paths, so no rows or
// files carry over. The store's functions keep no object here: each call is handed the folders
// again, and tests steer it by changing that member.
class Storage : public ::testing::Test {
 protected:
  TempDir temp;
  platform::fake::FakeFolders folders;
  platform::fake::FakeClock clock;

  // Only the paths are set and neither folder is created, so the first init also has to make the
  // missing parents.
  Storage() {
    folders.local = temp.path() / "local";
    folders.roaming = temp.path() / "roaming";
  }
  // Where the store should put the file while a local folder is set. It dereferences
  // folders.local, so a test that resets that folder must not call it.
  std::filesystem::path db_path() const { return *folders.local / "Parlune" / "local.sqlite3"; }

  // A failed ASSERT leaves only this helper, not the test that called it: the failure is recorded
  // and the test body runs on. The same holds for save().
  void init() {
    auto ready = capture::init_history_store(folders);
    ASSERT_TRUE(ready) << ready.error();
  }
  void save(const records::LocalSession& s) {
    auto saved = capture::upsert_session(folders, s);
    ASSERT_TRUE(saved) << saved.error();
  }
  // ASSERT macros need a void function, so this one uses EXPECT and falls back to an empty list. A
  // listing error still fails the test, even where the test expects no rows.
  std::vector<records::LocalSession> list() {
    auto listed = capture::list_sessions(folders);
    EXPECT_TRUE(listed) << listed.error();
    return listed ? *listed : std::vector<records::LocalSession>{};
  }
  std::vector<std::string> listed_ids() {
    std::vector<std::string> ids;
    for (const auto& s : list()) ids.push_back(s.id);
    return ids;
  }
  // Runs init with stderr captured and returns what it wrote. The capture ends before the
  // expectation, so a failure message is not swallowed, and success is checked here as well: a
  // caller that expects a warning line also proves that start-up went on.
  std::string init_stderr() {
    ::testing::internal::CaptureStderr();
    auto ready = capture::init_history_store(folders);
    std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ready) << ready.error();
    return written;
  }
};

// Every operation, for the failure tables: each gives "" on success or its error text.
using Operation = std::function<std::string(const platform::KnownFolders&, const platform::Clock&)>;

// The two overloads turn either result type into plain text, so operations with different return
// values can share one table and be compared with one expected string.
std::string text_of(const util::Status& s) { return s ? "" : s.error(); }
template <class T>
std::string text_of(const util::Result<T>& r) {
  return r ? "" : r.error();
}

const std::vector<std::pair<const char*, Operation>>& every_operation() {
  // Built once, on the first call, and returned by reference for the tests to loop over. The
  // entries run in this order on the same folder, but each must fail by itself, with no help from
  // an earlier init.
  static const std::vector<std::pair<const char*, Operation>> ops = {
      {"init", [](auto& f, auto&) { return text_of(capture::init_history_store(f)); }},
      {"save", [](auto& f, auto&) { return text_of(capture::upsert_session(f, make_session("new", minute(9)))); }},
      {"list", [](auto& f, auto&) { return text_of(capture::list_sessions(f)); }},
      {"delete", [](auto& f, auto&) { return text_of(capture::delete_session(f, "s1")); }},
      {"clear", [](auto& f, auto&) { return text_of(capture::clear_sessions(f)); }},
      {"prune", [](auto& f, auto& c) { return text_of(capture::prune_sessions(f, c, 1, 0)); }},
  };
  return ops;
}

// One combination of available folders. The same field holds a path or an error text, and the test
// picks the meaning from whether either folder is set.
struct PathCase {
  const char* name;
  bool local, roaming;
  const char* expected;  // under the temporary folder, or the error text
};

class HistoryDbPath : public Storage, public ::testing::WithParamInterface<PathCase> {};

TEST_P(HistoryDbPath, PrefersTheLocalFolder) {
  const auto& c = GetParam();
  if (!c.local) folders.local.reset();
  if (!c.roaming) folders.roaming.reset();
  auto path = capture::history_db_path(folders);
  // One folder is enough for success. With both set the local one must win, and roaming serves
  // only when local is absent.
  if (c.local || c.roaming) {
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, temp.path() / c.expected);
  } else {
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error(), c.expected);
  }
}

// The last argument turns each case's name into part of the test name, so names must be unique and
// use only letters, digits and underscores. The other suites here do the same.
INSTANTIATE_TEST_SUITE_P(Cases, HistoryDbPath,
                         ::testing::Values(PathCase{"both", true, true, "local/Parlune/local.sqlite3"},
                                           PathCase{"local_only", true, false, "local/Parlune/local.sqlite3"},
                                           PathCase{"roaming_only", false, true, "roaming/Parlune/local.sqlite3"},
                                           PathCase{"neither", false, false, "Unable to resolve local data directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With both folders unset there is no path to open, so each operation must report that itself
// rather than lean on init having run.
TEST_F(Storage, EveryOperationFailsWithoutAnApplicationDataFolder) {
  folders.local.reset();
  folders.roaming.reset();
  for (const auto& [name, op] : every_operation())
    EXPECT_EQ(op(folders, clock), "Unable to resolve local data directory") << name;
}

TEST_F(Storage, FolderThatCannotBeCreatedGivesTheSystemText) {
  // The temporary stream closes at the end of the statement, so the plain file exists before any
  // operation runs. With it standing in for the local folder, creating a folder beneath it fails
  // with "not a directory".
  std::ofstream(temp.path() / "plain-file") << "x";
  folders.local = temp.path() / "plain-file";
  // The expected wording comes from the standard library's error code because the system's text
  // can differ between platforms.
  for (const auto& [name, op] : every_operation())
    EXPECT_EQ(op(folders, clock), std::make_error_code(std::errc::not_a_directory).message()) << name;
}

TEST_F(Storage, FolderDatabaseAndJournalAreTheUsersAloneWhateverTheUmask) {
  using testing_support::mode_of;
  // A umask of 0 strips no permission bits, so the modes below can only come from what the store
  // asks for. Under a usual umask such as 022, a file created as 0666 would show 0644 and the test
  // could not tell who had narrowed it.
  testing_support::UmaskGuard open_mask(0);
  init();
  EXPECT_EQ(mode_of(*folders.local), 0700u);
  EXPECT_EQ(mode_of(db_path().parent_path()), 0700u);
  EXPECT_EQ(mode_of(db_path()), 0600u);
  RawDb db(db_path());
  // The rollback journal exists only while a write transaction is open, so its mode has to be read
  // between this insert and the commit.
  ASSERT_EQ(db.exec("begin; insert into settings values ('k', '1', 'now')"), "");
  EXPECT_EQ(mode_of(db_path().string() + "-journal"), 0600u);
  EXPECT_EQ(db.exec("commit"), "");
}

TEST_F(Storage, FirstStartCreatesTheFileTablesAndCompactsOnce) {
  EXPECT_EQ(init_stderr(), "");
  ASSERT_TRUE(std::filesystem::is_regular_file(db_path()));
  RawDb db(db_path());
  // The filter leaves out SQLite's own tables, such as the sqlite_sequence that autoincrement
  // brings, and rowid order is creation order here. SQLite keeps the statement text as written, so
  // even a change of spacing in the schema shows up.
  EXPECT_EQ(db.column("select sql from sqlite_schema where type = 'table' and name not like 'sqlite_%' order by rowid"),
            (std::vector<std::string>{
                "CREATE TABLE sessions (id text primary key, title text not null, mode text not null, language text "
                "not null, privacy_mode text not null, provider text not null, created_at text not null, "
                "duration_seconds integer not null, word_count integer not null, raw_text text, text text not null, "
                "summary_json text)",
                "CREATE TABLE settings (key text primary key, value_json text not null, updated_at text not null)",
                "CREATE TABLE dictionary_terms (id text primary key, value text not null, language text not null, "
                "created_at text not null)",
                "CREATE TABLE snippets (id text primary key, trigger text not null, replacement text not null, "
                "language text not null, created_at text not null)",
                "CREATE TABLE usage_events (id integer primary key autoincrement, session_id text, event text not "
                "null, duration_seconds integer not null default 0, word_count integer not null default 0, "
                "created_at text not null)",
            }));
  // Indexes that SQLite makes for text primary keys have null sql, so the condition leaves just
  // the one created by name.
  EXPECT_EQ(db.column("select name from sqlite_schema where type = 'index' and sql is not null"),
            std::vector<std::string>{"sessions_created_at"});
  // user_version is the marker that compaction has been done; 1 means that later starts skip it.
  EXPECT_EQ(db.number("pragma user_version"), 1);
}

TEST_F(Storage, CompactsOnlyWhileTheMarkerIsZero) {
  init();
  // Saves 200 sessions and prunes them all with a count of 0. The emptied pages land on SQLite's
  // free list, and a count above zero also shows that pruning does not compact the file.
  auto leave_free_pages = [&](RawDb& db) {
    for (int i = 0; i < 200; ++i) save(make_session("s" + std::to_string(i), minute(i)));
    EXPECT_EQ(capture::prune_sessions(folders, clock, std::nullopt, 0)->deleted, 200u);
    EXPECT_GT(db.number("pragma freelist_count"), 0);
  };
  RawDb db(db_path());
  leave_free_pages(db);
  init();
  // The free pages left above are still there, so the second init saw marker 1 and left the file's
  // size alone.
  EXPECT_GT(db.number("pragma freelist_count"), 0) << "a second start does not compact";

  // Setting the marker back to 0 makes the next start compact again: the free list drops to 0 and
  // the marker returns to 1.
  EXPECT_EQ(db.exec("pragma user_version = 0"), "");
  init();
  EXPECT_EQ(db.number("pragma freelist_count"), 0);
  EXPECT_EQ(db.number("pragma user_version"), 1);
}

// Builds a sessions table of eleven columns without raw_text, with one row in it, then starts the
// store on it. Both the old row and a new one that has raw text must list with every value in its
// own field.
TEST_F(Storage, OlderSessionsTableGainsRawText) {
  std::filesystem::create_directories(db_path().parent_path());
  {
    RawDb db(db_path());
    ASSERT_EQ(db.exec("create table sessions (id text primary key, title text not null, mode text not null, "
                      "language text not null, privacy_mode text not null, provider text not null, created_at text "
                      "not null, duration_seconds integer not null, word_count integer not null, text text not null, "
                      "summary_json text);"
                      "insert into sessions values ('old', 'Old', 'raw', 'en', 'local-only', 'local-whisper', "
                      "'2024-01-01T00:00:00.000Z', 3, 2, 'Hello.', null)"),
              "");
  }
  // The raw connection was closed by the block above, so init meets the older table as a finished
  // file on disk.
  init();
  // The old row must come back with raw_text absent rather than as empty text, which is how
  // make_session leaves it.
  auto expected_old = make_session("old", "2024-01-01T00:00:00.000Z");
  expected_old.title = "Old";
  expected_old.duration_seconds = 3;
  expected_old.word_count = 2;
  expected_old.text = "Hello.";
  auto fresh = make_session("new", minute(0));
  fresh.raw_text = "buy milk";
  save(fresh);
  // Newest first: the 2025 session comes ahead of the 2024 one although the old row was inserted
  // earlier.
  EXPECT_EQ(list(), (std::vector<records::LocalSession>{fresh, expected_old}));
}

// Takes the session by value, so the change applies to a copy and the shared base stays as it was
// for the other cases.
records::LocalSession with(records::LocalSession s, const std::function<void(records::LocalSession&)>& change) {
  change(s);
  return s;
}

struct RoundTripCase {
  const char* name;
  records::LocalSession session;
};

class SavedSession : public Storage, public ::testing::WithParamInterface<RoundTripCase> {};

// Saves one session and expects the listing to hold just that session, equal in full. A value that
// is trimmed, narrowed or turned into null on the way to the file and back fails the comparison.
TEST_P(SavedSession, ListsExactlyAsSaved) {
  init();
  save(GetParam().session);
  EXPECT_EQ(list(), std::vector<records::LocalSession>{GetParam().session});
}

const auto base = make_session("s1", "2025-03-01T08:05:09.042Z");

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedSession,
    ::testing::Values(
        RoundTripCase{"plain", base},
        RoundTripCase{"empty_raw_text_stays_text", with(base, [](auto& s) { s.raw_text = ""; })},
        RoundTripCase{"summary_with_empty_lists",
                      with(base, [](auto& s) { s.summary = records::LegacySummary{"Hi"}; })},
        RoundTripCase{"full_summary", with(base,
                                           [](auto& s) {
                                             // The fields run summary, decisions, action items,
                                             // questions. The lists differ in content and length,
                                             // so two swapped lists would show.
                                             s.summary = records::LegacySummary{"Hi", {"a", "b"}, {"c"}, {"d?"}};
                                           })},
        RoundTripCase{"negative_and_extreme_counts", with(base,
                                                          [](auto& s) {
                                                            s.duration_seconds = -4;
                                                            // The smallest 64-bit value fits SQLite's integer
                                                            // exactly, but would be lost by any step through a
                                                            // 32-bit int. The negative duration shows that
                                                            // counts are stored as given, with no clamping to
                                                            // zero.
                                                            s.word_count = std::numeric_limits<std::int64_t>::min();
                                                          })},
        RoundTripCase{"largest_count",
                      with(base, [](auto& s) { s.word_count = std::numeric_limits<std::int64_t>::max(); })},
        RoundTripCase{"empty_strings", with(base,
                                            [](auto& s) {
                                              // These columns are declared not null, so empty
                                              // strings must be bound as empty text; bound as null
                                              // they would make the save fail.
                                              s.title = s.mode = s.language = s.privacy_mode = s.provider =
                                                  s.created_at = s.text = "";
                                            })},
        RoundTripCase{"nul_bytes_quotes_and_accents",
                      with(base,
                           [](auto& s) {
                             // The s suffix makes a std::string that counts the embedded NUL; a
                             // plain literal would end after "a". The quote and the SQL words must
                             // come back as ordinary text, which needs values to be bound and not
                             // pasted into the statement.
                             s.text = "a\0b 'x'; drop table sessions; -- \xC3\xA9\xE6\x97\xA5"s;
                             // A single NUL byte is a string of length 1, so it must stay distinct
                             // from both empty text and null.
                             s.raw_text = "\0"s;
                             s.title = "\"quoted\"\n\ttab";
                           })}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Storage, SavingTheSameIdAgainReplacesEveryColumn) {
  init();
  save(with(base, [](auto& s) {
    s.summary = records::LegacySummary{"old"};
    s.raw_text = "old raw";
  }));
  // Every column except the id differs from the first save. Raw text and summary are absent here,
  // so the second save must clear the stored values and not merely overwrite the fields that are
  // set. Its creation time is also earlier, so age plays no part in which save wins.
  auto second = make_session("s1", "2020-01-01T00:00:00.000Z");
  second.title = "Second";
  second.mode = "email";
  second.language = "de";
  second.privacy_mode = "nimbra";
  second.provider = "nimbra";
  second.duration_seconds = 70;
  second.word_count = 120;
  second.text = "Second text.";
  save(second);
  EXPECT_EQ(list(), std::vector<records::LocalSession>{second});
}

TEST_F(Storage, ListsTheNewestHundredHighestFirst) {
  init();
  std::vector<int> order(150);
  for (int i = 0; i < 150; ++i) order[i] = i;
  // A shuffled insertion order stops a listing by row order from passing by luck, and the fixed
  // seed keeps the order the same from run to run.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (int n : order) save(make_session("s" + std::to_string(n), minute(n)));

  std::vector<std::string> expected;
  // Of minutes 0 to 149 the newest hundred are 149 down to 50, both included.
  for (int n = 149; n >= 50; --n) expected.push_back("s" + std::to_string(n));
  EXPECT_EQ(listed_ids(), expected);
}

TEST_F(Storage, EmptyHistoryListsNothing) {
  init();
  // list() also expects the call to succeed, so an error cannot pass for an empty history.
  EXPECT_TRUE(list().empty());
}

// A summary_json text placed straight into the row, and what the listing should make of it;
// nullopt means that the session is listed without a summary.
struct SummaryCase {
  const char* name;
  const char* stored;
  std::optional<records::LegacySummary> listed;
};

class StoredSummary : public Storage, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(StoredSummary, ReadsOrIsDroppedWithoutError) {
  init();
  save(base);
  RawDb db(db_path());
  // Writes around the store to plant text that a save would not produce. The text is pasted
  // between single quotes, so a new case must not contain one.
  ASSERT_EQ(db.exec("update sessions set summary_json = '" + std::string(GetParam().stored) + "'"), "");
  auto expected = base;
  // Only the summary may change. A text that does not parse costs the session its summary, while
  // the row and its other fields still list.
  expected.summary = GetParam().listed;
  EXPECT_EQ(list(), std::vector<records::LocalSession>{expected});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredSummary,
    ::testing::Values(
        SummaryCase{"not_json", "not json", std::nullopt}, SummaryCase{"empty_text", "", std::nullopt},
        SummaryCase{"missing_decisions", R"({"summary":"x","actionItems":[],"questions":[]})", std::nullopt},
        SummaryCase{"duplicate_key", R"({"summary":"x","summary":"y","decisions":[],"actionItems":[],"questions":[]})",
                    std::nullopt},
        SummaryCase{"a_number", "5", std::nullopt},
        SummaryCase{"array_form", R"(["x",["d"],[],["q"]])", records::LegacySummary{"x", {"d"}, {}, {"q"}}},
        SummaryCase{"object_and_line_break",
                    "{\"summary\":\"x\",\"decisions\":[],\"actionItems\":[\"a\"],\"questions\":[],\"extra\":1}\n",
                    records::LegacySummary{"x", {}, {"a"}, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Storage, RowThatDoesNotReadFailsTheWholeListing) {
  init();
  save(make_session("good", minute(2)));
  save(make_session("bad", minute(1)));
  RawDb db(db_path());
  // SQLite's column types are preferences, so each of these values is stored as it is: 'many'
  // stays text, 4.5 stays a real number and x'00ff' stays a blob.
  for (const char* damage : {"update sessions set word_count = 'many' where id = 'bad'",
                             "update sessions set word_count = 4.5 where id = 'bad'",
                             "update sessions set title = x'00ff' where id = 'bad'"}) {
    ASSERT_EQ(db.exec(damage), "");
    auto listed = capture::list_sessions(folders);
    // One unreadable row fails the whole call, so the caller does not get a shortened list that
    // looks complete, even though "good" still reads.
    ASSERT_FALSE(listed) << damage;
    EXPECT_FALSE(listed.error().empty());
    // Puts back the values make_session gave, so each kind of damage is tried alone and the final
    // listing shows that the row is readable again.
    ASSERT_EQ(db.exec("update sessions set word_count = 9, title = 'Note bad' where id = 'bad'"), "");
  }
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"good", "bad"}));
}

TEST_F(Storage, DeletesOnlyTheMatchingSession) {
  init();
  save(make_session("a", minute(1)));
  save(make_session("b", minute(2)));
  // Deleting an id that is not there counts as success and changes nothing.
  EXPECT_TRUE(capture::delete_session(folders, "no-such-id"));
  // Pasted into the SQL text, this id would match every row; taken as a plain value it matches
  // none, and both sessions remain.
  EXPECT_TRUE(capture::delete_session(folders, "a' or '1'='1"));
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(capture::delete_session(folders, "a"));
  EXPECT_EQ(listed_ids(), std::vector<std::string>{"b"});
}

TEST_F(Storage, ClearEmptiesSessionsOnlyAndCompacts) {
  init();
  for (int i = 0; i < 50; ++i) save(make_session("s" + std::to_string(i), minute(i)));
  RawDb db(db_path());
  // One row in each other table, to show that clearing leaves them alone. The usage event names
  // session s1, which is among those cleared, and still has to survive.
  ASSERT_EQ(db.exec("insert into settings values ('k', '1', 't');"
                    "insert into dictionary_terms values ('d', 'v', 'en', 't');"
                    "insert into snippets values ('p', 'tr', 'rep', 'en', 't');"
                    "insert into usage_events (session_id, event, created_at) values ('s1', 'e', 't');"),
            "");
  EXPECT_TRUE(capture::clear_sessions(folders));
  EXPECT_EQ(db.number("select count(*) from sessions"), 0);
  for (const char* table : {"settings", "dictionary_terms", "snippets", "usage_events"})
    EXPECT_EQ(db.number("select count(*) from "s + table), 1) << table;
  // Deleting fifty rows alone could leave pages on the free list, so zero shows that clearing
  // compacts the file too, unlike pruning.
  EXPECT_EQ(db.number("pragma freelist_count"), 0);
}

// The clock of the prune cases: 2025-03-31T12:00:00.500Z.
const system_clock::time_point kPruneNow = system_clock::time_point(milliseconds(1'743'422'400'500));

// Limits for one prune with the outcome they should give. No max_age_days skips the age step,
// while 0 days is a real limit that puts the cutoff at the present moment.
struct PruneCase {
  const char* name;
  std::optional<std::uint32_t> max_age_days;
  std::uint32_t max_count;
  std::uint64_t deleted;
  std::vector<std::string> kept;  // newest first
};

class Prune : public Storage, public ::testing::WithParamInterface<PruneCase> {};

TEST_P(Prune, DeletesByAgeThenByCount) {
  const auto& c = GetParam();
  // The clock must be set before pruning, since the cutoff is counted back from it. Thirty days
  // earlier is 2025-03-01T12:00:00.500Z, and three of the rows below sit on it and one millisecond
  // to either side.
  clock.at = kPruneNow;
  init();
  for (const auto& [id, at] :
       std::vector<std::pair<std::string, std::string>>{{"now", "2025-03-31T12:00:00.500Z"},
                                                        {"after_cutoff", "2025-03-01T12:00:00.501Z"},
                                                        {"at_cutoff", "2025-03-01T12:00:00.500Z"},
                                                        {"before_cutoff", "2025-03-01T12:00:00.499Z"},
                                                        {"last_year", "2024-12-31T23:59:59.999Z"},
                                                        {"year_one", "0001-01-01T00:00:00.000Z"},
                                                        {"year_zero", "0000-01-01T00:00:00.000Z"}})
    save(make_session(id, at));

  auto pruned = capture::prune_sessions(folders, clock, c.max_age_days, c.max_count);
  ASSERT_TRUE(pruned) << pruned.error();
  // The count covers both steps. With 30 days and a limit of 1, age removes four of the seven rows
  // and the limit two of the three left, giving 6.
  EXPECT_EQ(pruned->deleted, c.deleted);
  EXPECT_EQ(listed_ids(), c.kept);
}

// Newest first, to match the listing order. It has to stay the same as the rows that the test
// saves.
const std::vector<std::string> kAllSeven = {"now",       "after_cutoff", "at_cutoff", "before_cutoff",
                                            "last_year", "year_one",     "year_zero"};

// A row is deleted only when strictly older than the cutoff, so at_cutoff stays. The clock stands
// 739,706 days and half a day after the start of year zero: that many days back is noon of its
// first day, which removes only the year_zero row. One more day would pass year zero, so the
// cutoff stops at its first instant and nothing is older. Year zero has 366 days, so 739,340 days
// back is noon on the first day of year one, and two rows go.
INSTANTIATE_TEST_SUITE_P(
    Cases, Prune,
    ::testing::Values(PruneCase{"count_only_keeps_all", std::nullopt, 100, 0, kAllSeven},
                      PruneCase{"count_only", std::nullopt, 2, 5, {"now", "after_cutoff"}},
                      PruneCase{"count_zero_removes_all", std::nullopt, 0, 7, {}},
                      PruneCase{
                          "age_30_days_keeps_the_cutoff_itself", 30, 100, 4, {"now", "after_cutoff", "at_cutoff"}},
                      PruneCase{"age_then_count_add_up", 30, 1, 6, {"now"}},
                      PruneCase{"age_zero_keeps_only_now", 0, 100, 6, {"now"}},
                      PruneCase{"largest_age_deletes_nothing", 4294967295u, 100, 0, kAllSeven},
                      PruneCase{"age_past_year_zero_deletes_nothing", 739'707, 100, 0, kAllSeven},
                      PruneCase{"age_to_noon_of_year_zero",
                                739'706,
                                100,
                                1,
                                {"now", "after_cutoff", "at_cutoff", "before_cutoff", "last_year", "year_one"}},
                      PruneCase{"age_to_noon_of_year_one",
                                739'340,
                                100,
                                2,
                                {"now", "after_cutoff", "at_cutoff", "before_cutoff", "last_year"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Storage, PruneWithoutAgeKeepsTheNewestHundred) {
  init();
  for (int n = 0; n < 150; ++n) save(make_session("s" + std::to_string(n), minute(n)));
  auto pruned = capture::prune_sessions(folders, clock, std::nullopt, 100);
  ASSERT_TRUE(pruned) << pruned.error();
  EXPECT_EQ(pruned->deleted, 50u);
  RawDb db(db_path());
  // Counted directly in the table: the listing stops at a hundred and would look the same if
  // nothing had been pruned.
  EXPECT_EQ(db.number("select count(*) from sessions"), 100);
  // Minutes 0 to 49 are the fifty that go, so minute 50 is the oldest time left.
  EXPECT_EQ(db.number("select count(*) from sessions where created_at < '" + minute(50) + "'"), 0);
}

struct CutoffCase {
  const char* name;
  system_clock::time_point now;
  std::uint32_t days;
  const char* expected;
};

// Tests the cutoff text by itself, with no folder or database. Creation times are compared as
// text, so the cutoff must have exactly their format for the age step to work.
class PruneCutoff : public ::testing::TestWithParam<CutoffCase> {};

TEST_P(PruneCutoff, WritesTheInstantAsCreationTimes) {
  EXPECT_EQ(capture::prune_cutoff_text(GetParam().now, GetParam().days), GetParam().expected);
}

// Milliseconds since 1970 as a clock time; negative values lie before 1970.
system_clock::time_point at_ms(long long ms) { return system_clock::time_point(milliseconds(ms)); }

// From 1970 back, 719,162 days reach the start of year one and 719,528 the start of year zero; one
// day more is held at year zero, as a year with a minus sign would break the text order. With
// nanosecond ticks, a 64-bit clock spans only about 292 years either way, so these dates cannot be
// worked out in the clock's own unit. The 999 microseconds are cut off, not rounded up to .043.
INSTANTIATE_TEST_SUITE_P(
    Cases, PruneCutoff,
    ::testing::Values(CutoffCase{"thirty_days", kPruneNow, 30, "2025-03-01T12:00:00.500Z"},
                      CutoffCase{"no_days", at_ms(1'740'816'309'042), 0, "2025-03-01T08:05:09.042Z"},
                      CutoffCase{"sub_millisecond_truncated", at_ms(1'740'816'309'042) + microseconds(999), 0,
                                 "2025-03-01T08:05:09.042Z"},
                      CutoffCase{"over_a_leap_day", at_ms(1'709'251'200'000), 1, "2024-02-29T00:00:00.000Z"},
                      CutoffCase{"clock_before_1970", at_ms(-1), 0, "1969-12-31T23:59:59.999Z"},
                      CutoffCase{"year_one_with_leading_zeros", at_ms(0), 719'162, "0001-01-01T00:00:00.000Z"},
                      CutoffCase{"exactly_year_zero", at_ms(0), 719'528, "0000-01-01T00:00:00.000Z"},
                      CutoffCase{"clamped_a_day_before_year_zero", at_ms(0), 719'529, "0000-01-01T00:00:00.000Z"},
                      CutoffCase{"clamped_at_the_largest_count", kPruneNow, 4294967295u, "0000-01-01T00:00:00.000Z"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that is not a database at all: every operation gives SQLite's text and leaves it untouched.
TEST_F(Storage, NotADatabaseIsLeftAsItWas) {
  std::filesystem::create_directories(db_path().parent_path());
  // A database starts with a fixed 16-byte header text, so a file full of "x" is refused as soon
  // as SQLite reads it.
  std::string garbage(8192, 'x');
  std::ofstream(db_path(), std::ios::binary) << garbage;
  for (const auto& [name, op] : every_operation()) {
    EXPECT_EQ(op(folders, clock), "file is not a database") << name;
    // Compared after each operation, so a failure names the one that changed the file.
    EXPECT_EQ(read_bytes(db_path()), garbage) << name;
  }
}

// A database whose sessions page is damaged: start-up goes on with the compaction line, the listing
// fails with SQLite's text, and the file is not rewritten.
TEST_F(Storage, DamagedTablePageFailsListingButNotStartUp) {
  std::filesystem::create_directories(db_path().parent_path());
  {
    RawDb db(db_path());
    // The page size has to be set before the first table is created, and fixing it at 4096 is what
    // makes the byte offsets below right. Page 1 holds the schema, and the first table created
    // takes page 2.
    ASSERT_EQ(db.exec("pragma page_size = 4096; create table sessions (id text primary key, title text not null, "
                      "mode text not null, language text not null, privacy_mode text not null, provider text not "
                      "null, created_at text not null, duration_seconds integer not null, word_count integer not "
                      "null, raw_text text, text text not null, summary_json text);"
                      "insert into sessions values ('s', 't', 'm', 'l', 'p', 'v', 'c', 1, 2, null, 'x', null)"),
              "");
  }
  // Read after the raw connection has closed, so the file holds the finished database.
  std::string bytes = read_bytes(db_path());
  // An ASSERT, because filling up to byte 8192 of a shorter string would write past its end.
  ASSERT_GE(bytes.size(), 8192u);
  // The first byte of a table page gives its kind, and 0xff is no valid kind, so reading any
  // session fails while the schema on page 1 stays readable.
  std::fill(bytes.begin() + 4096, bytes.begin() + 8192, '\xff');  // page 2: the sessions table
  std::ofstream(db_path(), std::ios::binary | std::ios::trunc) << bytes;

  EXPECT_EQ(init_stderr(), "[storage] could not compact the history database: database disk image is malformed\n");
  auto listed = capture::list_sessions(folders);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(), "database disk image is malformed");
  // Only the damaged page is compared, since start-up may change other pages when it adds the
  // tables that this file lacks.
  EXPECT_EQ(read_bytes(db_path()).substr(4096, 4096), bytes.substr(4096, 4096));
}

// Another process holding the write lock: the store waits for it, then gives SQLite's text; the
// rows stored before and those of the holder's transaction all survive.
TEST_F(Storage, LockedDatabaseGivesItsTextAndLosesNothing) {
  init();
  save(make_session("before", minute(1)));
  RawDb holder(db_path());
  // An exclusive lock with a rollback journal keeps readers out as well as writers, so the listing
  // below fails just as the save does. The insert stays uncommitted until both have been tried.
  ASSERT_EQ(holder.exec("begin exclusive; insert into sessions (id, title, mode, language, privacy_mode, provider, "
                        "created_at, duration_seconds, word_count, text) values ('held', 't', 'm', 'l', 'p', 'v', '" +
                        minute(2) + "', 1, 1, 'x')"),
            "");
  EXPECT_EQ(text_of(capture::upsert_session(folders, make_session("blocked", minute(3)))), "database is locked");
  EXPECT_EQ(text_of(capture::list_sessions(folders)), "database is locked");
  ASSERT_EQ(holder.exec("commit"), "");
  // "held" shows that the other connection's commit went through undisturbed, and the absence of
  // "blocked" shows that the failed save left nothing behind to appear later.
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"held", "before"}));
}

TEST_F(Storage, WaitsForALockReleasedWithinTheTimeout) {
  init();
  RawDb holder(db_path());
  ASSERT_EQ(holder.exec("begin exclusive"), "");
  std::thread release([&] {
    // The pause must stay shorter than the store's own wait for a lock, yet long enough for the
    // save to start while the lock is still held.
    std::this_thread::sleep_for(milliseconds(300));
    holder.exec("commit");
  });
  auto saved = capture::upsert_session(folders, make_session("late", minute(1)));
  // Joined before any check: the thread uses the local holder by reference, and destroying a
  // std::thread that was not joined ends the program.
  release.join();
  EXPECT_TRUE(saved) << saved.error();
  EXPECT_EQ(listed_ids(), std::vector<std::string>{"late"});
}

}  // namespace
