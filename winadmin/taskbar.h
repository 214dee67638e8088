#pragma once
// TIconHide: keeps the program off the task bar.
//
// On Windows the program had one task bar button, that of its hidden
// application window, and hiding made that window a topmost tool window.
// Here every top-level window has its own entry; the one that stands for
// the program is its main form's. While Hidden is set, the main form's
// window is a tool window (Qt::Tool; on X11 a utility window, which window
// managers and panels leave off the task bar), applied before the window is
// mapped and again whenever it is shown; clearing Hidden gives it back its
// own type. Dialogs and other forms keep their entries: they were never on
// the task bar through the application window here. Wayland compositors
// decide for themselves.
//
// The state is one for the whole program, shared by every TIconHide.

#include "platform/vcl/core/component.h"

namespace winadmin {

class TIconHide : public vcl::TComponent {
  VCL_CLASS(TIconHide)
 public:
  // Hides the program from the task bar (unless designing).
  explicit TIconHide(vcl::TComponent* owner);

  bool Hidden() const;
  // Nothing when the value is the program's state already. Any thread (the
  // window is changed on the main thread).
  void SetHidden(bool hidden);
};

// The program keeps off the task bar.
bool TaskbarHidden();

}  // namespace winadmin
