// The shared state objects registered at start-up, in registration order. Each lives until the
// program's run ends; commands and hooks reach them through the App.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/native_recorder.h"
#include "engine/model_download.h"
#include "platform/audio_capture.h"
#include "platform/tray.h"
#include "records/shell_records.h"
#include "util/poison_lock.h"

namespace shell {

struct AppLifecycle {
  // Only ever goes from false to true: set by the tray's quit item, before an update restart and
  // when the loop has ended. Transfers that could outlast a quit watch it.
  std::atomic<bool> quitting{false};
  // Set by an installed update: the program starts anew after its normal shutdown.
  std::atomic<bool> restart_requested{false};
};

struct TrayStatus {
  // The tray menu's status item, stored once when the tray is made.
  util::PoisonLock<std::shared_ptr<platform::TrayStatusItem>> item;
};

struct CompanionHitState {
  util::PoisonLock<std::vector<records::HitShape>> shapes;
  std::atomic<bool> solid{false};  // kept beside the lock, not under it
};

struct UpdateAnnouncement {
  // The payload of the newest "parlune://update-available", until a later check finds the program
  // up to date; for a page that starts listening after it was sent.
  util::PoisonLock<std::optional<std::string>> payload;
};

// Constructed member by member in this order; creating the recorder state starts its worker over
// `audio`, the microphone service.
struct SharedState {
  explicit SharedState(platform::AudioCapture& audio) : recorder(capture::start_recorder_worker(audio)) {}

  AppLifecycle lifecycle;
  TrayStatus tray_status;
  std::unique_ptr<capture::NativeRecorderState> recorder;
  CompanionHitState companion_hits;
  engine::ModelDownloadRegistry downloads;
  UpdateAnnouncement update_announcement;
};

}  // namespace shell
