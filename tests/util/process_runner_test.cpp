/*
 * Starts real child processes through util::run_process and checks what the caller learns about
 * them and what is left running afterwards. Most tests link a fake engine into a temporary folder
 * under a name that selects its behaviour. An error result means the child never started; once it
 * runs, a non-zero exit, a signal, a time-out and a stop are all reported inside a successful
 * outcome.
 */
#include "util/process_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "support/fake_engine.h"
#include "support/temp_dir.h"

namespace {

using testing_support::link_fake_engine;
using namespace std::chrono_literals;

TEST(ProcessRunner, CollectsExitCodeAndBothStreams) {
  testing_support::TempDir dir;
  auto outcome = util::run_process({link_fake_engine(dir.path(), "plain-error"), {"-x"}});
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_FALSE(outcome->timed_out);
  EXPECT_EQ(outcome->run.exit_code, 3);
  EXPECT_EQ(outcome->run.err, "error: failed to read the audio file\n");
  EXPECT_EQ(outcome->run.out, "");
}

// Each stream carries 4,194,304 bytes, far more than a pipe holds, so both have to be drained
// while the child runs. Reading one to its end first would leave the child blocked on the other
// until the 20 s limit.
TEST(ProcessRunner, OutputBeyondThePipeSizeIsNotATimeOut) {
  testing_support::TempDir dir;
  auto outcome = util::run_process({link_fake_engine(dir.path(), "large-output"), {}}, 20s);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_FALSE(outcome->timed_out);
  EXPECT_EQ(outcome->run.exit_code, 0);
  EXPECT_EQ(outcome->run.out.size(), 4u << 20);
  EXPECT_EQ(outcome->run.err.size(), 4u << 20);
}

TEST(ProcessRunner, KillsAChildThatOutlivesItsLimit) {
  testing_support::TempDir dir;
  auto outcome = util::run_process({link_fake_engine(dir.path(), "sleep"), {}}, 200ms);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_TRUE(outcome->timed_out);
}

// Signal 11 is SIGSEGV, so the expected code is 139, as a shell would report it.
TEST(ProcessRunner, SignalDeathReadsAs128PlusTheSignal) {
  testing_support::TempDir dir;
  auto outcome = util::run_process({link_fake_engine(dir.path(), "crash"), {}});
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->run.exit_code, 128 + 11);
}

// A quit ends the engine with everything it started, whichever of its processes is still running.
TEST(ProcessRunner, StopKillsTheChildsWholeProcessGroup) {
  testing_support::TempDir dir;
  auto program = link_fake_engine(dir.path(), "stall");
  std::optional<std::pair<pid_t, pid_t>> pids;
  // With no time limit, the callback is what ends this stalled run. It also fills pids, which the
  // checks below need after the processes are gone.
  auto outcome = util::run_process({program, {}}, std::nullopt, [&] {
    pids = testing_support::fake_engine_pids(program);
    return pids.has_value();  // stop as soon as both processes run
  });
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_TRUE(outcome->stopped);
  EXPECT_FALSE(outcome->timed_out);
  ASSERT_TRUE(pids);
  // The engine is run_process's own child and has to be gone on return. Its helper is not, so it
  // may take a moment longer to disappear.
  EXPECT_TRUE(testing_support::process_gone(pids->first));
  EXPECT_TRUE(testing_support::eventually([&] { return testing_support::process_gone(pids->second); }))
      << "the engine's helper outlived the stop";
}

// Killed with SIGKILL, the caller cannot clean up; the child must still not outlive it.
TEST(ProcessRunner, ChildDoesNotOutliveAForcedEndOfItsCaller) {
  testing_support::TempDir dir;
  auto program = link_fake_engine(dir.path(), "stall");
  pid_t caller = ::fork();
  ASSERT_GE(caller, 0);
  // The forked copy leaves through _exit, which skips destructors; otherwise it would remove the
  // temporary folder the parent still uses.
  if (caller == 0) {
    (void)util::run_process({program, {}});
    ::_exit(0);
  }
  std::optional<std::pair<pid_t, pid_t>> pids;
  bool started =
      testing_support::eventually([&] { return (pids = testing_support::fake_engine_pids(program)).has_value(); });
  ::kill(caller, SIGKILL);
  ::waitpid(caller, nullptr, 0);
  // Checked only after the caller is killed and reaped, so a failure here leaves no forked copy
  // behind.
  ASSERT_TRUE(started) << "the stalled engine never wrote its process ids";
  EXPECT_TRUE(testing_support::eventually([&] { return testing_support::process_gone(pids->first); }))
      << "the engine outlived the program that started it";
  ::kill(-pids->first, SIGKILL);  // the helper has no such guard; it is this test's to end
}

// The engine loads modules from the folder it runs in, so its folder is chosen by the caller; a
// relative program name still means the file beside the caller.
TEST(ProcessRunner, RunsTheChildInTheFolderAskedFor) {
  testing_support::TempDir dir;
  const auto folder = dir.path() / "engine";
  std::filesystem::create_directory(folder);
  auto outcome = util::run_process({"/bin/pwd", {}, folder});
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->run.out, folder.string() + "\n");

  // The current folder belongs to the whole process, so it is restored before any assertion can
  // leave the test.
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  std::ofstream("relative-program") << "#!/bin/sh\npwd\n";
  ::chmod("relative-program", 0755);
  // The script exists only in the caller's folder. Looking the name up after the change to the
  // engine folder would not find it.
  outcome = util::run_process({"./relative-program", {}, folder});
  std::filesystem::current_path(here);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->run.out, folder.string() + "\n");

  outcome = util::run_process({"/bin/pwd", {}, dir.path() / "missing"});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "No such file or directory");
}

struct StartFailure {
  const char* name;
  const char* content;  // nullptr: no file at all
  unsigned mode;
  const char* text;
};

class ProcessStartFailure : public testing::TestWithParam<StartFailure> {};

TEST_P(ProcessStartFailure, GivesTheSystemText) {
  testing_support::TempDir dir;
  const auto& c = GetParam();
  auto program = dir.path() / c.name;
  if (c.content) {
    // The temporary stream closes at the end of this statement. A file still open for writing
    // could not be executed and would give "Text file busy" instead of the expected text.
    std::ofstream(program) << c.content;
    ::chmod(program.c_str(), c.mode);
  }
  auto outcome = util::run_process({program, {}});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), c.text);
}

// A script whose interpreter is missing gives the same text as a missing program, although the
// file itself exists and is executable. The garbage case also shows that a file of unknown format
// is not handed to a shell instead.
INSTANTIATE_TEST_SUITE_P(Cases, ProcessStartFailure,
                         testing::Values(StartFailure{"missing", nullptr, 0, "No such file or directory"},
                                         StartFailure{"not-executable", "data", 0644, "Permission denied"},
                                         StartFailure{"garbage", "\x01\x02\x03\x04 not a program", 0755,
                                                      "Exec format error"},
                                         StartFailure{"bad-interpreter", "#!/nonexistent/sh\n", 0755,
                                                      "No such file or directory"}));

}  // namespace
