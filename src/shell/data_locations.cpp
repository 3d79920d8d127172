// The reported locations come from the same functions the history store and the engine use, so
// the settings view never shows a folder that the program does not actually use.
#include "shell/data_locations.h"

#include "capture/storage.h"
#include "engine/engine_homes.h"
#include "shell/data_dir.h"
#include "util/utf8.h"

namespace shell {

// Resolves the places where the program keeps its files into text for display, and opens the data
// folder in the file manager. Paths become text through path_text, which copies each valid UTF-8
// sequence whole and replaces a bad byte singly, so the loop always moves forward. Text with a
// replacement no longer names the same file, which is why open_data_folder gives the launcher the
// path itself and only returns the text.
std::string path_text(const std::filesystem::path& path) {
  const std::string& raw = path.native();
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    std::size_t n = util::utf8::sequence_length(raw, i);
    if (n == 0) {
      // Three bytes stand in for one, so the text can outgrow the reserved size: a lone FF between
      // two ASCII letters turns 3 bytes into 5.
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(raw, i, n);
      i += n;
    }
  }
  return out;
}

std::string system_error_text(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

util::Result<records::DataLocations> data_locations(const platform::Environment& env,
                                                    const platform::KnownFolders& folders,
                                                    const std::string& identifier) {
  auto cache = engine::app_local_data_dir(folders, identifier);
  if (!cache) return util::error(cache.error());
  auto history = capture::history_db_path(folders);
  if (!history) return util::error(history.error());
  auto models = engine::models_dir(env, folders);
  if (!models) return util::error(models.error());
  auto work = engine::work_dir(env, folders);
  if (!work) return util::error(work.error());
  // Filled by position with four strings, in another order than they were resolved: the cache
  // comes first above but last here.
  return records::DataLocations{path_text(*history), path_text(*models), path_text(*work), path_text(*cache)};
}

util::Result<std::string> open_data_folder(const platform::Environment& env, const platform::KnownFolders& folders,
                                           platform::Launcher& launcher) {
  auto dir = data_dir(env, folders);
  if (!dir) return util::error(dir.error());
  std::error_code ec;
  // A directory that already exists is not an error. The overload with an error code reports a
  // failure through ec, so it can be returned as text.
  std::filesystem::create_directories(*dir, ec);
  if (ec) return util::error("Unable to prepare the data folder: " + system_error_text(ec));
  std::string text = path_text(*dir);
  if (auto opened = launcher.open_folder(*dir); !opened)
    return util::error("Unable to open the data folder: " + opened.error());
  return text;
}

}  // namespace shell
