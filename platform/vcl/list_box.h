#pragma once
// List boxes: TListBox (a list of lines, one of them selected) and
// TCheckListBox (each line with a check box).
//
// A choice of the user (a click on a line, the arrow keys) raises OnClick;
// ItemIndex set in code raises nothing. A check list's box is ticked by a
// click on it or by Space on the selected line, which raise OnClickCheck;
// Checked set in code raises nothing.

#include "platform/vcl/list_control.h"

namespace vcl {

class TCustomListBox : public TCustomListControl {
  VCL_CLASS(TCustomListBox)
 public:
  explicit TCustomListBox(TComponent* owner);

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void ApplyColors(QPalette& palette) const override;
  void UserSelected() override;
  // Clicks come from the selection, not from every mouse release.
  bool ClickOnMouseUp() const override { return false; }
  // The line count a page of the view shows.
  int PageLines() const override;
  // Whether the view's lines carry check boxes.
  virtual bool Checkable() const { return false; }
};

class TListBox : public TCustomListBox {
  VCL_CLASS(TListBox)
 public:
  using TCustomListBox::TCustomListBox;
};

class TCheckListBox : public TCustomListBox {
  VCL_CLASS(TCheckListBox)
 public:
  using TCustomListBox::TCustomListBox;

  // The check of line index (EStringListError outside the list).
  bool Checked(int index) const;
  void SetChecked(int index, bool checked);
  TCheckBoxState State(int index) const;
  void SetState(int index, TCheckBoxState state);
  // A click cycles unchecked, checked, grayed when allowed.
  bool AllowGrayed() const;
  void SetAllowGrayed(bool allow);

  // The user clicked the box of line index: next state, then OnClickCheck.
  void ViewToggle(int index);
  // Space ticks the selected line when there is no widget to do it.
  void DefaultKeyPress(char ch) override;

  TNotifyEvent OnClickCheck;

 protected:
  bool Checkable() const override { return true; }
  QWidget* CreateView(QWidget* parent) override;

 private:
  bool allowGrayed_ = false;
};

}  // namespace vcl
