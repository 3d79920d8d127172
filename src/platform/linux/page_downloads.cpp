// The web context's download signals, in order: download-started (refuse what is not ours),
// decide-destination (claim a free name in the download folder), then failed and/or finished
// (WebKit sends finished after failed too, so the outcome is decided by whether failed came).
#include "platform/linux/page_downloads.h"

#include <unistd.h>

#include "platform/linux/app_scheme.h"
#include "platform/linux/download_folder.h"
#include "platform/linux/gtk_shell_host.h"
#include "records/json.h"

namespace platform::linux_backend {
namespace {

// Key under which a download object carries its DownloadState; storing it there ties the state's
// lifetime to the download.
constexpr char kStateKey[] = "parlune-page-download";

// One accepted download's state, shared by its three signal handlers. It holds its own copy of the
// report callback, so the handlers never go back to the PageDownloads object.
struct DownloadState {
  PageDownloads::Report report;
  std::string label;
  std::string name;
  std::filesystem::path path;  // empty until a name was claimed
  bool failed = false;
};

// Builds a one-member object: key "path" and value "/tmp/a.txt" give {"path":"/tmp/a.txt"}.
std::string payload(std::string_view key, std::string_view value) {
  json::Writer w(json::Layout::compact);
  w.begin_object();
  w.key(key);
  w.string(value);
  w.end_object();
  return w.take();
}

// Can be reached twice for one download, from on_decide_destination and again from on_failed after
// the cancel. The flag lets only the first call report, and it also keeps on_finished from
// announcing a save.
void report_failure(DownloadState& s) {
  if (s.failed) return;
  s.failed = true;
  // The claimed file holds nothing of use once the download failed.
  if (!s.path.empty()) ::unlink(s.path.c_str());
  s.report(s.label, "download-failed", payload("fileName", s.name));
}

// Returns TRUE on both paths, which tells WebKit the decision has been made here and stops further
// handlers. A null suggestion is passed on as an empty name.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& s = *static_cast<DownloadState*>(data);
  s.name = plain_download_name(suggested ? suggested : "");
  auto folder = current_download_folder();
  auto claimed = folder ? claim_download_path(*folder, s.name) : util::error("No home folder.");
  if (!claimed) {
    g_printerr("[download] %s\n", claimed.error().c_str());
    // Runs before the cancel, while s.path is still empty, so nothing is unlinked; the failure
    // signal that the cancel raises then finds the flag set.
    report_failure(s);
    webkit_download_cancel(download);
    return TRUE;
  }
  s.path = claimed.value();
  gchar* uri = g_filename_to_uri(s.path.c_str(), nullptr, nullptr);
  // The file was created empty to claim its name; the download writes over it.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto& s = *static_cast<DownloadState*>(data);
  if (error) g_printerr("[download] %s failed: %s\n", s.name.c_str(), error->message);
  report_failure(s);
}

void on_finished(WebKitDownload*, gpointer data) {
  auto& s = *static_cast<DownloadState*>(data);
  if (!s.failed) s.report(s.label, "download-saved", payload("path", s.path.string()));
}

}  // namespace

bool is_page_download_uri(std::string_view uri) {
  if (uri.starts_with("data:")) return true;
  if (!uri.starts_with("blob:")) return false;
  const std::string own = std::string("blob:") + kAppOrigin + "/";
  return uri.size() > own.size() && uri.starts_with(own);
}

PageDownloads::PageDownloads(WebKitWebContext* context, LabelOf label_of, Report report)
    : context_(context), label_of_(std::move(label_of)), report_(std::move(report)) {
  // The handler receives a raw `this`, so the destructor has to disconnect it. The unary plus
  // turns the lambda into the plain function pointer that G_CALLBACK can cast.
  handler_ = g_signal_connect(context_, "download-started",
                              G_CALLBACK((+[](WebKitWebContext*, WebKitDownload* download, gpointer self) {
                                static_cast<PageDownloads*>(self)->started(download);
                              })),
                              this);
}

PageDownloads::~PageDownloads() {
  if (handler_) g_signal_handler_disconnect(context_, handler_);
}

void PageDownloads::started(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  // A download may have no view. The label stays empty then, or when the view is not showing an
  // application page, and an empty label means refusal below.
  std::string label = view && is_app_origin(webkit_web_view_get_uri(view)) ? label_of_(view) : "";
  if (label.empty() || !uri || !is_page_download_uri(uri)) {
    g_printerr("[download] refused a download that is not an application page's own file\n");
    webkit_download_cancel(download);
    return;
  }
  auto* state = new DownloadState{report_, std::move(label), {}, {}, false};
  // GLib runs the deleter when the download object is finalized, so the handlers can use the raw
  // pointer without freeing it.
  g_object_set_data_full(G_OBJECT(download), kStateKey, state,
                         [](gpointer p) { delete static_cast<DownloadState*>(p); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), state);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), state);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), state);
}

}  // namespace platform::linux_backend
