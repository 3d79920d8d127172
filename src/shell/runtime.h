// The asynchronous runtime: a small pool for tasks and timers and a larger blocking pool for work
// that waits (recorder replies, HTTP, child processes). Answers go back to the main thread through
// the desktop's post_to_main, never from here.
#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <functional>

namespace shell {

class Runtime {
 public:
  explicit Runtime(unsigned workers = 2, unsigned blocking = 16);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // A task that does not block for long.
  void spawn(std::function<void()> task);
  // A task that may wait: recorder replies, network, child processes.
  void spawn_blocking(std::function<void()> task);
  // Executor for timers (asio::steady_timer).
  asio::thread_pool::executor_type executor() { return workers_.get_executor(); }

  // Stops accepting work and joins every thread; pending tasks are dropped.
  void shutdown();

 private:
  asio::thread_pool workers_;
  asio::thread_pool blocking_;
};

}  // namespace shell
