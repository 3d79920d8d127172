// Notices an input device that leaves the sound server while a stream records from it. PulseAudio
// moves such a stream to another source and cubeb tells the stream nothing, so the watch listens to
// the context's input-collection changes and looks each watched device up again by its id.
// cubeb runs the change callback on its own thread with its own lock held; the callback only wakes
// the watch's thread, and that thread is the one that calls back into cubeb.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct cubeb;

namespace platform::linux_backend {

class CubebDeviceWatch {
 public:
  struct Entry;

  // Ends the watch of one device: once it is destroyed, the device's `lost` is not running and never
  // runs again.
  class Handle {
   public:
    Handle(CubebDeviceWatch& watch, std::shared_ptr<Entry> entry) : watch_(watch), entry_(std::move(entry)) {}
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

   private:
    CubebDeviceWatch& watch_;
    std::shared_ptr<Entry> entry_;
  };

  // `calls` serialises every context-wide cubeb call of the context's users, the watch's own too.
  // Must be destroyed before the context, after every handle.
  CubebDeviceWatch(cubeb* context, std::mutex& calls);
  ~CubebDeviceWatch();
  CubebDeviceWatch(const CubebDeviceWatch&) = delete;
  CubebDeviceWatch& operator=(const CubebDeviceWatch&) = delete;

  // Runs `lost` once, on the watch's thread, when no enabled input device has the id `device_id`
  // any more. The device is also looked up once right away: it may have gone since it was listed.
  std::unique_ptr<Handle> watch(std::string device_id, std::function<void()> lost);

 private:
  static void on_collection_changed(cubeb* context, void* self);
  void request_check();
  void run();
  void check(const std::vector<std::shared_ptr<Entry>>& entries);

  cubeb* context_;
  std::mutex& calls_;
  bool registered_ = false;

  std::mutex mutex_;  // guards the fields below; never held across a cubeb call
  std::condition_variable wake_;
  std::vector<std::shared_ptr<Entry>> entries_;
  bool check_due_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform::linux_backend
