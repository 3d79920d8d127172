// A tiny HTTP/1.1 server on 127.0.0.1 for tests: each path answers with raw bytes of the test's
// choosing, optionally holding the connection open afterwards (a stalled body or a silent server).
// Every request is recorded. Stopping closes every connection and joins every thread.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_listener.h"

namespace testing_support {

struct Reply {
  std::string raw;         // bytes sent as they are
  bool hold_open = false;  // keep the connection open (and silent) until the server stops
};

inline Reply http_reply(int status, const std::string& reason, const std::string& body,
                        const std::string& extra_headers = "") {
  return {"HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " + std::to_string(body.size()) +
              "\r\nConnection: close\r\n" + extra_headers + "\r\n" + body,
          false};
}

class LoopbackServer {
 public:
  LoopbackServer() {
    std::uint16_t port = 0;
    listen_fd_ = listen_on_loopback(16, port);
    port_ = port;
    ::pipe2(stop_pipe_, O_CLOEXEC);
  }
  ~LoopbackServer() { stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Must be called before start().
  void route(const std::string& path, Reply reply) { routes_[path] = std::move(reply); }
  // Accepts nothing: connections wait in the backlog and never get an answer.
  void start_silent() {}
  void start() {
    accepting_ = std::thread([this] { accept_loop(); });
  }

  void stop() {
    if (stopped_) return;
    stopped_ = true;
    char byte = 1;
    (void)!::write(stop_pipe_[1], &byte, 1);
    if (accepting_.joinable()) accepting_.join();
    for (auto& t : connections_) t.join();
    ::close(listen_fd_);
    ::close(stop_pipe_[0]);
    ::close(stop_pipe_[1]);
  }

  int port() const { return port_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return "http://" + host() + path; }

  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // A port on which nothing listens: bound, then closed.
  static int refused_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
  }

 private:
  // Waits for `fd` to be readable; false when the server is stopping.
  bool wait_readable(int fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
    }
    return !(fds[1].revents & POLLIN);
  }

  void accept_loop() {
    while (wait_readable(listen_fd_)) {
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      connections_.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && wait_readable(fd)) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    auto space = request.find(' ');
    std::string path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
    auto it = routes_.find(path);
    Reply reply = it == routes_.end() ? http_reply(404, "Not Found", "") : it->second;
    for (std::size_t sent = 0; sent < reply.raw.size();) {
      ssize_t n = ::send(fd, reply.raw.data() + sent, reply.raw.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    if (reply.hold_open) {
      pollfd wait{stop_pipe_[0], POLLIN, 0};
      ::poll(&wait, 1, -1);
    }
    ::close(fd);
  }

  int listen_fd_ = -1;
  int port_ = 0;
  int stop_pipe_[2] = {-1, -1};
  bool stopped_ = false;
  std::map<std::string, Reply> routes_;
  std::thread accepting_;
  std::vector<std::thread> connections_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace testing_support
