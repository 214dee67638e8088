#pragma once
// TIvLED as the trap monitor uses it: a lamp with a caption beside it that
// is on (Checked) or off. A plain stand-in until the instrument controls'
// LED is there: a label whose colour shows the state.

#include <atomic>
#include <string>

#include "platform/vcl/colors.h"
#include "platform/vcl/label.h"

namespace engine {

class TIvLED : public vcl::TLabel {
 public:
  explicit TIvLED(vcl::TComponent* owner) : vcl::TLabel(owner) {
    SetTransparent(false);
    SetColor(kOff);
  }
  bool Checked() const { return checked_.load(); }
  void SetChecked(bool on) {
    checked_ = on;
    SetColor(on ? kOn : kOff);
  }

 private:
  static constexpr vcl::TColor kOn = vcl::clLime;
  static constexpr vcl::TColor kOff = vcl::clGreen;
  std::atomic<bool> checked_{false};
};

}  // namespace engine
