#pragma once
// The grid-bound cell editors: one hidden instance of each, made once by
// the grid and only placed, filled, shown and hidden (grid_editing.cpp).
// Each knows its grid, hands the keys that end an edit back to it
// (DoneInplaceEdit), validates on the way out and puts the cell's text back
// on Escape.

#include "grid/edit_btn.h"
#include "grid/flat_combo.h"
#include "grid/spin_edit.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/date_time_picker.h"

namespace grid {

class TSmartGrid;

// edCheckBox: Space and a click toggle; Enter moves the edit on.
class TGridCheckBox : public vcl::TCheckBox {
  VCL_CLASS(TGridCheckBox)
 public:
  explicit TGridCheckBox(vcl::TComponent* owner);
  TSmartGrid* FGrid;

 protected:
  void DoExit() override;
  void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
  bool WantsKey(uint16_t key) const override;
};

// The spin kinds: Up and Down step, Page Up/Down, Home and End jump.
class TGridSpin : public TSgSpinEdit {
  VCL_CLASS(TGridSpin)
 public:
  explicit TGridSpin(vcl::TComponent* owner);
  TSmartGrid* FGrid;
  void UpClick() override;
  void DownClick() override;
  // Enter's check: a changed value goes to the cell when the validation
  // takes it; a refused one gives way to the cell's text. True when taken.
  bool ValidateValue();

 protected:
  void DoExit() override;
  void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
  void KeyPress(char& key) override;
  bool WantsKey(uint16_t key) const override;

 private:
  void spinClicked(bool up);
};

// edComboEdit and edComboList: completion from the items (Lookup), the
// wheel stepping through the items with OnComboChange.
class TGridCombo : public TSGComboBox {
  VCL_CLASS(TGridCombo)
 public:
  explicit TGridCombo(vcl::TComponent* owner);
  TSmartGrid* FGrid;
  bool WorkMode = true;
  // Completes the text up to the caret from the items.
  void DoChange();
  // The list's dropped width fitted to the items.
  void SizeDropDownWidth();
  // The combo notifications of the grid for the item selected.
  void RaiseComboChange();
  // Enter's check: a changed value goes to the cell when the validation
  // takes it; a refused one gives way to the cell's text. True when taken.
  bool ValidateValue();

 protected:
  void DoExit() override;
  void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
  void KeyUp(uint16_t& key, vcl::TShiftState shift) override;
  void KeyPress(char& key) override;
  bool WantsKey(uint16_t key) const override;
  bool DoMouseWheel(vcl::TShiftState shift, int wheelDelta, vcl::TPoint mousePos) override;
  void Select() override;
};

// edEditBtn, edNumericEditBtn, edFloatEditBtn: the button asks OnEllipsClick.
class TGridEditBtn : public TSgEditBtn {
  VCL_CLASS(TGridEditBtn)
 public:
  explicit TGridEditBtn(vcl::TComponent* owner);
  TSmartGrid* FGrid;
  void ExtClick();
  // Enter's check: a changed value goes to the cell when the validation
  // takes it; a refused one gives way to the cell's text. True when taken.
  bool ValidateValue();

 protected:
  void DoExit() override;
  void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
  void KeyPress(char& key) override;
  bool WantsKey(uint16_t key) const override;
};

// edUnitEditBtn: the number left of its unit.
class TGridUnitEditBtn : public TSgUnitEditBtn {
  VCL_CLASS(TGridUnitEditBtn)
 public:
  explicit TGridUnitEditBtn(vcl::TComponent* owner);
  TSmartGrid* FGrid;
  // Enter's check: a changed value goes to the cell when the validation
  // takes it; a refused one gives way to the cell's text. True when taken.
  bool ValidateValue();

 protected:
  void DoExit() override;
  void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
  void KeyPress(char& key) override;
  bool WantsKey(uint16_t key) const override;
};

// edDateEdit, edDateEditUpDown, edTimeEdit: Enter, Escape and the paging
// keys end the edit while the calendar is closed.
class TGridDatePicker : public vcl::TDateTimePicker {
  VCL_CLASS(TGridDatePicker)
 public:
  explicit TGridDatePicker(vcl::TComponent* owner);
  TSmartGrid* FGrid;
  // The picker's value as a cell's text: the kind's own text, or date and
  // time when the cell it was filled from held both.
  std::string CellText() const;
  // Fills the picker from a cell's text (the current date and time when it
  // reads as none).
  void Fill(const std::string& cell);

 protected:
  void DoExit() override;
  void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
  bool WantsKey(uint16_t key) const override;

 private:
  bool bothParts_ = false;
};

// edButton: a push button one pixel larger than the cell.
class TGridButton : public vcl::TButton {
  VCL_CLASS(TGridButton)
 public:
  explicit TGridButton(vcl::TComponent* owner);
  TSmartGrid* FGrid;

 protected:
  void DoExit() override;
  void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
  void KeyUp(uint16_t& key, vcl::TShiftState shift) override;
  bool WantsKey(uint16_t key) const override;
  void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
};

}  // namespace grid
