// Session history commands over the SQLite store.
#include "shell/command_support.h"

namespace shell::handlers {

Answer prune_sessions(const App&, CommandArgs& args) {
  PARLUNE_OPT(max_age_days, std::uint32_t, "maxAgeDays");
  PARLUNE_ARG(max_count, std::uint32_t, "maxCount");
  (void)max_age_days, (void)max_count;
  return not_built("prune_sessions");
}

Answer delete_session(const App&, CommandArgs& args) {
  PARLUNE_ARG(session_id, std::string, "sessionId");
  (void)session_id;
  return not_built("delete_session");
}

Answer clear_sessions(const App&, CommandArgs&) { return not_built("clear_sessions"); }

Answer save_session(const App&, CommandArgs& args) {
  PARLUNE_ARG(session, records::LocalSession, "session");
  (void)session;
  return not_built("save_session");
}

Answer list_sessions(const App&, CommandArgs&) { return not_built("list_sessions"); }

}  // namespace shell::handlers
