// The variable's value is used verbatim (blanks around a folder path are kept); only a value that
// is blank altogether, or not valid UTF-8, is ignored.
#include "shell/data_dir.h"

#include "util/utf8.h"

namespace shell {

util::Result<std::filesystem::path> data_dir(const platform::Environment& env, const platform::KnownFolders& folders) {
  if (auto value = env.get("PARLUNE_DATA_DIR"); value && util::utf8::is_valid(*value) && !util::utf8::trim_whitespace(*value).empty())
    return std::filesystem::path(*value);
  if (auto local = folders.local_app_data()) return *local / "Parlune";
  if (auto roaming = folders.roaming_app_data()) return *roaming / "Parlune";
  return util::error("Unable to resolve local data directory.");
}

}  // namespace shell
