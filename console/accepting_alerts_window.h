#pragma once
// "Accepting Alerts": the small progress window a "Dismiss All" shows once
// its work has taken longer than a glance (kShowAfterMs), so a dismissal
// over a large network is seen to advance rather than to hang. Borderless,
// on top of the other windows, centred on the screen; it has no buttons
// and closes when the dismissal ends. Main thread only.

#include "platform/vcl/vcl.h"

namespace console {

class TAcceptingAlertsWindow : public vcl::TForm {
 public:
  static constexpr int kShowAfterMs = 100;

  explicit TAcceptingAlertsWindow(vcl::TComponent* owner);

  vcl::TGroupBox* GroupBox1;  // " Accepting Alerts "
  vcl::TProgressBar* ProgressBar1;
};

}  // namespace console
