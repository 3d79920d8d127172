// The dictation history: one SQLite file, "Parlune/local.sqlite3" under the local application-data
// folder. Every operation opens its own connection and closes it before returning, so nothing is kept
// between calls; errors are SQLite's or the operating system's own texts, passed on unchanged.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/known_folders.h"
#include "records/capture_records.h"
#include "records/history_records.h"
#include "util/result.h"

namespace capture {

// At most this many sessions are listed, newest first.
inline constexpr int kListedSessions = 100;

// The database file; the roaming folder stands in when the local one is unknown.
util::Result<std::filesystem::path> history_db_path(const platform::KnownFolders& folders);

// Start-up preparation: tables, the raw_text migration, the created_at index and the one-time
// compaction. Only a failure to open the file or to create the tables is an error.
util::Status init_history_store(const platform::KnownFolders& folders);

// Inserts the session, or replaces every column of the row with the same id.
util::Status upsert_session(const platform::KnownFolders& folders, const records::LocalSession& session);

util::Result<std::vector<records::LocalSession>> list_sessions(const platform::KnownFolders& folders);

// An id that matches no row is no error.
util::Status delete_session(const platform::KnownFolders& folders, std::string_view session_id);

// Empties the sessions table (the other tables stay) and compacts the file.
util::Status clear_sessions(const platform::KnownFolders& folders);

// Deletes sessions older than `max_age_days` (when given), then all but the newest `max_count`.
util::Result<records::PruneResult> prune_sessions(const platform::KnownFolders& folders, const platform::Clock& clock,
                                                  std::optional<std::uint32_t> max_age_days, std::uint32_t max_count);

// The age rule's cut-off as created_at text ("2025-03-01T08:05:09.042Z"): `now` minus whole days.
// A cut-off before 0000-01-01 is clamped to that instant, which no session's text sorts below.
std::string prune_cutoff_text(std::chrono::system_clock::time_point now, std::uint32_t max_age_days);

}  // namespace capture
