// Session history commands: each reads its arguments, then runs one operation of the history store
// on the main thread. The store resolves its own file (never the data directory override).
#include "capture/storage.h"
#include "shell/command_support.h"

namespace shell::handlers {

Answer prune_sessions(const App& app, CommandArgs& args) {
  PARLUNE_OPT(max_age_days, std::uint32_t, "maxAgeDays");
  PARLUNE_ARG(max_count, std::uint32_t, "maxCount");
  auto pruned = capture::prune_sessions(app.folders(), app.clock(), max_age_days, max_count);
  if (!pruned) return util::error(pruned.error());
  return value(*pruned);
}

Answer delete_session(const App& app, CommandArgs& args) {
  PARLUNE_ARG(session_id, std::string, "sessionId");
  if (auto deleted = capture::delete_session(app.folders(), session_id); !deleted) return util::error(deleted.error());
  return null_answer();
}

Answer clear_sessions(const App& app, CommandArgs&) {
  if (auto cleared = capture::clear_sessions(app.folders()); !cleared) return util::error(cleared.error());
  return null_answer();
}

Answer save_session(const App& app, CommandArgs& args) {
  PARLUNE_ARG(session, records::LocalSession, "session");
  if (auto saved = capture::upsert_session(app.folders(), session); !saved) return util::error(saved.error());
  return null_answer();
}

Answer list_sessions(const App& app, CommandArgs&) {
  auto sessions = capture::list_sessions(app.folders());
  if (!sessions) return util::error(sessions.error());
  return value(*sessions);
}

}  // namespace shell::handlers
