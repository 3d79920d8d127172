// The history store with a large history (100,000 sessions): listing the newest hundred and saving
// one more, each through its own connection as the commands do. The "/scan" listing drops the
// created_at index first, to show what the listing costs without it.
// In a small process glibc hands each closed connection's page cache back to the system and the
// next call faults it in again (costly on virtual machines); a long-running program keeps its heap.
// GLIBC_TUNABLES=glibc.malloc.trim_threshold=268435456 shows the figures without that effect.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "capture/storage.h"
#include "platform/fake/fake_platform.h"
#include "support/temp_dir.h"

namespace {

constexpr int kStored = 100'000;

// A store filled with kStored sessions of dictation-sized texts, ten minutes apart.
struct FilledStore {
  testing_support::TempDir temp;
  platform::fake::FakeFolders folders;

  explicit FilledStore(bool keep_index) {
    folders.local = temp.path() / "local";
    if (!capture::init_history_store(folders)) std::abort();
    sqlite3* db = nullptr;
    sqlite3_open(capture::history_db_path(folders)->c_str(), &db);
    std::string sql =
        "begin;"
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < " +
        std::to_string(kStored - 1) +
        ") "
        "insert into sessions select 'session-' || i, 'Note ' || i, 'dictation', 'en', 'local-only', "
        "'local-whisper', strftime('%Y-%m-%dT%H:%M:%fZ', 1600000000 + ((i * 7919) % 100000) * 600, 'unixepoch'), "
        "30, 120, replace(hex(zeroblob(120)), '00', 'word '), replace(hex(zeroblob(120)), '00', 'Word '), null "
        "from n;"
        "commit;";
    if (!keep_index) sql += "drop index if exists sessions_created_at;";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    sqlite3_close(db);
  }
};

void list_sessions(benchmark::State& state, bool keep_index) {
  FilledStore store(keep_index);
  for (auto _ : state) {
    auto listed = capture::list_sessions(store.folders);
    if (!listed || listed->size() != 100) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(listed);
  }
}
BENCHMARK_CAPTURE(list_sessions, indexed, true)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(list_sessions, scan, false)->Unit(benchmark::kMillisecond)->Repetitions(5);

void save_session(benchmark::State& state) {
  FilledStore store(true);
  records::LocalSession session;
  session.title = "Note";
  session.mode = "dictation";
  session.language = "en";
  session.privacy_mode = "local-only";
  session.provider = "local-whisper";
  session.created_at = "2026-12-17T07:35:00.000Z";
  session.duration_seconds = 30;
  session.word_count = 120;
  session.raw_text = std::string(600, 'w');
  session.text = std::string(600, 'W');
  long n = 0;
  for (auto _ : state) {
    session.id = "new-" + std::to_string(n++);
    if (!capture::upsert_session(store.folders, session)) state.SkipWithError("saving failed");
  }
}
BENCHMARK(save_session)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
