#pragma once
// Push buttons, check boxes and radio buttons.
//
// Setting Checked (or State) in code raises OnClick when the state changes,
// as a click would: a check box both ways, a radio button when it becomes
// checked. Loading saved settings depends on it. Nothing is clicked while
// the form is still being built (its loading).

#include "platform/vcl/forms.h"
#include "platform/vcl/win_control.h"

namespace vcl {

class TButtonControl : public TWinControl {
  VCL_CLASS(TButtonControl)
 public:
  explicit TButtonControl(TComponent* owner);

 protected:
  // Clicks caused by a change of state are not raised while loading.
  bool ClicksDisabled() const { return IsLoading(); }
  bool ClickOnMouseUp() const override { return false; }
};

class TButton : public TButtonControl {
  VCL_CLASS(TButton)
 public:
  explicit TButton(TComponent* owner);
  ~TButton() override;

  // Sets the form's ModalResult to the button's, then raises OnClick; on the
  // main thread (posted when called elsewhere).
  void Click() override;

  // Enter clicks the default button when the focus is on no other button;
  // Escape clicks the cancel button.
  bool Default() const;
  void SetDefault(bool isDefault);
  bool Cancel() const;
  void SetCancel(bool isCancel);
  TModalResult ModalResult() const;
  void SetModalResult(TModalResult result);

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void DefaultKeyPress(char ch) override;
  void ParentChanged() override;

 private:
  void registerWithForm();
  bool default_ = false;
  bool cancel_ = false;
  TModalResult modalResult_ = mrNone;
  TCustomForm* registeredForm_ = nullptr;
};

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
VCL_ENUM(TCheckBoxState, "cbUnchecked", "cbChecked", "cbGrayed")

class TCustomCheckBox : public TButtonControl {
  VCL_CLASS(TCustomCheckBox)
 public:
  explicit TCustomCheckBox(TComponent* owner);

  bool Checked() const;
  void SetChecked(bool checked);
  TCheckBoxState State() const;
  void SetState(TCheckBoxState state);
  bool AllowGrayed() const;
  void SetAllowGrayed(bool allow);
  // Side of the box the caption is on: taRightJustify puts it on the right.
  TAlignment Alignment() const;
  void SetAlignment(TAlignment alignment);

  // The user clicked: unchecked, checked, then grayed when allowed.
  void Toggle();
  void ViewClicked();

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void DefaultKeyPress(char ch) override;

 private:
  TCheckBoxState state_ = TCheckBoxState::cbUnchecked;
  bool allowGrayed_ = false;
  TAlignment alignment_ = TAlignment::taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
  VCL_CLASS(TCheckBox)
 public:
  using TCustomCheckBox::TCustomCheckBox;
};

// Radio buttons with the same parent form one group: checking one unchecks
// the others.
class TRadioButton : public TButtonControl {
  VCL_CLASS(TRadioButton)
 public:
  explicit TRadioButton(TComponent* owner);

  bool Checked() const;
  void SetChecked(bool checked);
  TAlignment Alignment() const;
  void SetAlignment(TAlignment alignment);

  void ViewClicked();
  // The arrows walk the group (its widget passes them here).
  void DefaultKeyDown(uint16_t key, TShiftState shift) override;

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void DefaultKeyPress(char ch) override;

 private:
  bool checked_ = false;
  TAlignment alignment_ = TAlignment::taRightJustify;
};

}  // namespace vcl
