#pragma once
// How long a program's GUI thread takes to answer: a client of the display
// of its own that asks the owner of the CLIPBOARD selection for its text,
// again and again, over one connection (no process started per question,
// so what is measured is the owner's answer, not the machine starting a
// tool). The owner answers from its event loop: a loop held by a long step
// answers late by as much.

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace bench_support {

class SelectionProbe {
 public:
  // display: a DISPLAY value (":5"); limit: the longest an answer is
  // awaited (a later one counts as the limit).
  SelectionProbe(const std::string& display, std::chrono::milliseconds limit) : limit_(limit) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    clipboard_ = atom("CLIPBOARD");
    utf8_ = atom("UTF8_STRING");
    property_ = atom("VANTOREL_PROBE");
    ok_ = clipboard_ && utf8_ && property_;
  }
  ~SelectionProbe() {
    stop();
    xcb_disconnect(connection_);
  }
  SelectionProbe(const SelectionProbe&) = delete;
  SelectionProbe& operator=(const SelectionProbe&) = delete;

  bool ok() const { return ok_; }

  // Asks over and over on a thread of its own until stop(), a pause
  // between two questions.
  void start(std::chrono::milliseconds pause = std::chrono::milliseconds(10)) {
    longest_ = 0;
    stop_ = false;
    thread_ = std::thread([this, pause] {
      while (!stop_) {
        longest_ = std::max(longest_.load(), ask());
        std::this_thread::sleep_for(pause);
      }
    });
  }
  // The longest wait for an answer since start(), in milliseconds.
  long long stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return longest_;
  }

  // One question: how long its answer took, in milliseconds.
  long long ask() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point asked = Clock::now();
    const Clock::time_point end = asked + limit_;
    xcb_convert_selection(connection_, window_, clipboard_, utf8_, property_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const bool answer = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
        std::free(event);
        if (!answer) continue;
        xcb_delete_property(connection_, window_, property_);
        xcb_flush(connection_);
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked)
            .count();
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0 || xcb_connection_has_error(connection_)) break;
      pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    }
    return limit_.count();
  }

 private:
  xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::string(name).size()), name),
        nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
  }

  std::chrono::milliseconds limit_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = 0;
  xcb_atom_t clipboard_ = XCB_ATOM_NONE, utf8_ = XCB_ATOM_NONE, property_ = XCB_ATOM_NONE;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<long long> longest_{0};
  std::thread thread_;
};

}  // namespace bench_support
