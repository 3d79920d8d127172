#include "util/process_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

TEST(ProcessRunner, SignalDeathReadsAs128PlusTheSignal) {
  testing_support::TempDir dir;
  auto outcome = util::run_process({link_fake_engine(dir.path(), "crash"), {}});
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->run.exit_code, 128 + 11);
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
    std::ofstream(program) << c.content;
    ::chmod(program.c_str(), c.mode);
  }
  auto outcome = util::run_process({program, {}});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessStartFailure,
                         testing::Values(StartFailure{"missing", nullptr, 0, "No such file or directory"},
                                         StartFailure{"not-executable", "data", 0644, "Permission denied"},
                                         StartFailure{"garbage", "\x01\x02\x03\x04 not a program", 0755,
                                                      "Exec format error"},
                                         StartFailure{"bad-interpreter", "#!/nonexistent/sh\n", 0755,
                                                      "No such file or directory"}));

}  // namespace
