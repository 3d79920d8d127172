// Serving the embedded assets to WebKit. Once response headers are given, WebKit takes the MIME type
// only from them, so Content-Type is always among them; a missing asset is answered with a 404
// response rather than a load error, as a web server would.
#include "platform/linux/app_scheme.h"

#include <libsoup/soup.h>

#include <cstring>
#include <string>

#include "config/asset_server.h"
#include "platform/linux/gtk_shell_host.h"

namespace platform::linux_backend {
namespace {

// Builds one complete response for both outcomes of on_request: a found asset with status 200 and
// a miss with status 404. An empty csp leaves the policy header out.
void finish(WebKitURISchemeRequest* request, guint status, const char* reason, std::string bytes,
            const std::string& content_type, const std::string& csp) {
  // The body is moved to the heap because WebKit may read the stream after this call has returned.
  // The GBytes borrows the string's buffer without copying, and its free function deletes the
  // string when the last reference goes.
  auto* holder = new std::string(std::move(bytes));
  GBytes* data = g_bytes_new_with_free_func(holder->data(), holder->size(),
                                            [](gpointer p) { delete static_cast<std::string*>(p); }, holder);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(data)));
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  if (!csp.empty()) soup_message_headers_append(headers, "Content-Security-Policy", csp.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop only this function's own references; the response keeps the stream, and the stream
  // keeps the bytes, for as long as they are needed.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(data);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* app = static_cast<const config::AppContext*>(data);
  std::optional<config::ServedAsset> served;
  // A URI of the scheme with another host skips the lookup, so it ends in the same 404 as an
  // unknown path.
  if (is_app_origin(webkit_uri_scheme_request_get_uri(request))) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    served = config::serve_asset(*app, path ? path : "/");
  }
  if (!served) {
    finish(request, 404, "Not Found", "Not found", "text/plain; charset=utf-8", "");
    return;
  }
  finish(request, 200, "OK", std::move(served->bytes), served->content_type, served->csp);
}

}  // namespace

void register_app_scheme(WebKitWebContext* web_context, const config::AppContext* app) {
  // The const_cast only fits the gpointer parameter; on_request casts back to const. No destroy
  // function is given, so the context stays owned by the caller.
  webkit_web_context_register_uri_scheme(web_context, kAppScheme, on_request, const_cast<config::AppContext*>(app),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

std::string app_page_url(std::string_view url) {
  while (!url.empty() && url.front() == '/') url.remove_prefix(1);
  // All leading slashes are gone by now, so "index.html" and "//index.html" give the same URL, and
  // an empty url gives the origin with a single slash.
  return std::string(kAppOrigin) + "/" + std::string(url);
}

bool is_app_origin(const char* uri) {
  if (!uri) return false;
  std::size_t n = std::strlen(kAppOrigin);
  return std::strncmp(uri, kAppOrigin, n) == 0 && (uri[n] == '\0' || uri[n] == '/');
}

}  // namespace platform::linux_backend
