// Finishing a recording: refusal order and texts, the 16 kHz conversion, normalisation, the WAV
// bytes and the base64 text, checked byte for byte.
#include "capture/recording_finish.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "util/base64.h"

namespace {

using capture::CapturedAudio;

// Follows "The microphone" or "The microphone" plus a name, so it begins with a space of its own.
const std::string kLostTail =
    " was disconnected during recording. Reconnect it, or choose another one in Settings \u203a Engine, and try again.";

// Builds audio that passes by default: 0.5 is neither silent nor beyond full scale. The length in
// milliseconds is n * 1000 / rate, so tests pick n and rate to land on either side of a limit.
CapturedAudio audio_of(std::size_t n, std::uint32_t rate, float value = 0.5f) {
  CapturedAudio a;
  a.samples.assign(n, value);
  a.sample_rate = rate;
  // The odd 123 ms would be lost if a start time were cut to whole seconds on the way through.
  a.started_at = 1'780'000'000'123;
  return a;
}

// Reads little-endian by taking the highest byte first: 24 7d 00 00 gives 0x7d24, or 32036. The
// cast to unsigned char is needed because a signed char above 0x7f would fill the upper bits with
// ones.
std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Samples follow the 44-byte header, two bytes each with the low byte first. The bytes 00 80 make
// 0x8000, which the final cast turns into -32768.
std::int16_t sample_at(const std::string& wav, std::size_t i) {
  auto lo = static_cast<unsigned char>(wav[44 + 2 * i]);
  auto hi = static_cast<unsigned char>(wav[45 + 2 * i]);
  return static_cast<std::int16_t>(hi << 8 | lo);
}

// The checks run in a fixed order: lost device, then too little audio, then silence. The rows with
// two faults pin that order, such as a lost device with no samples at all.
TEST(RecordingFinish, RefusalsInOrderWithTheirTexts) {
  struct Case {
    const char* what;
    CapturedAudio audio;
    std::string text;
  };
  auto lost = [](CapturedAudio a, std::optional<std::string> name) {
    a.device_lost = true;
    a.device_name = std::move(name);
    return a;
  };
  const std::string no_audio(capture::kNoAudioText), silent(capture::kSilentText);
  // 14399 samples at 48 kHz are 299.98 ms, just short of the 300 ms that passes in the next test.
  // A rate of 0 allows no duration to be worked out and gets the same text as no samples. The last
  // row is 6 ms of zeros, too short and silent at once, and the length decides.
  std::vector<Case> cases{
      {"lost, named", lost(audio_of(48000, 48000), "USB Mic"), "The microphone USB Mic" + kLostTail},
      {"lost, unnamed", lost(audio_of(48000, 48000), std::nullopt), "The microphone" + kLostTail},
      {"lost before any audio", lost(audio_of(0, 48000), "Mic"), "The microphone Mic" + kLostTail},
      {"no samples", audio_of(0, 48000), no_audio},
      {"rate 0", audio_of(48000, 0), no_audio},
      {"299 ms at 48 kHz", audio_of(14399, 48000), no_audio},
      {"all zero", audio_of(48000, 48000, 0.0f), silent},
      {"below both limits", audio_of(48000, 48000, 0.00019f), silent},
      {"too short beats silent", audio_of(100, 16000, 0.0f), no_audio},
  };
  for (auto& c : cases) {
    // Finishing consumes the audio, so the cases are iterated by non-const reference and each is
    // used once.
    auto r = capture::finish_captured_audio(std::move(c.audio));
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), c.text) << c.what;
  }
}

// The other side of the limits above: 14400 samples at 48 kHz are exactly 300 ms, which is enough.
TEST(RecordingFinish, ShortestAndQuietestThatPass) {
  auto at_300 = capture::finish_captured_audio(audio_of(14400, 48000));
  ASSERT_TRUE(at_300.ok()) << at_300.error();
  EXPECT_EQ(at_300->duration_ms.value, 300u);

  // rms 0.0005 is not silent although the peak is below 0.001; the peak is too low to normalise.
  auto quiet = capture::finish_captured_audio(audio_of(16000, 16000, 0.0005f));
  ASSERT_TRUE(quiet.ok()) << quiet.error();
  EXPECT_EQ(quiet->audio_base64, util::base64_encode(capture::write_wav_pcm16(std::vector<float>(16000, 0.0005f))));

  // A NaN in the samples makes the sum of squares NaN, which is not "below the limit".
  auto with_nan = audio_of(16000, 16000, 0.0f);
  // One NaN among zeros is the only difference from a recording refused as silent, so passing
  // shows that the silence test lets NaN through.
  with_nan.samples[5] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(capture::finish_captured_audio(std::move(with_nan)).ok());
}

TEST(RecordingFinish, ResultCarriesStartAndDeviceDuration) {
  // The 47 extra samples are 0.98 ms, which would turn the duration into 1001 if it were rounded
  // instead of cut.
  auto r = capture::finish_captured_audio(audio_of(48000 + 47, 48000));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->duration_ms.value, 1000u);  // counted at the device's rate, fraction dropped
  EXPECT_EQ(r->started_at, 1'780'000'000'123);
  EXPECT_EQ(r->mime_type, "audio/wav");
  // 48,047 samples at 48 kHz become round(16015.67) = 16016 samples.
  EXPECT_EQ(r->audio_base64.size(), (44 + 2 * 16016 + 2) / 3 * 4);
}

TEST(RecordingFinish, EndToEndBytes) {
  // 48 kHz, step 3: sample 3i survives; peak 0.5 is normalised by 1.84 to 0.92.
  CapturedAudio a = audio_of(14400, 48000, 0.0f);
  // The samples between the kept ones hold -0.25, so averaging neighbours or starting one place
  // off would change the output.
  for (std::size_t i = 0; i < a.samples.size(); ++i) a.samples[i] = i % 3 == 0 ? 0.5f : -0.25f;
  auto r = capture::finish_captured_audio(std::move(a));
  ASSERT_TRUE(r.ok());
  // 14400 samples in steps of three leave 4800. The value is written as a product, not as 0.92f,
  // to get the same float rounding as the code under test.
  std::vector<float> expected(4800, 0.5f * (0.92f / 0.5f));
  EXPECT_EQ(r->audio_base64, util::base64_encode(capture::write_wav_pcm16(expected)));
}

TEST(ResampleTo16k, StepThreeTakesEveryThirdSample) {
  std::vector<float> in(30);
  // Multiples of 1/64 are exact in a float, which allows the strict comparison below.
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = float(i) / 64.0f;
  auto out = capture::resample_to_16k(in, 48000);
  ASSERT_EQ(out.size(), 10u);
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], in[3 * i]) << i;
}

TEST(ResampleTo16k, LengthRoundsHalvesAwayFromZeroAndIsAtLeastOne) {
  struct Case {
    std::size_t n;
    std::uint32_t rate;
    std::size_t m;
  };
  // The length is n * 16000 / rate, rounded. 5 samples at 32 kHz give 2.5 and so 3, 3 give 1.5 and
  // so 2. One sample at 48 kHz gives 0.33, which is raised to 1 so that audio does not vanish.
  // Empty input is the exception and stays empty.
  for (auto c :
       std::vector<Case>{{5, 32000, 3}, {3, 32000, 2}, {1, 48000, 1}, {441, 44100, 160}, {1, 8000, 2}, {0, 48000, 0}})
    EXPECT_EQ(capture::resample_to_16k(std::vector<float>(c.n, 0.25f), c.rate).size(), c.m) << c.n << "@" << c.rate;
}

TEST(ResampleTo16k, InterpolatesLinearlyAndClampsAtTheEnd) {
  std::vector<float> ramp(441);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) * 0.001f;
  auto out = capture::resample_to_16k(ramp, 44100);
  // pos 2.75625: three quarters (and a bit) of the way from sample 2 to sample 3.
  EXPECT_FLOAT_EQ(out[1], 0.00275625f);
  // Upsampling 8 kHz: the last output sits half-way past the last input and repeats it.
  auto up = capture::resample_to_16k({0.0f, 1.0f}, 8000);
  // The step is half an input sample, so the outputs sit at positions 0, 0.5, 1 and 1.5. These
  // values are exact in a float.
  EXPECT_EQ(up, (std::vector<float>{0.0f, 0.5f, 1.0f, 1.0f}));
}

TEST(NormalizePeak, GainRules) {
  struct Case {
    float peak;
    float gain;
  };
  // The gain is 0.92 / peak, at most 6: a peak of 0.1 would ask for 9.2 and gets 6. At 0.911 and
  // 0.929 the gain would be within about one percent of 1, and the samples are left as they are,
  // while 0.9 needs 1.022 and is scaled. A peak of 0.0009 is too low to be raised. Peaks above the
  // target are lowered, as 2.0 is by 0.46.
  for (auto c : std::vector<Case>{{0.1f, 6.0f},
                                  {0.5f, 0.92f / 0.5f},
                                  {0.911f, 1.0f},
                                  {0.929f, 1.0f},
                                  {0.9f, 0.92f / 0.9f},
                                  {0.0009f, 1.0f},
                                  {2.0f, 0.46f}}) {
    // The second sample has the opposite sign and half the size, showing that one gain from the
    // peak applies to all samples and keeps their signs.
    std::vector<float> s{c.peak, -c.peak / 2, 0.0f};
    capture::normalize_peak(s);
    EXPECT_EQ(s[0], c.peak * c.gain) << c.peak;
    EXPECT_EQ(s[1], -c.peak / 2 * c.gain) << c.peak;
  }
  std::vector<float> nan_first{std::numeric_limits<float>::quiet_NaN(), 0.5f};
  capture::normalize_peak(nan_first);
  EXPECT_EQ(nan_first[1], 0.5f * (0.92f / 0.5f)) << "NaN does not hide the peak";
}

TEST(WriteWavPcm16, SampleValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> in{1.0f,     -1.0f,     0.5f,  -0.5f,   0.25f, 1.5f, -7.0f, nan,
                        0.0f,     -0.0f,     1e-9f, -1e-9f,  inf,   -inf, -nan,  -32768.0f / 32767.0f,
                        0.99999f, -0.99999f, 3e-5f, -3.1e-5f};
  // Positive values are scaled by 32767 and negative ones by 32768, both cut toward zero: 0.5
  // gives 16383.5 and so 16383, -0.5 gives -16384. -3.1e-5 gives -1.016 and so -1, while 3e-5
  // gives 0.98 and so 0. Values beyond full scale, infinities included, stop at the ends of the
  // range, and NaN becomes 0.
  std::vector<std::int16_t> want{32767, -32768, 16383, -16384, 8191, 32767,  -32768, 0,      0, 0,
                                 0,     0,      32767, -32768, 0,    -32768, 32766,  -32767, 0, -1};
  // Shifted by 0..7 places so that each value passes through every position of a block of samples.
  for (std::size_t shift = 0; shift < 8; ++shift) {
    std::vector<float> shifted(shift, 0.0f);
    shifted.insert(shifted.end(), in.begin(), in.end());
    auto wav = capture::write_wav_pcm16(shifted);
    ASSERT_EQ(wav.size(), 44 + 2 * shifted.size());
    for (std::size_t i = 0; i < in.size(); ++i) EXPECT_EQ(sample_at(wav, shift + i), want[i]) << i << "+" << shift;
  }
}

TEST(WriteWavPcm16, HeaderOfOneSecond) {
  auto wav = capture::write_wav_pcm16(std::vector<float>(16000, 0.0f));
  ASSERT_EQ(wav.size(), 32044u);
  // Sizes and rates are little-endian: 0x3e80 is 16000 samples per second and 0x7d00 is 32000
  // bytes per second, since a mono 16-bit sample takes two bytes.
  const unsigned char header[44] = {'R', 'I', 'F', 'F', 0x24, 0x7d, 0,   0,   'W', 'A',  'V',  'E',  'f', 'm',  't',
                                    ' ', 16,  0,   0,   0,    1,    0,   1,   0,   0x80, 0x3e, 0,    0,   0x00, 0x7d,
                                    0,   0,   2,   0,   16,   0,    'd', 'a', 't', 'a',  0x00, 0x7d, 0,   0};
  EXPECT_EQ(std::memcmp(wav.data(), header, 44), 0);
  // The RIFF size leaves out its own first eight bytes, 32044 - 8 = 32036, while the size at
  // offset 40 counts only the samples.
  EXPECT_EQ(u32_at(wav, 4), 32036u);
  EXPECT_EQ(u32_at(wav, 40), 32000u);
  // No samples still give a complete header, not an empty string.
  EXPECT_EQ(capture::write_wav_pcm16({}).size(), 44u);
  EXPECT_EQ(util::base64_encode(capture::write_wav_pcm16({})),
            "UklGRiQAAABXQVZFZm10IBAAAAABAAEAgD4AAAB9AAACABAAZGF0YQAAAAA=");
}

}  // namespace
