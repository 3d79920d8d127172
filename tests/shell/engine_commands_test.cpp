// The engine's commands through the dispatcher: argument reading, answers as JSON, and the two
// long commands answered from the blocking pool.
#include <gtest/gtest.h>

#include "engine/hardware_probe.h"
#include "engine/model_catalog.h"
#include "platform/fake/fake_hardware_facts.h"
#include "shell/invoke_handler.h"
#include "support/command_runner.h"
#include "support/engine_fixture.h"
#include "support/fake_engine.h"
#include "util/base64.h"

namespace {

namespace fs = std::filesystem;
using testing_support::call_command;

// Sends engine commands by name through call_command and compares the JSON or error text that
// comes back. The constructor changes the catalog's tiny row to fit a generated 1000-byte model,
// so a test can import a small file in place of a real one. Transcription needs that import and a
// fake engine program named in the environment beforehand. The status test instead starts with
// nothing installed and changes the hardware facts between calls.
struct EngineCommands : testing::Test {
  EngineCommands() {
    for (auto& row : catalog.rows)
      if (row.id == "tiny") row.bytes = 1000, row.sha256 = util::sha256_hex(testing_support::model_bytes(1000));
  }
  fs::path home() { return *app.folders.local / "Parlune" / "quiren"; }

  testing_support::AppFixture app;
  // Bound to members of app, so a change made through these references is what the next command
  // sees; app must be declared first.
  platform::fake::FakeHardwareFacts& facts = app.hardware;
  engine::ModelCatalog& catalog = app.catalog;
};

TEST_F(EngineCommands, LongCommandsRunOnTheBlockingPool) {
  EXPECT_EQ(shell::find_command("transcribe_quiren")->kind, shell::CommandKind::async);
  EXPECT_EQ(shell::find_command("import_quiren_model")->kind, shell::CommandKind::async);
  EXPECT_EQ(shell::find_command("quiren_status")->kind, shell::CommandKind::sync);
}

TEST_F(EngineCommands, ImportThenTranscribe) {
  // The source lies outside the engine's own folder, and its bytes are the ones the tiny row's
  // hash was computed from.
  auto source = app.temp.path() / "tiny.bin";
  testing_support::write_file(source, testing_support::model_bytes(1000));
  // The path is placed between the quotes as it is, so it must contain no quote or backslash.
  auto imported = call_command(app, "import_quiren_model",
                               R"({"modelId":"tiny","sourcePath":")" + source.string() + R"("})");
  ASSERT_TRUE(imported.ok) << imported.text;
  EXPECT_NE(imported.text.find(R"("modelId":"tiny")"), std::string::npos);

  auto program = testing_support::link_fake_engine(app.temp.path() / "bin", "ok");
  app.env.vars["PARLUNE_WHISPER_CLI"] = program.string();
  // The audio is just the four bytes RIFF in base64, enough here because the fake engine answers
  // with a fixed text.
  auto answer = call_command(app, "transcribe_quiren",
                             R"({"audioBase64":")" + util::base64_encode("RIFF") +
                                 R"(","language":"en","promptTerms":["Parlune"],"mode":"m","source":"s","profile":"fast"})");
  ASSERT_TRUE(answer.ok) << answer.text;
  // The start and the end of the answer are checked separately, which leaves the value of
  // durationMs open.
  EXPECT_EQ(answer.text.rfind(R"({"text":"Hello from the fake engine.","durationMs":)", 0), 0u) << answer.text;
  EXPECT_NE(answer.text.find(R"("backend":"cpu","backendLabel":"CPU optimized"})"), std::string::npos);
  // is_empty throws for a missing path, so this needs the work folder to exist still, with nothing
  // left in it.
  EXPECT_TRUE(fs::is_empty(home() / "work"));
}

TEST_F(EngineCommands, ArgumentsAreCheckedBeforeTheBody) {
  auto answer = call_command(app, "transcribe_quiren", R"({"language":"en"})");
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.text.find("missing required key audioBase64"), std::string::npos) << answer.text;
  // Ids are compared with case: the row's id is "tiny", so "Tiny" is refused and repeated in the
  // error as given.
  answer = call_command(app, "select_quiren_model", R"({"modelId":"Tiny"})");
  EXPECT_EQ(answer.text, "Unsupported Quiren model: Tiny");
}

TEST_F(EngineCommands, StatusModelsAndHardware) {
  auto status = call_command(app, "quiren_status");
  ASSERT_TRUE(status.ok);
  // The whole text is compared, so the order of the keys counts too. With no model chosen the
  // status names "small", and both paths are null rather than left out.
  EXPECT_EQ(status.text,
            R"({"ready":false,"binaryPath":null,"modelPath":null,"modelId":"small","modelName":"Small","backend":"cpu",)"
            R"("backendLabel":"CPU optimized","accelerationStatus":"cpu-active","gpuDetected":false,)"
            R"("gpuBackendAvailable":false,"message":"Local engine runtime and Quiren local model are missing.",)"
            R"("setupHint":"Install the latest Parlune build, then download or import a local model in Settings -> Local Engine."})");
  auto models = call_command(app, "quiren_models");
  EXPECT_EQ(models.text.rfind(R"([{"id":"tiny","label":"Tiny",)", 0), 0u);
  EXPECT_EQ(call_command(app, "detect_gpu").text, "[]");
  // 17179869184 bytes are 16 GiB. The facts change after a first call that found no card, and the
  // second call must see the new one, so the empty answer is not kept.
  facts.controllers_json = R"({"Name":"Big","AdapterRAM":17179869184})";
  EXPECT_EQ(call_command(app, "detect_gpu").text, R"([{"name":"Big","vramBytes":17179869184}])");
  EXPECT_TRUE(fs::exists(app.data_dir() / "gpu-probe.json"));
  // The profile is built from the same 16 GiB card, which puts it in the gpuHigh class and decides
  // the recommended model.
  auto profile = call_command(app, "hardware_profile");
  EXPECT_NE(profile.text.find(R"("performanceClass":"gpuHigh","recommendedModelId":"large-v3-turbo-q5_0")"),
            std::string::npos)
      << profile.text;
}

}  // namespace
