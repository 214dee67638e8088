#pragma once
// The closing window: the one way the program ends. Creating it does the
// whole exit before it returns: it stops a running monitoring pass (waiting
// a bounded time for it), writes every table to disk and closes it, the
// bar advancing at each step, then asks the application to terminate; the
// program ends when control returns to the message loop, where the
// remaining forms are freed and the console's settings saved.

#include "platform/vcl/forms.h"
#include "platform/vcl/panels.h"
#include "platform/vcl/progress_bar.h"

namespace engine {

// One bar step per table flushed (16), per object closed (16 tables, 3
// pass cursors, 2 alert views, 10 item views) and two at the end.
inline constexpr int kClosingSteps = 49;

class TForm33 : public vcl::TForm {
 public:
  explicit TForm33(vcl::TComponent* owner);
  ~TForm33() override;

  vcl::TGroupBox* GroupBox1;
  vcl::TProgressBar* ProgressBar1;

 private:
  void FormCreate();
  void advance();
  void paintNow();
};

extern TForm33* Form33;

}  // namespace engine
