// A scripted HTTP/1.1 server on 127.0.0.1 for tests and benchmarks. Each path has a queue of
// replies used one per request (the last one repeats); a reply can stall (send part of its body,
// then fall silent), close early after N body bytes, say nothing at all, or serve its body by the
// request's Range header. Every request is recorded with its headers and body. One request per
// connection. Stopping wakes every silent connection and joins every thread.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/loopback_listener.h"

namespace testing_support {

struct ScriptedReply {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::shared_ptr<const std::string> body = std::make_shared<const std::string>();
  bool content_length = true;              // send a Content-Length header for the bytes sent
  bool honor_range = false;                // "Range: bytes=N-" gives 206 with the rest of the body
  bool silent = false;                     // accept the request, never answer
  std::optional<std::size_t> stall_after;  // send this many body bytes, then fall silent
  std::optional<std::size_t> close_after;  // send this many body bytes, then close
};

inline ScriptedReply reply(int status, std::string reason, std::string body = "",
                           std::vector<std::pair<std::string, std::string>> headers = {}) {
  ScriptedReply r;
  r.status = status;
  r.reason = std::move(reason);
  r.body = std::make_shared<const std::string>(std::move(body));
  r.headers = std::move(headers);
  return r;
}

struct RecordedRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::optional<std::string> header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
  }
};

class LoopbackHttpServer {
 public:
  LoopbackHttpServer() {
    std::uint16_t port = 0;
    listen_fd_ = listen_on_loopback(64, port);
    port_ = port;
    if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) std::abort();
    accepting_ = std::thread([this] { accept_loop(); });
  }
  ~LoopbackHttpServer() { stop(); }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // Replaces the queue of `path`.
  void script(const std::string& path, std::vector<ScriptedReply> replies) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::deque<ScriptedReply>(replies.begin(), replies.end());
  }

  void stop() {
    if (stopped_) return;
    stopped_ = true;
    char byte = 1;
    (void)!::write(stop_pipe_[1], &byte, 1);
    if (accepting_.joinable()) accepting_.join();
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(connections_);
    }
    for (auto& t : threads) t.join();
    ::close(listen_fd_);
    ::close(stop_pipe_[0]);
    ::close(stop_pipe_[1]);
  }

  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  std::vector<RecordedRequest> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  // Waits until `fd` has something to read (or was closed by the peer); false when stopping.
  bool wait_readable(int fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
    }
    return !(fds[1].revents & POLLIN);
  }

  // Holds a connection silent until the client goes away or the server stops.
  void hold(int fd) {
    char scratch[4096];
    while (wait_readable(fd)) {
      if (::recv(fd, scratch, sizeof scratch, 0) <= 0) return;
    }
  }

  void accept_loop() {
    while (wait_readable(listen_fd_)) {
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lock(mutex_);
      connections_.emplace_back([this, fd] {
        serve(fd);
        ::close(fd);
      });
    }
  }

  static std::string lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

  std::optional<RecordedRequest> read_request(int fd) {
    std::string data;
    char buffer[65536];
    std::size_t head_end;
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
      if (!wait_readable(fd)) return std::nullopt;
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return std::nullopt;
      data.append(buffer, static_cast<std::size_t>(n));
    }
    RecordedRequest request;
    std::size_t line_end = data.find("\r\n");
    std::string first = data.substr(0, line_end);
    auto space = first.find(' ');
    request.method = first.substr(0, space);
    request.path = first.substr(space + 1, first.find(' ', space + 1) - space - 1);
    for (std::size_t at = line_end + 2; at < head_end;) {
      std::size_t end = data.find("\r\n", at);
      std::string line = data.substr(at, end - at);
      auto colon = line.find(':');
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      request.headers[lower(line.substr(0, colon))] = value;
      at = end + 2;
    }
    request.body = data.substr(head_end + 4);
    std::size_t wanted = 0;
    if (auto it = request.headers.find("content-length"); it != request.headers.end())
      wanted = std::strtoull(it->second.c_str(), nullptr, 10);
    while (request.body.size() < wanted) {
      if (!wait_readable(fd)) return std::nullopt;
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.body.append(buffer, static_cast<std::size_t>(n));
    }
    return request;
  }

  ScriptedReply next_reply(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = routes_.find(path);
    if (it == routes_.end() || it->second.empty()) return reply(404, "Not Found");
    ScriptedReply r = it->second.front();
    if (it->second.size() > 1) it->second.pop_front();
    return r;
  }

  static bool send_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
      ssize_t n = ::send(fd, data, std::min<std::size_t>(size, 1 << 20), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  void serve(int fd) {
    auto request = read_request(fd);
    if (!request) return;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(*request);
    }
    ScriptedReply r = next_reply(request->path);
    if (r.silent) return hold(fd);

    std::size_t from = 0;
    int status = r.status;
    std::string reason = r.reason;
    std::string extra;
    const std::string& body = *r.body;
    auto range = request->header("range");
    if (r.honor_range && range && range->rfind("bytes=", 0) == 0) {
      from = std::strtoull(range->c_str() + 6, nullptr, 10);
      if (from >= body.size()) from = body.size();
      status = 206;
      reason = "Partial Content";
      extra = "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" +
              std::to_string(body.size()) + "\r\n";
    }
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nConnection: close\r\n" + extra;
    if (r.content_length) head += "Content-Length: " + std::to_string(body.size() - from) + "\r\n";
    for (const auto& [name, value] : r.headers) head += name + ": " + value + "\r\n";
    head += "\r\n";
    if (!send_all(fd, head.data(), head.size())) return;

    std::size_t count = body.size() - from;
    if (r.stall_after) count = std::min(count, *r.stall_after);
    if (r.close_after) count = std::min(count, *r.close_after);
    if (!send_all(fd, body.data() + from, count)) return;
    if (r.stall_after) hold(fd);
  }

  int listen_fd_ = -1;
  int port_ = 0;
  int stop_pipe_[2] = {-1, -1};
  bool stopped_ = false;
  std::thread accepting_;
  std::mutex mutex_;
  std::map<std::string, std::deque<ScriptedReply>> routes_;
  std::vector<std::thread> connections_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace testing_support
