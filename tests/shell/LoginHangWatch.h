// What the login tests use against a port that never answers (HeldPortListener.h): a watch that
// turns a user-interface thread held in such a connect into a failure instead of a hang, a real
// click, and whether a window painted.
#pragma once

#include "HeldPortListener.h"
#include "platform/forms/Button.h"
#include "platform/windows/DrivenClock.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace logintest {

// Turns a user-interface thread that an event leaves blocked in a connect into a failure instead
// of a hang: when the thread has not come back from a step within a few seconds of the wall clock
// (a step takes microseconds when nothing blocks it; only a blocked thread ever meets the bound),
// the held port is let go, so that no later try hangs, and the test clock is driven past the
// connect limit until the step returns. Rescued() then tells the test the thread was held.
class FreezeRescue {
 public:
  FreezeRescue(zuvo::platform::ScopedDrivenClock& clock, HeldPort& port) : clock_(clock), port_(port) {
    thread_ = std::thread([this] { Watch(); });
  }
  ~FreezeRescue() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  // Runs one step on this (the user-interface) thread under watch.
  void Run(const std::function<void()>& step) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++started_;
    }
    changed_.notify_all();
    step();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = started_;
    }
    changed_.notify_all();
  }
  bool Rescued() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rescued_;
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return ended_ || started_ > finished_; });
      if (ended_) return;
      if (changed_.wait_for(lock, std::chrono::seconds(5), [&] { return finished_ == started_; })) continue;
      rescued_ = true;
      port_.Close();
      while (finished_ != started_) {
        lock.unlock();
        clock_.Advance(10000);
        lock.lock();
        changed_.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished_ == started_; });
      }
    }
  }

  zuvo::platform::ScopedDrivenClock& clock_;
  HeldPort& port_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int started_ = 0;
  int finished_ = 0;
  bool ended_ = false;
  bool rescued_ = false;
  std::thread thread_;
};

// A click as the user makes it: the press and the release on the button, taken from the queue.
inline void RealClick(TButton* button) {
  EXPECT_TRUE(zuvo::platform::SimulateMouse(button->Handle(), WM_LBUTTONDOWN, 5, 5, MK_LBUTTON));
  EXPECT_TRUE(zuvo::platform::SimulateMouse(button->Handle(), WM_LBUTTONUP, 5, 5, 0));
  zuvo::platform::ProcessPendingMessages();
}

// True when the window has painted everything made invalid.
inline bool Painted(HWND window) {
  RECT invalid{};
  return !GetUpdateRect(window, &invalid, FALSE);
}

}  // namespace logintest
