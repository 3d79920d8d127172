// The microphone commands through the dispatcher over the fake audio host: argument reading, the
// JSON answers, and the level event on its way to the companion window.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/fake/fake_audio_capture.h"
#include "shell/invoke_handler.h"
#include "support/app_fixture.h"

namespace {

using platform::InputConfig;
using platform::SampleFormat;

// Runs the microphone commands by name and JSON text, as a page would, over a fake microphone and
// a fixed clock, and compares the answer texts. The tests go through call(), which hands a command
// to the dispatcher and then runs the desktop's pending tasks until the answer has been stored.
// Two devices are on offer, the second being the default, so device names, sample rates and start
// times in the answers are known beforehand.
struct RecorderCommands : ::testing::Test {
  testing_support::AppFixture f;
  platform::fake::FakeAudioCapture& audio = f.microphone;
  shell::App& app = f.app;

  RecorderCommands() {
    audio.devices = {{"Built-in", InputConfig{48000, 2, SampleFormat::F32}},
                     {"USB Mic", InputConfig{16000, 1, SampleFormat::I16}}};
    audio.default_index = 1;
    f.clock.set_unix_seconds(1'780'000'000);
  }

  platform::CommandAnswer call(const std::string& name, const std::string& args) {
    std::optional<platform::CommandAnswer> answer;
    platform::CommandCall c{name, args, false, "main", [&](platform::CommandAnswer a) { answer = std::move(a); }};
    EXPECT_TRUE(shell::invoke_handler(app, std::move(c)));
    // A command may answer only after tasks queued for the main loop have run, so this thread
    // serves the queue itself and sleeps for 1 ms when it found nothing to run.
    while (!answer)
      if (f.desktop.run_pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return *answer;
  }
};

TEST_F(RecorderCommands, ListStartStop) {
  auto listed = call("list_input_devices", "{}");
  EXPECT_TRUE(listed.ok);
  // The default device leads the list although the fake holds it second.
  EXPECT_EQ(listed.text, "{\"defaultName\":\"USB Mic\",\"devices\":[\"USB Mic\",\"Built-in\"]}");

  auto started = call("start_native_recording", "{\"deviceName\":\"Built-in\"}");
  ASSERT_TRUE(started.ok) << started.text;
  EXPECT_EQ(started.text,
            "{\"startedAt\":1780000000000,\"sampleRate\":48000,\"deviceName\":\"Built-in\",\"requestedDeviceMissing\":"
            "false}");
  // The refusal must leave the first recording running, as the stop below still delivers it.
  EXPECT_EQ(call("start_native_recording", "{}").text, "A recording is already in progress.");

  // 24,000 frames of two channels at 48,000 Hz last half a second, hence the durationMs of 500
  // below.
  ASSERT_TRUE(audio.push_f32(std::vector<float>(2 * 24000, 0.5f)));
  auto stopped = call("stop_native_recording", "{}");
  ASSERT_TRUE(stopped.ok) << stopped.text;
  EXPECT_EQ(stopped.text.rfind("{\"audioBase64\":\"UklGR", 0), 0u);
  EXPECT_NE(stopped.text.find("\",\"mimeType\":\"audio/wav\",\"startedAt\":1780000000000,\"durationMs\":500}"),
            std::string::npos);
  EXPECT_EQ(call("stop_native_recording", "{}").text, "No active native recording was found.");
}

TEST_F(RecorderCommands, DeviceNameArgument) {
  struct Case {
    std::string args;
    bool ok;
    std::string has;
  };
  for (const auto& c : std::vector<Case>{
           {"{}", true, "\"deviceName\":\"USB Mic\",\"requestedDeviceMissing\":false"},
           {"{\"deviceName\":null}", true, "\"requestedDeviceMissing\":false"},
           {"{\"deviceName\":\"Gone\"}", true, "\"deviceName\":\"USB Mic\",\"requestedDeviceMissing\":true"},
           {"{\"deviceName\":5}", false, "invalid args"}}) {
    auto a = call("start_native_recording", c.args);
    EXPECT_EQ(a.ok, c.ok) << c.args << " " << a.text;
    EXPECT_NE(a.text.find(c.has), std::string::npos) << c.args << " " << a.text;
    if (!a.ok) continue;
    // No samples were pushed, so the stop reports missing audio. It still ends the recording;
    // otherwise the next case's start would be refused as already in progress.
    EXPECT_EQ(call("stop_native_recording", "{}").text,
              "No microphone audio was captured. Check microphone permission, the selected input device, and whether "
              "the microphone is muted.");
  }
}

}  // namespace
