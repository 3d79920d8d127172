// On-device transcription: one recording (base64 WAV) in, cleaned text out. Picks the engine build
// and the model, writes the audio to a private temporary file, runs the engine (again on the CPU
// build when the GPU build fails, storing that choice), and removes both temporary files whatever
// the outcome. Blocking: callers run it off the main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_context.h"
#include "engine/engine_lookup.h"
#include "records/engine_records.h"
#include "util/process_runner.h"
#include "util/result.h"

namespace engine {

struct TranscribeRequest {
  std::string audio_base64;
  std::optional<std::string> model_id;
  std::string language;
  std::vector<std::string> prompt_terms;
  std::string mode;    // read, not used
  std::string source;  // read, not used
  std::string profile;
};

enum class DecodingProfile { quality, balanced, fast };

DecodingProfile decoding_profile(std::string_view profile);  // exact "quality"/"balanced", else fast
std::vector<std::string> profile_flags(DecodingProfile profile);
std::string engine_language(std::string_view language);  // "auto", one of eleven codes, else "en"
// Up to 30 distinct terms (case-insensitive), at most 300 characters with the final mark; none for
// "auto" or when nothing fits.
std::optional<std::string> build_prompt(std::string_view language, const std::vector<std::string>& terms);

struct EngineRunRequest {
  std::filesystem::path model;
  std::filesystem::path audio;
  std::filesystem::path output_base;  // the engine appends ".txt"
  std::string language;
  std::optional<std::string> prompt;
  DecodingProfile profile = DecodingProfile::fast;
};

std::vector<std::string> whisper_cli_args(const EngineRunRequest& request, bool cpu_only);
// The error of a run ended because the program is quitting; nobody reads it but the log.
inline constexpr const char* kEngineStoppedText = "The local engine was stopped: Parlune is quitting.";

// The finished run, or the start error text; a run that `stop` ends gives kEngineStoppedText.
// The engine started with `args` in its own folder: it loads every CPU module it finds in the folder
// it runs in, so it never runs in the folder the program was started from.
util::ProcessCommand engine_command(const EngineBinary& binary, std::vector<std::string> args);

util::Result<util::FinishedRun> run_whisper_cli(const EngineRunRequest& request, const EngineBinary& binary,
                                                const std::function<bool()>& stop = {});

// Output that names a GPU facility and a failure on one line, for a run that did not exit 0.
bool classify_engine_failure(const util::FinishedRun& run);
// Windows statuses of a program or library that failed to load.
bool is_windows_start_failure_status(std::uint32_t status);
// The same on this platform: the loader's own message and its exit code 127.
bool is_loader_failure(const util::FinishedRun& run);
bool is_start_failure(const util::FinishedRun& run);
// No output at all, a GPU failure, or a start failure.
bool is_gpu_run_failure(const util::FinishedRun* run);
// "exit code: 3", or "exit code: 0xc0000005" when the top bit is set.
std::string exit_status_text(std::uint32_t status);
std::string engine_exit_error(const util::FinishedRun& run, const std::string& site_url);

std::string clean_transcript(std::string_view text);
std::string transcript_from_stdout(std::string_view out);

util::Result<records::LocalTranscriptionResult> transcribe_quiren(const EngineContext& ctx,
                                                                  const TranscribeRequest& request);

}  // namespace engine
