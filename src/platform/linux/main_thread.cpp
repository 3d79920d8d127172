// Hand-over to the main loop. Tasks are always queued, never run inline, so a caller that holds a lock
// cannot re-enter itself through its own task.
#include "platform/linux/main_thread.h"

#include <glib.h>

#include <atomic>
#include <thread>

namespace platform::linux_backend {
namespace {

std::atomic<std::thread::id> main_thread_id{};

}  // namespace

void mark_main_thread() { main_thread_id.store(std::this_thread::get_id()); }

bool on_main_thread() { return main_thread_id.load() == std::this_thread::get_id(); }

void run_on_main(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace platform::linux_backend
