// The cue player: WAV decoding and its error texts, resampling, output conversion per device
// layout and sample format, variant resolution, the built-in files, and the start hand-shake with
// the command (including a start that times out and must never sound afterwards).
#include "capture/sounds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "platform/fake/fake_audio_output.h"

namespace {

using capture::Cue;
using capture::StereoFrame;
using platform::SampleFormat;

// A WAV file builder: header chunks in the order given.
struct Wav {
  // The bytes grow in call order, and each method returns the builder so that calls can be
  // chained. Nothing is checked, which lets the tests write broken files. The RIFF size stays 0,
  // and the decoder accepts the valid files built this way, so they do not depend on it.
  std::vector<uint8_t> bytes;
  Wav() { put("RIFF"), put32(0), put("WAVE"); }
  Wav& put(const char* id) {
    // Copies exactly four characters, so a shorter id needs padding, as in "fmt " with its
    // trailing space.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(id[i]));
    return *this;
  }
  Wav& put16(uint16_t v) {
    bytes.push_back(v & 0xff), bytes.push_back(v >> 8);
    return *this;
  }
  Wav& put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Wav& fmt(uint16_t code, uint16_t channels, uint32_t rate, uint16_t align, uint16_t bits) {
    // 16 is the length of the fields that follow: 2 + 2 + 4 + 4 + 2 + 2. The byte rate is derived
    // from rate and alignment, while the alignment is taken as given, so it can contradict the
    // channels and bit depth.
    put("fmt ").put32(16).put16(code).put16(channels).put32(rate).put32(rate * align).put16(align).put16(bits);
    return *this;
  }
  Wav& data(std::vector<uint8_t> body) {
    put("data").put32(uint32_t(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    // Chunks start at even offsets, so an odd body gets a pad byte. The size written before it
    // does not count that byte.
    if (body.size() & 1) bytes.push_back(0);
    return *this;
  }
  // Writes a body under any id, for chunks the decoder should skip and for a fmt chunk of the
  // wrong length.
  Wav& chunk(const char* id, std::vector<uint8_t> body) {
    put(id).put32(uint32_t(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    if (body.size() & 1) bytes.push_back(0);
    return *this;
  }
};

// Gives an empty string when the file decodes, so a case that wrongly succeeds fails its
// comparison and shows its name.
std::string decode_error(const std::vector<uint8_t>& file) {
  auto decoded = capture::decode_cue_wav(file);
  return decoded ? "" : decoded.error();
}

TEST(DecodeCueWav, ErrorTexts) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* error;
  };
  std::vector<uint8_t> not_riff = Wav().fmt(1, 2, 48000, 4, 16).data({0, 0, 0, 0}).bytes;
  // The rest of the file is valid, so only the changed id can cause the refusal.
  std::memcpy(not_riff.data(), "RIFX", 4);
  // The chunk claims 100 bytes but four follow. Built from `put` and `put32`, because `data` would
  // write the true length.
  std::vector<uint8_t> past_end = Wav().fmt(1, 2, 48000, 4, 16).put("data").put32(100).put32(0).bytes;
  // Two bytes short of the 16 that the format fields take up.
  std::vector<uint8_t> short_fmt = Wav().chunk("fmt ", std::vector<uint8_t>(14)).data({}).bytes;
  std::vector<uint8_t> tiny = Wav().bytes;  // 12 bytes: no chunk at all
  // Most rows keep the other fields consistent, so that the one fault decides the text. The float
  // row, for example, has the right alignment of 8 for two 32-bit channels. Zero alignment has its
  // own text, although it also fails to match the channels and bit depth.
  const Case cases[] = {
      {"not RIFF", not_riff, "Sound asset is not a RIFF/WAVE file."},
      {"too short for the ids", {'R', 'I', 'F', 'F'}, "Sound asset is not a RIFF/WAVE file."},
      {"chunk past the end", past_end, "WAV chunk extends beyond file length."},
      {"short fmt", short_fmt, "WAV fmt chunk is too short."},
      {"no fmt", Wav().data({0, 0}).bytes, "WAV file has no fmt chunk."},
      {"shorter than 20 bytes", tiny, "WAV file has no fmt chunk."},
      {"no data", Wav().fmt(1, 2, 48000, 4, 16).bytes, "WAV file has no data chunk."},
      {"float format", Wav().fmt(3, 2, 48000, 8, 32).data({}).bytes,
       "Unsupported WAV format code 3. Only PCM is supported."},
      {"zero channels", Wav().fmt(1, 0, 48000, 4, 16).data({}).bytes, "WAV file has zero channels."},
      {"8 bits", Wav().fmt(1, 1, 48000, 1, 8).data({}).bytes, "Unsupported WAV bit depth: 8."},
      {"zero alignment", Wav().fmt(1, 2, 48000, 0, 16).data({}).bytes, "WAV block alignment is zero."},
      {"rate below 8 kHz", Wav().fmt(1, 1, 7999, 2, 16).data({}).bytes, "Unsupported WAV sample rate: 7999 Hz."},
      {"rate above 192 kHz", Wav().fmt(1, 1, 192001, 2, 16).data({}).bytes, "Unsupported WAV sample rate: 192001 Hz."},
      {"rate of one", Wav().fmt(1, 1, 1, 2, 16).data({}).bytes, "Unsupported WAV sample rate: 1 Hz."},
      // A block smaller or larger than the samples it claims would read past the data or skip samples.
      {"block too small", Wav().fmt(1, 2, 48000, 3, 16).data({1, 2, 3}).bytes,
       "WAV block alignment does not match the channel count and bit depth."},
      {"block too large", Wav().fmt(1, 1, 48000, 4, 16).data({1, 2, 3, 4}).bytes,
       "WAV block alignment does not match the channel count and bit depth."},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_error(c.file), c.error) << c.name;
}

TEST(DecodeCueWav, ChunkWalkSkipsPadsAndKeepsTheLastFmtAndData) {
  // The decoder must step over the pad byte after the three-byte chunk, or every later id would be
  // read one byte off. The second fmt and data replace the first pair, so neither the 8000 Hz rate
  // nor the first sample may show up.
  std::vector<uint8_t> file = Wav()
                                  .chunk("LIST", {1, 2, 3})  // odd: one pad byte follows
                                  .fmt(1, 1, 8000, 2, 16)
                                  .data({0, 0x40})
                                  .fmt(1, 1, 22050, 2, 16)
                                  .data({0, 0xC0, 0, 0x20})
                                  .bytes;
  auto decoded = capture::decode_cue_wav(file);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->sample_rate, 22050u);
  ASSERT_EQ(decoded->frames.size(), 2u);
  // The bytes 00 C0 are 0xC000, or -16384, and dividing by 32768 gives -0.5. Likewise 00 20 is
  // 8192 and gives 0.25.
  EXPECT_FLOAT_EQ(decoded->frames[0].left, -0.5f);
  EXPECT_FLOAT_EQ(decoded->frames[0].right, -0.5f);  // mono: right = left
  EXPECT_FLOAT_EQ(decoded->frames[1].left, 0.25f);
}

TEST(DecodeCueWav, RatesAtTheLimitsDecode) {
  // Both limits are inclusive: 7999 and 192001 are refused above, these two are not.
  for (uint32_t rate : {8000u, 192000u}) {
    auto decoded = capture::decode_cue_wav(Wav().fmt(1, 1, rate, 2, 16).data({0, 0x40}).bytes);
    ASSERT_TRUE(decoded) << rate << ": " << decoded.error();
    EXPECT_EQ(decoded->sample_rate, rate);
  }
}

TEST(DecodeCueWav, DataShorterThanOneBlockGivesNoFrames) {
  // A block of two 24-bit samples takes six bytes and only four are there. An incomplete block is
  // dropped without an error, so the result is valid but empty.
  auto decoded = capture::decode_cue_wav(Wav().fmt(1, 2, 48000, 6, 24).data({1, 2, 3, 4}).bytes);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->frames.empty());
}

TEST(ReadWavSample, WidthsAndErrors) {
  // One buffer serves all cases, read at overlapping offsets with the low byte first. Offset 1
  // gives 00 80 and offset 3 gives FF FF 7F. It is seven bytes long, so 24 bits at offset 5 and 32
  // bits at offset 4 each need one byte too many.
  const std::vector<uint8_t> data = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00};
  struct Case {
    size_t offset;
    uint16_t bits;
    float value;
    const char* error;
  };
  const Case cases[] = {
      {1, 16, -1.0f, nullptr},                    // 0x8000
      {0, 24, -1.0f, nullptr},                    // 0x800000 sign-extended
      {3, 24, 8388607.0f / 8388608.0f, nullptr},  // 0x7FFFFF
      {0, 32, float(int32_t(0xFF800000)) / 2147483648.0f, nullptr},
      {5, 24, 0, "Unexpected end of WAV data while reading 24-bit sample."},
      {4, 32, 0, "Unexpected end of WAV data while reading 32-bit sample."},
      {0, 8, 0, "Unsupported PCM bit depth: 8."},
  };
  for (const Case& c : cases) {
    auto got = capture::read_wav_sample(data, c.offset, c.bits);
    // Cases with an error text leave `value` unused, and a null text means the read must succeed.
    if (c.error) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.error);
    } else {
      ASSERT_TRUE(got) << got.error();
      EXPECT_FLOAT_EQ(*got, c.value) << c.bits << " bits at " << c.offset;
    }
  }
}

TEST(ResampleCueFrames, LengthAndInterpolation) {
  std::vector<StereoFrame> frames(18960, StereoFrame{0.25f, -0.25f});
  // 18960 * 44100 / 48000 is 17419.5, which rounds up to 17420.
  EXPECT_EQ(capture::resample_cue_frames(frames, 48000, 44100).size(), 17420u);
  EXPECT_TRUE(capture::resample_cue_frames({}, 48000, 44100).empty());
  // A source rate of 0 gives an empty result, as no length or position can be worked out from it.
  EXPECT_TRUE(capture::resample_cue_frames(frames, 0, 44100).empty());

  // Doubling the rate reads at positions 0, 0.5, 1 and 1.5. Left and right run in opposite
  // directions, so mixing up the channels would show.
  auto up = capture::resample_cue_frames({{0, 0}, {1, -1}}, 1, 2);
  ASSERT_EQ(up.size(), 4u);
  EXPECT_FLOAT_EQ(up[1].left, 0.5f);
  EXPECT_FLOAT_EQ(up[1].right, -0.5f);
  EXPECT_FLOAT_EQ(up[3].left, 1.0f);  // past the end: the last frame
}

TEST(SoundVariant, Resolution) {
  struct Case {
    std::optional<std::string> variant;
    const char* set;
    const char* error;
  };
  // "soft" and "harmony" are not sets of their own but lead to the same set as no choice at all.
  // Other names must match exactly, upper and lower case included. An empty string is not the same
  // as no variant: it is refused, with nothing between the colon and the full stop.
  const Case cases[] = {
      {std::nullopt, "electro-neon-switch", nullptr},
      {"soft", "electro-neon-switch", nullptr},
      {"harmony", "electro-neon-switch", nullptr},
      {"bubble-air-pop", "bubble-air-pop", nullptr},
      {"drum-warm-conga", "drum-warm-conga", nullptr},
      {"Bubble-Air-Pop", nullptr, "Unknown sound variant: Bubble-Air-Pop."},
      {"", nullptr, "Unknown sound variant: ."},
  };
  for (const Case& c : cases) {
    auto got = capture::resolve_sound_variant(c.variant);
    if (c.error) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.error);
    } else {
      ASSERT_TRUE(got);
      // The result is an index into `kSoundSets`, not a name. `cue_asset` takes an index of the
      // same kind.
      EXPECT_EQ(capture::kSoundSets[*got], c.set);
    }
  }
}

TEST(CueAssets, EveryFileHasTheAgreedFormatAndLength) {
  // One row per sound set and one column per cue, in the order Start, Stop, Success, Error. A
  // changed sound file needs its frame count changed here. The 18960 in the last row is also the
  // length behind the hold times expected further down.
  const size_t frames[4][4] = {{20160, 22080, 29760, 18240},
                               {20160, 17280, 29760, 16320},
                               {16320, 16320, 30720, 12480},
                               {18960, 20880, 30480, 20880}};
  for (size_t set = 0; set < 4; ++set) {
    for (Cue cue : {Cue::Start, Cue::Stop, Cue::Success, Cue::Error}) {
      auto bytes = capture::cue_asset(set, cue);
      // Uses the cue's numeric value as the column, so the enumerators have to run from 0 to 3 in
      // the table's order.
      size_t expected = frames[set][size_t(cue)];
      // A 44-byte header and six bytes per frame must account for the whole file, which leaves no
      // room for further chunks.
      EXPECT_EQ(bytes.size(), 44 + expected * 6);
      auto decoded = capture::decode_cue_wav(bytes);
      ASSERT_TRUE(decoded) << decoded.error();
      EXPECT_EQ(decoded->sample_rate, 48000u);
      EXPECT_EQ(decoded->frames.size(), expected) << capture::kSoundSets[set];
    }
  }
}

// --- output conversion --------------------------------------------------------------------------

template <class T>
std::vector<T> render(std::vector<StereoFrame> frames, uint16_t channels, SampleFormat format, size_t count) {
  // Playback starts at position 0 with the given frames. Asking for more frames than there are
  // shows what the callback writes after the cue has ended.
  capture::CueOutputState state{std::move(frames), channels, 0};
  // Filled with a value other than silence, so any sample the callback fails to write stands out
  // in the comparison.
  std::vector<T> out(count * channels, T(0x55));
  capture::on_output_frames(state, format, out.data(), count);
  return out;
}

TEST(OnOutputFrames, LayoutsAndFormats) {
  const std::vector<StereoFrame> one = {{0.5f, -0.25f}};
  // A mono device gets the average of both sides, (0.5 - 0.25) / 2 = 0.125. With more than two
  // channels the first two carry the cue and the rest are silent. The second frame lies past the
  // end and is silent too.
  EXPECT_EQ(render<float>(one, 1, SampleFormat::F32, 2), (std::vector<float>{0.125f, 0.0f}));
  EXPECT_EQ(render<float>(one, 2, SampleFormat::F32, 2), (std::vector<float>{0.5f, -0.25f, 0, 0}));
  EXPECT_EQ(render<float>(one, 6, SampleFormat::F32, 1), (std::vector<float>{0.5f, -0.25f, 0, 0, 0, 0}));
  // Samples are scaled by 32768, so 0.5 becomes 16384. Full scale would then be 32768, one more
  // than the type can hold, and has to stop at 32767.
  EXPECT_EQ(render<int16_t>(one, 2, SampleFormat::I16, 2), (std::vector<int16_t>{16384, -8192, 0, 0}));
  EXPECT_EQ(render<int16_t>({{1.0f, -1.0f}}, 2, SampleFormat::I16, 1), (std::vector<int16_t>{32767, -32768}));
  // Unsigned samples are centred on 0x8000, so silence is 0x8000 and not 0. From there 0.5 goes up
  // to 0xC000 and -0.25 goes down to 0x6000.
  EXPECT_EQ(render<uint16_t>(one, 3, SampleFormat::U16, 2),
            (std::vector<uint16_t>{0xC000, 0x6000, 0x8000, 0x8000, 0x8000, 0x8000}));
}

TEST(OnOutputFrames, PositionSaturates) {
  // Starts at the highest position possible. If the counter wrapped to 0, a cue that had ended
  // would begin again.
  capture::CueOutputState state{{}, 1, UINT64_MAX};
  float out[2];
  capture::on_output_frames(state, SampleFormat::F32, out, 2);
  EXPECT_EQ(state.position, UINT64_MAX);
  EXPECT_EQ(out[1], 0.0f);
}

// --- opening and the command --------------------------------------------------------------------

TEST(OpenCuePlayback, DefaultCueOnA48kDevice) {
  platform::fake::FakeAudioOutput output;
  auto playback = capture::open_cue_playback(output, Cue::Start, std::nullopt);
  ASSERT_TRUE(playback) << playback.error();
  // The hold covers the cue and 120 ms more: 18960 frames at 48 kHz are 395 ms, so 515 ms in
  // total.
  EXPECT_EQ(playback->hold_ms, 18960u * 1000 / 48000 + 120);
  EXPECT_EQ(output.shared->streams_started, 1);
}

TEST(OpenCuePlayback, A44kDeviceGetsResampledFrames) {
  platform::fake::FakeAudioOutput output;
  output.config = platform::OutputConfig{44100, 2, SampleFormat::F32};
  auto playback = capture::open_cue_playback(output, Cue::Start, std::nullopt);
  ASSERT_TRUE(playback);
  // Both the frame count and the rate are the device's. 17420 frames at 44.1 kHz are again 395 ms
  // after the division drops the fraction, so the cue is held as long as on a 48 kHz device.
  EXPECT_EQ(playback->hold_ms, 17420u * 1000 / 44100 + 120);
}

TEST(OpenCuePlayback, FailureTexts) {
  struct Case {
    const char* name;
    std::function<void(platform::fake::FakeAudioOutput&)> setup;
    std::optional<std::string> variant;
    const char* error;
  };
  using Out = platform::fake::FakeAudioOutput;
  // Each row breaks one stage of opening, and the text names that stage with the device's message
  // after it. The first row has two faults and fixes their order: the missing device is reported
  // before the unknown variant.
  const Case cases[] = {
      {"no device wins over a bad variant", [](Out& o) { o.has_device = false; }, "nope",
       "No audio output device is available."},
      {"config", [](Out& o) { o.config = util::error("device busy"); }, std::nullopt,
       "Unable to open audio output: device busy"},
      {"variant", [](Out&) {}, "nope", "Unknown sound variant: nope."},
      {"format",
       [](Out& o) {
         o.config = platform::OutputConfig{48000, 2, SampleFormat::F64};
       },
       std::nullopt, "Unsupported audio output sample format: F64."},
      {"build", [](Out& o) { o.build_error = "no stream"; }, std::nullopt,
       "Unable to configure audio output: no stream"},
      {"play", [](Out& o) { o.play_error = "refused"; }, std::nullopt, "Unable to play sound cue: refused"},
  };
  for (const Case& c : cases) {
    Out output;
    c.setup(output);
    auto playback = capture::open_cue_playback(output, Cue::Stop, c.variant);
    ASSERT_FALSE(playback) << c.name;
    EXPECT_EQ(playback.error(), c.error) << c.name;
  }
}

TEST(PlaySoundCue, ReportsStartThenHoldsAndReleasesTheStream) {
  platform::fake::FakeAudioOutput output;
  ASSERT_TRUE(capture::play_sound_cue(output, Cue::Error, "bubble-air-pop"));
  // The command returns once the stream has started, while a playback thread goes on holding it.
  // The counters are shared with that thread and have to be read under the mutex.
  std::unique_lock lock(output.shared->mutex);
  EXPECT_EQ(output.shared->streams_started, 1);
  // Waits until the thread lets the stream go after its hold. There is no time limit here, so a
  // stream that is never released hangs the test.
  output.shared->changed.wait(lock, [&] { return output.shared->streams_playing == 0; });
}

TEST(PlaySoundCue, ReportsTheOpeningError) {
  platform::fake::FakeAudioOutput output;
  output.has_device = false;
  // The failure arises while opening the playback and must come back as the command's answer, not
  // as a timeout.
  auto played = capture::play_sound_cue(output, Cue::Start, std::nullopt);
  ASSERT_FALSE(played);
  EXPECT_EQ(played.error(), "No audio output device is available.");
}

TEST(PlaySoundCue, GivesUpAfterItsWaitWhileTheStreamIsStartingAndThatStreamStaysSilent) {
  platform::fake::FakeAudioOutput output;
  output.hold_starts();  // the stream's start hangs past the command's wait
  // Runs on its own thread so that the test can notice a command that never gives up. Called
  // directly, such a command would hang the test.
  auto played = std::async(std::launch::async, [&] {
    return capture::play_sound_cue(output, Cue::Start, std::nullopt, std::chrono::seconds(1));
  });
  // 60 seconds leaves a slow machine plenty of room beyond the one-second wait. The answer is
  // recorded before the start is released, so the release cannot be what ended the command.
  const bool answered = played.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  // Has to come before the assertion below. A failed ASSERT leaves the function, and the
  // destructor of a future from `std::async` waits for its task, which could still be stuck on the
  // held start.
  output.release_starts();
  ASSERT_TRUE(answered) << "the command waited for the start beyond its wait";
  auto answer = played.get();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Timed out while starting sound cue.");

  // The start comes through afterwards: the stream is dropped at once and never plays the cue.
  std::unique_lock lock(output.shared->mutex);
  // `streams_alive` is also 0 before any stream exists, so the built count is needed to tell a
  // dropped stream from one not yet made.
  ASSERT_TRUE(output.shared->changed.wait_for(lock, std::chrono::seconds(30), [&] {
    return output.shared->streams_built == 1 && output.shared->streams_alive == 0;
  }));
  const bool was_starting = output.shared->starts_requested == 1;
  // Takes a copy of the data callback, which can then be called although its stream is gone.
  auto data = output.shared->last_data;
  lock.unlock();
  if (!was_starting) return;  // a loaded machine: the wait ended before the start began
  // 256 stereo frames filled with full-scale values. Finding only zeros afterwards means the
  // callback itself wrote silence for the cue that was given up.
  std::vector<float> buffer(2 * 256, 1.0f);
  data(buffer.data(), 256);
  EXPECT_EQ(buffer, std::vector<float>(2 * 256, 0.0f));
}

// Here the command gives up before a stream exists, while in the test above it gives up during the
// start. In this case the stream must not be started at all.
TEST(PlaySoundCue, AStartThatTimedOutNeverSoundsLater) {
  platform::fake::FakeAudioOutput output;
  output.close_gate();  // the device lookup hangs past the command's wait
  auto played = capture::play_sound_cue(output, Cue::Start, std::nullopt, std::chrono::milliseconds(20));
  ASSERT_FALSE(played);
  EXPECT_EQ(played.error(), "Timed out while starting sound cue.");
  // Opened only after the command has answered, so the thread is certain to get past the device
  // lookup too late.
  output.open_gate();
  std::unique_lock lock(output.shared->mutex);
  // The thread goes on to build a stream, and must drop it unstarted.
  ASSERT_TRUE(output.shared->changed.wait_for(lock, std::chrono::seconds(10), [&] {
    return output.shared->streams_built == 1 && output.shared->streams_alive == 0;
  }));
  EXPECT_EQ(output.shared->streams_started, 0);
}

// A playback thread uses the output service: stopping the cues waits for every thread, the one whose
// command gave up included, so that the service may go right after.
TEST(PlaySoundCue, StopWaitsForEveryPlaybackThread) {
  platform::fake::FakeAudioOutput output;
  ASSERT_TRUE(capture::play_sound_cue(output, Cue::Error, "bubble-air-pop"));  // now holding its stream
  output.close_gate();
  // This command gives up after 20 ms, but its thread is still stuck at the gate. There are now
  // two threads to wait for, one holding a stream and one without.
  ASSERT_FALSE(capture::play_sound_cue(output, Cue::Start, std::nullopt, std::chrono::milliseconds(20)));
  // The gate has to be opened from another thread, because `stop_sound_cues` below blocks until
  // the stuck playback thread has finished. The 100 ms let that wait begin before the gate opens.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    output.open_gate();
  });
  capture::stop_sound_cues();
  opener.join();
  std::lock_guard lock(output.shared->mutex);
  // The count of two shows that the late thread did go on to build its stream before the stop
  // returned, and the zero below that both streams were dropped by then.
  EXPECT_EQ(output.shared->streams_built, 2);
  EXPECT_EQ(output.shared->streams_alive, 0);
}

}  // namespace
