// Child processes without a shell: started into a process group of their own, standard input
// from /dev/null, both output streams captured in full. The pipes are drained while waiting, so a
// child that writes more than a pipe holds never stalls; a time limit kills the whole group.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace util {

struct ProcessCommand {
  std::filesystem::path program;  // run as given, never searched on PATH
  std::vector<std::string> args;  // without the program itself
  // Where the child runs; empty: where the caller runs. A relative `program` still names the file
  // relative to the caller's folder.
  std::filesystem::path folder = {};
};

// A child that ended by itself. A child ended by a signal reports 128 + the signal number, as a
// POSIX shell would.
struct FinishedRun {
  int exit_code = 0;
  std::string out;
  std::string err;
};

struct RunOutcome {
  bool timed_out = false;  // killed at the limit; `run` is then empty
  bool stopped = false;    // killed because `stop` asked for it; `run` is then empty
  FinishedRun run;
};

// The outcome, or the operating system's error text when the program could not be started (for
// example "No such file or directory", "Permission denied", "Exec format error") or waited for.
// Without a limit it waits as long as the child runs; with one, only a run longer than the limit
// is killed (exactly the limit does not count). `stop`, when given, is asked every few tens of
// milliseconds; once it answers true the child's whole process group is killed (the program is
// quitting). The child is also killed should the calling thread end first, even by a forced end of
// the whole program, so no child outlives it.
Result<RunOutcome> run_process(const ProcessCommand& command,
                               std::optional<std::chrono::milliseconds> limit = std::nullopt,
                               const std::function<bool()>& stop = {});

}  // namespace util
