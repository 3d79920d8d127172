// Thread pools of the asynchronous runtime.
#include "shell/runtime.h"

#include <asio/post.hpp>

namespace shell {

// Posts tasks to two separate asio pools; the destructor runs the same shutdown as an explicit
// call.
Runtime::Runtime(unsigned workers, unsigned blocking) : workers_(workers), blocking_(blocking) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::spawn(std::function<void()> task) { asio::post(workers_, std::move(task)); }

void Runtime::spawn_blocking(std::function<void()> task) { asio::post(blocking_, std::move(task)); }

void Runtime::shutdown() {
  // Both pools are stopped before either join, which waits for tasks already running.
  workers_.stop();
  blocking_.stop();
  workers_.join();
  blocking_.join();
}

}  // namespace shell
