// The temporary WAV is created exclusively (a name already taken moves to the next number), so two
// calls that start in the same nanosecond never share files; a guard removes both files on every
// path out. A stored GPU failure switches later calls to the CPU build until calibration runs again.
#include "engine/local_transcription.h"

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>

#include "engine/backend_profile_file.h"
#include "engine/engine_homes.h"
#include "engine/engine_status.h"
#include "engine/installed_models.h"
#include "util/atomic_file.h"
#include "util/base64.h"
#include "util/lossy_utf8.h"
#include "util/private_files.h"
#include "util/utf8.h"
#include "util/utf8.h"

namespace engine {
namespace fs = std::filesystem;

// Turns one recording into text by running an external engine as a child process;
// transcribe_quiren, at the end, drives the rest. It settles engine, model and work folder first,
// so a missing piece is reported before the audio is decoded or written, then packs paths,
// language, prompt and profile into one EngineRunRequest. run_with_fallback runs that request,
// judges the exit code and output, and may hand the same request to the CPU build. The transcript
// comes from the text file the engine writes or from its captured stdout, and is cleaned last.
DecodingProfile decoding_profile(std::string_view profile) {
  if (profile == "quality") return DecodingProfile::quality;
  if (profile == "balanced") return DecodingProfile::balanced;
  return DecodingProfile::fast;
}

// Best-of and beam size shrink from 5 to 3 to 1 as the profile gets faster. Fast leaves out the
// context, word-split and segment-length flags, so the engine's own defaults hold for those.
std::vector<std::string> profile_flags(DecodingProfile profile) {
  switch (profile) {
    case DecodingProfile::quality: return {"-bo", "5", "-bs", "5", "-mc", "224", "-sow", "-ml", "96"};
    case DecodingProfile::balanced: return {"-bo", "3", "-bs", "3", "-mc", "160", "-sow", "-ml", "80"};
    case DecodingProfile::fast: break;
  }
  return {"-bo", "1", "-bs", "1"};
}

// The match is exact and case-sensitive: "fr" stays "fr", while "FR", "fr-CA" and an empty string
// all become "en".
std::string engine_language(std::string_view language) {
  static constexpr std::string_view kKept[] = {"auto", "zh", "ja", "es", "it", "nl", "pt", "fr", "de", "ko", "vi", "en"};
  for (auto code : kKept)
    if (code == language) return std::string(code);
  return "en";
}

namespace {

// Counts the bytes that do not have the UTF-8 continuation form 10xxxxxx, so "é" (C3 A9) is one
// character although it takes two bytes.
std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Decodes one scalar value of well-formed UTF-8 at `pos`.
char32_t decode_at(std::string_view text, std::size_t pos, std::size_t length) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  // Strips the marker bits from each byte and joins the payloads: E3 80 81 gives (3 << 12) | (0 <<
  // 6) | 1 = 0x3001. The default case is for four bytes; lower_key handles a length of 0 itself
  // and never passes it here.
  switch (length) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

// The reverse of decode_at: U+00E9 is below 0x800, so it becomes C0 | 3 and 80 | 29 hex, that is
// C3 A9. Lowering can move a character into another length class, so the bytes are rebuilt, not
// patched in place.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Lower case by the C library's Unicode tables (one-to-one mappings), used only to spot repeats.
std::string lower_key(std::string_view text) {
  // Made once, on the first call, and kept for the life of the process, so the global locale is
  // left alone. When the system lacks this locale the handle is null and only A to Z are lowered
  // below.
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = util::utf8::sequence_length(text, i);
    // A byte that starts no valid sequence is copied as it is, and the index moves by one, so
    // malformed input still ends the loop and still yields a usable key.
    if (n == 0) {
      out += text[i++];
      continue;
    }
    char32_t c = decode_at(text, i, n);
    if (utf8)
      c = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8));
    else if (c >= 'A' && c <= 'Z')
      c += 'a' - 'A';
    append_utf8(out, c);
    i += n;
  }
  return out;
}

}  // namespace

std::optional<std::string> build_prompt(std::string_view language, const std::vector<std::string>& terms) {
  if (language == "auto") return std::nullopt;
  const bool cjk = language == "zh" || language == "ja";
  // Chinese and Japanese get the ideographic comma and full stop. Each is three bytes but one
  // character, which is why the length limit below works with char_count and not with size().
  const std::string separator = cjk ? "\xE3\x80\x81" : ", ";
  const std::string mark = cjk ? "\xE3\x80\x82" : ".";
  std::string prompt;
  std::set<std::string> seen;
  int taken = 0;
  for (const auto& entry : terms) {
    if (taken == 30) break;
    std::string_view term = util::utf8::trim_whitespace(entry);
    // Blank terms and repeats are dropped before the count, so they use up none of the 30 places.
    // The first spelling wins: "Redis" followed by "redis" keeps "Redis".
    if (term.empty() || !seen.insert(lower_key(term)).second) continue;
    ++taken;
    std::string piece = prompt.empty() ? std::string(term) : separator + std::string(term);
    // The closing mark is reserved in advance. With 290 characters so far and ", " as separator, a
    // 7-character term reaches exactly 300 and fits; one of 8 gives 301 and ends the list. Later,
    // shorter terms are not tried, so earlier terms have priority.
    if (char_count(prompt) + char_count(piece) + char_count(mark) > 300) break;
    prompt += piece;
  }
  if (prompt.empty()) return std::nullopt;
  return prompt + mark;
}

// "-of" takes the path without extension and "-otxt" makes the engine write that path plus ".txt",
// the file transcribe_quiren reads back. "-nt" leaves timestamps out of the text, and "-ng" keeps
// the engine off the GPU.
std::vector<std::string> whisper_cli_args(const EngineRunRequest& request, bool cpu_only) {
  std::vector<std::string> args = {"-m", request.model.string(), "-f", request.audio.string(), "-l", request.language,
                                   "-otxt", "-of", request.output_base.string(), "-np", "-nt", "--temperature", "0",
                                   "--suppress-nst"};
  if (cpu_only) args.push_back("-ng");
  for (auto& flag : profile_flags(request.profile)) args.push_back(std::move(flag));
  if (request.prompt) {
    args.push_back("--prompt");
    args.push_back(*request.prompt);
    // Without this flag the prompt conditions the start of the audio only; the quality profile has
    // it repeated for the later windows too.
    if (request.profile == DecodingProfile::quality) args.push_back("--carry-initial-prompt");
  }
  return args;
}

namespace {

// The same request with its files named from the root: the engine runs in its own folder.
EngineRunRequest absolute_paths(EngineRunRequest request) {
  std::error_code ignored;
  request.model = std::filesystem::absolute(request.model, ignored);
  request.audio = std::filesystem::absolute(request.audio, ignored);
  request.output_base = std::filesystem::absolute(request.output_base, ignored);
  return request;
}

}  // namespace

util::ProcessCommand engine_command(const EngineBinary& binary, std::vector<std::string> args) {
  std::error_code ignored;
  return {binary.path, std::move(args), std::filesystem::absolute(binary.path, ignored).parent_path()};
}

// A non-zero exit is not an error at this level: the finished run is returned and the caller
// judges it. The error side is kept for a process that gave no run and for one ended by `stop`.
util::Result<util::FinishedRun> run_whisper_cli(const EngineRunRequest& request, const EngineBinary& binary,
                                                const std::function<bool()>& stop) {
  auto outcome = util::run_process(engine_command(binary, whisper_cli_args(absolute_paths(request), binary.cpu_only)),
                                   std::nullopt, stop);
  if (!outcome) return util::error(outcome.error());
  if (outcome->stopped) return util::error(kEngineStoppedText);
  return std::move(outcome->run);
}

bool classify_engine_failure(const util::FinishedRun& run) {
  if (run.exit_code == 0) return false;
  static constexpr std::string_view kGpuWords[] = {"ggml_metal", "metal", "cuda", "cublas", "vulkan",
                                                   "openvino",   "sycl",  "rocm", "hipblas", "gpu"};
  static constexpr std::string_view kFailureWords[] = {"error", "fail",        "abort",     "panic", "out of memory",
                                                       "oom",   "unsupported", "could not", "unable"};
  // The newline between the two streams keeps the last stderr line and the first stdout line
  // apart; joined, they could pair a GPU word with an unrelated failure word.
  std::string text = util::utf8_lossy(run.err) + "\n" + util::utf8_lossy(run.out);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::string_view rest = text;
  for (;;) {
    auto cut = rest.find('\n');
    std::string_view line = rest.substr(0, cut);
    // Words match as substrings, so "fail" also finds "failed". Both lists must hit the same line:
    // "ggml_metal: loaded" followed by "error: bad audio" on the next line does not count as a GPU
    // failure.
    auto has_any = [line](const auto& words) {
      for (auto w : words)
        if (line.find(w) != std::string_view::npos) return true;
      return false;
    };
    if (has_any(kGpuWords) && has_any(kFailureWords)) return true;
    // Tested after the line has been checked, so a last line without a newline is still examined.
    if (cut == std::string_view::npos) return false;
    rest.remove_prefix(cut + 1);
  }
}

bool is_windows_start_failure_status(std::uint32_t status) {
  return status == 0xC0000135u || status == 0xC0000139u || status == 0xC0000142u || status == 0xC000007Bu;
}

// Both signs are required, since a program can exit with 127 for reasons of its own; the loader's
// message on stderr tells the cases apart.
bool is_loader_failure(const util::FinishedRun& run) {
  return run.exit_code == 127 && run.err.find("error while loading shared libraries") != std::string::npos;
}

bool is_start_failure(const util::FinishedRun& run) {
  // The cast lets a negative exit code match the unsigned constants: -1073741515 becomes
  // 0xC0000135.
  return is_windows_start_failure_status(static_cast<std::uint32_t>(run.exit_code)) || is_loader_failure(run);
}

bool is_gpu_run_failure(const util::FinishedRun* run) {
  if (!run) return true;
  return classify_engine_failure(*run) || is_start_failure(*run);
}

std::string exit_status_text(std::uint32_t status) {
  char text[32];
  if (status & 0x80000000u)
    std::snprintf(text, sizeof text, "exit code: 0x%x", status);
  else
    std::snprintf(text, sizeof text, "exit code: %u", status);
  return text;
}

std::string engine_exit_error(const util::FinishedRun& run, const std::string& site_url) {
  auto status = static_cast<std::uint32_t>(run.exit_code);
  // Start failures go first because their remedy is a reinstall, while the general message below
  // points to the model. The code is printed as eight hex digits for a Windows status and in
  // decimal for the loader's 127.
  if (is_start_failure(run)) {
    char code[32];
    if (is_windows_start_failure_status(status))
      std::snprintf(code, sizeof code, "0x%08X", status);
    else
      std::snprintf(code, sizeof code, "%u", status);
    return std::string("The local engine could not start (exit code ") + code +
           "): a file it needs is missing. Reinstall Parlune from " + site_url + ", then try again.";
  }
  return "Quiren transcription failed (" + exit_status_text(status) +
         "). Check that the selected local model can run on this device, or switch to a smaller tier.";
}

std::string clean_transcript(std::string_view text) {
  // Views into the caller's text, not copies. Shortening `text` below moves only the view, so the
  // earlier entries stay valid while the caller's buffer lives.
  std::vector<std::string_view> kept;
  bool bracketed = false;
  for (;;) {
    auto cut = text.find('\n');
    std::string_view line = text.substr(0, cut);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = util::utf8::trim_whitespace(line);
    if (!line.empty() && line.substr(0, 8) != "whisper_") {
      kept.push_back(line);
      // One line starting with "[" anywhere switches the whole result to newline joins, so
      // bracketed lines stay separate. Otherwise " Hello \n\nworld" becomes "Hello world".
      bracketed = bracketed || line.front() == '[';
    }
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += bracketed ? '\n' : ' ';
    out += kept[i];
  }
  return out;
}

std::string transcript_from_stdout(std::string_view out) { return util::utf8_lossy(out); }

namespace {

// Owns the two temporary files of one call and removes them, ignoring errors, however it ends.
class TempFileGuard {
 public:
  TempFileGuard(fs::path wav, fs::path text) : wav_(std::move(wav)), text_(std::move(text)) {}
  // The error_code overloads keep a failed removal from throwing out of the destructor. The text
  // file may not exist at all when the engine failed early, and that is no error here.
  ~TempFileGuard() {
    std::error_code ignored;
    fs::remove(wav_, ignored);
    fs::remove(text_, ignored);
  }
  // A copy would delete the files when it went out of scope, while the original's run might still
  // need them.
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

 private:
  fs::path wav_, text_;
};

// The three names share one number: 42 gives input-42.wav, output-42 and output-42.txt. The output
// base has no extension because the engine appends it.
struct WorkFiles {
  fs::path wav, output_base, text;
};

// Creates the input WAV under a name no other call holds and writes the audio into it.
util::Result<WorkFiles> write_input(const fs::path& dir, std::uint64_t n, const std::string& audio) {
  for (int attempt = 0;; ++attempt, ++n) {
    std::string stamp = std::to_string(n);
    WorkFiles files{dir / ("input-" + stamp + ".wav"), dir / ("output-" + stamp), dir / ("output-" + stamp + ".txt")};
    // O_EXCL makes the creation itself the test for a free name, with no gap between checking and
    // creating. Mode 0600 lets only the owner read the recording, and O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile.
    int fd = ::open(files.wav.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Tries at most 1000 further numbers, then reports the "exists" error; other errors end the
    // search at once.
    if (fd < 0 && errno == EEXIST && attempt < 1000) continue;
    if (fd < 0) return util::error(std::strerror(errno));
    std::size_t written = 0;
    int failure = 0;
    while (written < audio.size()) {
      // One write may take only part of the buffer, so the loop goes on from `written`; an
      // interrupted call is repeated and not counted as a failure.
      ssize_t w = ::write(fd, audio.data() + written, audio.size() - written);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        failure = errno;
        break;
      }
      written += static_cast<std::size_t>(w);
    }
    // Closing can report a write error that came late, but it does not replace an earlier one. On
    // failure the WAV is removed here, because the caller sets up its guard only after success.
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
      ::unlink(files.wav.c_str());
      return util::error(std::strerror(failure));
    }
    return files;
  }
}

// The stored profile comes first, so a switch to CPU made by cpu_fallback holds for later calls
// without a GPU probe. When the stored backend has no binary, the search goes on: Vulkan if a GPU
// is detected, then CPU.
std::optional<EngineBinary> choose_engine(const EngineContext& ctx) {
  if (auto profile = load_backend_profile(ctx))
    if (auto found = resolve_engine(ctx.env, ctx.folders, profile->backend)) return found;
  if (!ctx.hardware.detect_gpus(ctx.probe).empty())
    if (auto found = resolve_engine(ctx.env, ctx.folders, records::BackendKind::vulkan)) return found;
  return resolve_engine(ctx.env, ctx.folders, records::BackendKind::cpu);
}

util::Result<fs::path> choose_model(const EngineContext& ctx, const std::optional<std::string>& model_id) {
  // The status names the override's file as the model, and the page asks for what the status names.
  if (auto path = model_override(ctx)) return *path;
  std::string id = model_id ? std::string(util::utf8::trim_whitespace(*model_id)) : std::string();
  // A named model is binding: when it is unknown or not installed the call fails and does not
  // quietly use the selected one. An id of blanks only is trimmed to nothing and counts as not
  // named.
  if (!id.empty()) {
    if (!ctx.catalog.find(id)) return util::error("Unsupported Quiren model: " + id);
    if (auto path = installed_model_file(ctx, id)) return *path;
    return util::error("Model " + id + " is not installed yet.");
  }
  if (auto path = resolve_model_path(ctx)) return *path;
  return util::error("Quiren local model is missing. Download or import a model in Settings -> Local Engine.");
}

// Pairs a run with the engine that made it, since after a fallback that is no longer the engine
// chosen at first.
struct Produced {
  EngineBinary binary;
  util::FinishedRun run;
};

// Runs the request on the CPU build after a GPU failure, with the stored profile switched to cpu.
util::Result<Produced> cpu_fallback(const EngineContext& ctx, const EngineRunRequest& request, const std::string& message,
                                    const std::string& missing_text) {
  (void)write_backend_profile(ctx, records::BackendKind::cpu, std::nullopt, std::nullopt, message);
  // The profile has been stored by now, so the switch to CPU holds even when the CPU build is
  // missing or fails too. A failed store is ignored, as it should not cost the user this
  // transcript.
  auto cpu = resolve_engine(ctx.env, ctx.folders, records::BackendKind::cpu);
  if (!cpu) return util::error(missing_text);
  auto run = run_whisper_cli(request, *cpu, ctx.quitting);
  if (!run) return util::error("Failed to run local engine CPU fallback: " + run.error());
  if (run->exit_code != 0) return util::error(engine_exit_error(*run, ctx.site_url));
  return Produced{*cpu, std::move(*run)};
}

// The engine run with the decision table: which outcome is a result, a fallback or an error.
util::Result<Produced> run_with_fallback(const EngineContext& ctx, const EngineRunRequest& request,
                                         const EngineBinary& engine, const fs::path& output_text) {
  const bool gpu = engine.backend != records::BackendKind::cpu;
  auto first = run_whisper_cli(request, engine, ctx.quitting);
  // A run ended by the quit is no GPU failure: nothing falls back, the stored profile stays.
  if (ctx.quitting && ctx.quitting()) return util::error(kEngineStoppedText);
  // An error here means the process gave no run to inspect. With a GPU build that alone is reason
  // enough for the CPU; with the CPU build there is nothing left to try.
  if (!first) {
    if (!gpu) return util::error("Failed to run local engine: " + first.error());
    return cpu_fallback(ctx, request, "GPU engine could not start (" + first.error() + "); CPU fallback selected.",
                        "Failed to run local engine: " + first.error());
  }
  if (first->exit_code == 0) return Produced{engine, std::move(*first)};
  const bool start_failure = is_start_failure(*first);
  // A non-zero exit without GPU signs, such as "error: failed to read audio", is reported at once,
  // since the CPU build would meet the same input.
  if (!gpu || !(start_failure || classify_engine_failure(*first)))
    return util::error(engine_exit_error(*first, ctx.site_url));
  std::error_code ignored;
  fs::remove(output_text, ignored);  // nothing of the failed run may be read
  std::string message =
      start_failure
          ? "GPU engine could not start (" + exit_status_text(static_cast<std::uint32_t>(first->exit_code)) +
                "); CPU fallback selected."
          : "GPU engine failed during transcription; CPU fallback selected.";
  return cpu_fallback(ctx, request, message, "CPU fallback engine is missing.");
}

}  // namespace

util::Result<records::LocalTranscriptionResult> transcribe_quiren(const EngineContext& ctx,
                                                                  const TranscribeRequest& request) {
  auto engine = choose_engine(ctx);
  if (!engine) return util::error("Local engine runtime is missing. Install the latest Parlune build.");
  auto model = choose_model(ctx, request.model_id);
  if (!model) return util::error(model.error());
  auto dir = work_dir(ctx.env, ctx.folders);
  if (!dir) return util::error(dir.error());
  if (auto made = util::create_private_directories(*dir); !made) return util::error(made.error());

  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(ctx.clock.now().time_since_epoch()).count();
  auto audio = util::base64_decode(request.audio_base64);
  if (!audio) return util::error("Invalid audio payload: " + audio.error());
  // A clock before the epoch gives a negative count, which as an unsigned number would be huge; 0
  // is used in its place. The number need not be unique, because write_input moves past names
  // already taken.
  auto files = write_input(*dir, nanos < 0 ? 0 : static_cast<std::uint64_t>(nanos), *audio);
  if (!files) return util::error(files.error());
  // Lives until the function returns, so both files outlast the engine run and the reading of the
  // text.
  TempFileGuard guard(files->wav, files->text);
  std::error_code ignored;
  fs::remove(files->text, ignored);  // only this run's output counts

  EngineRunRequest run_request;
  run_request.model = *model;
  run_request.audio = files->wav;
  run_request.output_base = files->output_base;
  run_request.language = engine_language(request.language);
  // Uses the language already mapped, not the caller's: "sv" has become "en" by now, so its prompt
  // gets English separators. The line above must therefore run first.
  run_request.prompt = build_prompt(run_request.language, request.prompt_terms);
  run_request.profile = decoding_profile(request.profile);

  // A steady clock, so a change of the system time cannot distort the duration. A failed GPU
  // attempt counts towards it as well.
  const auto started = std::chrono::steady_clock::now();
  auto produced = run_with_fallback(ctx, run_request, *engine, files->text);
  if (!produced) return util::error(produced.error());
  auto text = util::read_whole_file(files->text);
  // Falls back to stdout when the text file is missing, unreadable or not valid UTF-8; there, bad
  // bytes are replaced and the text is still delivered.
  std::string transcript = text && util::utf8::is_valid(*text) ? *text : transcript_from_stdout(produced->run.out);
  std::string cleaned = clean_transcript(transcript);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);

  records::LocalTranscriptionResult result;
  result.text = std::move(cleaned);
  result.duration_ms = json::U128{static_cast<json::uint128>(elapsed.count())};
  // Path and backend come from `produced`, not from `engine`, so after a fallback the result names
  // the CPU build that made the text.
  result.binary_path = produced->binary.path.string();
  result.model_path = model->string();
  result.backend = backend_name(produced->binary.backend);
  result.backend_label = backend_label(produced->binary.backend);
  return result;
}

}  // namespace engine
