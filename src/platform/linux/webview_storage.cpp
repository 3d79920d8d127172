// The folders are made here, not by WebKit, so that their mode does not depend on the umask.
#include "platform/linux/webview_storage.h"

#include "util/private_files.h"

namespace platform::linux_backend {

WebViewStorage webview_storage(const std::filesystem::path& data_home, const std::filesystem::path& cache_home,
                               const std::string& identifier) {
  return {data_home / identifier / "webview", cache_home / identifier / "webview"};
}

util::Status make_webview_storage(const WebViewStorage& storage) {
  for (const auto& folder : {storage.data, storage.cache})
    if (auto made = util::create_private_directories(folder); !made) return made;
  return {};
}

}  // namespace platform::linux_backend
