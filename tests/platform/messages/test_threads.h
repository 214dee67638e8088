#pragma once
// Helpers for the message layer's tests: a worker thread that owns a window
// and runs a message loop, and a bounded pump for the calling thread.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "platform/messages/clock.h"
#include "platform/messages/send.h"
#include "platform/messages/wait.h"
#include "platform/messages/window.h"

namespace messages_test {

// A thread owning one window (procedure proc) and running runMessageLoop
// until destroyed.
class LoopThread {
 public:
  explicit LoopThread(msg::WndProc proc) {
    auto ready = std::make_shared<std::promise<msg::HWND>>();
    auto future = ready->get_future();
    thread_ = std::thread([ready, proc = std::move(proc)]() mutable {
      msg::Window window(std::move(proc));
      ready->set_value(window.handle());
      msg::runMessageLoop();
    });
    hwnd_ = future.get();
  }
  ~LoopThread() {
    msg::postToThreadOf(hwnd_, [] { msg::PostQuitMessage(0); });
    thread_.join();
  }
  msg::HWND hwnd() const { return hwnd_; }
  std::thread::id id() const { return thread_.get_id(); }

 private:
  std::thread thread_;
  msg::HWND hwnd_;
};

// Runs wait steps on the calling thread until done() holds; fails the test
// instead of hanging when it never does.
inline bool pumpUntil(const std::function<bool()>& done, std::int64_t limitMs = 10000) {
  std::int64_t deadline = msg::tickCount64() + limitMs;
  while (!done()) {
    if (msg::tickCount64() > deadline) {
      ADD_FAILURE() << "condition not reached while pumping messages";
      return false;
    }
    msg::waitStep(10);
  }
  return true;
}

// Runs a few wait steps, for checking that nothing more arrives.
inline void pumpFor(std::int64_t ms) {
  std::int64_t end = msg::tickCount64() + ms;
  while (msg::tickCount64() < end) msg::waitStep(5);
}

}  // namespace messages_test
