// The command access table: what the pages may call, from which window and origin.
#include "config/command_access.h"

#include <gtest/gtest.h>

namespace {

// One question to the table: a command key, the label of the calling window, and whether the page
// comes from the app's own origin.
struct AccessCase {
  const char* key;
  const char* label;
  bool app_origin;
  bool allowed;
};

class CommandAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(CommandAccess, DecidesByKeyWindowAndOrigin) {
  const AccessCase& c = GetParam();
  EXPECT_EQ(config::command_allowed(config::command_access_table(), c.key, c.label, c.app_origin), c.allowed)
      << c.key << " from " << c.label;
}

// HoldsTheGrantedKeysAndEntries requires each entry to name both windows, so a refusal for
// "companion" or "main" at the app's origin means that the key has no entry, not that the other
// window holds the right. The last five cases turn this round: their keys are granted, and the
// origin or the label alone causes the refusal. "main2" shows that a label must match whole, not
// just at its start.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandAccess,
    ::testing::Values(
        // The companion may move, size, show, hide, focus and drag itself...
        AccessCase{"window:set_size", "companion", true, true},
        AccessCase{"window:set_position", "companion", true, true}, AccessCase{"window:show", "companion", true, true},
        AccessCase{"window:hide", "companion", true, true}, AccessCase{"window:set_focus", "companion", true, true},
        AccessCase{"window:start_dragging", "companion", true, true},
        // ...but not keep itself on top or close itself.
        AccessCase{"window:set_always_on_top", "companion", true, false},
        AccessCase{"window:close", "companion", true, false}, AccessCase{"window:destroy", "main", true, false},
        AccessCase{"window:minimize", "main", true, false}, AccessCase{"window:set_title", "main", true, false},
        // Shortcuts one at a time only.
        AccessCase{"global_shortcut:register", "main", true, true},
        AccessCase{"global_shortcut:unregister", "main", true, true},
        AccessCase{"global_shortcut:is_registered", "main", true, true},
        AccessCase{"global_shortcut:register_all", "main", true, false},
        AccessCase{"global_shortcut:unregister_all", "main", true, false},
        AccessCase{"window:available_monitors", "companion", true, true},
        AccessCase{"window:available_monitors", "main", true, true}, AccessCase{"process:exit", "main", true, false},
        AccessCase{"process:restart", "main", true, false}, AccessCase{"updater:check", "main", true, false},
        AccessCase{"deep_link:register", "main", true, false}, AccessCase{"event:emit_to", "main", true, true},
        AccessCase{"event:listen", "companion", true, true}, AccessCase{"app:version", "main", true, true},
        // A foreign page or another window has no rights at all.
        AccessCase{"window:show", "main", false, false}, AccessCase{"event:emit", "companion", false, false},
        AccessCase{"window:show", "settings", true, false}, AccessCase{"window:show", "", true, false},
        AccessCase{"window:show", "main2", true, false}));

// With 104 entries under 103 keys, at least one key has more than one entry. Granting or dropping
// a command changes these counts, so they have to be updated together with the table.
TEST(CommandAccessTable, HoldsTheGrantedKeysAndEntries) {
  const auto& table = config::command_access_table();
  EXPECT_EQ(table.entries.size(), 103u);
  EXPECT_EQ(table.entry_count(), 104u);
  for (const auto& [key, entries] : table.entries)
    for (const auto& entry : entries) {
      EXPECT_TRUE(entry.local_only) << key;
      // Vectors compare in order, so "companion" has to come before "main" in each entry.
      EXPECT_EQ(entry.windows, (std::vector<std::string>{"companion", "main"})) << key;
    }
}

// One pattern, one text and whether the pattern covers the whole text.
struct GlobCase {
  const char* pattern;
  const char* text;
  bool match;
};

class Glob : public ::testing::TestWithParam<GlobCase> {};

TEST_P(Glob, Matches) { EXPECT_EQ(config::glob_match(GetParam().pattern, GetParam().text), GetParam().match); }

// The match is anchored at both ends: "main" takes neither "mai" nor "mainx". A "*" may stand for
// no characters at all, as with the empty text, and "?" takes one. For "c*x" no split of
// "companion" leaves a final "x", so trying longer stretches for the star has to end in a refusal.
INSTANTIATE_TEST_SUITE_P(Patterns, Glob,
                         ::testing::Values(GlobCase{"main", "main", true}, GlobCase{"main", "mai", false},
                                           GlobCase{"main", "mainx", false}, GlobCase{"*", "", true},
                                           GlobCase{"m*n", "main", true}, GlobCase{"m?in", "main", true},
                                           GlobCase{"*ion", "companion", true}, GlobCase{"c*x", "companion", false}));

}  // namespace
