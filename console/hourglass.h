#pragma once
// The hourglass cursor while a console routine works; the cursor before it
// afterwards, also when the routine fails. Main thread.

#include "platform/vcl/application.h"

namespace console {

class Hourglass {
 public:
  Hourglass() : previous_(vcl::Screen->Cursor()) { vcl::Screen->SetCursor(vcl::crHourGlass); }
  ~Hourglass() { vcl::Screen->SetCursor(previous_); }
  Hourglass(const Hourglass&) = delete;
  Hourglass& operator=(const Hourglass&) = delete;

 private:
  vcl::TCursor previous_;
};

}  // namespace console
