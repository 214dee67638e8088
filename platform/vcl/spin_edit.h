#pragma once
// TSpinEdit: an edit field for a whole number with up and down arrows.
//
// The text is free to edit (a form filters the keys it wants); Value reads
// it as a number, MinValue when it is not one. Writing Value, the arrows
// and the Up and Down keys keep the number within MinValue..MaxValue,
// unless the two are equal (then there is no limit). Leaving the field
// brings a number outside the limits back within them. Characters other
// than digits, signs and control characters beep and are dropped before
// OnKeyPress sees them.

#include "platform/vcl/edit.h"

namespace vcl {

class TSpinEdit : public TEdit {
  VCL_CLASS(TSpinEdit)
 public:
  explicit TSpinEdit(TComponent* owner);

  int MinValue() const;
  void SetMinValue(int value);
  int MaxValue() const;
  void SetMaxValue(int value);
  int Increment() const;
  void SetIncrement(int increment);
  // Typing allowed; without it the text changes only through the arrows.
  bool EditorEnabled() const;
  void SetEditorEnabled(bool enabled);

  int Value() const;
  void SetValue(int value);

  // One step up or down (a read-only field only beeps).
  virtual void UpClick();
  virtual void DownClick();

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void DoExit() override;

 private:
  int checkValue(int value) const;

  int minValue_ = 0;
  int maxValue_ = 0;
  int increment_ = 1;
  bool editorEnabled_ = true;
};

}  // namespace vcl
