// Waiting for something another thread or process does, by polling: for tests whose subject
// works in the background. The bound is generous; it only keeps a broken test from hanging.
#pragma once

#include <chrono>
#include <thread>

namespace testing_support {

// Waits until `done` holds or about `seconds` have passed; whether it held.
template <class Done>
bool eventually(Done done, int seconds = 20) {
  for (int i = 0; i < seconds * 100; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

}  // namespace testing_support
