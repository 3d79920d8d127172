// The first home alone is written to; the others exist so that an engine or a model placed by an
// installer or by hand in a well-known folder is still found.
#include "engine/engine_homes.h"

#include "util/utf8.h"

namespace engine {
namespace fs = std::filesystem;

// Compares text only: links are not resolved, and "." or ".." count as ordinary components.
// "/a//b/" equals "/a/b", but "/a" and "/a/b" differ because one side runs out first.
bool same_path(const fs::path& a, const fs::path& b) {
  auto ai = a.begin(), bi = b.begin();
  for (;;) {
    while (ai != a.end() && ai->empty()) ++ai;
    while (bi != b.end() && bi->empty()) ++bi;
    if (ai == a.end() || bi == b.end()) return ai == a.end() && bi == b.end();
    if (*ai != *bi) return false;
    ++ai, ++bi;
  }
}

bool path_exists(const fs::path& path) {
  std::error_code ec;
  // With the error_code form a failed lookup, such as a folder that may not be searched, gives
  // false instead of throwing.
  return fs::exists(path, ec);
}

std::vector<fs::path> quiren_home_dirs(const platform::Environment& env, const platform::KnownFolders& folders) {
  std::vector<fs::path> homes;
  auto add = [&homes](fs::path candidate) {
    for (const auto& h : homes)
      if (same_path(h, candidate)) return;
    homes.push_back(std::move(candidate));
  };
  // Added first, so when set it becomes the home that work_dir and models_dir build on; a value
  // that is not valid UTF-8 is passed over.
  if (auto value = env.get("PARLUNE_QUIREN_HOME"); value && util::utf8::is_valid(*value)) add(fs::path(*value));
  auto data = folders.local_app_data();
  if (!data) data = folders.roaming_app_data();
  if (data) add(*data / "Parlune" / "quiren");
  if (auto home = folders.home()) add(*home / ".parlune/quiren");
  return homes;
}

static util::Result<fs::path> first_home_joined(const platform::Environment& env, const platform::KnownFolders& folders,
                                                const char* leaf) {
  auto homes = quiren_home_dirs(env, folders);
  // Happens only when the variable, both data folders and the home folder all yield nothing.
  if (homes.empty()) return util::error(kNoHomeText);
  return homes.front() / leaf;
}

util::Result<fs::path> work_dir(const platform::Environment& env, const platform::KnownFolders& folders) {
  return first_home_joined(env, folders, "work");
}

util::Result<fs::path> models_dir(const platform::Environment& env, const platform::KnownFolders& folders) {
  return first_home_joined(env, folders, "models");
}

util::Result<fs::path> app_local_data_dir(const platform::KnownFolders& folders, const std::string& identifier) {
  // Unlike the engine homes, this has no fallback to the roaming folder.
  auto local = folders.local_app_data();
  if (!local) return util::error("unknown path");
  return *local / identifier;
}

}  // namespace engine
