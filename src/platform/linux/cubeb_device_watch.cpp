// The device watch's thread sleeps until cubeb reports a change of the input devices (or a new
// device is watched), then enumerates once for all watched devices. A device is matched by its id
// (the server's source name), never by its description: two microphones may share a description.
#include "platform/linux/cubeb_device_watch.h"

#include <cubeb/cubeb.h>

namespace platform::linux_backend {

struct CubebDeviceWatch::Entry {
  std::string device_id;
  std::mutex mutex;            // held while `lost` runs, so that ending the watch waits for it
  std::function<void()> lost;  // emptied once it has run or the watch has ended
};

namespace {

bool present(const cubeb_device_collection& list, const std::string& device_id) {
  for (std::size_t i = 0; i < list.count; ++i) {
    const auto& info = list.device[i];
    if (info.device_id && device_id == info.device_id && info.state == CUBEB_DEVICE_STATE_ENABLED) return true;
  }
  return false;
}

void report_lost(CubebDeviceWatch::Entry& entry) {
  std::lock_guard lock(entry.mutex);
  if (!entry.lost) return;
  auto lost = std::move(entry.lost);
  entry.lost = nullptr;
  lost();
}

}  // namespace

CubebDeviceWatch::Handle::~Handle() {
  {
    std::lock_guard lock(watch_.mutex_);
    std::erase(watch_.entries_, entry_);
  }
  std::lock_guard lock(entry_->mutex);
  entry_->lost = nullptr;
}

CubebDeviceWatch::CubebDeviceWatch(cubeb* context, std::mutex& calls) : context_(context), calls_(calls) {
  thread_ = std::thread([this] { run(); });
  // A backend without change notices still gets the look-up when a device is watched.
  std::lock_guard lock(calls_);
  registered_ = cubeb_register_device_collection_changed(context_, CUBEB_DEVICE_TYPE_INPUT, on_collection_changed,
                                                         this) == CUBEB_OK;
}

CubebDeviceWatch::~CubebDeviceWatch() {
  if (registered_) {
    std::lock_guard lock(calls_);
    cubeb_register_device_collection_changed(context_, CUBEB_DEVICE_TYPE_INPUT, nullptr, nullptr);
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

std::unique_ptr<CubebDeviceWatch::Handle> CubebDeviceWatch::watch(std::string device_id, std::function<void()> lost) {
  auto entry = std::make_shared<Entry>();
  entry->device_id = std::move(device_id);
  entry->lost = std::move(lost);
  {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
  }
  request_check();
  return std::make_unique<Handle>(*this, std::move(entry));
}

// On cubeb's thread, with cubeb's lock held: calling into cubeb from here would deadlock.
void CubebDeviceWatch::on_collection_changed(cubeb*, void* self) {
  static_cast<CubebDeviceWatch*>(self)->request_check();
}

void CubebDeviceWatch::request_check() {
  {
    std::lock_guard lock(mutex_);
    check_due_ = true;
  }
  wake_.notify_one();
}

void CubebDeviceWatch::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return check_due_ || stopping_; });
    if (stopping_) return;
    check_due_ = false;
    if (entries_.empty()) continue;
    auto entries = entries_;
    lock.unlock();
    check(entries);
    lock.lock();
  }
}

void CubebDeviceWatch::check(const std::vector<std::shared_ptr<Entry>>& entries) {
  std::vector<std::shared_ptr<Entry>> gone;
  {
    std::lock_guard lock(calls_);
    cubeb_device_collection list{};
    // A failed enumeration proves nothing about the devices; the next change looks again.
    if (cubeb_enumerate_devices(context_, CUBEB_DEVICE_TYPE_INPUT, &list) != CUBEB_OK) return;
    for (const auto& entry : entries)
      if (!present(list, entry->device_id)) gone.push_back(entry);
    cubeb_device_collection_destroy(context_, &list);
  }
  for (const auto& entry : gone) report_lost(*entry);
}

}  // namespace platform::linux_backend
