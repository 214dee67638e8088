// The analog input base: a digit within the signal range, moved by keys,
// the wheel and the mouse, mirrored by a linked display.

#include <algorithm>
#include <cmath>
#include <mutex>

#include "kits/instrument_bases.h"
#include "kits/instrument_drawing.h"
#include "platform/runtime/format_float.h"
#include "platform/vcl/keys.h"

namespace kits {

using vcl::TClassBuilder;
using vcl::TClassInfo;

const TClassInfo& TIvAnalogCControl::StaticClass() {
  using C = TIvAnalogCControl;
  static const TClassInfo info =
      TClassBuilder<C>("TIvAnalogCControl", &TIvCustomControl::StaticClass())
          .Property("Digit", &C::Digit, &C::SetDigit)
          .Property("ChangeLarge", &C::ChangeLarge, &C::SetChangeLarge)
          .Property("ChangeSmall", &C::ChangeSmall, &C::SetChangeSmall)
          .Property("SignalSettings", &C::SignalSettings, &C::SetSignalSettings)
          .Property("Value", &C::Value, &C::SetValue)
          .Property("ColorFocus", &C::ColorFocus, &C::SetColorFocus)
          .Property("ColorNonFocus", &C::ColorNonFocus, &C::SetColorNonFocus)
          .Property("CursorSlide", &C::CursorSlide, &C::SetCursorSlide)
          .Property("EnableKeyboard", &C::EnableKeyboard, &C::SetEnableKeyboard)
          .Property("EnabledKeys", &C::EnabledKeys, &C::SetEnabledKeys)
          .Property("ValueIndicator", &C::ValueIndicator, &C::SetValueIndicator)
          .Build();
  return info;
}

TIvAnalogCControl::TIvAnalogCControl(vcl::TComponent* owner)
    : TIvCustomControl(owner), signalSettings_(std::make_unique<TSignalSettings>()) {
  // Opens the update count that Loaded closes, so a Change() in between does not reach
  // ParamChange.
  BeginUpdate();
  SetTabStop(true);
  Font()->SetName("MS Sans Serif");
  Font()->SetSize(10);
}

TIvAnalogCControl::~TIvAnalogCControl() {
  // The display is not owned and may outlive this control, so it must not keep a notification
  // entry for it.
  if (valueIndicator_) valueIndicator_->RemoveFreeNotification(this);
}

float TIvAnalogCControl::Value() const {
  return Get(value_);
}

int TIvAnalogCControl::Digit() const {
  return Get(digit_);
}

// Stores the clamped value and lets SetDigit do the rest when the digit moves. SetDigit then
// derives the value again from the digit, so the value ends on the digit grid. A change too small
// to move the digit is stored without an event.
void TIvAnalogCControl::SetValue(float value) {
  if (std::isnan(value)) return;
  {
    std::lock_guard lock(StateMutex());
    if (value == value_) return;
    const TSignalSettings& s = *signalSettings_;
    const float from = s.ValueFrom(), to = s.ValueTo();
    // The range may run downward: from 100 to 0 gives the bounds 0 and 100, which std::clamp needs
    // in ascending order.
    value_ = std::clamp(value, std::min(from, to), std::max(from, to));
    const int digit = s.digitOf(value_);
    if (digit == digit_) return;
  }
  // Called after the locked block has ended, because SetDigit locks StateMutex itself.
  SetDigit(signalSettings_->digitOf(Value()));
}

void TIvAnalogCControl::SetDigit(int digit) {
  {
    std::lock_guard lock(StateMutex());
    if (digit == digit_) return;
    const TSignalSettings& s = *signalSettings_;
    const int from = s.DigitalFrom(), to = s.DigitalTo();
    digit_ = std::clamp(digit, std::min(from, to), std::max(from, to));
    // The digit leads here: the value is derived from the clamped digit under the same lock, so
    // other threads do not see one without the other.
    value_ = static_cast<float>(s.valueOf(digit_));
  }
  // The lock is released before the handlers run, since a handler that sets Value or Digit takes
  // the same mutex.
  InvokeOnMainThread([this] { afterDigitWrite(); });
}

void TIvAnalogCControl::afterDigitWrite() {
  ValueChange();
  if (!IsLoading() && OnValueChange) OnValueChange(this);
  // Marks a change for OnValueChanged, which KeyUp or the left MouseUp raises once, while
  // OnValueChange above follows each digit write. A held key that repeats ten steps therefore
  // gives ten of the one and a single one of the other.
  vChange_ = true;
}

// Moves by up when it is positive, otherwise by down, in digits rather than value units.
void TIvAnalogCControl::step(int up, int down) {
  const TSignalSettings& s = *signalSettings_;
  const int from = s.DigitalFrom(), to = s.DigitalTo();
  const int digit = up > 0 ? Digit() + up : Digit() - down;
  // Clamped here as well as in SetDigit, so that a step at the end of the range asks for the digit
  // already held and returns without an event. At digit 1000 of 0 to 1000, a step of 10 gives
  // 1010, cut to 1000.
  SetDigit(std::clamp(digit, std::min(from, to), std::max(from, to)));
}

void TIvAnalogCControl::ValueChange() {
  valueStr_ = rtl::FormatFloat(signalSettings_->ValueFormat(), Value());
  digitStr_ = std::to_string(Digit());
  if (valueIndicator_) valueIndicator_->SetValue(Value());
}

void TIvAnalogCControl::ParamChange() {
  TIvCustomControl::ParamChange();
  oldCursor_ = Cursor();
  // The linked display must scale the value over the same range as this control, so it takes over
  // each settings change.
  if (valueIndicator_) valueIndicator_->SignalSettings()->Assign(*signalSettings_);
}

void TIvAnalogCControl::SetSignalSettings(TSignalSettings* value) {
  if (value) signalSettings_->Assign(*value);
}

void TIvAnalogCControl::SetColorFocus(vcl::TColor value) {
  if (value == colorFocus_) return;
  colorFocus_ = value;
  ParamChange();
}

void TIvAnalogCControl::SetColorNonFocus(vcl::TColor value) {
  if (value == colorNonFocus_) return;
  colorNonFocus_ = value;
  ParamChange();
}

void TIvAnalogCControl::SetValueIndicator(TIvAnalogGControl* value) {
  if (valueIndicator_ == value) return;
  if (valueIndicator_) valueIndicator_->RemoveFreeNotification(this);
  valueIndicator_ = value;
  if (!value) return;
  value->FreeNotification(this);
  // The settings go over before ValueChange sends the value, because the display works out its
  // digit from its own range when the value arrives.
  value->SignalSettings()->Assign(*signalSettings_);
  ValueChange();
}

void TIvAnalogCControl::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TIvCustomControl::Notification(component, operation);
  // The display is being freed, so the pointer is dropped before the next ValueChange could use
  // it.
  if (operation == vcl::TOperation::opRemove && component == valueIndicator_)
    valueIndicator_ = nullptr;
}

void TIvAnalogCControl::Loaded() {
  TIvCustomControl::Loaded();
  signalSettings_->recalculate();
  // Hooked up only after recalculate, so settings read while the form loads do not run ParamChange
  // one by one.
  signalSettings_->OnChange = [this](vcl::TObject*) { ParamChange(); };
  EndUpdate();
}

// ---- focus, keys, wheel, mouse ---------------------------------------------------

void TIvAnalogCControl::EnabledChanged() {
  TIvCustomControl::EnabledChanged();
  ValueChange();
}

void TIvAnalogCControl::DoEnter() {
  TIvCustomControl::DoEnter();
  ValueChange();
}

void TIvAnalogCControl::DoExit() {
  TIvCustomControl::DoExit();
  ValueChange();
}

bool TIvAnalogCControl::WantsKey(uint16_t key) const {
  // Arrow keys normally move the focus between controls in the VCL, so the control has to ask for
  // them.
  return key == vcl::VK_LEFT || key == vcl::VK_RIGHT || key == vcl::VK_UP || key == vcl::VK_DOWN;
}

void TIvAnalogCControl::KeyDown(uint16_t& key, vcl::TShiftState shift) {
  TIvCustomControl::KeyDown(key, shift);
  // The inherited call runs first and may set key to 0, which means the key has been dealt with.
  if (!key || !enableKeyboard_) return;
  const auto enabled = [this](TEnabledKey k) { return enabledKeys_.Contains(k); };
  const TSignalSettings& s = *signalSettings_;
  using enum TEnabledKey;
  switch (key) {
    case vcl::VK_PRIOR:
      if (enabled(_VK_PRIOR)) step(changeLarge_, 0);
      break;
    case vcl::VK_NEXT:
      if (enabled(_VK_NEXT)) step(0, changeLarge_);
      break;
    case vcl::VK_END:
      // End and Home go to the range's To and From, not to its larger and smaller digit: on a
      // range from 1000 to 0, End gives 0.
      if (enabled(_VK_END)) SetDigit(s.DigitalTo());
      break;
    case vcl::VK_HOME:
      if (enabled(_VK_HOME)) SetDigit(s.DigitalFrom());
      break;
    case vcl::VK_LEFT:
      if (enabled(_VK_LEFT)) step(0, changeSmall_);
      break;
    case vcl::VK_DOWN:
      if (enabled(_VK_DOWN)) step(0, changeSmall_);
      break;
    case vcl::VK_UP:
      if (enabled(_VK_UP)) step(changeSmall_, 0);
      break;
    case vcl::VK_RIGHT:
      if (enabled(_VK_RIGHT)) step(changeSmall_, 0);
      break;
    default:
      break;
  }
}

void TIvAnalogCControl::KeyUp(uint16_t& key, vcl::TShiftState shift) {
  TIvCustomControl::KeyUp(key, shift);
  if (!vChange_) return;
  vChange_ = false;
  if (OnValueChanged) OnValueChanged(this);
}

bool TIvAnalogCControl::DoMouseWheel(vcl::TShiftState shift, int wheelDelta, vcl::TPoint mousePos) {
  (void)shift, (void)mousePos;
  if (IsDesigning()) return false;
  // Turns add up, so a notch of 240 is two steps and a touchpad's small
  // deltas step once per 120 between them.
  wheelDelta_ += wheelDelta;
  // Deltas of 50, 50 and 50 add up to 150, which makes one step and leaves 30 for the next turn.
  for (; wheelDelta_ >= 120; wheelDelta_ -= 120) step(changeSmall_, 0);
  for (; wheelDelta_ <= -120; wheelDelta_ += 120) step(0, changeSmall_);
  return true;
}

void TIvAnalogCControl::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  TIvCustomControl::MouseDown(button, shift, x, y);
  // Any button takes the focus, even outside the slide area; only a left press inside it starts a
  // drag.
  if (CanFocus() && !Focused()) SetFocus();
  if (button != vcl::TMouseButton::mbLeft) return;
  const bool inside = isCircle_ ? IvInCircle(x, y, slideRect_) : IvInRect(x, y, slideRect_);
  if (!inside) return;
  mDown_ = true;
  MouseSlide(shift, x, y);
  pMouseOld_ = vcl::Point(x, y);
}

void TIvAnalogCControl::MouseMove(vcl::TShiftState shift, int x, int y) {
  TIvCustomControl::MouseMove(shift, x, y);
  inSlideArea_ = isCircle_ ? IvInCircle(x, y, slideRect_) : IvInRect(x, y, slideRect_);
  const vcl::TCursor wanted = inSlideArea_ ? cursorSlide_ : oldCursor_;
  if (Cursor() != wanted) SetCursor(wanted);
  // A drag goes on when the pointer leaves the slide area; mDown_ is cleared by releasing the left
  // button.
  if (mDown_) MouseSlide(shift, x, y);
}

void TIvAnalogCControl::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  TIvCustomControl::MouseUp(button, shift, x, y);
  if (button != vcl::TMouseButton::mbLeft) return;
  mDown_ = false;
  if (!vChange_) return;
  vChange_ = false;
  if (OnValueChanged) OnValueChanged(this);
}

void TIvAnalogCControl::MouseSlide(vcl::TShiftState shift, int x, int y) {
  (void)shift;
  pMouseOld_ = vcl::Point(x, y);
}

}  // namespace kits
