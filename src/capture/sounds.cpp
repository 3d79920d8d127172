// Cue decoding, conversion and playback. The decoder trusts nothing in the file: every chunk and
// sample read is bounds-checked. The start hand-shake between the command and the playback thread
// is what keeps a timed-out cue from sounding later. Playback threads are kept track of, so that the
// program can end their holds and join them before the output service they use goes away.
#include "capture/sounds.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace capture {

namespace {

// A cue request runs on two threads that meet in a StartReport. The playback thread finds the
// device, picks and decodes the cue, resamples and clamps it, builds the stream, claims the start,
// plays, reports, and then holds the stream open until the sound is over. The requesting thread
// waits on that report and turns a missing answer into the Abandoned phase. The stream's callback
// works from its own CueOutputState and shares just the silenced flag with the other two.
// CueThreads keeps the thread handles, so that stop_all can cut holds short and join.
uint16_t u16_at(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint32_t u32_at(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}
bool id_at(std::span<const uint8_t> b, size_t at, const char* id) { return std::memcmp(b.data() + at, id, 4) == 0; }

// Both ends are accepted. The floor also limits how far resampling can grow a cue: at 8000 Hz
// played on a 48000 Hz device, one file frame becomes six.
constexpr uint32_t kMinCueSampleRate = 8'000, kMaxCueSampleRate = 192'000;

struct WavFormat {
  uint16_t code = 0, channels = 0, block_align = 0, bits = 0;
  uint32_t rate = 0;
};

}  // namespace

// Gives one little-endian signed sample scaled to -1.0 up to just under 1.0. Each depth divides by
// its own negative full scale, so the 16-bit bytes 00 80 read as -32768 and give exactly -1.0.
util::Result<float> read_wav_sample(std::span<const uint8_t> data, size_t offset, uint16_t bits) {
  if (bits != 16 && bits != 24 && bits != 32)
    return util::error("Unsupported PCM bit depth: " + std::to_string(bits) + ".");
  size_t width = bits / 8;
  // The subtraction comes after the offset test, so it cannot wrap, and no sum of offset and width
  // is formed that could overflow.
  if (offset > data.size() || data.size() - offset < width)
    return util::error("Unexpected end of WAV data while reading " + std::to_string(bits) + "-bit sample.");
  if (bits == 16) return float(int16_t(u16_at(data, offset))) * (1.0f / 32768.0f);
  if (bits == 24) {
    int32_t v = int32_t(data[offset]) | (int32_t(data[offset + 1]) << 8) | (int32_t(data[offset + 2]) << 16);
    // Three bytes fill only the low 24 bits, so the sign has to be extended by hand: FF FF FF
    // reads as 16777215, and taking away 16777216 gives -1.
    if (v & 0x800000) v -= 0x1000000;
    return float(v) * (1.0f / 8388608.0f);
  }
  return float(int32_t(u32_at(data, offset))) * (1.0f / 2147483648.0f);
}

util::Result<DecodedCue> decode_cue_wav(std::span<const uint8_t> file) {
  if (file.size() < 12 || !id_at(file, 0, "RIFF") || !id_at(file, 8, "WAVE"))
    return util::error("Sound asset is not a RIFF/WAVE file.");
  std::optional<WavFormat> fmt;
  std::optional<std::span<const uint8_t>> data;
  size_t at = 12;
  // `at` stays at or below file.size(): it starts at 12, which the header check guarantees, and
  // moves only to a tested `next`. The unsigned subtraction therefore never wraps. Fewer than 8
  // bytes left cannot hold a chunk header and end the walk.
  while (file.size() - at >= 8) {
    uint32_t size = u32_at(file, at + 4);
    size_t body = at + 8;
    if (size > file.size() - body) return util::error("WAV chunk extends beyond file length.");
    if (id_at(file, at, "fmt ")) {
      if (size < 16) return util::error("WAV fmt chunk is too short.");
      // The initialiser follows WavFormat's member order, not the order in the file, which is why
      // the rate at body + 4 comes last. Bytes of the chunk beyond the first 16 are ignored.
      fmt = WavFormat{u16_at(file, body), u16_at(file, body + 2), u16_at(file, body + 12), u16_at(file, body + 14),
                      u32_at(file, body + 4)};
    } else if (id_at(file, at, "data")) {
      // Only a view is kept, so `file` must stay alive until the samples are read. The chunks may
      // come in either order because they are interpreted after the walk; a repeated chunk
      // replaces the earlier one.
      data = file.subspan(body, size);
    }
    // Chunks start at even offsets, so an odd size is followed by one pad byte: a 5-byte chunk
    // with its body at 20 puts the next header at 26.
    size_t next = body + size + (size & 1);
    if (next > file.size()) break;  // a pad byte missing at the very end leaves nothing to read
    at = next;
  }
  if (!fmt) return util::error("WAV file has no fmt chunk.");
  if (!data) return util::error("WAV file has no data chunk.");
  if (fmt->code != 1)
    return util::error("Unsupported WAV format code " + std::to_string(fmt->code) + ". Only PCM is supported.");
  if (fmt->channels == 0) return util::error("WAV file has zero channels.");
  if (fmt->bits != 16 && fmt->bits != 24 && fmt->bits != 32)
    return util::error("Unsupported WAV bit depth: " + std::to_string(fmt->bits) + ".");
  if (fmt->block_align == 0) return util::error("WAV block alignment is zero.");
  // The rate sizes the resampled buffer and the alignment the frame count: both must be sane first.
  if (fmt->rate < kMinCueSampleRate || fmt->rate > kMaxCueSampleRate)
    return util::error("Unsupported WAV sample rate: " + std::to_string(fmt->rate) + " Hz.");
  // Widened to 32 bits, because the product can exceed 16: 65535 channels of 4 bytes would
  // otherwise be cut to a small number that might match. Stereo at 16 bits must give 4.
  if (fmt->block_align != uint32_t(fmt->channels) * (fmt->bits / 8))
    return util::error("WAV block alignment does not match the channel count and bit depth.");

  DecodedCue cue{fmt->rate, {}};
  // Rounds down, so a partial frame at the end is dropped: 10 bytes with an alignment of 4 give 2
  // frames.
  size_t frames = data->size() / fmt->block_align;
  cue.frames.reserve(frames);
  for (size_t i = 0; i < frames; ++i) {
    size_t offset = i * fmt->block_align;
    auto left = read_wav_sample(*data, offset, fmt->bits);
    if (!left) return util::error(left.error());
    float right = *left;
    if (fmt->channels > 1) {
      auto r = read_wav_sample(*data, offset + fmt->bits / 8, fmt->bits);
      if (!r) return util::error(r.error());
      right = *r;
    }
    // Mono is copied to both sides. Of a file with more than two channels, the first two are kept
    // and the rest skipped.
    cue.frames.push_back({*left, right});
  }
  return cue;
}

std::vector<StereoFrame> resample_cue_frames(const std::vector<StereoFrame>& frames, uint32_t file_rate,
                                             uint32_t device_rate) {
  std::vector<StereoFrame> out;
  size_t n = frames.size();
  if (n == 0 || file_rate == 0) return out;
  auto count = static_cast<size_t>(std::ceil(double(n) * double(device_rate) / double(file_rate)));
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    double pos = double(i) * double(file_rate) / double(device_rate);
    auto i0 = static_cast<size_t>(std::floor(pos));
    auto t = static_cast<float>(pos - double(i0));
    // Rounding can put a position at or past the end; the last frame then stands in for it. `n -
    // 1` is valid because an empty input has already returned.
    const StereoFrame& a = i0 < n ? frames[i0] : frames[n - 1];
    const StereoFrame& b = i0 + 1 < n ? frames[i0 + 1] : a;
    out.push_back({a.left + (b.left - a.left) * t, a.right + (b.right - a.right) * t});
  }
  return out;
}

util::Result<size_t> resolve_sound_variant(const std::optional<std::string>& variant) {
  constexpr size_t kDefault = 3;  // electro-neon-switch
  if (!variant) return kDefault;
  // These names are not looked up in kSoundSets; they play the same set as no variant at all. The
  // match is exact, including case.
  for (const char* alias : {"soft", "sharp", "strong", "triple", "harmony"})
    if (*variant == alias) return kDefault;
  for (size_t i = 0; i < std::size(kSoundSets); ++i)
    if (*variant == kSoundSets[i]) return i;
  return util::error("Unknown sound variant: " + *variant + ".");
}

namespace {

// Runs inside the audio callback, so it neither allocates nor locks. `convert` maps a float to the
// device's sample type; `silence` is needed only for channels past the second, as silent frames go
// through `convert` like the others.
template <class Sample, class Convert>
void fill_frames(CueOutputState& state, Sample* out, size_t frame_count, Sample silence, Convert convert) {
  const size_t channels = std::max<uint16_t>(state.channels, 1);
  // Read once per buffer, so a flag set in the middle of a fill takes effect with the next buffer.
  const bool silenced = state.silenced && state.silenced->load();
  for (size_t f = 0; f < frame_count; ++f, out += channels) {
    StereoFrame frame =
        !silenced && state.position < state.frames.size() ? state.frames[state.position] : StereoFrame{};
    // Moves on even when silenced or past the end, so silence takes up cue time instead of pausing
    // it. Stopping at the maximum keeps a wrap from starting the cue again.
    if (state.position != UINT64_MAX) ++state.position;
    if (channels == 1) {
      // A single channel gets the average of both sides. A sum could reach twice full scale; the
      // average of a doubled mono cue is the original value.
      out[0] = convert((frame.left + frame.right) * 0.5f);
      continue;
    }
    out[0] = convert(frame.left);
    out[1] = convert(frame.right);
    for (size_t c = 2; c < channels; ++c) out[c] = silence;
  }
}

int16_t to_i16(float v) {
  // The positive limit is one step smaller than the negative one: 1.0 scales to 32768, which
  // int16_t cannot hold, and becomes 32767, while -1.0 fits as -32768. Clamping must precede the
  // cast, since converting an out-of-range float is undefined.
  float scaled = std::clamp(v * 32768.0f, -32768.0f, 32767.0f);
  return static_cast<int16_t>(scaled);  // truncates toward zero
}

}  // namespace

void on_output_frames(CueOutputState& state, platform::SampleFormat format, void* buffer, size_t frame_count) {
  switch (format) {
    case platform::SampleFormat::F32:
      fill_frames(state, static_cast<float*>(buffer), frame_count, 0.0f, [](float v) { return v; });
      break;
    case platform::SampleFormat::I16:
      fill_frames(state, static_cast<int16_t*>(buffer), frame_count, int16_t(0), to_i16);
      break;
    case platform::SampleFormat::U16:
      // The signed value with its top bit flipped; silence is therefore 0x8000 (the silent frames
      // after the cue's end convert 0.0 to exactly that).
      fill_frames(state, static_cast<uint16_t*>(buffer), frame_count, uint16_t(0x8000),
                  [](float v) { return uint16_t(uint16_t(to_i16(v)) ^ 0x8000); });
      break;
    default:
      break;
  }
}

void on_sound_stream_error(const std::string& error) {
  std::fprintf(stderr, "[sounds] output stream error: %s\n", error.c_str());
}

util::Result<CuePlayback> open_cue_playback(platform::AudioOutput& output, Cue cue,
                                            const std::optional<std::string>& variant,
                                            const std::function<bool()>& may_start,
                                            std::shared_ptr<const std::atomic<bool>> silenced) {
  auto device = output.default_device();
  if (!device) return util::error("No audio output device is available.");
  auto config = device->default_config();
  if (!config) return util::error("Unable to open audio output: " + config.error());
  // A reported zero becomes 1 here, because the rate divides in the hold time below.
  uint32_t device_rate = config->sample_rate == 0 ? 1 : config->sample_rate;
  uint16_t device_channels = config->channels == 0 ? 1 : config->channels;

  auto set = resolve_sound_variant(variant);
  if (!set) return util::error(set.error());
  auto decoded = decode_cue_wav(cue_asset(*set, cue));
  if (!decoded) return util::error(decoded.error());
  std::vector<StereoFrame> frames = device_rate != decoded->sample_rate
                                        ? resample_cue_frames(decoded->frames, decoded->sample_rate, device_rate)
                                        : std::move(decoded->frames);
  // Applied after resampling, to the frames that are really played. A full-scale 1.0 becomes 0.95,
  // or 31129 as a 16-bit sample.
  for (StereoFrame& f : frames) {
    f.left = std::clamp(f.left, -0.95f, 0.95f);
    f.right = std::clamp(f.right, -0.95f, 0.95f);
  }
  // Counts device-rate frames, so it must follow resampling, and it must precede the move of
  // `frames` into the state. 24000 frames at 48000 Hz give 500 + 120 = 620 ms; the extra time
  // keeps the stream open a little past the last frame.
  uint64_t hold_ms = uint64_t(frames.size()) * 1000 / device_rate + 120;

  // Checked before the stream exists, since on_output_frames leaves the buffer untouched for any
  // other format.
  platform::SampleFormat format = config->format;
  if (format != platform::SampleFormat::I16 && format != platform::SampleFormat::U16 &&
      format != platform::SampleFormat::F32)
    return util::error("Unsupported audio output sample format: " + std::string(platform::sample_format_name(format)) +
                       ".");
  // The callback captures this pointer by value, so the frames live as long as the stream keeps
  // its callback, even after this function has returned.
  auto state =
      std::make_shared<CueOutputState>(CueOutputState{std::move(frames), device_channels, 0, std::move(silenced)});
  auto stream = device->build_stream(
      *config, [state, format](void* buffer, size_t count) { on_output_frames(*state, format, buffer, count); },
      on_sound_stream_error);
  if (!stream) return util::error("Unable to configure audio output: " + stream.error());
  // Asked after the slow steps, so a command that gave up during decoding or stream building is
  // noticed. The built stream is destroyed on this return without having been played.
  if (may_start && !may_start()) return CuePlayback{};
  if (auto played = (*stream)->play(); !played) return util::error("Unable to play sound cue: " + played.error());
  return CuePlayback{std::move(*stream), hold_ms};
}

namespace {

// The playback threads of the process. A finished thread is joined when the next one starts.
class CueThreads {
 public:
  ~CueThreads() { stop_all(); }

  void start(std::function<void()> body) {
    // Lets a later start tell a finished thread from a running one without blocking on a join.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([body = std::move(body), done] {
      body();
      done->store(true);
    });
    std::lock_guard lock(mutex_);
    for (auto it = threads_.begin(); it != threads_.end();) {
      if (!it->done->load()) {
        ++it;
        continue;
      }
      // Joining with the mutex held cannot deadlock: `done` is set after the body has returned, so
      // this thread no longer needs the mutex that hold takes.
      it->thread.join();
      it = threads_.erase(it);
    }
    threads_.push_back({std::move(thread), std::move(done)});
  }

  // Keeps the stream sounding for `duration`, or until stop_all.
  void hold(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    // The predicate ignores spurious wake-ups, and it ends the wait at once if stop_all set the
    // flag before this thread got here.
    wake_.wait_for(lock, duration, [&] { return stopping_; });
  }

  void stop_all() {
    std::list<Running> taken;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      taken.swap(threads_);
    }
    wake_.notify_all();
    // Joined without the mutex, because a holding thread must take it again to leave its wait. A
    // thread still opening its device is waited for until that call returns.
    for (auto& running : taken) running.thread.join();
    std::lock_guard lock(mutex_);
    // Cleared after the joins, so that cues started later hold for their full time again.
    stopping_ = false;
  }

 private:
  struct Running {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::list<Running> threads_;
};

CueThreads& cue_threads() {
  static CueThreads threads;
  return threads;
}

// The one report of a playback thread, and whether the command still waits for it. Once the
// command has given up, the thread must not start the stream; a stream the command gave up on while
// it was starting is silenced and dropped as soon as its start returns.
struct StartReport {
  enum class Phase { Opening, Starting, Done, Abandoned };
  std::mutex mutex;
  std::condition_variable changed;
  Phase phase = Phase::Opening;
  std::optional<std::string> error;
  std::shared_ptr<std::atomic<bool>> silenced = std::make_shared<std::atomic<bool>>(false);
};

void play_sound_cue_thread(platform::AudioOutput& output, Cue cue, std::optional<std::string> variant,
                           std::shared_ptr<StartReport> report) {
  // False when the command has given up.
  auto finish = [&](std::optional<std::string> error) {
    std::lock_guard lock(report->mutex);
    if (report->phase == StartReport::Phase::Abandoned) return false;
    report->phase = StartReport::Phase::Done;
    report->error = std::move(error);
    report->changed.notify_all();
    return true;
  };
  auto claim_start = [&] {
    // Claiming and giving up take the same mutex, so one of them comes first: either Abandoned is
    // seen here and nothing starts, or the command finds Starting and sets the silenced flag.
    std::lock_guard lock(report->mutex);
    if (report->phase == StartReport::Phase::Abandoned) return false;
    report->phase = StartReport::Phase::Starting;
    return true;
  };
  try {
    auto playback = open_cue_playback(output, cue, variant, claim_start, report->silenced);
    if (!playback) return (void)finish(playback.error());
    if (!playback->stream) return;  // the command gave up before the start
    if (!finish(std::nullopt)) return;  // it gave up during the start: the silenced stream goes now
    // `playback` owns the stream, and leaving this function destroys it, so the thread has to wait
    // here while the cue sounds. Success was reported before, so the command is not kept waiting.
    cue_threads().hold(std::chrono::milliseconds(playback->hold_ms));
  } catch (...) {
    (void)finish(kCueStartTimeout);  // the command reports an ended thread as a start time-out
  }
}

}  // namespace

util::Status play_sound_cue(platform::AudioOutput& output, Cue cue, std::optional<std::string> variant,
                            std::chrono::milliseconds wait) {
  // Shared, because the command may return on a time-out while the thread still uses the report.
  auto report = std::make_shared<StartReport>();
  try {
    cue_threads().start(
        [&output, cue, variant = std::move(variant), report] { play_sound_cue_thread(output, cue, variant, report); });
  } catch (const std::system_error& e) {
    return util::error(std::string("Unable to play sound cue: ") + e.what());
  }
  std::unique_lock lock(report->mutex);
  // The phase is tested before waiting, so a report that arrived before this line is not missed.
  // An error ends the wait too, since finish sets Done for success and failure alike.
  report->changed.wait_for(lock, wait, [&] { return report->phase == StartReport::Phase::Done; });
  if (report->phase != StartReport::Phase::Done) {
    // A stream whose start is under way may still come up: it must not sound after the interface
    // has played its own copy.
    if (report->phase == StartReport::Phase::Starting) report->silenced->store(true);
    report->phase = StartReport::Phase::Abandoned;
    return util::error(kCueStartTimeout);
  }
  if (report->error) return util::error(*report->error);
  return {};
}

void stop_sound_cues() { cue_threads().stop_all(); }

}  // namespace capture
