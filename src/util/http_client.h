// A small blocking HTTP client over libcurl: one request at a time on one handle, a total time
// limit per request (the body included when it is read), and failures sorted into the classes the
// user is told about. No proxy or redirect setting is made unless a request asks for redirects.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "util/result.h"

namespace util::http {

struct Request {
  std::string url;
  std::string user_agent;
  // Extra headers; curl's default "Accept: */*" is left out unless one is given here.
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds timeout{8000};
  bool read_body = true;  // false: the answer ends after the status line and headers
  bool follow_https_redirects = false;
  std::size_t max_body_bytes = 256u << 20;
  // When set, the request ends soon after this becomes true (the program is quitting).
  const std::atomic<bool>* cancel = nullptr;
};

struct Response {
  int status = 0;
  std::string reason;  // the usual phrase of the status, else the server's own
  std::string body;
  std::optional<std::string> body_error;  // set when the body could not be read completely
};

// No HTTP answer at all (or a cancelled request). Timeout wins over connect, connect over other.
enum class FailureKind { timeout, connect, other };
struct Failure {
  FailureKind kind;
  std::string text;
};

using Outcome = std::variant<Response, Failure>;

class Client {
 public:
  // Fails when libcurl cannot make a handle.
  static util::Result<Client> create();
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  Outcome get(const Request& request);

 private:
  struct Handle;
  explicit Client(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// "Not Found" for 404 and so on; empty for a code it does not know.
std::string canonical_reason(int status);

// "http://" to exactly a loopback host ("localhost" or "127.0.0.1") with an optional numeric port,
// decided on the authority: user information and look-alikes ("localhost.evil") are refused.
bool is_loopback_http(std::string_view url);

}  // namespace util::http
