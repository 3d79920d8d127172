// Nothing here is cached: a program installed or removed while the application runs is seen by the
// next command. A folder bearing a program's name counts as found; starting it fails later.
#include "engine/engine_lookup.h"

#include <algorithm>
#include <string_view>

#include "engine/engine_homes.h"
#include "util/utf8.h"

namespace engine {
namespace fs = std::filesystem;

const char* backend_name(BackendKind kind) {
  switch (kind) {
    case BackendKind::vulkan: return "vulkan";
    case BackendKind::metal: return "metal";
    case BackendKind::cpu: break;
  }
  return "cpu";
}

// Order is preference. For the CPU the result is whisper-cli-cpu.exe, whisper-cli-cpu,
// whisper-cli.exe, whisper-cli, main.exe, main; the bare names that end the list are already
// present by then and are dropped. Every kind but Vulkan takes the CPU list.
std::vector<std::string> engine_names(BackendKind backend) {
  static const std::vector<std::string_view> kVulkan = {"whisper-cli-vulkan.exe"};
  static const std::vector<std::string_view> kCpu = {"whisper-cli-cpu.exe", "whisper-cli.exe", "main.exe",
                                                     "whisper-cli", "main"};
  std::vector<std::string> names;
  auto add = [&names](std::string name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  };
  // Programs on this platform carry no ".exe": each such name is tried bare right after itself, so
  // the order of preference between names holds for both forms.
  auto add_both = [&add](std::string_view name) {
    add(std::string(name));
    // The length test keeps a name that is just ".exe" from adding an empty one, which would make
    // the folder itself a candidate.
    if (name.size() > 4 && name.ends_with(".exe")) add(std::string(name.substr(0, name.size() - 4)));
  };
  for (std::string_view name : backend == BackendKind::vulkan ? kVulkan : kCpu) add_both(name);
  return names;
}

std::vector<fs::path> engine_candidates_in_dir(const fs::path& dir, BackendKind backend) {
  static const char* const kSubPaths[] = {"bin", "", "whisper.cpp/build/bin", "whisper.cpp/build/bin/Release",
                                          "whisper.cpp/build/bin/Debug", "whisper.cpp"};
  std::vector<fs::path> candidates;
  // Names are the outer loop, so a preferred name in the last subfolder still beats a lesser one
  // in "bin": whisper-cli-cpu.exe under "whisper.cpp" comes before bin/whisper-cli.exe. Six CPU
  // names in six places make 36 candidates.
  for (const auto& name : engine_names(backend))
    for (const char* sub : kSubPaths) candidates.push_back(*sub ? dir / sub / name : dir / name);
  return candidates;
}

std::vector<std::string> path_extensions(const std::optional<std::string>& pathext) {
  // Unset and empty differ: without a value the three defaults apply, while an empty value gives
  // an empty list. ".EXE; .Cmd;;" gives "exe" and "cmd".
  if (!pathext) return {"exe", "cmd", "bat"};
  std::vector<std::string> extensions;
  std::string_view rest = *pathext;
  for (;;) {
    auto cut = rest.find(';');
    std::string_view piece = util::utf8::trim_whitespace(rest.substr(0, cut));
    while (!piece.empty() && piece.front() == '.') piece.remove_prefix(1);
    if (!piece.empty()) {
      std::string lowered(piece);
      for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      extensions.push_back(std::move(lowered));
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return extensions;
}

static bool has_extension(const std::string& name) {
  // The search starts at the second character, so a leading dot alone, as in ".tool", does not
  // count as an extension.
  auto dot = name.find('.', 1);
  return dot != std::string::npos;
}

std::vector<std::string> candidate_file_names(const std::vector<std::string>& names,
                                              const std::vector<std::string>& extensions) {
  // All names as given come before any extended form: "main" with "exe" and "cmd" gives main,
  // main.exe, main.cmd.
  std::vector<std::string> out = names;
  for (const auto& name : names)
    if (!has_extension(name))
      for (const auto& ext : extensions) out.push_back(name + "." + ext);
  return out;
}

std::optional<fs::path> find_on_path(const platform::Environment& env, const std::vector<std::string>& names) {
  auto path = env.get("PATH");
  if (!path) return std::nullopt;
  // No PATHEXT here: programs are found by their plain names.
  auto files = candidate_file_names(names, {});
  std::string_view rest = *path;
  for (;;) {
    auto cut = rest.find(':');
    // An empty entry, as between the colons of "/usr/bin::/opt", stands for the current folder, so
    // the bare file name is then tried as a relative path. A PATH that is set but empty is one
    // such entry.
    fs::path dir(std::string(rest.substr(0, cut)));
    // Here the folder outranks the name: a lesser name in an earlier PATH folder wins over the
    // preferred name in a later one, the reverse of engine_candidates_in_dir.
    for (const auto& file : files) {
      fs::path candidate = dir.empty() ? fs::path(file) : dir / file;
      if (path_exists(candidate)) return candidate;
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return std::nullopt;
}

static std::optional<fs::path> first_existing(const std::vector<fs::path>& candidates) {
  for (const auto& c : candidates)
    if (path_exists(c)) return c;
  return std::nullopt;
}

static std::optional<fs::path> find_engine_path(const platform::Environment& env, const platform::KnownFolders& folders,
                                                BackendKind backend, bool search_resource_dir) {
  const char* variable = backend == BackendKind::vulkan ? "PARLUNE_WHISPER_CLI_VULKAN" : "PARLUNE_WHISPER_CLI";
  // A variable that names a missing path is not an error; the search goes on with the resource
  // folder, then the homes, and PATH last.
  if (auto value = env.get(variable); value && util::utf8::is_valid(*value) && path_exists(*value)) return fs::path(*value);
  if (search_resource_dir) {
    if (auto resources = folders.resource_dir()) {
      // Every name and subfolder under "quiren" is tried before the resource folder itself.
      for (const auto& dir : {*resources / "quiren", *resources})
        if (auto found = first_existing(engine_candidates_in_dir(dir, backend))) return found;
    }
  }
  for (const auto& home : quiren_home_dirs(env, folders))
    if (auto found = first_existing(engine_candidates_in_dir(home, backend))) return found;
  return find_on_path(env, engine_names(backend));
}

std::optional<EngineBinary> resolve_engine(const platform::Environment& env, const platform::KnownFolders& folders,
                                           BackendKind backend, bool search_resource_dir) {
  auto path = find_engine_path(env, folders, backend, search_resource_dir);
  if (!path) return std::nullopt;
  // cpu_only follows the kind asked for, not the file found: a plain whisper-cli found for a CPU
  // request is marked too, and benchmark_args then passes it "-ng".
  return EngineBinary{std::move(*path), backend == BackendKind::cpu, backend};
}

}  // namespace engine
