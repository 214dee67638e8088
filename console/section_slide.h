#pragma once
// The open and close slide of one task-pane section: its body's height
// moves 10 pixels every 10 ms on a main-thread timer, so the window
// repaints between the steps and nothing sleeps. At the end the section's
// two buttons swap: the first shows while the section is open, the second
// while it is closed.
//
// A toggle acts only from the two stable heights: a closed body (0) opens,
// an open one closes; any other height, a slide under way included, does
// nothing.

#include <climits>

#include "platform/vcl/panels.h"
#include "platform/vcl/speed_button.h"
#include "platform/vcl/timer.h"

namespace console {

class TSectionSlide {
 public:
  // A body closes from heights closeMin to closeMax and opens to
  // openHeight. The timer belongs to owner; main thread.
  TSectionSlide(vcl::TComponent* owner, vcl::TPanel& body, int openHeight, int closeMin,
                int closeMax, vcl::TSpeedButton& whileOpen, vcl::TSpeedButton& whileClosed);
  ~TSectionSlide();
  TSectionSlide(const TSectionSlide&) = delete;
  TSectionSlide& operator=(const TSectionSlide&) = delete;

  void Toggle();
  bool Sliding() const { return timer_->Enabled(); }

  static constexpr int kStep = 10;    // pixels
  static constexpr int kStepMs = 10;  // between steps

 private:
  void step();

  vcl::TTimer* timer_;
  vcl::TPanel& body_;
  const int openHeight_, closeMin_, closeMax_;
  vcl::TSpeedButton& whileOpen_;
  vcl::TSpeedButton& whileClosed_;
  bool closing_ = false;
};

}  // namespace console
