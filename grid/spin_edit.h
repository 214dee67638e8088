#pragma once
// The spin controls of the grid's spin editor, which stand on forms too:
// TSgSpinEdit, a masked edit with a spin button at its right edge that
// edits an integer, a decimal number, a date or a time; TSgSpinButton, the
// pair of arrow buttons; TSmartTimerSpeedButton, a button that repeats its
// click while held (after 400 ms, then every 100 ms).
//
// The value is the text read for its type, with the fallbacks of a text
// that does not read: MinValue, MinFloatValue, MinDateValue (the current
// date and time for "0" or nothing), 0 for a time. Steps are computed in
// 64 bits and then limited to MinValue..MaxValue (to the 32-bit range when
// the two are equal, which means no limits).

#include <cstdint>

#include "platform/runtime/date_time.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/speed_button.h"
#include "platform/vcl/timer.h"

namespace grid {

enum class TSgSpinType { sptNormal, sptFloat, sptDate, sptTime };
VCL_ENUM(TSgSpinType, "sptNormal", "sptFloat", "sptDate", "sptTime")
enum class TSpinDirection { spVertical, spHorizontal };
VCL_ENUM(TSpinDirection, "spVertical", "spHorizontal")
enum class TButtonDirection { bdLeft, bdRight, bdUp, bdDown };
VCL_ENUM(TButtonDirection, "bdLeft", "bdRight", "bdUp", "bdDown")
// TTimeBtnState: a set of these bits.
constexpr int tbFocusRect = 1;
constexpr int tbAllowTimer = 2;

class TSmartTimerSpeedButton : public vcl::TSpeedButton {
  VCL_CLASS(TSmartTimerSpeedButton)
 public:
  explicit TSmartTimerSpeedButton(vcl::TComponent* owner);
  ~TSmartTimerSpeedButton() override;

  int TimeBtnState = 0;
  TButtonDirection ButtonDirection = TButtonDirection::bdUp;
  bool IsWinXP = false;
  // Made at the first press with tbAllowTimer; nullptr before.
  vcl::TTimer* RepeatTimer() const { return repeatTimer_; }
  // One tick of the repeat timer: 100 ms from now on, and a click while the
  // button is still held.
  void TimerExpired();

 protected:
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  // Classic drawing: an up or down button as a speed button with its
  // glyph, a left or right one as a scroll arrow frame.
  void PaintView(QPainter& painter) override;

 private:
  vcl::TTimer* repeatTimer_ = nullptr;
  bool held_ = false;
};

class TSgSpinButton : public vcl::TWinControl {
  VCL_CLASS(TSgSpinButton)
 public:
  explicit TSgSpinButton(vcl::TComponent* owner);

  TSmartTimerSpeedButton* UpButton() const { return upButton_; }
  TSmartTimerSpeedButton* DownButton() const { return downButton_; }
  // The arrow Space clicks.
  TSmartTimerSpeedButton* FocusedButton() const { return focusedButton_; }
  vcl::TWinControl* FocusControl = nullptr;
  vcl::TNotifyEvent OnUpClick, OnDownClick;
  TSpinDirection Direction() const { return direction_; }
  void SetDirection(TSpinDirection direction);
  void SetIsWinXP(bool value);
  bool IsWinXP() const { return isWinXP_; }
  // The arrows' glyphs; an empty image brings back "SgSpinUp" or
  // "SgSpinDown".
  void SetUpGlyph(const QImage& glyph);
  void SetDownGlyph(const QImage& glyph);
  void SetBounds(int left, int top, int width, int height) override;

  // A left press on an arrow: it becomes the focused one, and the focus
  // goes to FocusControl (or to the button).
  void ArrowPressed(TSmartTimerSpeedButton* arrow);

 protected:
  void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
  bool WantsKey(uint16_t key) const override;

 private:
  void layout();
  void arrowClicked(vcl::TObject* sender);

  TSmartTimerSpeedButton* upButton_;
  TSmartTimerSpeedButton* downButton_;
  TSmartTimerSpeedButton* focusedButton_;
  TSpinDirection direction_ = TSpinDirection::spVertical;
  bool isWinXP_ = false;
};

class TSgSpinEdit : public vcl::TCustomMaskEdit {
  VCL_CLASS(TSgSpinEdit)
 public:
  explicit TSgSpinEdit(vcl::TComponent* owner);

  TSgSpinButton* Button() const { return button_; }

  int MinValue = 0, MaxValue = 100;
  double MinFloatValue = 0.0, MaxFloatValue = 100.0;
  rtl::TDateTime MinDateValue = 0, MaxDateValue = 0;
  int Increment = 1;
  double IncrementFloat = 0.0;
  bool EditorEnabled = true;
  bool ReturnIsTab = false;

  TSgSpinType SpinType() const { return spinType_; }
  void SetSpinType(TSgSpinType type);
  // Decimals shown for sptFloat; 0 for the shortest form.
  int Precision() const { return precision_; }
  void SetPrecision(int precision);
  TSpinDirection Direction() const { return button_->Direction(); }
  void SetDirection(TSpinDirection direction);
  bool SpinFlat() const { return spinFlat_; }
  void SetSpinFlat(bool flat);
  void SetIsWinXP(bool value);

  int Value() const;
  void SetValue(int value);
  double FloatValue() const;
  void SetFloatValue(double value);
  rtl::TDateTime DateValue() const;
  void SetDateValue(rtl::TDateTime value);
  rtl::TDateTime TimeValue() const;
  void SetTimeValue(rtl::TDateTime value);

  // One step up or down by the type; a read-only edit only beeps.
  virtual void UpClick();
  virtual void DownClick();
  virtual bool IsValidChar(char& key);

  // The smallest height the font allows.
  int MinHeight() const;
  void SetBounds(int left, int top, int width, int height) override;

 protected:
  void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
  void KeyPress(char& key) override;
  void DoEnter() override;
  void DoExit() override;
  void Loaded() override;
  // Without EditorEnabled the field takes no paste or cut either: its
  // widget is read-only (the buttons and keys still step the value).
  void UpdateView(uint32_t aspects) override;

 private:
  void step(int sign);
  void stepDate(int sign);
  void stepTime(int sign);
  void rewriteText();
  void placeButton();

  TSgSpinButton* button_;
  TSgSpinType spinType_ = TSgSpinType::sptNormal;
  int precision_ = 0;
  bool spinFlat_ = false;
  bool isWinXP_ = false;
  rtl::TDateTime dateValue_ = 0, timeValue_ = 0;
};

}  // namespace grid
