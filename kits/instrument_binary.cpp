// The binary display base: Checked as one bit of a status word shared by a
// group, the input modes, and blinking through the flash clock.

#include <bit>
#include <cstdint>

#include "kits/instrument_bases.h"
#include "kits/instrument_flash.h"

namespace kits {

using vcl::TClassBuilder;
using vcl::TClassInfo;

namespace {

// A group is being given one status word somewhere in the process: the
// controls it reaches do not pass it on again.
bool groupPropagating = false;

// Works on unsigned words, so bit 31 gives 0x80000000 without involving a sign. n must be 0..31;
// SetStatusBit lets no other number in.
uint32_t bitOf(int n) {
  return uint32_t{1} << n;
}

}  // namespace

const TClassInfo& TIvBinGControl::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TIvBinGControl>("TIvBinGControl", &vcl::TGraphicControl::StaticClass())
          .Property("IvInfo", &TIvBinGControl::IvInfo)
          .Build();
  return info;
}

TIvBinGControl::TIvBinGControl(vcl::TComponent* owner) : vcl::TGraphicControl(owner) {
  if (auto* windowed = dynamic_cast<vcl::TWinControl*>(owner)) SetParent(windowed);
}

TIvBinGControl::~TIvBinGControl() {
  // The flash clock is handed a raw this pointer, so a control has to leave it before its memory
  // goes.
  DelControl(this);
}

bool TIvBinGControl::Checked() const {
  return Get(checked_);
}

int32_t TIvBinGControl::StatusInt() const {
  return Get(statusInt_);
}

void TIvBinGControl::updateFlashRegistration() {
  // The enumerator's position picks the number passed to the clock: ff8Hz gives 2, ff1Hz 5, ff05Hz
  // 6. Reordering TFlashFreq would change the blink rates.
  if (Checked() && flashing_)
    AddControl(this, 2 + static_cast<uint64_t>(frequency_));
  else
    DelControl(this);
}

void TIvBinGControl::SetChecked(bool value) {
  // SetChecked and SetStatusInt update each other through their after-write halves; the return on
  // an unchanged value is what ends that exchange.
  if (!Put(checked_, value)) return;
  InvokeOnMainThread([this, value] { afterCheckedWrite(value); });
}

void TIvBinGControl::afterCheckedWrite(bool value) {
  updateFlashRegistration();
  const uint32_t word = static_cast<uint32_t>(StatusInt()), bit = bitOf(statusBit_);
  // With StatusBit 2 and word 3, checking gives 7, or 4 in radio mode; unchecking turns 7 back
  // into 3. Unchecking in radio mode leaves the word alone, as it may already hold another
  // control's bit.
  if (value)
    SetStatusInt(static_cast<int32_t>(mode_ == TMode::mRadioButton ? bit : word | bit));
  else if (mode_ != TMode::mRadioButton)
    SetStatusInt(static_cast<int32_t>(word & ~bit));
  StatusChanged();
  if (OnStatusChanged) OnStatusChanged(this);
}

void TIvBinGControl::SetStatusInt(int32_t value) {
  if (!Put(statusInt_, value)) return;
  InvokeOnMainThread([this, value] { afterStatusIntWrite(value); });
}

void TIvBinGControl::afterStatusIntWrite(int32_t value) {
  const auto word = static_cast<uint32_t>(value);
  SetChecked((word & bitOf(statusBit_)) != 0);
  // Word 12 (bits 2 and 3) gives 2.
  firstCheckedBit_ = word == 0 ? 32 : std::countr_zero(word);
  StatusIntChanged();
  if (OnStatusIntChanged) OnStatusIntChanged(this);
  if (groupIndex_ == 0 || groupPropagating || !Owner()) return;
  // Set for the length of the loop, so a member reached by it updates itself but starts no loop of
  // its own. Done clears the flag on any way out, an exception included.
  groupPropagating = true;
  struct Done {
    ~Done() { groupPropagating = false; }
  } done;
  vcl::TComponent* owner = Owner();
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    auto* other = dynamic_cast<TIvBinGControl*>(owner->Components(i));
    if (other && other->groupIndex_ == groupIndex_) other->SetStatusInt(value);
  }
}

void TIvBinGControl::SetStatusBit(int value) {
  if (value < 0 || value > 31 || value == statusBit_) return;
  statusBit_ = value;
  SetChecked((static_cast<uint32_t>(StatusInt()) & bitOf(value)) != 0);
}

void TIvBinGControl::SetGroupIndex(int value) {
  if (value == groupIndex_ || value < 0) return;
  groupIndex_ = value;
  if (value != 0 && Owner()) {
    vcl::TComponent* owner = Owner();
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      auto* first = dynamic_cast<TIvBinGControl*>(owner->Components(i));
      if (!first || first->groupIndex_ != value) continue;
      SetStatusInt(first->StatusInt());
      break;
    }
  }
  GroupIndexChanged();
}

void TIvBinGControl::SetMode(TMode value) {
  mode_ = value;
  // Assigning either of these two modes resets the word, even when the mode was already set: to 0
  // for buttons, to bit 0 alone for radio buttons, whatever StatusBit is.
  if (value == TMode::mButton) SetStatusInt(0);
  if (value == TMode::mRadioButton) SetStatusInt(1);
}

void TIvBinGControl::SetFlashing(bool value) {
  if (value == flashing_) return;
  flashing_ = value;
  updateFlashRegistration();
  StatusChanged();
  if (OnStatusChanged) OnStatusChanged(this);
}

void TIvBinGControl::SetFrequency(TFlashFreq value) {
  frequency_ = value;
  // A running registration was made with the old rate and has to be renewed; otherwise the next
  // registration picks up the new one.
  if (Checked() && flashing_) updateFlashRegistration();
}

void TIvBinGControl::FlashTick(uint32_t counter, int64_t value) {
  (void)counter;
  Flash(value != 0);
}

void TIvBinGControl::TextChanged() {
  vcl::TGraphicControl::TextChanged();
  ParamChange();
}

void TIvBinGControl::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  vcl::TGraphicControl::MouseDown(button, shift, x, y);
  if (button != vcl::TMouseButton::mbLeft || mode_ == TMode::mIndicator) return;
  mouseIsDown_ = true;
  switch (mode_) {
    case TMode::mButton:
      SetChecked(true);
      break;
    case TMode::mSwitch:
      SetChecked(!Checked());
      break;
    case TMode::mRadioButton:
      // Writes the word, not Checked: with the bit already set, SetChecked would return early and
      // leave the other bits on.
      SetStatusInt(static_cast<int32_t>(bitOf(statusBit_)));
      break;
    case TMode::mIndicator:
      break;
  }
}

void TIvBinGControl::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  vcl::TGraphicControl::MouseUp(button, shift, x, y);
  if (button != vcl::TMouseButton::mbLeft || mode_ == TMode::mIndicator) return;
  mouseIsDown_ = false;
  if (mode_ == TMode::mButton) SetChecked(false);
  // Runs without a status change too, since the cleared mouseIsDown_ can alter the picture in
  // switch and radio mode.
  StatusChanged();
}

}  // namespace kits
