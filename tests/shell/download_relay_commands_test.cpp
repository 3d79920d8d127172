// The download, relay, calibration and tier commands through the dispatcher: their kinds, the events
// sent to all windows, and the answers as JSON.
#include <gtest/gtest.h>

#include "engine/calibration.h"
#include "engine/hardware_probe.h"
#include "engine/model_catalog.h"
#include "engine/model_download.h"
#include "platform/fake/fake_hardware_facts.h"
#include "shell/invoke_handler.h"
#include "support/command_runner.h"
#include "support/engine_fixture.h"
#include "support/fake_engine.h"
#include "support/loopback_http_server.h"

namespace {

namespace fs = std::filesystem;
using testing_support::call_command;
using testing_support::reply;

// Drives commands by name with JSON arguments through call_command and checks the answer text, the
// events the fake desktop recorded and the files left under home(). Each test starts from its own
// fixture, in which the constructor makes the catalog's tiny row describe a 1000-byte body and
// points both download prefixes at a loopback server. A test scripts that server or places files
// first, then sends the command. The calibration test is one chain: each answer depends on what
// the earlier commands stored.
struct DownloadRelayCommands : testing::Test {
  DownloadRelayCommands() {
    // Size and hash are both taken from tiny, so the row describes exactly the body the server is
    // scripted to send; a change to one alone would make the row disagree with the file.
    for (auto& row : catalog.rows)
      if (row.id == "tiny") row.bytes = tiny.size(), row.sha256 = util::sha256_hex(tiny);
    // The two sources get different paths on one server, so a test can script either of them
    // separately.
    settings.mirror_prefix = server.url("/m/");
    settings.upstream_prefix = server.url("/u/");
    settings.retry_pause = std::chrono::milliseconds(1);
  }
  fs::path home() { return *app.folders.local / "Parlune" / "quiren"; }

  const std::string tiny = testing_support::model_bytes(1000);
  testing_support::AppFixture app;
  // The references below alias members of app, so app must stay declared above them.
  platform::fake::FakeHardwareFacts& facts = app.hardware;
  engine::ModelCatalog& catalog = app.catalog;
  testing_support::LoopbackHttpServer server;
  engine::DownloadSettings& settings = app.download;
};

TEST_F(DownloadRelayCommands, Kinds) {
  for (const char* name : {"download_quiren_model", "benchmark_tier", "nimbra_transcription_request"})
    EXPECT_EQ(shell::find_command(name)->kind, shell::CommandKind::async) << name;
  for (const char* name :
       {"cancel_quiren_download", "runnable_tiers", "finalize_calibration", "write_runnable_tiers", "rerun_benchmark"})
    EXPECT_EQ(shell::find_command(name)->kind, shell::CommandKind::sync) << name;
}

TEST_F(DownloadRelayCommands, DownloadAnswersTheStatusAndTellsAllWindows) {
  // Only the mirror path is scripted, so this download has to succeed without the upstream path.
  server.script("/m/ggml-tiny.bin", {reply(200, "OK", tiny)});
  auto answer = call_command(app, "download_quiren_model", R"({"modelId":"tiny"})");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_NE(answer.text.find(R"("modelId":"tiny")"), std::string::npos) << answer.text;
  auto events = app.desktop.events();
  // The last event alone is compared, which leaves room for other events before it. The empty
  // target is the form that addresses all windows.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().event, "quiren-download-done");
  EXPECT_EQ(events.back().target, "");
  EXPECT_EQ(events.back().payload, R"({"modelId":"tiny"})");
  EXPECT_TRUE(fs::exists(home() / "models" / "ggml-tiny.bin"));

  // The download has already ended, so there is nothing to cancel: the command still succeeds and
  // reports that as a JSON false.
  auto cancel = call_command(app, "cancel_quiren_download", R"({"modelId":"tiny"})");
  ASSERT_TRUE(cancel.ok);
  EXPECT_EQ(cancel.text, "false");
  // A number where the model id should be a string makes the command fail.
  EXPECT_FALSE(call_command(app, "download_quiren_model", R"({"modelId":7})").ok);
}

TEST_F(DownloadRelayCommands, RelayAnswersTheReplyOrTheErrorText) {
  server.script("/v1/nimbra/transcribe", {reply(200, "OK", R"({"text":"hi"})")});
  // The base URL carries no path; the command itself adds the path scripted above. The service's
  // JSON is nested in the answer as an object next to its status, not as a quoted string.
  auto answer = call_command(app, "nimbra_transcription_request",
                             R"({"apiBaseUrl":")" + server.url("") + R"(","body":{"audio":"AA"}})");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, R"({"status":200,"body":{"text":"hi"}})");
  EXPECT_EQ(server.requests().at(0).header("user-agent"), "Parlune-Nimbra/" + app.context.identity.version);

  // The loopback address above was accepted, but example.com over plain http is refused. The null
  // fields do not hide this, as the error is the one about the URL.
  auto refused = call_command(app, "nimbra_transcription_request",
                              R"({"apiBaseUrl":"http://example.com","authorization":null,"body":null})");
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "Nimbra API URL must use HTTPS.");
}

TEST_F(DownloadRelayCommands, CalibrateThenFinalizeThenRerun) {
  auto program = testing_support::link_fake_engine(app.temp.path() / "bin", "ok");
  app.env.vars["PARLUNE_WHISPER_CLI"] = program.string();
  app.folders.resources = app.temp.path() / "resources";
  // The model file is put in place directly, so the benchmark needs no download first.
  testing_support::write_file(home() / "models" / "ggml-tiny.bin", tiny);
  app.calibration.run_limit = std::chrono::seconds(5);

  auto measured = call_command(app, "benchmark_tier", R"({"modelId":"tiny"})");
  ASSERT_TRUE(measured.ok) << measured.text;
  // The answer is a bare JSON number, so it can be parsed as it stands.
  EXPECT_GT(std::stof(measured.text), 0.0f);

  // The factor is the 0.5 given here, not the one measured above, which makes the expected text
  // below exact.
  auto tiers = call_command(app, "finalize_calibration", R"({"measuredMediumRtf":0.5,"mediumModelId":"tiny"})");
  ASSERT_TRUE(tiers.ok) << tiers.text;
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(tiers.text.rfind(R"({"fast":{"modelId":")", 0), 0u) << tiers.text;
  EXPECT_NE(tiers.text.find(R"("medium":{"modelId":"tiny","realtimeFactor":0.5,"predicted":false,"downloaded":true,)"
                            R"("withinBudget":true})"),
            std::string::npos)
      << tiers.text;
  // The finalized tiers were stored: reading them back gives the same text, byte for byte.
  auto listed = call_command(app, "runnable_tiers");
  EXPECT_EQ(listed.text, tiers.text);

  // The answer is spliced in unchanged as the argument, so the tiers must read back in the form in
  // which they are written.
  auto written = call_command(app, "write_runnable_tiers", R"({"tiers":)" + tiers.text + "}");
  ASSERT_TRUE(written.ok) << written.text;
  EXPECT_EQ(written.text, "null");
  EXPECT_EQ(call_command(app, "rerun_benchmark").text, "null");
  // The rerun clears the time of the benchmark, so tiers read afterwards carry an empty
  // benchmarkedAt.
  EXPECT_EQ(call_command(app, "runnable_tiers").text.find(R"("benchmarkedAt":"")") != std::string::npos, true);
}

}  // namespace
