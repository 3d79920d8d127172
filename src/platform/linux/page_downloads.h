// Files that the application's pages offer for download (a blob or data URL clicked from script)
// are saved into the user's download folder under a name that replaces nothing, and the page that
// offered one hears where it went ("download-saved" {path}) or that it could not be saved
// ("download-failed" {fileName}). Downloads of anything else, or started by anything but an
// application page, are refused.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

namespace platform::linux_backend {

// True for the URLs an application page may download: data URLs and blob URLs of its own origin.
bool is_page_download_uri(std::string_view uri);

class PageDownloads {
 public:
  // `label_of` names the window of a view ("" when it is none of ours); `report` delivers an
  // event to that window. Both are called on the main thread.
  using LabelOf = std::function<std::string(WebKitWebView*)>;
  using Report = std::function<void(const std::string& label, std::string_view event, const std::string& payload)>;

  PageDownloads(WebKitWebContext* context, LabelOf label_of, Report report);
  ~PageDownloads();
  PageDownloads(const PageDownloads&) = delete;
  PageDownloads& operator=(const PageDownloads&) = delete;

 private:
  void started(WebKitDownload* download);

  WebKitWebContext* context_;
  LabelOf label_of_;
  Report report_;
  gulong handler_ = 0;
};

}  // namespace platform::linux_backend
