#pragma once
// The bases of the instrument controls:
// - TIvGraphicControl and TIvCustomControl: update counting and the
//   parameter-change chain of windowless and windowed instruments;
// - TIvAnalogGControl: an analog display's value model (value, digit, PPT,
//   limits, sectors, overflow, extremes, the automatic hint);
// - TIvAnalogCControl: an analog input (keys, wheel, mouse, a linked
//   display);
// - TIvBinGControl: a binary display (a status word, groups, input modes,
//   blinking through the flash clock of instrument_flash.h).
//
// Everything runs on the main thread, with one exception: Value and Digit
// of the analog controls and Checked and StatusInt of the binary one may be
// written from any thread. Such a write stores the property at once (a
// reader on any thread sees it) and posts the rest (derived state, events,
// drawing) to the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kits/instrument_settings.h"
#include "platform/vcl/control.h"
#include "platform/vcl/win_control.h"

namespace kits {

enum class THintOption {
  hoAutoHint,
  hoValue,
  hoName1,
  hoName2,
  hoMin,
  hoMax,
  hoMinMaxDate,
  hoMinMaxTime
};
VCL_ENUM(THintOption, "hoAutoHint", "hoValue", "hoName1", "hoName2", "hoMin", "hoMax",
         "hoMinMaxDate", "hoMinMaxTime")
using THintOptions = vcl::TSet<THintOption>;

enum class TEnabledKey {
  _VK_PRIOR,
  _VK_NEXT,
  _VK_END,
  _VK_HOME,
  _VK_LEFT,
  _VK_DOWN,
  _VK_UP,
  _VK_RIGHT
};
VCL_ENUM(TEnabledKey, "_VK_PRIOR", "_VK_NEXT", "_VK_END", "_VK_HOME", "_VK_LEFT", "_VK_DOWN",
         "_VK_UP", "_VK_RIGHT")
using TEnabledKeys = vcl::TSet<TEnabledKey>;

enum class TFlashFreq { ff8Hz, ff4Hz, ff2Hz, ff1Hz, ff05Hz };
VCL_ENUM(TFlashFreq, "ff8Hz", "ff4Hz", "ff2Hz", "ff1Hz", "ff05Hz")

// mButton: lit while pressed; mSwitch: each click toggles; mIndicator:
// clicks change nothing; mRadioButton: a click makes its bit the only one.
enum class TMode { mButton, mSwitch, mIndicator, mRadioButton };
VCL_ENUM(TMode, "mButton", "mSwitch", "mIndicator", "mRadioButton")

using TLimitEvent = std::function<void(vcl::TObject* sender, bool lower, bool upper)>;
using TOverflowEvent = std::function<void(vcl::TObject* sender, int ppt)>;
using TSectorChangeEvent =
    std::function<void(vcl::TObject* sender, bool sector1, bool sector2, bool sector3, bool enter)>;

// Suspends the parameter-change chain of an instrument while a batch of
// settings changes.
class TIvUpdateCount {
 public:
  void Begin() { ++count_; }
  // True when the count came back to 0.
  bool End() {
    if (count_ > 0) --count_;
    return count_ == 0;
  }
  bool Updating() const { return count_ > 0; }
  int Count() const { return count_; }

 private:
  int count_ = 0;
};

// A windowless instrument. Its owner, when windowed, becomes its parent.
class TIvGraphicControl : public vcl::TGraphicControl {
  VCL_CLASS(TIvGraphicControl)
 public:
  explicit TIvGraphicControl(vcl::TComponent* owner);

  TIvInfo* IvInfo() const { return kits::IvInfo(); }
  void BeginUpdate() { update_.Begin(); }
  // Back at 0, Change runs.
  void EndUpdate();
  int UpdateCount() const { return update_.Count(); }

 protected:
  // ParamChange, unless an update is running.
  virtual void Change();
  // A setting changed: recompute and redraw.
  virtual void ParamChange() {}

 private:
  TIvUpdateCount update_;
};

// A windowed instrument (it takes the focus). Its owner, when windowed,
// becomes its parent.
class TIvCustomControl : public vcl::TCustomControl {
  VCL_CLASS(TIvCustomControl)
 public:
  explicit TIvCustomControl(vcl::TComponent* owner);

  TIvInfo* IvInfo() const { return kits::IvInfo(); }
  void BeginUpdate() { update_.Begin(); }
  // Back at 0, the control is invalidated.
  void EndUpdate();
  int UpdateCount() const { return update_.Count(); }

 protected:
  virtual void Change();
  virtual void ParamChange() {}

 private:
  TIvUpdateCount update_;
};

// The base of analog displays (the bar meter).
class TIvAnalogGControl : public TIvGraphicControl {
  VCL_CLASS(TIvAnalogGControl)
 public:
  explicit TIvAnalogGControl(vcl::TComponent* owner);
  ~TIvAnalogGControl() override;

  float Value() const;
  void SetValue(float value);
  int Digit() const;
  void SetDigit(int digit);
  float LimitUpper() const { return limitUpper_; }
  void SetLimitUpper(float value);
  float LimitLower() const { return limitLower_; }
  // 0 is stored as 0.0001.
  void SetLimitLower(float value);
  bool LogScale() const { return logScale_; }
  void SetLogScale(bool value);
  THintOptions HintOptions() const { return hintOptions_; }
  void SetHintOptions(THintOptions value);
  TSectorSettings* SectorSettings() const { return sectorSettings_.get(); }
  void SetSectorSettings(TSectorSettings* value);
  TSignalSettings* SignalSettings() const { return signalSettings_.get(); }
  void SetSignalSettings(TSignalSettings* value);
  TMinMax* MinMax() const { return minMax_.get(); }

  // What the last ValueChange worked out (main thread).
  int PPT() const { return ppt_; }
  const std::string& ValueStr() const { return valueStr_; }
  const std::string& DigitStr() const { return digitStr_; }
  bool ULimit() const { return uLimit_; }
  bool LLimit() const { return lLimit_; }
  bool UOverflow() const { return uOverflow_; }
  bool LOverflow() const { return lOverflow_; }
  int ULimitPPT() const { return uLimitPPT_; }
  int LLimitPPT() const { return lLimitPPT_; }
  int MaxPPT() const { return maxPPT_; }
  int MinPPT() const { return minPPT_; }
  bool InSector(int n) const { return inSector_[n - 1]; }
  vcl::TColor ActSectorCol() const { return actSectorCol_; }

  vcl::TNotifyEvent OnMinMaxChange;
  // The control moved (its left or top changed) since the last value.
  vcl::TNotifyEvent OnPosChanged;
  TLimitEvent OnLimit;
  TOverflowEvent OnOverflow;
  vcl::TNotifyEvent OnSettingsChange;
  TSectorChangeEvent OnSectorChange;
  vcl::TNotifyEvent OnValueChange;

 protected:
  void Loaded() override;
  void FontChanged() override;
  void Paint() override {}
  // Recomputes the range and the digit, then OnSettingsChange.
  void ParamChange() override;
  // The derived state of a new value, its events, and (displays) drawing.
  virtual void ValueChange();
  virtual void OverflowChange() {}
  virtual void LimitChange() {}
  // OnMinMaxChange, then ValueChange again.
  virtual void MinMaxChange();
  virtual void LogScaleChanged();

  // The PPT of a value.
  int pptOf(double value) const { return signalSettings_->pptOf(value); }

 private:
  int digitOfValue(double value) const;
  void logFactors();
  void checkLimits();
  // The rest of a Value or Digit write, on the main thread.
  void afterValueWrite();

  int digit_ = 500;      // guarded by the state lock
  float value_ = 50.0f;  // guarded by the state lock
  THintOptions hintOptions_;
  std::unique_ptr<TSectorSettings> sectorSettings_;
  std::unique_ptr<TSignalSettings> signalSettings_;
  std::unique_ptr<TMinMax> minMax_;
  float limitUpper_ = 90.0f;
  float limitLower_ = 10.0f;
  bool logScale_ = false;
  double logFactor1_ = 0;
  double logFactor2_ = 0;
  vcl::TPoint posLeftTop_;
  std::string valueStr_;
  std::string digitStr_;
  bool uOverflow_ = false;
  bool lOverflow_ = false;
  bool uLimit_ = true;
  bool lLimit_ = true;
  int uLimitPPT_ = 900;
  int lLimitPPT_ = 100;
  int ppt_ = 500;
  int maxPPT_ = 0;
  int minPPT_ = 0;
  bool inSector_[3] = {false, false, false};
  vcl::TColor actSectorCol_ = vcl::clYellow;
  bool fontRouted_ = false;
};

// The base of analog inputs (the slider).
class TIvAnalogCControl : public TIvCustomControl {
  VCL_CLASS(TIvAnalogCControl)
 public:
  explicit TIvAnalogCControl(vcl::TComponent* owner);
  ~TIvAnalogCControl() override;

  float Value() const;
  // Clamped into the signal range; a value that maps onto the current
  // digit is stored and raises nothing.
  void SetValue(float value);
  int Digit() const;
  void SetDigit(int digit);
  int ChangeLarge() const { return changeLarge_; }
  void SetChangeLarge(int value) { changeLarge_ = value; }
  int ChangeSmall() const { return changeSmall_; }
  void SetChangeSmall(int value) { changeSmall_ = value; }
  TSignalSettings* SignalSettings() const { return signalSettings_.get(); }
  void SetSignalSettings(TSignalSettings* value);
  vcl::TColor ColorFocus() const { return colorFocus_; }
  void SetColorFocus(vcl::TColor value);
  vcl::TColor ColorNonFocus() const { return colorNonFocus_; }
  void SetColorNonFocus(vcl::TColor value);
  // The cursor over the slide area.
  vcl::TCursor CursorSlide() const { return cursorSlide_; }
  void SetCursorSlide(vcl::TCursor value) { cursorSlide_ = value; }
  bool EnableKeyboard() const { return enableKeyboard_; }
  void SetEnableKeyboard(bool value) { enableKeyboard_ = value; }
  // A press anywhere in the travel area moves the knob there.
  bool EnableMouseJump() const { return enableMouseJump_; }
  void SetEnableMouseJump(bool value) { enableMouseJump_ = value; }
  TEnabledKeys EnabledKeys() const { return enabledKeys_; }
  void SetEnabledKeys(TEnabledKeys value) { enabledKeys_ = value; }
  // A display that mirrors this control's value (not owned).
  TIvAnalogGControl* ValueIndicator() const { return valueIndicator_; }
  void SetValueIndicator(TIvAnalogGControl* value);

  const std::string& ValueStr() const { return valueStr_; }
  const std::string& DigitStr() const { return digitStr_; }
  // Where a left press starts dragging.
  vcl::TRect SlideRect() const { return slideRect_; }

  // Every digit change.
  vcl::TNotifyEvent OnValueChange;
  // Once, when a key or the left button is released after changes.
  vcl::TNotifyEvent OnValueChanged;

 protected:
  void Loaded() override;
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
  void EnabledChanged() override;
  void DoEnter() override;
  void DoExit() override;
  bool WantsKey(uint16_t key) const override;
  void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
  void KeyUp(uint16_t& key, vcl::TShiftState shift) override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void MouseMove(vcl::TShiftState shift, int x, int y) override;
  void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  bool DoMouseWheel(vcl::TShiftState shift, int wheelDelta, vcl::TPoint mousePos) override;
  void ParamChange() override;
  // A press or drag in the slide area at (x, y); the base only remembers it.
  virtual void MouseSlide(vcl::TShiftState shift, int x, int y);
  // Texts of the new value and the linked display; inputs add drawing.
  virtual void ValueChange();

  // One step up (up > 0) or down.
  void step(int up, int down);

  vcl::TRect slideRect_;
  bool isCircle_ = false;
  bool vChange_ = false;
  vcl::TPoint pMouseOld_;

 private:
  void afterDigitWrite();

  int changeLarge_ = 10;
  int changeSmall_ = 1;
  int digit_ = 100;      // guarded by the state lock
  float value_ = 10.0f;  // guarded by the state lock
  std::unique_ptr<TSignalSettings> signalSettings_;
  vcl::TCursor cursorSlide_ = 5;
  bool enableKeyboard_ = true;
  bool enableMouseJump_ = false;
  TEnabledKeys enabledKeys_{TEnabledKey::_VK_PRIOR, TEnabledKey::_VK_NEXT, TEnabledKey::_VK_END,
                            TEnabledKey::_VK_HOME,  TEnabledKey::_VK_LEFT, TEnabledKey::_VK_DOWN,
                            TEnabledKey::_VK_UP,    TEnabledKey::_VK_RIGHT};
  vcl::TColor colorFocus_ = vcl::clLime;
  vcl::TColor colorNonFocus_ = vcl::clGreen;
  TIvAnalogGControl* valueIndicator_ = nullptr;
  std::string valueStr_;
  std::string digitStr_;
  bool mDown_ = false;
  bool inSlideArea_ = false;
  vcl::TCursor oldCursor_ = vcl::crDefault;
  int wheelDelta_ = 0;  // the part of the wheel turns not yet stepped
};

// The base of binary displays (the LED): Checked shows bit StatusBit of
// the status word StatusInt, which controls of one GroupIndex share.
class TIvBinGControl : public vcl::TGraphicControl {
  VCL_CLASS(TIvBinGControl)
 public:
  explicit TIvBinGControl(vcl::TComponent* owner);
  ~TIvBinGControl() override;

  TIvInfo* IvInfo() const { return kits::IvInfo(); }
  bool Checked() const;
  void SetChecked(bool value);
  TFlashFreq Frequency() const { return frequency_; }
  void SetFrequency(TFlashFreq value);
  bool Flashing() const { return flashing_; }
  void SetFlashing(bool value);
  int32_t StatusInt() const;
  void SetStatusInt(int32_t value);
  // 0..31; other values are ignored.
  int StatusBit() const { return statusBit_; }
  void SetStatusBit(int value);
  // 0: no group; negative values are ignored.
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int value);
  TMode Mode() const { return mode_; }
  void SetMode(TMode value);
  // The lowest set bit of the status word; 32 when none is.
  int FirstCheckedBit() const { return firstCheckedBit_; }

  // A tick of the flash clock (formerly message 1124): the counter, and 1
  // or 0 for the new state of the control's bit (0 for a once-a-second
  // entry, the lateness in ms for an interval entry). Calls Flash(value
  // != 0). Main thread.
  virtual void FlashTick(uint32_t counter, int64_t value);

  vcl::TNotifyEvent OnStatusChanged;
  vcl::TNotifyEvent OnStatusIntChanged;

 protected:
  void TextChanged() override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  virtual void ParamChange() {}
  // Checked or Flashing changed: the control shows its state.
  virtual void StatusChanged() {}
  virtual void GroupIndexChanged() {}
  virtual void StatusIntChanged() {}
  // The flash clock's tick: drawn on or off.
  virtual void Flash(bool on) { (void)on; }

  bool mouseIsDown_ = false;

 private:
  void afterCheckedWrite(bool value);
  void afterStatusIntWrite(int32_t value);
  // Registers with the flash clock while checked and flashing, else leaves it.
  void updateFlashRegistration();

  bool checked_ = false;   // guarded by the state lock
  int32_t statusInt_ = 0;  // guarded by the state lock
  TFlashFreq frequency_ = TFlashFreq::ff1Hz;
  bool flashing_ = false;
  int statusBit_ = 0;
  int groupIndex_ = 0;
  TMode mode_ = TMode::mIndicator;
  int firstCheckedBit_ = 32;
};

}  // namespace kits
