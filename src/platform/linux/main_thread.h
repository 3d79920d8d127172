// The main thread, where GTK, WebKit and every hook run. Work from other threads is handed over
// through the default GLib main context; it runs in the order it was posted.
#pragma once

#include <functional>

namespace platform::linux_backend {

// Records the calling thread as the main thread; the shell host does this when it is made.
void mark_main_thread();
bool on_main_thread();

// Queues `task` on the main loop (never runs it inline). Any thread.
void run_on_main(std::function<void()> task);

}  // namespace platform::linux_backend
