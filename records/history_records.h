// Records of the dictation history: one saved session, as the page sends it to be saved and gets it
// back in the listing, and the summary a session may carry (kept as JSON text in the database).
// The native half checks none of the values; the page validates them on its side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "records/json.h"

namespace records {

struct LegacySummary {
  std::string summary;
  std::vector<std::string> decisions;
  std::vector<std::string> action_items;
  std::vector<std::string> questions;

  static constexpr std::string_view json_name = "LegacySummary";
  static constexpr auto json_fields = std::tuple{
      json::field(&LegacySummary::summary, "summary"),
      json::field(&LegacySummary::decisions, "decisions"),
      json::field(&LegacySummary::action_items, "actionItems"),
      json::field(&LegacySummary::questions, "questions"),
  };
  bool operator==(const LegacySummary&) const = default;
};

struct LocalSession {
  std::string id;
  std::string title;
  std::string mode;
  std::string language;
  std::string privacy_mode;
  std::string provider;
  std::string created_at;
  std::int64_t duration_seconds = 0;
  std::int64_t word_count = 0;
  std::optional<std::string> raw_text;
  std::string text;
  std::optional<LegacySummary> summary;

  static constexpr std::string_view json_name = "LocalSession";
  static constexpr auto json_fields = std::tuple{
      json::field(&LocalSession::id, "id"),
      json::field(&LocalSession::title, "title"),
      json::field(&LocalSession::mode, "mode"),
      json::field(&LocalSession::language, "language"),
      json::field(&LocalSession::privacy_mode, "privacyMode"),
      json::field(&LocalSession::provider, "provider"),
      json::field(&LocalSession::created_at, "createdAt"),
      json::field(&LocalSession::duration_seconds, "durationSeconds"),
      json::field(&LocalSession::word_count, "wordCount"),
      json::field(&LocalSession::raw_text, "rawText"),
      json::field(&LocalSession::text, "text"),
      json::field(&LocalSession::summary, "summary"),
  };
  bool operator==(const LocalSession&) const = default;
};

// One element of the `list_sessions` answer; the answer is the compact array of them.
inline std::string serialize_local_session(const LocalSession& s) { return json::write_compact(s); }

// Also the text stored in the `summary_json` column.
inline std::string serialize_legacy_summary(const LegacySummary& s) { return json::write_compact(s); }

// The argument `session` of `save_session`.
inline util::Result<LocalSession> deserialize_local_session(const json::Value& v) {
  return json::read_arg<LocalSession>(v);
}

inline util::Result<LegacySummary> legacy_summary_from_value(const json::Value& v) {
  return json::read_arg<LegacySummary>(v);
}

// The text of a `summary_json` column.
inline util::Result<LegacySummary> deserialize_legacy_summary(std::string_view text) {
  return json::read_text<LegacySummary>(text);
}

}  // namespace records
