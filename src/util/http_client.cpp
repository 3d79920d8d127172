// A request that got a status line is an answer, whatever happens to its body afterwards; only a
// request that never got one is a failure. Ending the transfer after the headers (when the body is
// not wanted) is done from the header callback and is not reported as an error.
#include "util/http_client.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

namespace util::http {
namespace {

// Client::create passes here before making a handle, so clients created on several threads at once
// still run the global set-up a single time.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks gather during one get. It lives on that call's stack and is reached through a
// raw pointer, which holds because curl_easy_perform returns only after the last callback.
struct Transfer {
  const Request* request;
  int status = 0;
  std::string server_reason;
  std::string body;
  bool headers_done = false;
  bool stopped_after_headers = false;
  bool body_too_large = false;
};

// libcurl passes one complete header line per call and treats any return value other than its size
// as an order to end the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  // Interim answers and followed redirects each bring their own status line, so everything read
  // from the previous one is replaced and the last answer counts.
  if (line.starts_with("HTTP/")) {
    auto first = line.find(' ');
    auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    t->status = 0;
    // For "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, giving status 404 and the reason
    // "Not Found". A line without a second space leaves the reason empty.
    if (first != std::string_view::npos) t->status = std::atoi(std::string(line.substr(first + 1, 3)).c_str());
    t->server_reason.clear();
    if (second != std::string_view::npos) {
      auto reason = line.substr(second + 1);
      while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.remove_suffix(1);
      t->server_reason = std::string(reason);
    }
    t->headers_done = false;
    return line.size();
  }
  if (line == "\r\n" || line == "\n") {
    t->headers_done = true;
    // A 1xx answer also ends in a blank line, but the real one is still to come, so only 200 and
    // above stop here. The flag lets get tell this deliberate stop from a write error.
    if (!t->request->read_body && t->status >= 200) {
      t->stopped_after_headers = true;
      return 0;
    }
  }
  return line.size();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  if (!t->request->read_body) {
    // The header callback missed the end of the headers (libcurl also takes a bare CR for the
    // blank line): the body is still not wanted.
    t->stopped_after_headers = true;
    return 0;
  }
  // A body of exactly the limit passes. The chunk that would cross it is dropped whole, while
  // earlier chunks stay in the body.
  if (t->body.size() + n > t->request->max_body_bytes) {
    t->body_too_large = true;
    return 0;
  }
  t->body.append(data, n);
  return n;
}

// A nonzero return makes libcurl abort the transfer; without a status line by then, classify sorts
// that code under other.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// Consulted only when no status arrived. Besides lookup, connection and TLS errors, the connect
// group takes send errors and URLs that libcurl refuses.
FailureKind classify(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return FailureKind::timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SEND_ERROR:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return FailureKind::connect;
    default:
      return FailureKind::other;
  }
}

}  // namespace

struct Client::Handle {
  CURL* curl = nullptr;
  ~Handle() {
    if (curl) curl_easy_cleanup(curl);
  }
};

Client::Client(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
// The moves and the destructor are defaulted here because unique_ptr needs the complete Handle to
// delete it. A moved-from client has no handle, so get must not be called on it.
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

util::Result<Client> Client::create() {
  global_init();
  auto handle = std::make_unique<Handle>();
  handle->curl = curl_easy_init();
  if (!handle->curl) return util::error("libcurl could not create a handle");
  return Client(std::move(handle));
}

Outcome Client::get(const Request& request) {
  if (request.cancel && request.cancel->load()) return Failure{FailureKind::other, "The request was cancelled."};
  CURL* curl = handle_->curl;
  // Drops the options of the previous request, whose pointers refer to locals that are gone, but
  // keeps open connections for reuse.
  curl_easy_reset(curl);
  Transfer t{&request};
  char error_buffer[CURL_ERROR_SIZE] = {};

  curl_slist* headers = nullptr;
  bool has_accept = false;
  for (const auto& [name, value] : request.headers) {
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
    has_accept = has_accept || curl_strequal(name.c_str(), "Accept");
  }
  // A name with a colon and no value tells libcurl to omit its default header. The comparison
  // above ignores case, so a caller's "accept" counts too.
  if (!has_accept) headers = curl_slist_append(headers, "Accept:");

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // libcurl reads 0 as no time limit at all.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  // libcurl keeps only the pointer to this list, so it may be freed only after the transfer.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (!request.user_agent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, request.user_agent.c_str());
  if (request.follow_https_redirects) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  }
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  if (request.cancel) {
    // Progress reporting is off by default, and on_progress would not be called without this.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, request.cancel);
  }

  CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  std::string text = error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(code));

  // The status decides, not the code: a timeout before any status line is a Failure, while one in
  // the middle of a 200 body is a Response with body_error set.
  if (status <= 0) return Failure{classify(code), text};
  Response response;
  response.status = static_cast<int>(status);
  response.reason = canonical_reason(response.status);
  if (response.reason.empty()) response.reason = t.server_reason;
  response.body = std::move(t.body);
  // Tested first because stopping in on_body also yields an error code, whose general write-error
  // text would hide the real cause.
  if (t.body_too_large) {
    response.body_error = "the answer is larger than " + std::to_string(request.max_body_bytes) + " bytes";
  } else if (code != CURLE_OK && !t.stopped_after_headers) {
    response.body_error = text;
  }
  return response;
}

// The empty default matters to get, which then falls back to the phrase the server sent.
std::string canonical_reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

bool is_loopback_http(std::string_view url) {
  constexpr std::string_view scheme = "http://";
  if (!url.starts_with(scheme)) return false;
  std::string_view rest = url.substr(scheme.size());
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  auto is_port = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  for (std::string_view host : {std::string_view("localhost"), std::string_view("127.0.0.1")}) {
    if (authority == host) return true;
    // The character right after the host must be a colon, and only digits may follow:
    // "localhost:80@other" fails on the "@", and "localhost:" on its empty port.
    if (authority.starts_with(host) && authority.size() > host.size() && authority[host.size()] == ':' &&
        is_port(authority.substr(host.size() + 1)))
      return true;
  }
  return false;
}

}  // namespace util::http
