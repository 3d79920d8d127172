/*
 * Checks the local transcription path at two levels. The rule tests call the engine helpers with
 * plain values and compare language codes, prompts, command lines, exit texts and cleaned
 * transcripts. The Transcribe tests run transcribe_quiren end to end against a fake engine in a
 * child process: a test links one or more programs with a named behaviour, publishes their paths
 * through environment variables, runs the request, then looks at the answer, the stored backend
 * profile and the work folder. The environment must be set up before the call, and a profile
 * written by one call steers the next one in the same fixture.
 */
#include "engine/local_transcription.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/backend_profile_file.h"
#include "support/engine_fixture.h"
#include "support/fake_engine.h"
#include "support/umask_guard.h"
#include "util/base64.h"

namespace {

namespace fs = std::filesystem;
using testing_support::EngineFixture;
using testing_support::fake_engine_args;
using testing_support::link_fake_engine;
using testing_support::write_file;

// The engine loads the CPU modules it finds in the folder it runs in: it runs in its own.
TEST(TranscriptionRules, TheEngineRunsInItsOwnFolder) {
  const auto command = engine::engine_command({"/opt/parlune/quiren/whisper-cli"}, {"-h"});
  EXPECT_EQ(command.folder, fs::path("/opt/parlune/quiren"));
  // A relative program path is resolved against the current directory first, so the child gets an
  // absolute folder.
  const auto relative = engine::engine_command({"quiren/whisper-cli"}, {});
  EXPECT_EQ(relative.folder, fs::current_path() / "quiren");
}

TEST(TranscriptionRules, Language) {
  for (const char* kept : {"auto", "zh", "ja", "es", "it", "nl", "pt", "fr", "de", "ko", "vi", "en"})
    EXPECT_EQ(engine::engine_language(kept), kept);
  // Matching is exact: other case, a region suffix, an empty string and a leading space all miss,
  // and a miss gives "en" instead of an error. "ru" is well formed but outside the accepted set,
  // so it misses too.
  for (const char* other : {"EN", "en-US", "", " de", "ru"}) EXPECT_EQ(engine::engine_language(other), "en");
}

// Profile names are case-sensitive, and an unknown or empty one falls back to fast, so "Quality"
// decodes with fast, not quality.
TEST(TranscriptionRules, Profile) {
  EXPECT_EQ(engine::decoding_profile("quality"), engine::DecodingProfile::quality);
  EXPECT_EQ(engine::decoding_profile("balanced"), engine::DecodingProfile::balanced);
  EXPECT_EQ(engine::decoding_profile("Quality"), engine::DecodingProfile::fast);
  EXPECT_EQ(engine::decoding_profile(""), engine::DecodingProfile::fast);
}

struct PromptCase {
  const char* name;
  std::string language;
  std::vector<std::string> terms;
  // nullopt means that no prompt may be built at all, which differs from an empty prompt.
  std::optional<std::string> prompt;
};

class Prompt : public testing::TestWithParam<PromptCase> {};

TEST_P(Prompt, Builds) { EXPECT_EQ(engine::build_prompt(GetParam().language, GetParam().terms), GetParam().prompt); }

// Gives n distinct terms, t0 to t(n-1), so that removing duplicates cannot shorten the list.
std::vector<std::string> numbered(int n) {
  std::vector<std::string> terms;
  for (int i = 0; i < n; ++i) terms.push_back("t" + std::to_string(i));
  return terms;
}

// The prompt expected for numbered(n) outside the CJK style: joined(3) is "t0, t1, t2.".
std::string joined(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? ", t" : "t") + std::to_string(i);
  return out + ".";
}

// "auto" gives no prompt whatever the terms. Duplicates are found ignoring case, also beyond
// ASCII, and the first spelling stays; blank terms drop out. Japanese takes its own separator and
// full stop. Of 40 terms the first 30 remain. A term of 299 characters fits, making 300 with the
// full stop, while one of 300 does not; the short term after it is not used in its place, so the
// result is no prompt.
INSTANTIATE_TEST_SUITE_P(
    Cases, Prompt,
    testing::Values(PromptCase{"auto", "auto", numbered(10), std::nullopt},
                    PromptCase{"dedupe", "de", {"Kubernetes", "kubernetes", "  ", "Grafana"}, "Kubernetes, Grafana."},
                    PromptCase{"cjk", "ja", {"東京", "大阪"}, "東京、大阪。"},
                    PromptCase{"thirty", "en", numbered(40), joined(30)},
                    PromptCase{"unicode_case", "en", {"ÉCOLE", "école"}, "ÉCOLE."},
                    PromptCase{"fits", "en", {std::string(299, 'x')}, std::string(299, 'x') + "."},
                    PromptCase{"too_long", "en", {std::string(300, 'x'), "short"}, std::nullopt},
                    PromptCase{"none", "en", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TranscriptionRules, CommandLine) {
  engine::EngineRunRequest r{"m.bin", "in.wav", "out", "de", "Term.", engine::DecodingProfile::quality};
  // The second argument adds -ng, which tells whisper.cpp to leave the GPU alone. The quality
  // profile sets 5 for both -bo and -bs and adds the -mc, -sow and -ml group; the prompt comes
  // last, with the flag that carries it through the whole run.
  EXPECT_EQ(engine::whisper_cli_args(r, true),
            (std::vector<std::string>{"-m", "m.bin", "-f", "in.wav", "-l", "de", "-otxt", "-of", "out", "-np", "-nt",
                                      "--temperature", "0", "--suppress-nst", "-ng", "-bo", "5", "-bs", "5", "-mc",
                                      "224", "-sow", "-ml", "96", "--prompt", "Term.", "--carry-initial-prompt"}));
  r.prompt.reset();
  r.profile = engine::DecodingProfile::fast;
  auto args = engine::whisper_cli_args(r, false);
  // Looking at the last four arguments proves two things at once: the fast profile uses 1 for both
  // values, and neither the quality group nor a prompt follows them.
  EXPECT_EQ(std::vector<std::string>(args.end() - 4, args.end()), (std::vector<std::string>{"-bo", "1", "-bs", "1"}));
  EXPECT_EQ(std::count(args.begin(), args.end(), "-ng"), 0);
}

struct ClassifyCase {
  int exit_code;
  // The order here is err, then out, while the run passed to the classifier takes out before err;
  // the test swaps them by name.
  std::string err, out;
  bool gpu_failure;
};

class Classify : public testing::TestWithParam<ClassifyCase> {};

TEST_P(Classify, NeedsBothWordsOnOneLine) {
  const auto& c = GetParam();
  EXPECT_EQ(engine::classify_engine_failure({c.exit_code, c.out, c.err}), c.gpu_failure);
}

// A failure needs a backend word and a failure word on the same line, in either stream and in any
// case. "vulkan ready" followed by "error: bad audio" on the next line does not count, since the
// audio is at fault there. Exit code 0 is no failure even with both words present, and a byte that
// is not valid UTF-8 does not stop the search.
INSTANTIATE_TEST_SUITE_P(Cases, Classify,
                         testing::Values(ClassifyCase{3, "ggml_vulkan: device lost: ERROR", "", true},
                                         ClassifyCase{0, "vulkan error", "", false},
                                         ClassifyCase{3, "vulkan ready\r\nerror: bad audio", "", false},
                                         ClassifyCase{3, "", "CUDA out of memory", true},
                                         ClassifyCase{3, "plain failure", "", false},
                                         ClassifyCase{1, "GPU: Unsupported \xFF", "", true}));

TEST(TranscriptionRules, ExitMessages) {
  EXPECT_EQ(engine::exit_status_text(1), "exit code: 1");
  // Small codes read best in decimal, Windows status values in hex.
  EXPECT_EQ(engine::exit_status_text(0xC0000005u), "exit code: 0xc0000005");
  // As a signed int this status is negative, -1073741701, so the error text has to go back to the
  // unsigned value to print 0xC000007B.
  util::FinishedRun status{static_cast<int>(0xC000007Bu), "", ""};
  EXPECT_EQ(engine::engine_exit_error(status, "https://site"),
            "The local engine could not start (exit code 0xC000007B): a file it needs is missing. Reinstall Parlune "
            "from https://site, then try again.");
  // Code 127 alone is not enough for the "file is missing" text: the error output must also carry
  // the loader's message. The run below with just "not found" gets the general text.
  util::FinishedRun loader{127, "", "x: error while loading shared libraries: libz.so"};
  EXPECT_EQ(engine::engine_exit_error(loader, "https://site"),
            "The local engine could not start (exit code 127): a file it needs is missing. Reinstall Parlune from "
            "https://site, then try again.");
  EXPECT_EQ(engine::engine_exit_error({127, "", "not found"}, "s"),
            "Quiren transcription failed (exit code: 127). Check that the selected local model can run on this device, "
            "or switch to a smaller tier.");
  // Null stands for having no finished run to judge, and it counts as a GPU failure. So does the
  // loader failure, although its output names no GPU word: a build that cannot load is a reason to
  // try the other one.
  EXPECT_TRUE(engine::is_gpu_run_failure(nullptr));
  EXPECT_TRUE(engine::is_gpu_run_failure(&loader));
}

TEST(TranscriptionRules, CleanTranscript) {
  // Without time stamps the lines are trimmed, blank ones and the engine's own log lines are
  // dropped, and the rest is joined with single spaces.
  EXPECT_EQ(engine::clean_transcript(" one\r\n\nwhisper_init_from_file x\n  two  \n   \n"), "one two");
  // A time stamp switches to keeping the layout: line breaks and the double space after the
  // bracket survive, and just the final line break goes.
  EXPECT_EQ(engine::clean_transcript("[00:00.000 --> 00:02.000]  hi\nthere\n"), "[00:00.000 --> 00:02.000]  hi\nthere");
  EXPECT_EQ(engine::clean_transcript(""), "");
  // A byte that is not valid UTF-8 becomes U+FFFD, the three bytes EF BF BD, so the text can still
  // be sent on as JSON.
  EXPECT_EQ(engine::transcript_from_stdout("a\xFF"), "a\xEF\xBF\xBD");
}

// The decision table, with the fake engine as a real child process.
class Transcribe : public testing::Test {
 protected:
  // The base state is a request that would succeed: a model installed, audio that decodes and no
  // model id, so the selection applies. A test then breaks the one piece it is about.
  Transcribe() {
    f.install("tiny");
    request.audio_base64 = util::base64_encode("RIFF fake wav");
    request.language = "en";
  }
  // A later call points the variable at another program, so one test can walk through several
  // behaviours. The returned path is the key for reading the arguments the program was started
  // with.
  fs::path cpu(const std::string& behaviour) {
    auto p = link_fake_engine(f.temp.path() / "cpu", behaviour);
    f.env.vars["PARLUNE_WHISPER_CLI"] = p.string();
    return p;
  }
  // The GPU build is considered together with a graphics card, so this also reports one with
  // 8589934592 bytes, 8 GiB. It leaves the CPU variable alone: a test that expects a fallback has
  // to call cpu() as well.
  fs::path gpu(const std::string& behaviour) {
    f.facts.controllers_json = R"([{"Name":"Card","AdapterRAM":8589934592}])";
    auto p = link_fake_engine(f.temp.path() / "gpu", behaviour);
    f.env.vars["PARLUNE_WHISPER_CLI_VULKAN"] = p.string();
    return p;
  }
  // Reads the stored profile afresh on every call; empty means that none was written.
  std::optional<records::BackendBenchmarkCache> profile() { return engine::load_backend_profile(f.ctx); }
  // fs::is_empty throws when the folder does not exist, so use this just where the run got far
  // enough to create it.
  bool work_folder_empty() { return fs::is_empty(f.work()); }

  EngineFixture f;
  engine::TranscribeRequest request;
};

TEST_F(Transcribe, CpuSuccessReadsTheTextFile) {
  auto program = cpu("ok");
  auto result = engine::transcribe_quiren(f.ctx, request);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->text, "Hello from the fake engine.");
  EXPECT_EQ(result->binary_path, program.string());
  EXPECT_EQ(result->model_path, (f.models() / "ggml-tiny.bin").string());
  EXPECT_EQ(result->backend, "cpu");
  EXPECT_EQ(result->backend_label, "CPU optimized");
  auto args = fake_engine_args(program);
  // Guards the indexes below. The command line starts with -m, the model, -f, the input, and
  // reaches -ng as its fifteenth entry, index 14.
  ASSERT_GE(args.size(), 15u);
  EXPECT_EQ(args[1], (f.models() / "ggml-tiny.bin").string());
  // rfind with position 0 is a prefix test: the input's name goes on after "input-" with a part
  // that differs per call.
  EXPECT_EQ(args[3].rfind((f.work() / "input-").string(), 0), 0u);
  EXPECT_EQ(args[14], "-ng");
  EXPECT_TRUE(work_folder_empty());
}

TEST_F(Transcribe, WorkFolderIsTheUsersAloneWhateverTheUmask) {
  cpu("ok");
  // With a umask of 0 nothing is masked out, so a folder made with default rights would be open to
  // everyone. 0700 can then come just from rights set on purpose.
  testing_support::UmaskGuard open_mask(0);
  auto result = engine::transcribe_quiren(f.ctx, request);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(testing_support::mode_of(f.work()), 0700u);
}

TEST_F(Transcribe, StdoutStandsInForAMissingOrBrokenTextFile) {
  cpu("stdout-only");
  EXPECT_EQ(engine::transcribe_quiren(f.ctx, request)->text, "hello from stdout");
  // Here a text file exists but cannot be used as text, so the answer again comes from stdout.
  cpu("bad-utf8");
  EXPECT_EQ(engine::transcribe_quiren(f.ctx, request)->text, "good text from stdout");
  cpu("bracketed");
  EXPECT_EQ(engine::transcribe_quiren(f.ctx, request)->text,
            "[00:00.000 --> 00:02.000]  first words\n[00:02.000 --> 00:04.000]  second words");
  cpu("large-output");
  EXPECT_EQ(engine::transcribe_quiren(f.ctx, request)->text, "Hello from the fake engine.");
  EXPECT_TRUE(work_folder_empty());
}

struct CpuFailure {
  const char* behaviour;
  const char* error;
};

// Transcribe is already a testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class TranscribeCpuFailure : public Transcribe, public testing::WithParamInterface<CpuFailure> {};

TEST_P(TranscribeCpuFailure, FailsWithoutFallback) {
  cpu(GetParam().behaviour);
  auto result = engine::transcribe_quiren(f.ctx, request);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().error);
  // A failing CPU run says nothing about which backend to prefer, so it must not write a profile.
  EXPECT_FALSE(profile());
  EXPECT_TRUE(work_folder_empty());
}

// "gpu-error" gets the same text as "plain-error": GPU words in the output change nothing when the
// CPU build ran. A crash shows as 139, which is 128 plus signal 11. "loader-fail" is the case with
// advice to reinstall.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranscribeCpuFailure,
    testing::Values(CpuFailure{"plain-error",
                               "Quiren transcription failed (exit code: 3). Check that the selected local model can run "
                               "on this device, or switch to a smaller tier."},
                    CpuFailure{"gpu-error",
                               "Quiren transcription failed (exit code: 3). Check that the selected local model can run "
                               "on this device, or switch to a smaller tier."},
                    CpuFailure{"crash",
                               "Quiren transcription failed (exit code: 139). Check that the selected local model can "
                               "run on this device, or switch to a smaller tier."},
                    CpuFailure{"loader-fail",
                               "The local engine could not start (exit code 127): a file it needs is missing. Reinstall "
                               "Parlune from https://parlune.example, then try again."}));

TEST_F(Transcribe, CpuThatCannotStart) {
  // The file exists but may not be executed, so the start itself fails and the system's reason is
  // reported in place of an exit code.
  write_file(f.temp.path() / "whisper-cli", "not a program");
  f.env.vars["PARLUNE_WHISPER_CLI"] = (f.temp.path() / "whisper-cli").string();
  EXPECT_EQ(engine::transcribe_quiren(f.ctx, request).error(), "Failed to run local engine: Permission denied");
  EXPECT_TRUE(work_folder_empty());
}

TEST_F(Transcribe, GpuSuccess) {
  auto program = gpu("ok");
  // The CPU build is made to fail, so a success can come just from the GPU build.
  cpu("plain-error");
  auto result = engine::transcribe_quiren(f.ctx, request);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->binary_path, program.string());
  EXPECT_EQ(result->backend, "vulkan");
  EXPECT_EQ(result->backend_label, "GPU active: Vulkan");
  auto args = fake_engine_args(program);
  EXPECT_EQ(std::count(args.begin(), args.end(), "-ng"), 0);
}

struct GpuFailure {
  const char* behaviour;
  const char* message;  // stored in the profile; nullptr: no fallback
};

class TranscribeGpuFailure : public Transcribe, public testing::WithParamInterface<GpuFailure> {};

TEST_P(TranscribeGpuFailure, FallsBackToCpuAndStoresIt) {
  gpu(GetParam().behaviour);
  auto cpu_program = cpu("ok");
  auto result = engine::transcribe_quiren(f.ctx, request);
  // A failure without GPU signs would hit the CPU build as well, so it is returned as it is, even
  // though a working CPU build stands ready.
  if (!GetParam().message) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              "Quiren transcription failed (exit code: 3). Check that the selected local model can run on this device, "
              "or switch to a smaller tier.");
    EXPECT_FALSE(profile());
    return;
  }
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->binary_path, cpu_program.string());
  EXPECT_EQ(result->backend, "cpu");
  EXPECT_EQ(result->backend_label, "CPU optimized");
  auto stored = profile();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->backend, records::BackendKind::cpu);
  EXPECT_EQ(stored->message, GetParam().message);
  EXPECT_FALSE(stored->cpu_rtf);
  EXPECT_TRUE(work_folder_empty());
  // The stored choice sends the next call straight to the CPU build.
  gpu("ok");
  // The GPU build would succeed now, so "cpu" can come just from the stored profile.
  EXPECT_EQ(engine::transcribe_quiren(f.ctx, request)->backend, "cpu");
}

// The message tells a GPU build that ran and failed from one that never got going: exit code 127
// with the loader's text counts as not started.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranscribeGpuFailure,
    testing::Values(GpuFailure{"gpu-error", "GPU engine failed during transcription; CPU fallback selected."},
                    GpuFailure{"loader-fail", "GPU engine could not start (exit code: 127); CPU fallback selected."},
                    GpuFailure{"plain-error", nullptr}));

// A quit during the GPU run ends it with its helper; the stop is no GPU failure: nothing falls back,
// no profile is written, and the temporary files go.
TEST_F(Transcribe, QuitEndsTheEngineRunWithoutAFallback) {
  auto program = gpu("stall");
  auto cpu_program = cpu("ok");
  std::optional<std::pair<pid_t, pid_t>> pids;
  // Quitting turns true once both process ids can be read, so the stop hits an engine that is
  // running with its helper, not one about to start.
  f.ctx.quitting = [&] { return (pids = testing_support::fake_engine_pids(program)).has_value(); };
  auto result = engine::transcribe_quiren(f.ctx, request);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), engine::kEngineStoppedText);
  ASSERT_TRUE(pids);
  // The engine must be gone by the time the call returns; its helper is given a moment to
  // disappear.
  EXPECT_TRUE(testing_support::process_gone(pids->first));
  EXPECT_TRUE(testing_support::eventually([&] { return testing_support::process_gone(pids->second); }));
  EXPECT_FALSE(fs::exists(cpu_program.string() + ".args")) << "the CPU build ran after the quit";
  EXPECT_FALSE(profile());
  EXPECT_TRUE(work_folder_empty());
}

TEST_F(Transcribe, NothingOfTheFailedGpuRunIsRead) {
  gpu("gpu-partial");
  // This CPU run leaves no text file, so its stdout is used. A text file left over from the GPU
  // run would take precedence and show up in the answer.
  cpu("stdout-only");
  auto result = engine::transcribe_quiren(f.ctx, request);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->text, "hello from stdout");
  EXPECT_TRUE(work_folder_empty());
}

TEST_F(Transcribe, GpuThatCannotStartFallsBackA) {
  // Set by hand because gpu() would link a program that starts. A card without a memory figure is
  // enough for the GPU build to be tried.
  f.facts.controllers_json = R"([{"Name":"Card"}])";
  write_file(f.temp.path() / "vk", "not a program");
  f.env.vars["PARLUNE_WHISPER_CLI_VULKAN"] = (f.temp.path() / "vk").string();
  // Without a CPU build the GPU's start error is the answer; the choice is stored all the same.
  auto result = engine::transcribe_quiren(f.ctx, request);
  EXPECT_EQ(result.error(), "Failed to run local engine: Permission denied");
  ASSERT_TRUE(profile());
  EXPECT_EQ(profile()->message, "GPU engine could not start (Permission denied); CPU fallback selected.");
}

// Unlike a GPU build that cannot start, one that ran and failed gives way to the missing
// fallback's error when there is no CPU build.
TEST_F(Transcribe, FallbackBWithoutCpuBuild) {
  gpu("gpu-error");
  EXPECT_EQ(engine::transcribe_quiren(f.ctx, request).error(), "CPU fallback engine is missing.");
  EXPECT_TRUE(work_folder_empty());
}

TEST_F(Transcribe, CpuFallbackThatFailsToo) {
  gpu("gpu-error");
  write_file(f.temp.path() / "cpu-cli", "not a program");
  f.env.vars["PARLUNE_WHISPER_CLI"] = (f.temp.path() / "cpu-cli").string();
  // The words "CPU fallback" set this apart from a CPU build that was the first choice and could
  // not start.
  EXPECT_EQ(engine::transcribe_quiren(f.ctx, request).error(),
            "Failed to run local engine CPU fallback: Permission denied");
}

struct Refusal {
  const char* name;
  std::optional<std::string> model_id;
  // Empty keeps the valid audio of the fixture, so the model id is the sole reason for the
  // refusal.
  std::string audio;
  std::string error;
};

class TranscribeRefusal : public Transcribe, public testing::WithParamInterface<Refusal> {};

TEST_P(TranscribeRefusal, LeavesNoFile) {
  cpu("ok");
  request.model_id = GetParam().model_id;
  if (!GetParam().audio.empty()) request.audio_base64 = GetParam().audio;
  auto result = engine::transcribe_quiren(f.ctx, request);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().error);
  // Some refusals come before the work folder exists, and asking whether a missing folder is empty
  // throws, hence the check for existence first.
  EXPECT_TRUE(!fs::exists(f.work()) || work_folder_empty());
}

// The id is trimmed before it is looked up and reported, so " Huge " is named as Huge. In the
// third case the line break is byte 10 at offset 4, counted from zero. In the last, six characters
// leave a group of two, which needs "==" to be complete.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranscribeRefusal,
    testing::Values(Refusal{"unknown", " Huge ", "", "Unsupported Quiren model: Huge"},
                    Refusal{"not_installed", "base", "", "Model base is not installed yet."},
                    Refusal{"line_break", std::nullopt, "UklG\nRg==", "Invalid audio payload: Invalid symbol 10, offset 4."},
                    Refusal{"padding", std::nullopt, "UklGRg", "Invalid audio payload: Invalid padding"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transcribe, BlankModelIdMeansTheSelection) {
  cpu("ok");
  // An id of spaces is trimmed to nothing and counts as not given; it is not looked up as an
  // unknown model.
  request.model_id = "   ";
  EXPECT_TRUE(engine::transcribe_quiren(f.ctx, request));
  request.model_id = " tiny ";
  EXPECT_TRUE(engine::transcribe_quiren(f.ctx, request));
}

// The status reports the override's file as the model (named after its stem), and the page asks for
// that name: every request runs on the override, also one the catalogue would not know.
TEST_F(Transcribe, ModelOverrideServesEveryRequest) {
  auto program = cpu("ok");
  fs::path custom = f.temp.path() / "my-voice.bin";
  // A copy of an installed model, so the override passes for a model file by its content as well.
  fs::copy_file(f.models() / "ggml-tiny.bin", custom);
  f.env.vars["PARLUNE_WHISPER_MODEL"] = custom.string();
  // No id, the override's own name, and a catalogue model that is not installed: without the
  // override the last two would be refused.
  for (std::optional<std::string> id :
       {std::optional<std::string>{}, std::optional<std::string>{"my-voice"}, std::optional<std::string>{"base"}}) {
    request.model_id = id;
    auto result = engine::transcribe_quiren(f.ctx, request);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->model_path, custom.string());
  }
  EXPECT_EQ(fake_engine_args(program)[1], custom.string());
}

TEST_F(Transcribe, MissingPieces) {
  // The engine is looked for before the model: here the model is installed and the program is what
  // is missing. Below it is the other way round.
  EXPECT_EQ(engine::transcribe_quiren(f.ctx, request).error(),
            "Local engine runtime is missing. Install the latest Parlune build.");
  cpu("ok");
  fs::remove(f.models() / "ggml-tiny.bin");
  EXPECT_EQ(engine::transcribe_quiren(f.ctx, request).error(),
            "Quiren local model is missing. Download or import a model in Settings -> Local Engine.");
}

TEST_F(Transcribe, ConcurrentCallsInTheSameNanosecondKeepTheirOwnFiles) {
  cpu("ok");
  // The fake clock stands still, so both calls draw the same number.
  std::optional<util::Result<records::LocalTranscriptionResult>> a, b;
  std::thread one([&] { a.emplace(engine::transcribe_quiren(f.ctx, request)); });
  std::thread two([&] { b.emplace(engine::transcribe_quiren(f.ctx, request)); });
  one.join();
  two.join();
  EXPECT_TRUE(*a);
  EXPECT_TRUE(*b);
  EXPECT_TRUE(work_folder_empty());
}

}  // namespace
