// What decides where a page's download lands: the user-dirs file (first byte even) and the name the
// page suggests (first byte odd). A folder taken from the file is absolute; a name is one plain
// component, and the file claimed for it lies directly in the download folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/linux/download_folder.h"

using namespace platform::linux_backend;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail_property(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

bool is_plain_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c == '/' || c < 0x20 || c == 0x7f) return false;
  return true;
}

const fs::path& scratch_folder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "parlune-fuzz-downloads-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return fs::path(pattern);
  }();
  return folder;
}

void check_name(std::string_view suggested) {
  const std::string name = plain_download_name(suggested);
  if (!is_plain_name(name)) fail_property("a suggested name stayed more than a plain name", name);
  const std::string numbered = numbered_download_name(name, 3);
  if (!is_plain_name(numbered) || numbered.find(" (3)") == std::string::npos)
    fail_property("a numbered name is not a plain name with its number", numbered);
  auto claimed = claim_download_path(scratch_folder(), name);
  if (!claimed) return;  // a name too long for the file system is refused
  if (claimed->parent_path() != scratch_folder()) fail_property("a download left its folder", claimed->string());
  std::error_code ignored;
  fs::remove(*claimed, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 1) {
    check_name(text);
    return 0;
  }
  auto folder = user_dirs_download_entry(text, "/home/someone");
  if (folder && !folder->is_absolute()) fail_property("the user-dirs file named a relative folder", folder->string());
  return 0;
}
