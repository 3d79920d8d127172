// The history store over SQLite. Each operation owns one connection (and its statements) for its
// duration only; the RAII handles below close them on every path, so no failure leaks a connection
// or leaves the file locked. Values are bound, never spliced into SQL text.
#include "capture/storage.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <system_error>

#include "util/private_files.h"

namespace capture {
namespace {

// Each public operation resolves the database path, opens a fresh connection, runs its SQL and
// closes the connection on return, so no connection state is shared between calls.
// init_history_store has to succeed once before the others, because it alone creates the tables
// they use. Sessions go in through bind_session and come back through map_session_row, which both
// rely on the column order of the SQL constants. Pruning compares dates as text, which is why the
// cutoff is built as an ISO-style UTC string.
constexpr int kBusyTimeoutMs = 5000;

// Can run at every start, as existing tables are skipped. For the same reason, a column added here
// does not reach a table that already exists; that takes an `alter table`, as for raw_text. In
// sessions, only raw_text and summary_json are declared without `not null` among the non-key
// columns.
constexpr const char* kHistorySchema =
    "create table if not exists sessions (id text primary key, title text not null, mode text not null, "
    "language text not null, privacy_mode text not null, provider text not null, created_at text not null, "
    "duration_seconds integer not null, word_count integer not null, raw_text text, text text not null, "
    "summary_json text);"
    "create table if not exists settings (key text primary key, value_json text not null, "
    "updated_at text not null);"
    "create table if not exists dictionary_terms (id text primary key, value text not null, "
    "language text not null, created_at text not null);"
    "create table if not exists snippets (id text primary key, trigger text not null, "
    "replacement text not null, language text not null, created_at text not null);"
    "create table if not exists usage_events (id integer primary key autoincrement, session_id text, "
    "event text not null, duration_seconds integer not null default 0, word_count integer not null default 0, "
    "created_at text not null);";

// Without it the listing (and the count rule of pruning) scans and sorts the whole table.
constexpr const char* kCreatedAtIndex = "create index if not exists sessions_created_at on sessions(created_at)";

// The parameter numbers are the ones bind_session uses. A known id has all its other columns
// replaced, so a session saved without raw_text or summary clears the stored ones.
constexpr const char* kUpsertSession =
    "insert into sessions (id, title, mode, language, privacy_mode, provider, created_at, duration_seconds, "
    "word_count, raw_text, text, summary_json) values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) "
    "on conflict(id) do update set title = excluded.title, mode = excluded.mode, language = excluded.language, "
    "privacy_mode = excluded.privacy_mode, provider = excluded.provider, created_at = excluded.created_at, "
    "duration_seconds = excluded.duration_seconds, word_count = excluded.word_count, "
    "raw_text = excluded.raw_text, text = excluded.text, summary_json = excluded.summary_json";

// map_session_row reads these columns by position, so a change of order has to be made there too.
// Sorting is by text and puts the newest first only while created_at values share one fixed-width
// layout. Rows past the hundredth stay stored but are not returned.
constexpr const char* kListSessions =
    "select id, title, mode, language, privacy_mode, provider, created_at, duration_seconds, word_count, "
    "raw_text, text, summary_json from sessions order by created_at desc limit 100";

constexpr const char* kCompactionLine = "[storage] could not compact the history database: ";

struct CloseDb {
  // The v2 form accepts a connection with unfinished statements and frees it once they are
  // finalised. In this code statements are declared after their Db and so are destroyed first.
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// SQLite keeps one current message per connection, so this must be called before another call on
// `db` replaces it and while `db` is still open.
util::Error sqlite_error(sqlite3* db) { return util::error(sqlite3_errmsg(db)); }

// Runs a batch of statements; the batch stops at its first failing statement.
util::Status exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  // No transaction is opened around the batch, so statements before the failing one stay in
  // effect. That also lets a batch contain `vacuum`, which SQLite refuses inside a transaction.
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
  // Copied before the buffer is freed. If SQLite gave no message text, the connection's own is
  // used; freeing null does nothing.
  std::string text = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return util::error(std::move(text));
}

util::Result<Statement> prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  Statement statement;
  // Compiles only the first statement in `sql`, since the tail pointer is not asked for. Texts
  // with several statements have to go through exec.
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  statement.reset(raw);
  if (rc != SQLITE_OK) return sqlite_error(db);
  return statement;
}

// The text outlives the statement's execution in every caller, so SQLite need not copy it.
util::Status bind_text(sqlite3* db, sqlite3_stmt* statement, int index, std::string_view text) {
  // The length is passed, so the view needs no terminating zero. SQLite treats a null data pointer
  // as NULL, not as empty text.
  if (sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK)
    return sqlite_error(db);
  return {};
}

util::Status bind_int(sqlite3* db, sqlite3_stmt* statement, int index, std::int64_t value) {
  if (sqlite3_bind_int64(statement, index, value) != SQLITE_OK) return sqlite_error(db);
  return {};
}

// Absent text is stored as NULL and an empty string as empty text; RowReader::optional_text keeps
// the two apart when reading.
util::Status bind_optional_text(sqlite3* db, sqlite3_stmt* statement, int index,
                                const std::optional<std::string>& text) {
  if (text) return bind_text(db, statement, index, *text);
  if (sqlite3_bind_null(statement, index) != SQLITE_OK) return sqlite_error(db);
  return {};
}

// Steps a statement that returns no rows; gives the number of rows it changed.
util::Result<std::uint64_t> run(sqlite3* db, sqlite3_stmt* statement) {
  int rc;
  // Rows are thrown away, but the statement must be stepped to its end to take full effect.
  // Constraint failures and a lock that outlasts the busy timeout also show up here, as a code
  // other than SQLITE_DONE.
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) return sqlite_error(db);
  // SQLite counts the latest finished insert, update or delete on the connection, so the number
  // has meaning only when `statement` is one of these.
  return static_cast<std::uint64_t>(sqlite3_changes64(db));
}

util::Result<Db> open_history_db(const platform::KnownFolders& folders) {
  auto path = history_db_path(folders);
  if (!path) return util::error(path.error());
  if (auto made = util::create_private_directories(path->parent_path()); !made) return util::error(made.error());
  // SQLite would create the file 0644; made here first, it is the user's alone, and SQLite gives
  // the journal the same mode.
  if (auto made = util::make_private_file(*path); !made) return util::error(made.error());

  sqlite3* raw = nullptr;
  // NOMUTEX drops SQLite's own locking of the connection, so one connection must not be used by
  // two threads at once. Here each stays within the call that opened it.
  int rc = sqlite3_open_v2(path->c_str(), &raw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  Db db(raw);  // SQLite hands out a handle even when opening fails; it must be closed too
  // The handle is null if SQLite could not even allocate it; then only the result code is left to
  // describe the failure.
  if (rc != SQLITE_OK) return util::error(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc));
  // A lock held by another connection is retried for up to 5 seconds before the statement fails as
  // busy.
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  // Makes SQLite overwrite deleted content with zeros. It is set at each open because the setting
  // belongs to the connection, and a failure here fails the open, so no operation deletes without
  // it.
  if (auto set = exec(db.get(), "pragma secure_delete = ON"); !set) return util::error(set.error());
  return db;
}

// The one-time compaction of an older file; failures only reach standard error.
void compact_once(sqlite3* db) {
  // The lambda gathers each possible failure into one status, so that there is a single place to
  // print it and the caller can go on.
  auto compacted = [&]() -> util::Status {
    auto query = prepare(db, "pragma user_version");
    if (!query) return util::error(query.error());
    if (sqlite3_step(query->get()) != SQLITE_ROW) return sqlite_error(db);
    std::int64_t version = sqlite3_column_int64(query->get(), 0);
    query->reset();  // vacuum refuses to run while another statement is active
    // A file that was never marked has version 0, and so does a new one, which is therefore
    // compacted and marked at its first start.
    if (version >= 1) return {};
    // The batch stops at a failure, so the mark is set only after `vacuum` has succeeded;
    // otherwise the next start tries again.
    return exec(db, "vacuum; pragma user_version = 1;");
  }();
  if (!compacted) std::fprintf(stderr, "%s%s\n", kCompactionLine, compacted.error().c_str());
}

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "integer";
    case SQLITE_FLOAT:
      return "real";
    case SQLITE_TEXT:
      return "text";
    case SQLITE_BLOB:
      return "blob";
    default:
      return "null";
  }
}

// Reads one column of the current row as its expected SQLite type; anything else fails the listing.
class RowReader {
 public:
  explicit RowReader(sqlite3_stmt* statement) : statement_(statement) {}

  util::Result<std::string> text(int column) const {
    // The type is checked before the value is fetched, because sqlite3_column_text would convert a
    // number to text without complaint and the mismatch would go unnoticed.
    if (auto wrong = expect(column, SQLITE_TEXT)) return *wrong;
    auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // The byte count is asked for after the text, so it is the length of the UTF-8 form. Building
    // the string from it keeps zero bytes inside the text, and the copy outlives the next step of
    // the statement.
    return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
  }
  util::Result<std::optional<std::string>> optional_text(int column) const {
    // NULL is a successful result holding an empty optional. Any type other than NULL or text is
    // still an error.
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::optional<std::string>();
    auto value = text(column);
    if (!value) return util::error(value.error());
    return std::optional<std::string>(std::move(*value));
  }
  util::Result<std::int64_t> integer(int column) const {
    // No rounding takes place: a stored 2.5 is a real and fails.
    if (auto wrong = expect(column, SQLITE_INTEGER)) return *wrong;
    return static_cast<std::int64_t>(sqlite3_column_int64(statement_, column));
  }

 private:
  std::optional<util::Error> expect(int column, int type) const {
    int found = sqlite3_column_type(statement_, column);
    if (found == type) return std::nullopt;
    // Names the column and both types, for example "column title (index 1) holds null, not text".
    return util::error(std::string("column ") + sqlite3_column_name(statement_, column) + " (index " +
                       std::to_string(column) + ") holds " + type_name(found) + ", not " + type_name(type));
  }
  sqlite3_stmt* statement_;
};

// A summary that does not read as one is dropped; the session is still listed.
util::Result<records::LocalSession> map_session_row(const RowReader& row) {
  // Only unreadable content is forgiven. A summary column holding something other than text or
  // NULL fails the row like any other column.
  auto summary_text = row.optional_text(11);
  if (!summary_text) return util::error(summary_text.error());
  records::LocalSession session;
  if (*summary_text) {
    if (auto summary = records::deserialize_legacy_summary(**summary_text)) session.summary = std::move(*summary);
  }
  // The place in this array is the column index in kListSessions, from id at 0 to created_at at 6.
  std::string* texts[] = {&session.id,           &session.title,    &session.mode,      &session.language,
                          &session.privacy_mode, &session.provider, &session.created_at};
  for (int column = 0; column < 7; ++column) {
    auto value = row.text(column);
    if (!value) return util::error(value.error());
    *texts[column] = std::move(*value);
  }
  auto duration = row.integer(7);
  if (!duration) return util::error(duration.error());
  session.duration_seconds = *duration;
  auto words = row.integer(8);
  if (!words) return util::error(words.error());
  session.word_count = *words;
  auto raw_text = row.optional_text(9);
  if (!raw_text) return util::error(raw_text.error());
  session.raw_text = std::move(*raw_text);
  auto text = row.text(10);
  if (!text) return util::error(text.error());
  session.text = std::move(*text);
  return session;
}

util::Status bind_session(sqlite3* db, sqlite3_stmt* statement, const records::LocalSession& session,
                          const std::optional<std::string>& summary_json) {
  // Array places count from 0 and SQL parameters from 1, so created_at at place 6 is bound as ?7.
  // Text is bound without a copy: `session` and `summary_json` must stay unchanged until the
  // statement has run.
  const std::string* texts[] = {&session.id,           &session.title,    &session.mode,      &session.language,
                                &session.privacy_mode, &session.provider, &session.created_at};
  for (int i = 0; i < 7; ++i)
    if (auto bound = bind_text(db, statement, i + 1, *texts[i]); !bound) return bound;
  if (auto bound = bind_int(db, statement, 8, session.duration_seconds); !bound) return bound;
  if (auto bound = bind_int(db, statement, 9, session.word_count); !bound) return bound;
  if (auto bound = bind_optional_text(db, statement, 10, session.raw_text); !bound) return bound;
  if (auto bound = bind_text(db, statement, 11, session.text); !bound) return bound;
  return bind_optional_text(db, statement, 12, summary_json);
}

// Runs one statement with an optional first parameter; gives the number of changed rows.
template <class Bind>
util::Result<std::uint64_t> run_statement(sqlite3* db, const char* sql, Bind bind) {
  // The statement is finalised when this function returns, so text bound by `bind` need only live
  // until then.
  auto statement = prepare(db, sql);
  if (!statement) return util::error(statement.error());
  if (auto bound = bind(statement->get()); !bound) return util::error(bound.error());
  return run(db, statement->get());
}

// Days since 1970-01-01 to the proleptic Gregorian date (valid for every 64-bit day count used here).
struct CivilDate {
  std::int64_t year;
  unsigned month, day;
};

CivilDate civil_from_days(std::int64_t days) {
  // Moves day 0 to 0000-03-01. With years starting in March, the leap day comes last and does not
  // shift the other months.
  days += 719468;
  // An era is 400 years, or 146097 days. Division truncates toward zero, so negative counts are
  // lowered first: day -1 belongs to era -1, not 0, which keeps day_of_era between 0 and 146096.
  std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  auto day_of_era = static_cast<std::uint64_t>(days - era * 146097);
  // Takes out the leap days so that 365 divides evenly. For 1970-01-01, the shifted count 719468
  // is era 4, day 135080; (135080 - 92 + 3 - 0) / 365 gives year 369 of the era.
  std::uint64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  std::uint64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months are numbered from March as 0; 153 is the length of five months in a row from March. Day
  // 306 gives 1532 / 153 = 10, which is January, and then day 306 - 306 + 1 = 1.
  std::uint64_t mp = (5 * day_of_year + 2) / 153;
  auto day = static_cast<unsigned>(day_of_year - (153 * mp + 2) / 5 + 1);
  auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year before, so they add one: 369 + 1600 + 1 =
  // 1970.
  std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

// Rounds toward negative infinity where `/` rounds toward zero: -1 over 86400000 gives -1 instead
// of 0. `b` must not be 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

util::Result<std::filesystem::path> history_db_path(const platform::KnownFolders& folders) {
  auto base = folders.local_app_data();
  // The roaming folder is used only when there is no local one. A folder that appears or vanishes
  // between runs therefore changes which file is opened.
  if (!base) base = folders.roaming_app_data();
  if (!base) return util::error("Unable to resolve local data directory");
  return *base / "Parlune" / "local.sqlite3";
}

util::Status init_history_store(const platform::KnownFolders& folders) {
  auto db = open_history_db(folders);
  if (!db) return util::error(db.error());
  // The tables must exist before the column and index steps, which both name sessions. This is the
  // only step after opening whose failure fails the start; the later ones are best effort.
  if (auto created = exec(db->get(), kHistorySchema); !created) return created;
  // Adds the column to tables older than it; on every other table this fails as a duplicate column.
  (void)exec(db->get(), "alter table sessions add column raw_text text");
  // Only speeds up listing and pruning; a failure (say a lock held elsewhere) is tried again next start.
  (void)exec(db->get(), kCreatedAtIndex);
  compact_once(db->get());
  return {};
}

util::Status upsert_session(const platform::KnownFolders& folders, const records::LocalSession& session) {
  auto db = open_history_db(folders);
  if (!db) return util::error(db.error());
  // Declared outside the lambda because the statement refers to this text until it has run.
  std::optional<std::string> summary_json;
  if (session.summary) summary_json = records::serialize_legacy_summary(*session.summary);
  auto changed = run_statement(db->get(), kUpsertSession, [&](sqlite3_stmt* statement) {
    return bind_session(db->get(), statement, session, summary_json);
  });
  if (!changed) return util::error(changed.error());
  return {};
}

util::Result<std::vector<records::LocalSession>> list_sessions(const platform::KnownFolders& folders) {
  auto db = open_history_db(folders);
  if (!db) return util::error(db.error());
  auto query = prepare(db->get(), kListSessions);
  if (!query) return util::error(query.error());
  std::vector<records::LocalSession> sessions;
  // Reads whatever row the statement is on, so this one reader serves the whole loop.
  RowReader row(query->get());
  int rc;
  while ((rc = sqlite3_step(query->get())) == SQLITE_ROW) {
    auto session = map_session_row(row);
    // One unreadable row fails the whole listing, and the sessions already read are discarded.
    if (!session) return util::error(session.error());
    sessions.push_back(std::move(*session));
  }
  // The loop also ends on an error such as a lock; without this test, a partial list would pass
  // for a complete one.
  if (rc != SQLITE_DONE) return sqlite_error(db->get());
  return sessions;
}

util::Status delete_session(const platform::KnownFolders& folders, std::string_view session_id) {
  auto db = open_history_db(folders);
  if (!db) return util::error(db.error());
  auto deleted = run_statement(db->get(), "delete from sessions where id = ?1",
                               [&](sqlite3_stmt* statement) { return bind_text(db->get(), statement, 1, session_id); });
  // An id that matches nothing deletes no rows and still counts as success.
  if (!deleted) return util::error(deleted.error());
  return {};
}

util::Status clear_sessions(const platform::KnownFolders& folders) {
  auto db = open_history_db(folders);
  if (!db) return util::error(db.error());
  // The delete is committed before `vacuum` starts, so an error from here can mean that the
  // sessions are gone but the file has not shrunk. Other tables keep their rows.
  return exec(db->get(), "delete from sessions; vacuum;");
}

util::Result<records::PruneResult> prune_sessions(const platform::KnownFolders& folders, const platform::Clock& clock,
                                                  std::optional<std::uint32_t> max_age_days, std::uint32_t max_count) {
  auto db = open_history_db(folders);
  if (!db) return util::error(db.error());
  std::uint64_t deleted = 0;
  // Without an age limit only the count rule applies. The two deletions are committed separately,
  // so a failure of the second leaves the first in effect.
  if (max_age_days) {
    std::string cutoff = prune_cutoff_text(clock.now(), *max_age_days);
    // A strict comparison of text: a session dated exactly at the cutoff stays. It orders by time
    // as long as created_at has the layout prune_cutoff_text writes.
    auto by_age = run_statement(db->get(), "delete from sessions where created_at < ?1",
                                [&](sqlite3_stmt* statement) { return bind_text(db->get(), statement, 1, cutoff); });
    if (!by_age) return util::error(by_age.error());
    deleted += *by_age;
  }
  // Keeps the newest max_count of what the age rule left, so no row is counted twice. With 120
  // sessions, 30 of them too old, and a limit of 50, it deletes 40 and the total is 70. A limit of
  // 0 deletes all.
  auto by_count = run_statement(
      db->get(), "delete from sessions where id not in (select id from sessions order by created_at desc limit ?1)",
      [&](sqlite3_stmt* statement) { return bind_int(db->get(), statement, 1, max_count); });
  if (!by_count) return util::error(by_count.error());
  deleted += *by_count;
  records::PruneResult result;
  result.deleted = deleted;
  return result;
}

std::string prune_cutoff_text(std::chrono::system_clock::time_point now, std::uint32_t max_age_days) {
  using std::chrono::milliseconds;
  constexpr std::int64_t kDayMs = 86'400'000;
  constexpr std::int64_t kYearZeroDays = -719'528;  // 0000-01-01 counted from 1970-01-01
  // At most 4294967295 days, about 3.7e17 ms: the difference cannot overflow 64 bits.
  std::int64_t now_ms = std::chrono::floor<milliseconds>(now).time_since_epoch().count();
  std::int64_t cutoff_ms = now_ms - static_cast<std::int64_t>(max_age_days) * kDayMs;
  // Stops at year 0, because a negative year would print a minus sign and no longer sort as text.
  // The largest age limit gives "0000-01-01T00:00:00.000Z" for a present-day clock.
  if (cutoff_ms < kYearZeroDays * kDayMs) cutoff_ms = kYearZeroDays * kDayMs;

  // Floored, so that ms_of_day is never negative before 1970: -1 ms is day -1 with 86399999 ms, or
  // 23:59:59.999 on 1969-12-31.
  std::int64_t days = floor_div(cutoff_ms, kDayMs);
  std::int64_t ms_of_day = cutoff_ms - days * kDayMs;
  CivilDate date = civil_from_days(days);
  char text[64];
  // Zero padding gives every field a fixed width, which is what makes text order equal time order.
  // A clock at 1970-01-01 with a limit of one day gives "1969-12-31T00:00:00.000Z".
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<long long>(date.year),
                date.month, date.day, static_cast<long long>(ms_of_day / 3'600'000),
                static_cast<long long>(ms_of_day / 60'000 % 60), static_cast<long long>(ms_of_day / 1000 % 60),
                static_cast<long long>(ms_of_day % 1000));
  return text;
}

}  // namespace capture
