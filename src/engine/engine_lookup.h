// Finding the engine program for a build (CPU, Vulkan; a Metal request searches the CPU names):
// the build's environment variable, the resource folder, the engine homes, then PATH. On Linux
// every name ending in ".exe" is also tried without it, right after the name as written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/known_folders.h"
#include "records/backend_profile.h"

namespace engine {

using records::BackendKind;

const char* backend_name(BackendKind kind);  // "cpu", "vulkan", "metal"

struct EngineBinary {
  std::filesystem::path path;
  bool cpu_only = false;  // adds "-ng" to the engine's command line
  BackendKind backend = BackendKind::cpu;
};

// The program names searched for a build, in order; each ".exe" name is followed by its bare form.
std::vector<std::string> engine_names(BackendKind backend);
// Name-major: for each name, bin/, the folder itself, whisper.cpp/build/bin{,/Release,/Debug}, whisper.cpp/.
std::vector<std::filesystem::path> engine_candidates_in_dir(const std::filesystem::path& dir, BackendKind backend);

// The extension list of a PATHEXT value (split at ";", trimmed, leading dots stripped, ASCII lower
// case, empty pieces dropped); "exe", "cmd", "bat" when unset. Used where PATHEXT applies.
std::vector<std::string> path_extensions(const std::optional<std::string>& pathext);
// The names in order, then each name without an extension followed by each extension.
std::vector<std::string> candidate_file_names(const std::vector<std::string>& names,
                                              const std::vector<std::string>& extensions);
// Directory-major search of PATH (":"-separated here; an empty part is the current folder).
std::optional<std::filesystem::path> find_on_path(const platform::Environment& env,
                                                  const std::vector<std::string>& names);

// `resource_dir` is searched ("quiren" below it first, then itself) when given. Without a backend
// the caller passes cpu.
std::optional<EngineBinary> resolve_engine(const platform::Environment& env, const platform::KnownFolders& folders,
                                           BackendKind backend, bool search_resource_dir = true);

}  // namespace engine
