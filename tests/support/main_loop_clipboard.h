// A fake clipboard owned by the program's own pages: as on the desktop, a read is answered only
// once the main thread has run a task, so a read made while nobody runs the main loop fails after
// its wait, as a real one does when the loop has ended.
#pragma once

#include <chrono>
#include <future>
#include <memory>

#include "platform/fake/fake_clipboard.h"
#include "platform/services.h"

namespace testing_support {

class MainLoopOwnedClipboard : public platform::fake::FakeClipboard {
 public:
  explicit MainLoopOwnedClipboard(platform::Desktop& desktop) : desktop_(desktop) {}
  util::Result<std::string> read_text() override {
    auto served = std::make_shared<std::promise<void>>();
    auto answered = served->get_future();
    desktop_.post_to_main([served] { served->set_value(); });
    if (answered.wait_for(std::chrono::seconds(2)) != std::future_status::ready)
      return util::error("The program that owns the clipboard did not answer.");
    return FakeClipboard::read_text();
  }

 private:
  platform::Desktop& desktop_;
};

}  // namespace testing_support
