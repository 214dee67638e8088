#pragma once
// TIvLED: an LED with a caption beside, above or below it, lit while
// Checked; while checked and Flashing it blinks at its Frequency through
// the flash clock, redrawing only the lamp.

#include <memory>
#include <string>

#include "kits/instrument_bases.h"

namespace kits {

// Where the lamp sits relative to the caption.
enum class TLEDPos { lpLeft, lpRight, lpTop, lpBottom };
VCL_ENUM(TLEDPos, "lpLeft", "lpRight", "lpTop", "lpBottom")

class TIvLED : public TIvBinGControl {
  VCL_CLASS(TIvLED)
 public:
  explicit TIvLED(vcl::TComponent* owner);
  ~TIvLED() override;

  TLED* LED() const { return led_.get(); }
  TLEDPos LED_Position() const { return position_; }
  void SetLED_Position(TLEDPos value);
  // Pixels between the lamp and the caption.
  int Spacing() const { return spacing_; }
  void SetSpacing(int value);

  // A caption that still reads the old name follows the new one.
  void SetName(const std::string& name) override;

 protected:
  void Paint() override;
  void ParamChange() override;
  void StatusChanged() override;
  void Flash(bool on) override;

 private:
  // The lamp alone, on or off, on the control's picture.
  void drawLamp(bool on);

  std::unique_ptr<TLED> led_;
  TLEDPos position_ = TLEDPos::lpLeft;
  int spacing_ = 5;
  bool painting_ = false;
};

}  // namespace kits
