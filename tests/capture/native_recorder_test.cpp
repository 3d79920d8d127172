// The recorder worker through its requests, over the fake audio host: device listing and choice,
// the state table, every error text, and what Stop makes of the captured audio.
#include "capture/native_recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "capture/recording_finish.h"
#include "platform/fake/fake_audio_capture.h"
#include "platform/fake/fake_platform.h"
#include "util/base64.h"

namespace {

using platform::InputConfig;
using platform::SampleFormat;
using platform::fake::FakeInputDevice;

// Each test gets its own fake host, desktop and clock, plus a worker started over that host.
// `audio` has to be declared before `state`, because the initializer of `state` hands it to the
// worker, which keeps using it for as long as it runs. The helpers send one request each and wait
// for the answer.
struct Recorder : ::testing::Test {
  platform::fake::FakeAudioCapture audio;
  platform::fake::FakeDesktop desktop;
  platform::fake::FakeClock clock;
  std::unique_ptr<capture::NativeRecorderState> state = capture::start_recorder_worker(audio);

  Recorder() {
    // The two devices differ in rate, channel count and sample format as well as name, so a test
    // can tell from the stream which one was opened. With the first one, a second of audio is
    // 48000 stereo frames, or 96000 interleaved floats.
    audio.devices = {FakeInputDevice{"Built-in", InputConfig{48000, 2, SampleFormat::F32}},
                     FakeInputDevice{"USB Mic", InputConfig{16000, 1, SampleFormat::I16}}};
    audio.default_index = 0;
    // The clock is set in seconds while a recording's start is given in milliseconds, so the tests
    // expect 1'780'000'000'000.
    clock.set_unix_seconds(1'780'000'000);
  }
  ~Recorder() override { state.reset(); }  // joins the worker before the fake host goes

  util::Result<records::RecordingStarted> start(std::optional<std::string> name = std::nullopt) {
    return capture::request_start(*state, {&desktop, &clock}, std::move(name));
  }
  util::Result<records::RecordingResult> stop() { return capture::request_stop(*state); }
  // Dereferences the answer unchecked, so it suits only tests whose worker is alive. A failed
  // enumeration still arrives here as a value, with an empty device list.
  records::InputDeviceList list() { return *capture::request_input_devices(*state); }
};

// The default's name is looked up apart from the list: it can be known while the enumeration
// fails, or name a device that is not listed.
TEST_F(Recorder, ListsDevicesWithoutUnreadableEmptyOrRepeatedNamesDefaultFirst) {
  struct Case {
    std::vector<FakeInputDevice> devices;
    std::optional<std::size_t> default_index;
    bool enumeration_fails;
    std::optional<std::string> default_name;
    std::vector<std::string> names;
  };
  auto dev = [](std::optional<std::string> n) { return FakeInputDevice{std::move(n)}; };
  // In the first row index 2 is B, so B moves to the front, the empty name goes and the second A
  // is dropped, leaving B, A. In the second row C comes first and A, B keep their listed order. In
  // the third the default C is not among the devices, so it is reported as the default but not
  // added to the list.
  std::vector<Case> cases{
      {{dev("A"), dev(""), dev("B"), dev("A")}, 2, false, "B", {"B", "A"}},
      {{dev("A"), dev(""), dev("B"), dev("A"), dev("C")}, 4, false, "C", {"C", "A", "B"}},
      {{dev("A"), dev(""), dev("B"), dev("A")}, std::nullopt, false, "C", {"A", "B"}},
      {{dev("A"), dev(std::nullopt), dev("B")}, 1, false, std::nullopt, {"A", "B"}},
      {{dev("A"), dev("B")}, std::nullopt, false, std::nullopt, {"A", "B"}},
      {{dev("A"), dev("B")}, 1, true, "B", {}},
      {{}, std::nullopt, false, std::nullopt, {}},
  };
  for (auto& c : cases) {
    audio.devices = c.devices;
    audio.default_index = c.default_index;
    // Without an index the fake gets a default device that is not in its list. When the expected
    // name is null too, that device exists but has no readable name, and the answer must carry a
    // null default name.
    audio.unlisted_default = c.default_index ? std::nullopt : std::optional(dev(c.default_name));
    audio.enumeration_fails = c.enumeration_fails;
    auto l = list();
    EXPECT_EQ(l.default_name, c.default_name);
    EXPECT_EQ(l.devices, c.names);
  }
}

// An unknown name is no error: the default device is opened instead and the reply flags the
// requested one as missing. Asking for no name sets no flag.
TEST_F(Recorder, DeviceChoice) {
  struct Case {
    const char* what;
    std::optional<std::string> requested;
    std::optional<std::string> opened;
    bool missing;
  };
  for (const auto& c : std::vector<Case>{{"no name", std::nullopt, "Built-in", false},
                                         {"named", "USB Mic", "USB Mic", false},
                                         {"unknown name", "Headset", "Built-in", true},
                                         {"names are exact", "usb mic", "Built-in", true}}) {
    auto s = start(c.requested);
    ASSERT_TRUE(s.ok()) << c.what << ": " << s.error();
    EXPECT_EQ(s->device_name, c.opened) << c.what;
    EXPECT_EQ(s->requested_device_missing, c.missing) << c.what;
    EXPECT_EQ(audio.built().back().device_name, c.opened) << c.what;
    // No audio was pushed, so Stop refuses the result, yet it still ends the recording. Without
    // that the next case's start would be refused as already recording.
    EXPECT_EQ(stop().error(), capture::kNoAudioText) << c.what;
  }
}

TEST_F(Recorder, SameNameWhoseConfigFailsIsPassedOver) {
  // Both twins match the requested name, but the first has no usable config. The search must go on
  // to the second, and the 44100 rate and U16 format below can only come from that one.
  audio.devices = {FakeInputDevice{"Built-in"}, FakeInputDevice{"Twin", util::error("gone")},
                   FakeInputDevice{"Twin", InputConfig{44100, 1, SampleFormat::U16}}};
  auto s = start("Twin");
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_FALSE(s->requested_device_missing);
  EXPECT_EQ(s->sample_rate, 44100u);
  EXPECT_EQ(audio.built().back().config.format, SampleFormat::U16);
}

TEST_F(Recorder, EnumerationFailureFallsBackToTheDefault) {
  // With no list to search, the requested name counts as missing even though the fixture has a
  // "USB Mic". The default device is found without the list.
  audio.enumeration_fails = true;
  auto s = start("USB Mic");
  ASSERT_TRUE(s.ok());
  EXPECT_TRUE(s->requested_device_missing);
  EXPECT_EQ(s->device_name, "Built-in");
}

// Walks the start from finding the default device to playing the stream and fails it at each
// stage. Every failure must give its own text and leave nothing active, which the Stop after it
// confirms.
TEST_F(Recorder, StartFailuresLeaveTheWorkerIdle) {
  struct Case {
    const char* what;
    std::function<void(platform::fake::FakeAudioCapture&)> arrange;
    std::string text;
  };
  // The device's own message is appended to a fixed prefix, so the expected text is built from the
  // same constant that the fake returns.
  const std::string gone(platform::kDeviceGoneText);
  std::vector<Case> cases{
      {"no default", [](auto& a) { a.default_index = std::nullopt; }, "No microphone input device is available."},
      {"config unreadable", [&](auto& a) { a.devices[0].config = util::error(gone); },
       "Unable to open microphone input: " + gone},
      {"F64",
       [](auto& a) {
         a.devices[0].config = InputConfig{48000, 1, SampleFormat::F64};
       },
       "Unsupported microphone sample format: F64."},
      {"I32",
       [](auto& a) {
         a.devices[0].config = InputConfig{48000, 1, SampleFormat::I32};
       },
       "Unsupported microphone sample format: I32."},
      {"build", [](auto& a) { a.build_error = "The requested stream configuration is not supported by the device."; },
       "Unable to configure microphone input: The requested stream configuration is not supported by the device."},
      {"start", [](auto& a) { a.play_error = "the device associated with the stream is no longer available"; },
       "Unable to start microphone recording: the device associated with the stream is no longer available"},
  };
  for (auto& c : cases) {
    // Each case damages its host in a different way, so it gets a new host and a new worker. The
    // damage is done before the worker starts.
    platform::fake::FakeAudioCapture fresh;
    fresh.devices = audio.devices;
    fresh.default_index = 0;
    c.arrange(fresh);
    auto worker = capture::start_recorder_worker(fresh);
    auto s = capture::request_start(*worker, {&desktop, &clock}, std::nullopt);
    ASSERT_FALSE(s.ok()) << c.what;
    EXPECT_EQ(s.error(), c.text) << c.what;
    // Matters most for the "start" case, where the stream has been built before playing it fails
    // and must not be left running.
    EXPECT_FALSE(fresh.streaming()) << c.what;
    EXPECT_EQ(capture::request_stop(*worker).error(), capture::kNoActiveRecordingText) << c.what;
    // The worker works on `fresh`, so it has to end before that host leaves scope.
    worker.reset();
  }
}

// Listing succeeds with a null default and an empty array, while starting fails even with a name
// given, since there is no default device to fall back to.
TEST_F(Recorder, MachineWithoutMicrophones) {
  platform::fake::FakeAudioCapture no_devices;
  auto none = capture::start_recorder_worker(no_devices);
  EXPECT_EQ(json::write_compact(*capture::request_input_devices(*none)), "{\"defaultName\":null,\"devices\":[]}");
  EXPECT_EQ(capture::request_start(*none, {&desktop, &clock}, "Mic").error(), capture::kNoInputDeviceText);
}

// Walks one worker through idle, recording and idle again, sending requests in both states. The
// order of the steps is the test, as each expectation depends on the state left by the one before.
TEST_F(Recorder, StateTable) {
  EXPECT_EQ(stop().error(), capture::kNoActiveRecordingText);
  auto first = start();
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->started_at, 1'780'000'000'000);
  EXPECT_EQ(first->sample_rate, 48000u);
  // The refused request names a different device that does exist, so the refusal can come only
  // from the recording already running.
  EXPECT_EQ(start("USB Mic").error(), capture::kAlreadyRecordingText);
  EXPECT_EQ(audio.built().size(), 1u) << "the second Start opened nothing";
  EXPECT_EQ(list().devices.size(), 2u) << "listing while recording";
  // 96000 floats over two channels are 48000 frames, exactly one second at 48 kHz, hence the 1000
  // ms below. The value 0.25 is loud enough not to be refused as silent.
  ASSERT_TRUE(audio.push_f32(std::vector<float>(2 * 48000, 0.25f))) << "the first recording keeps capturing";
  auto result = stop();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->started_at, first->started_at);
  EXPECT_EQ(result->duration_ms.value, 1000u);
  // Stop gives the microphone back, and the refused second Start must not have released anything,
  // so the count is exactly one.
  EXPECT_EQ(audio.released_count(), 1);
  EXPECT_EQ(stop().error(), capture::kNoActiveRecordingText);
}

TEST_F(Recorder, StopTurnsCapturedBlocksIntoTheWav) {
  // At 16 kHz no resampling takes place, so the expected bytes can be worked out from the channel
  // mix and the normalisation alone.
  audio.devices[0].config = InputConfig{16000, 3, SampleFormat::I16};
  ASSERT_TRUE(start().ok());
  std::vector<std::int16_t> block;
  // Only the first of the three channels carries a signal. A mix that took that channel alone, or
  // added without dividing by three, would give other values.
  for (int i = 0; i < 16000; ++i) block.insert(block.end(), {std::int16_t(i % 2 ? 16384 : -16384), 0, 0});
  ASSERT_TRUE(audio.push_i16(block));
  EXPECT_EQ(audio.built().back().config.channels, 3);
  auto r = stop();
  ASSERT_TRUE(r.ok()) << r.error();
  std::vector<float> mono(16000);
  // Repeats the conversion in the same order, scaling by 32767 and then averaging over three
  // channels, because the comparison is byte for byte. The peak is about 0.1667, so normalisation
  // multiplies by about 5.52.
  for (int i = 0; i < 16000; ++i) mono[i] = (i % 2 ? 16384.0f : -16384.0f) / 32767.0f / 3.0f;
  capture::normalize_peak(mono);
  EXPECT_EQ(r->audio_base64, util::base64_encode(capture::write_wav_pcm16(mono)));
}

TEST_F(Recorder, DeviceLostDuringRecordingIsReportedAtStop) {
  ASSERT_TRUE(start().ok());
  // One full second at 0.5 is long and loud enough to pass, so the refusal at Stop can come only
  // from the lost device.
  ASSERT_TRUE(audio.push_f32(std::vector<float>(96000, 0.5f)));
  testing::internal::CaptureStderr();
  ASSERT_TRUE(audio.raise_device_lost());
  // The log line must be written before `raise_device_lost` returns, since the capture of stderr
  // ends here.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[native-recorder] input stream error: The requested device is no longer available. For example, it has "
            "been unplugged.\n");
  EXPECT_EQ(list().devices.size(), 2u) << "still recording until Stop";
  EXPECT_EQ(stop().error(), capture::device_lost_text("Built-in"));
  // The refusal has ended the recording, so the loss is reported once and does not block the next
  // start.
  EXPECT_EQ(stop().error(), capture::kNoActiveRecordingText);
}

TEST_F(Recorder, OtherStreamErrorsOnlyLog) {
  ASSERT_TRUE(start().ok());
  ASSERT_TRUE(audio.push_f32(std::vector<float>(96000, 0.5f)));
  testing::internal::CaptureStderr();
  // An error of kind `other` must not mark the device as lost. The audio captured so far is kept
  // and Stop returns it as usual.
  ASSERT_TRUE(audio.raise_error({platform::StreamError::Kind::other, "A backend-specific error has occurred: xrun"}));
  // The text is dropped, but the capture has to be ended: GoogleTest allows only one stderr
  // capture at a time.
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(stop().ok());
}

// A missing name is not a missing device. The recording starts, the JSON carries an explicit null,
// and the lost-device text leaves the name out instead of showing an empty one.
TEST_F(Recorder, DeviceWithoutReadableNameRecordsWithNullName) {
  audio.devices = {FakeInputDevice{std::nullopt}};
  auto s = start();
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->device_name, std::nullopt);
  EXPECT_EQ(json::write_compact(*s),
            "{\"startedAt\":1780000000000,\"sampleRate\":48000,\"deviceName\":null,\"requestedDeviceMissing\":false}");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(audio.raise_device_lost());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(stop().error(),
            "The microphone was disconnected during recording. Reconnect it, or choose another one in "
            "Settings \u203a Engine, and try again.");
}

// Calls `finish_recording` directly on a hand-built recording, because the poisoned lock has to be
// set up from outside the worker.
TEST(FinishRecording, PoisonedSamplesAnswerBufferUnavailable) {
  struct Stream : platform::InputStream {
    // Points at a local of the test, which outlives the stream, so the destructor can still report
    // after the recording has been consumed.
    bool* released;
    explicit Stream(bool* r) : released(r) {}
    ~Stream() override { *released = true; }
    util::Status play() override { return {}; }
  };
  bool released = false;
  capture::ActiveRecording rec;
  rec.stream = std::make_unique<Stream>(&released);
  rec.samples = std::make_shared<util::PoisonLock<std::vector<float>>>(std::vector<float>(48000, 0.5f));
  // The device counts as lost as well, yet the expected text is the one about the buffer: an
  // unreadable buffer is answered before a lost device.
  rec.device_lost = std::make_shared<std::atomic<bool>>(true);
  rec.sample_rate = 48000;
  // The exception unwinds through a held guard, which is what poisons the lock. Leaving the block
  // normally would release it and the samples would stay readable.
  try {
    auto guard = rec.samples->lock();
    throw std::runtime_error("a capture callback unwound while appending");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(capture::finish_recording(std::move(rec)).error(), "Recorded audio buffer is unavailable.");
  EXPECT_TRUE(released) << "the stream is released before the samples are read";
}

TEST_F(Recorder, LevelEventsReachTheCompanionThroughTheMainThread) {
  ASSERT_TRUE(start().ok());
  std::this_thread::sleep_for(std::chrono::milliseconds(90));
  ASSERT_TRUE(audio.push_f32({0.5f, 0.5f}));
  // The capture callback only queues the event. Nothing reaches the companion until `run_pending`
  // plays the part of the main thread, and the single block gives one queued task.
  EXPECT_TRUE(desktop.events().empty());
  EXPECT_EQ(desktop.run_pending(), 1);
  ASSERT_EQ(desktop.events().size(), 1u);
  EXPECT_EQ(desktop.events()[0].target, "companion");
  EXPECT_EQ(desktop.events()[0].event, "companion-audio-levels");
}

TEST(RecorderChannel, WorkerGoneOrPoisonedState) {
  {
    // Moving the receiver into an inner block destroys it there, so the sender is left with a
    // channel nobody reads. The state has no thread in this test, only the sender.
    auto [sender, receiver] = capture::make_recorder_channel();
    { auto gone = std::move(receiver); }
    capture::NativeRecorderState state(std::move(sender));
    EXPECT_EQ(capture::request_stop(state).error(), "Native recorder worker is unavailable.");
    EXPECT_EQ(capture::request_input_devices(state).error(), "Native recorder worker is unavailable.");
  }
  {
    // The receiver stays alive this time, so the different text comes from the poisoned lock and
    // not from a closed channel.
    auto [sender, receiver] = capture::make_recorder_channel();
    capture::NativeRecorderState state(std::move(sender));
    try {
      auto guard = state.sender.lock();
      throw std::runtime_error("unwinding while handing over");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(capture::request_stop(state).error(), "Native recorder state is unavailable.");
  }
}

// The worker uses the microphone service, which is destroyed right after the state: even behind a
// poisoned lock, destroying the state closes the channel and waits for the worker to end.
TEST(RecorderChannel, APoisonedStateStillJoinsItsWorker) {
  // Shared between the thread and the test, and read only after the state's block has ended, when
  // the thread must have finished.
  auto ended = std::make_shared<std::atomic<bool>>(false);
  {
    auto [sender, receiver] = capture::make_recorder_channel();
    // The loop ends only when the channel closes. A state that joined without closing it would
    // wait here forever.
    std::thread worker([r = std::move(receiver), ended]() mutable {
      while (r.receive()) {
      }
      // The delay exposes a destructor that closes the channel but does not wait: the flag would
      // still be false at the check below.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // releasing the microphone
      ended->store(true);
    });
    capture::NativeRecorderState state(std::move(sender), std::move(worker));
    try {
      auto guard = state.sender.lock();
      throw std::runtime_error("unwinding while handing over");
    } catch (const std::runtime_error&) {
    }
  }
  EXPECT_TRUE(ended->load());
}

TEST(RecorderChannel, NoReplyGivesTheStoppedBeforeTexts) {
  auto [sender, receiver] = capture::make_recorder_channel();
  capture::NativeRecorderState state(std::move(sender));
  // A worker that takes each request and drops it without replying.
  std::thread dropper([r = std::move(receiver)]() mutable {
    // Each command is destroyed at the end of its turn along with its means of replying. That
    // wakes the waiting request, which then reports the text for its own kind.
    while (auto command = r.receive()) {
    }
  });
  EXPECT_EQ(capture::request_input_devices(state).error(),
            "Native recorder worker stopped before listing microphones.");
  // An empty context will do, because the dropper discards the command without using it.
  EXPECT_EQ(capture::request_start(state, {}, std::nullopt).error(),
            "Native recorder worker stopped before recording started.");
  EXPECT_EQ(capture::request_stop(state).error(), "Native recorder worker stopped before recording ended.");
  state.sender.lock().value()->reset();  // closes the channel; the dropper ends
  // Comes after the reset on purpose. With the channel still open the dropper would sit in
  // `receive` and this join would never return.
  dropper.join();
}

}  // namespace
