// A loopback HTTP server for the fuzz targets whose input is what a server sends: every connection
// gets the current reply, byte for byte, once its request head has arrived, and is then closed.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace fuzzing {

// Answers each connection with the current reply once the request head has arrived, then closes.
class ReplayServer {
 public:
  ReplayServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    port_ = ntohs(address.sin_port);
    std::thread([this] { serve(); }).detach();  // lives as long as the fuzzing process
  }
  void set_reply(std::string reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Connections accepted so far.
  int connections() const { return connections_.load(); }

 private:
  void serve() {
    for (;;) {
      int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      connections_.fetch_add(1);
      std::string head;
      char buffer[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
      }
      std::string reply;
      {
        std::lock_guard lock(mutex_);
        reply = reply_;
      }
      (void)!::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(connection);
    }
  }
  int fd_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string reply_;
  std::atomic<int> connections_{0};
};

// The reply with every Location header's value replaced by `target`, so a fuzzed redirect only
// leads where the target says.
inline std::string aim_locations(std::string reply, const std::string& target) {
  static const std::string name = "location:";
  std::size_t at = 0;
  while ((at = reply.find('\n', at)) != std::string::npos) {
    ++at;
    bool is_location = reply.size() - at >= name.size();
    for (std::size_t i = 0; is_location && i < name.size(); ++i)
      is_location = std::tolower(static_cast<unsigned char>(reply[at + i])) == name[i];
    if (!is_location) continue;
    std::size_t end = reply.find('\n', at);
    reply.replace(at, (end == std::string::npos ? reply.size() : end) - at, "Location: " + target + "\r");
  }
  return reply;
}

}  // namespace fuzzing
