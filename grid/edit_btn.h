#pragma once
// The edit-with-button controls of the grid's editors, which stand on
// forms too: TSgEditBtn, an edit with a small button at its right edge that
// acts when pressed (and on F4); TSgUnitEditBtn, the same with a unit text
// drawn inside the edit left of the button and a menu of units on the
// button; their button parts TSgEditButton and TSmartSpeedButton.
//
// Carets and lengths count characters (the forms layer's edit keeps them
// so).

#include <memory>
#include <string>

#include "platform/vcl/core/string_list.h"
#include "platform/vcl/edit.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/speed_button.h"

namespace grid {

// Puts the button part of an edit at the edit's right edge, inside its frame
// when bordered (the frame of a bordered edit lies inside its view here).
void PlaceEditButton(vcl::TControl& button, int editWidth, int editHeight, bool bordered);

// A speed button that knows the mouse is over it and draws itself: a soft
// edge when flat (raised up, sunken down), else a push-button frame; the
// glyph centred, the caption at (2, 2) (3, 3 while down).
class TSmartSpeedButton : public vcl::TSpeedButton {
  VCL_CLASS(TSmartSpeedButton)
 public:
  explicit TSmartSpeedButton(vcl::TComponent* owner);
  bool IsWinXP = false;
  bool Hot() const { return hot_; }

 protected:
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void PaintView(QPainter& painter) override;

 private:
  bool hot_ = false;
};

// A windowed control holding one TSmartSpeedButton that fills it; its
// OnClick runs on the press.
class TSgEditButton : public vcl::TWinControl {
  VCL_CLASS(TSgEditButton)
 public:
  explicit TSgEditButton(vcl::TComponent* owner);
  TSmartSpeedButton* Button() const { return button_; }
  vcl::TWinControl* FocusControl = nullptr;
  vcl::TNotifyEvent OnClick;
  bool Flat() const { return flat_; }
  void SetFlat(bool flat);
  void SetBounds(int left, int top, int width, int height) override;
  // The speed button was pressed with the left button.
  void BtnMouseDown();

 private:
  TSmartSpeedButton* button_;
  bool flat_ = false;
};

class TSgEditBtn : public vcl::TEdit {
  VCL_CLASS(TSgEditBtn)
 public:
  explicit TSgEditBtn(vcl::TComponent* owner);

  TSgEditButton* EditButton() const { return button_; }
  bool EditorEnabled = true;
  vcl::TNotifyEvent OnClickBtn;
  bool RightAlign() const { return rightAlign_; }
  void SetRightAlign(bool value);
  int ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int width);
  std::string ButtonCaption() const;
  void SetButtonCaption(const std::string& caption);
  bool IsWinXP() const { return isWinXP_; }
  void SetIsWinXP(bool value);

  // Raises OnClickBtn; the unit edit and the grid's editor do their own.
  virtual void BtnClick();
  int MinHeight() const;
  void SetBounds(int left, int top, int width, int height) override;

 protected:
  void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
  void KeyPress(char& key) override;
  // The edit's text area ends where the unit text and the button start.
  virtual void placeParts();
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;

  int unitSize_ = 0;

 private:
  TSgEditButton* button_;
  bool rightAlign_ = false;
  int buttonWidth_ = 0;
  bool isWinXP_ = false;
};

class TSgUnitEditBtn : public TSgEditBtn {
  VCL_CLASS(TSgUnitEditBtn)
 public:
  explicit TSgUnitEditBtn(vcl::TComponent* owner);
  ~TSgUnitEditBtn() override;

  std::string UnitID() const { return unitID_; }
  void SetUnitID(const std::string& unit);
  vcl::TStrings* Units() const { return units_.get(); }
  void SetUnits(vcl::TStrings* units);
  int UnitSpace() const { return unitSize_; }
  void SetUnitSpace(int width);
  // The menu of units, one entry per unit in list order, opened under the
  // button at the edit's (client width - 15, client height); nullptr
  // before the first press.
  vcl::TPopupMenu* UnitMenu() const { return menu_; }
  // The rectangle the unit text is drawn in (client coordinates).
  vcl::TRect UnitRect() const;

  void BtnClick() override;

 protected:
  void placeParts() override;

 private:
  class UnitLabel;
  std::unique_ptr<vcl::TStringList> units_;
  std::string unitID_;
  vcl::TPopupMenu* menu_ = nullptr;
  vcl::TGraphicControl* label_ = nullptr;
};

}  // namespace grid
