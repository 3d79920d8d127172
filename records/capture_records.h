// Records of the capture, cue, clipboard and history commands: their answers, the level-meter event
// payload, and the two records that arrive as arguments (a clipboard marker and a sound cue).
// Every key is always written; an absent value is written as null.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "records/json.h"

namespace records {

// Taken before a paste and handed back with it, to notice that the user changed the clipboard.
struct ClipboardMarker {
  std::string kind;       // "text", "files", "image" or "empty"
  std::string signature;  // 16 lower-case hexadecimal digits; "0" when empty

  static constexpr std::string_view json_name = "ClipboardMarker";
  static constexpr auto json_fields = std::tuple{
      json::field(&ClipboardMarker::kind, "kind"),
      json::field(&ClipboardMarker::signature, "signature"),
  };
  bool operator==(const ClipboardMarker&) const = default;
};

struct CopyResult {
  bool copied = true;
  std::string method = "clipboard";

  static constexpr std::string_view json_name = "CopyResult";
  static constexpr auto json_fields = std::tuple{
      json::field(&CopyResult::copied, "copied"),
      json::field(&CopyResult::method, "method"),
  };
};

struct PasteResult {
  bool pasted = false;
  bool copied = false;
  std::string method;  // "windows-sendinput", "clipboard" or "clipboard-changed-kept"

  static constexpr std::string_view json_name = "PasteResult";
  static constexpr auto json_fields = std::tuple{
      json::field(&PasteResult::pasted, "pasted"),
      json::field(&PasteResult::copied, "copied"),
      json::field(&PasteResult::method, "method"),
  };
};

struct PruneResult {
  std::uint64_t deleted = 0;

  static constexpr std::string_view json_name = "PruneResult";
  static constexpr auto json_fields = std::tuple{json::field(&PruneResult::deleted, "deleted")};
};

struct InputDeviceList {
  std::optional<std::string> default_name;
  std::vector<std::string> devices;

  static constexpr std::string_view json_name = "InputDeviceList";
  static constexpr auto json_fields = std::tuple{
      json::field(&InputDeviceList::default_name, "defaultName"),
      json::field(&InputDeviceList::devices, "devices"),
  };
};

struct RecordingStarted {
  std::int64_t started_at = 0;  // Unix milliseconds, UTC
  std::uint32_t sample_rate = 0;
  std::optional<std::string> device_name;
  bool requested_device_missing = false;

  static constexpr std::string_view json_name = "RecordingStarted";
  static constexpr auto json_fields = std::tuple{
      json::field(&RecordingStarted::started_at, "startedAt"),
      json::field(&RecordingStarted::sample_rate, "sampleRate"),
      json::field(&RecordingStarted::device_name, "deviceName"),
      json::field(&RecordingStarted::requested_device_missing, "requestedDeviceMissing"),
  };
};

struct RecordingResult {
  std::string audio_base64;
  std::string mime_type = "audio/wav";
  std::int64_t started_at = 0;
  json::U128 duration_ms;

  static constexpr std::string_view json_name = "RecordingResult";
  static constexpr auto json_fields = std::tuple{
      json::field(&RecordingResult::audio_base64, "audioBase64"),
      json::field(&RecordingResult::mime_type, "mimeType"),
      json::field(&RecordingResult::started_at, "startedAt"),
      json::field(&RecordingResult::duration_ms, "durationMs"),
  };
};

// Payload of "companion-audio-levels": seven bands from 0 to 1.
struct AudioLevels {
  std::vector<float> bands;

  static constexpr std::string_view json_name = "AudioLevels";
  static constexpr auto json_fields = std::tuple{json::field(&AudioLevels::bands, "bands")};
};

enum class SoundCue { start, stop, success, error };

constexpr std::array<std::string_view, 4> json_names(SoundCue) { return {"start", "stop", "success", "error"}; }

inline std::string serialize_clipboard_marker(const ClipboardMarker& m) { return json::write_compact(m); }
inline std::string serialize_copy_result(const CopyResult& r) { return json::write_compact(r); }
inline std::string serialize_paste_result(const PasteResult& r) { return json::write_compact(r); }
inline std::string serialize_prune_result(const PruneResult& r) { return json::write_compact(r); }
inline std::string serialize_input_devices(const InputDeviceList& l) { return json::write_compact(l); }
inline std::string serialize_recording_started(const RecordingStarted& r) { return json::write_compact(r); }
inline std::string serialize_recording_result(const RecordingResult& r) { return json::write_compact(r); }
inline std::string serialize_audio_levels(const AudioLevels& l) { return json::write_compact(l); }

// The argument `expectedClipboardMarker`, as an object or as [kind, signature].
inline util::Result<ClipboardMarker> deserialize_clipboard_marker(const json::Value& v) {
  return json::read_arg<ClipboardMarker>(v);
}

inline util::Result<SoundCue> deserialize_sound_cue(const json::Value& v) { return json::read_arg<SoundCue>(v); }

}  // namespace records
