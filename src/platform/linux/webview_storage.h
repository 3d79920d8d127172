// Where the web view keeps the pages' storage and cache: "<data home>/<id>/webview" and
// "<cache home>/<id>/webview", made for the user alone before WebKit writes there (the pages'
// local storage holds the user's settings, dictionary and snippets).
#pragma once

#include <filesystem>
#include <string>

#include "util/result.h"

namespace platform::linux_backend {

struct WebViewStorage {
  std::filesystem::path data;
  std::filesystem::path cache;
};

WebViewStorage webview_storage(const std::filesystem::path& data_home, const std::filesystem::path& cache_home,
                               const std::string& identifier);

// Creates the missing folders with mode 0700; the operating system's text on failure.
util::Status make_webview_storage(const WebViewStorage& storage);

}  // namespace platform::linux_backend
