// Capture callbacks: format conversions, downmix, level bands and their rate limit, appends under
// a poisoned lock, and the level event's route through the main thread.
#include "capture/capture_callbacks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/fake/fake_platform.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Literal sample blocks go straight into the conversion, downmix and band functions, with expected
// values worked out by hand. The later tests send whole blocks through on_input_samples, using a
// fixture that holds a fake desktop, the sample store and the level clock. There the samples are
// stored at once, while the level event waits until run_pending plays the main thread's part. Time
// is passed in or set back beforehand, so no test sleeps.
template <class S>
std::vector<float> mono_of(std::vector<S> block, unsigned channels) {
  return capture::block_to_mono(std::span<const S>(block), channels);
}

TEST(SampleConversion, ThreeFormats) {
  // The divisor is 32767 for both signs, so full positive scale is exactly 1 and the lowest value
  // lands just below -1 without being clamped.
  EXPECT_EQ(capture::sample_to_f32(std::int16_t{-32768}), -32768.0f / 32767.0f);
  EXPECT_FLOAT_EQ(capture::sample_to_f32(std::int16_t{-32768}), -1.0000305f);
  EXPECT_EQ(capture::sample_to_f32(std::int16_t{32767}), 1.0f);
  EXPECT_EQ(capture::sample_to_f32(std::int16_t{0}), 0.0f);
  EXPECT_EQ(capture::sample_to_f32(std::uint16_t{0}), -1.0f);
  EXPECT_EQ(capture::sample_to_f32(std::uint16_t{65535}), 1.0f);
  // 65535 is odd, so no unsigned sample maps exactly to silence; 32768 gives about 0.000015.
  EXPECT_EQ(capture::sample_to_f32(std::uint16_t{32768}), 32768.0f / 65535.0f * 2.0f - 1.0f);
  EXPECT_EQ(capture::sample_to_f32(-0.75f), -0.75f);
}

TEST(DownmixToMono, FramesAndShortLastFrame) {
  EXPECT_EQ(mono_of<float>({0.5f, -0.5f, 1.0f, 0.0f}, 2), (std::vector<float>{0.0f, 0.5f}));
  // Seven samples in three channels leave a last frame of one. It is divided by the samples it
  // has, giving 0.7 rather than 0.7 / 3. The expected sums are spelled out because the comparison
  // is exact and must round the same way.
  EXPECT_EQ(mono_of<float>({0.3f, 0.6f, 0.9f, 0.1f, 0.2f, 0.3f, 0.7f}, 3),
            (std::vector<float>{(0.3f + 0.6f + 0.9f) / 3.0f, (0.1f + 0.2f + 0.3f) / 3.0f, 0.7f}));
  EXPECT_EQ(mono_of<std::int16_t>({32767, -32767, 0}, 2), (std::vector<float>{0.0f, 0.0f}));
  EXPECT_EQ(mono_of<std::uint16_t>({0, 65535}, 1), (std::vector<float>{-1.0f, 1.0f}));
  EXPECT_EQ(mono_of<std::uint16_t>({0, 65535, 65535, 65535}, 2), (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(mono_of<float>({0.25f, 0.75f}, 0), (std::vector<float>{0.25f, 0.75f})) << "0 channels is 1";
  EXPECT_TRUE(mono_of<float>({}, 2).empty());
  // -0.0 equals 0.0 in a comparison, so only the sign bit shows the difference. A sum started from
  // +0.0 would lose the sign.
  auto negative_zero = mono_of<float>({-0.0f, -0.0f}, 2);
  EXPECT_TRUE(std::signbit(negative_zero[0])) << "sums start from -0.0";
}

TEST(LevelBands, DecibelScale) {
  // Each band is its slice's peak on a 50 dB scale: 0 at -50 dBFS and below, 1 at full scale.
  struct Case {
    float peak;
    float band;
  };
  // The band is 1 + 20 * log10(|peak|) / 50. A peak of 0.1 is -20 dB and gives 0.6; 0.00316 is
  // just under -50 dB and gives 0.
  for (auto [peak, band] :
       {Case{1.0f, 1.0f}, Case{1.5f, 1.0f}, Case{-2.0f, 1.0f}, Case{0.5f, 0.8796f}, Case{0.1f, 0.6f}, Case{0.01f, 0.2f},
        Case{0.00316f, 0.0f}, Case{0.001f, 0.0f}, Case{0.0f, 0.0f}, Case{-0.0f, 0.0f}}) {
    auto one = capture::compute_level_bands(std::vector<float>{peak});
    EXPECT_NEAR(one[0], band, 1e-3) << "peak " << peak;
    // A single sample fills band 0 only; the other six bands have no samples and stay at 0.
    EXPECT_EQ(std::vector<float>(one.begin() + 1, one.end()), std::vector<float>(6, 0.0f));
  }
}

TEST(LevelBands, Slices) {
  std::vector<float> twenty(20, 0.0f);
  // Twenty samples over seven bands give slices of 20 / 7 = 2, and the last band also takes the
  // remainder. Each peak sits second in its pair, so a slice that is shifted or one sample short
  // changes a band.
  for (std::size_t i = 0; i < 6; ++i) twenty[2 * i + 1] = 0.1f * float(i + 1);  // one peak per pair
  // Index 19 is the only non-zero sample in the last slice, so band 6 reads 0.2 only if the
  // remainder is included.
  twenty[19] = 0.01f;                                                           // band 6 takes 12..19
  twenty[12] = 0.0f;
  auto bands = capture::compute_level_bands(twenty);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(bands[i], 1.0f + 0.4f * std::log10(0.1f * float(i + 1)), 1e-5) << i;
  EXPECT_NEAR(bands[6], 0.2f, 1e-5);

  // Six samples are fewer than the bands, and 6 / 7 would be 0, so the slice size is held at 1 and
  // the first six bands get one sample each.
  auto six = capture::compute_level_bands(std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 1.5f, -2.0f});
  EXPECT_EQ(six[4], 1.0f) << "a peak of 1.5 is limited to 1";
  EXPECT_EQ(six[5], 1.0f);
  EXPECT_EQ(six[6], 0.0f) << "chunk 1 leaves nothing for band 6";

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN must not become the peak: its band reads 0, and the neighbouring band keeps its own
  // value.
  auto with_nan = capture::compute_level_bands(std::vector<float>{nan, 0.5f, 0, 0, 0, 0, 0});
  EXPECT_EQ(with_nan[0], 0.0f);
  EXPECT_NEAR(with_nan[1], 0.8796f, 1e-4);
  auto only_nan = capture::compute_level_bands(std::vector<float>(7, nan));
  EXPECT_EQ(only_nan, capture::LevelBands{});
  EXPECT_EQ(capture::compute_level_bands({}), capture::LevelBands{});
}

TEST(LevelEmitDue, AtMostEvery80Ms) {
  const auto t0 = Clock::time_point(10s);
  capture::LevelClock clock(t0);
  int emitted = 0;
  // Blocks every 10 ms for one second: an event at 80, 160, ... 960 ms.
  for (int ms = 10; ms <= 1000; ms += 10) emitted += capture::level_emit_due(clock, t0 + std::chrono::milliseconds(ms));
  EXPECT_EQ(emitted, 12);
  // The last event was at 960 ms, so 1039 ms is 79 ms later and still too early, while 1040 ms is
  // exactly 80 and due.
  EXPECT_FALSE(capture::level_emit_due(clock, t0 + 1039ms));
  EXPECT_TRUE(capture::level_emit_due(clock, t0 + 1040ms));
}

TEST(LevelEmitDue, PoisonedClockStopsEvents) {
  // Starting at the clock's epoch instead of now keeps the 80 ms limit from being what holds the
  // event back below.
  capture::LevelClock clock(Clock::time_point{});
  try {
    // The guard is destroyed while the exception unwinds, and that is what poisons the lock;
    // leaving the scope normally would not.
    auto guard = clock.lock();
    throw std::runtime_error("unwinding while holding the level clock");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(capture::level_emit_due(clock, Clock::now()));
}

struct Callbacks : ::testing::Test {
  platform::fake::FakeDesktop desktop;
  // The level clock starts a second in the past, so the first block of each test is already due
  // for an event. The final 2 is the channel count.
  capture::CaptureContext context{&desktop, std::make_shared<util::PoisonLock<std::vector<float>>>(),
                                  std::make_shared<capture::LevelClock>(Clock::now() - 1s), 2};

  // The guard is a temporary that lives until the return value has been built, so the copy is made
  // under the lock.
  std::vector<float> stored() { return **context.samples->lock(); }
  void poison_samples() {
    try {
      auto guard = context.samples->lock();
      throw std::runtime_error("unwinding while holding the samples");
    } catch (const std::runtime_error&) {
    }
  }
};

TEST_F(Callbacks, AppendsMonoAndSendsLevelsOnTheMainThreadOnly) {
  std::vector<float> block{0.5f, -0.5f, 1.0f, 0.0f};
  // The two frames average to 0 and 0.5. They fall into bands 0 and 1, and 1 + 0.4 * log10(0.5)
  // gives the 0.879588 in the payload.
  capture::on_input_samples(context, std::span<const float>(block));
  EXPECT_EQ(stored(), (std::vector<float>{0.0f, 0.5f}));
  EXPECT_TRUE(desktop.events().empty()) << "nothing is emitted from the capture thread";
  EXPECT_EQ(desktop.run_pending(), 1);
  auto events = desktop.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "companion-audio-levels");
  EXPECT_EQ(events[0].target, "companion");
  EXPECT_EQ(events[0].payload, "{\"bands\":[0.0,0.879588,0.0,0.0,0.0,0.0,0.0]}");

  // The next block comes well within 80 ms: appended, no event.
  std::vector<std::int16_t> more{32767, 32767};
  capture::on_input_samples(context, std::span<const std::int16_t>(more));
  EXPECT_EQ(stored(), (std::vector<float>{0.0f, 0.5f, 1.0f}));
  EXPECT_EQ(desktop.run_pending(), 0);
}

TEST_F(Callbacks, PoisonedSamplesDropBlocksButLevelsGoOn) {
  poison_samples();
  std::vector<std::uint16_t> block{65535, 65535};
  // The samples and the level clock have separate locks, so losing the first stops the appends
  // only. The two full-scale samples make one mono frame of 1, hence band 0 alone at 1.0.
  capture::on_input_samples(context, std::span<const std::uint16_t>(block));
  EXPECT_EQ(desktop.run_pending(), 1);
  ASSERT_EQ(desktop.events().size(), 1u);
  EXPECT_EQ(desktop.events()[0].payload, "{\"bands\":[1.0,0.0,0.0,0.0,0.0,0.0,0.0]}");
}

TEST_F(Callbacks, EmptyBlockDoesNothing) {
  // An event would be due at this point, so the zero from run_pending shows that an empty block is
  // dropped before the clock matters.
  capture::on_input_samples(context, std::span<const float>());
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(desktop.run_pending(), 0);
}

TEST(StreamError, DeviceGoneSetsTheFlagAndEveryErrorIsLogged) {
  std::atomic<bool> lost{false};
  // Capturing has to begin before the first error, because the text compared at the end covers
  // both calls.
  testing::internal::CaptureStderr();
  capture::on_recorder_stream_error(
      lost, {platform::StreamError::Kind::other, std::string(platform::kBackendErrorPrefix) + "xrun"});
  // An error of another kind is logged but leaves the flag alone; only the missing device sets it.
  EXPECT_FALSE(lost.load());
  capture::on_recorder_stream_error(
      lost, {platform::StreamError::Kind::device_not_available, std::string(platform::kDeviceGoneText)});
  EXPECT_TRUE(lost.load());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[native-recorder] input stream error: A backend-specific error has occurred: xrun\n"
            "[native-recorder] input stream error: The requested device is no longer available. For example, it has "
            "been unplugged.\n");
}

}  // namespace
