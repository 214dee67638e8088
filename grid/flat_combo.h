#pragma once
// TSGComboBox (on TSGCustomCombo): the grid's combo box, which can paint
// itself flat: a frame in the parent's colour, and a drop-down button with
// a raised (or etched) edge while the mouse is over the combo or it has
// the focus. With FocusBorder the frame turns sunken in that state too.
// Without Flat the platform combo draws itself.

#include <QPointer>

#include "platform/vcl/combo_box.h"

class QWidget;

namespace grid {

class TSGCustomCombo : public vcl::TCustomComboBox {
  VCL_CLASS(TSGCustomCombo)
 public:
  explicit TSGCustomCombo(vcl::TComponent* owner);
  ~TSGCustomCombo() override;

  bool AutoFocus = false;
  bool Flat() const { return flat_; }
  void SetFlat(bool flat);
  bool Etched() const { return etched_; }
  void SetEtched(bool etched);
  bool FocusBorder() const { return focusBorder_; }
  void SetFocusBorder(bool value);
  // 14 to 32 pixels; other widths are ignored.
  int ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int width);
  int DropWidth() const { return dropWidth_; }
  void SetDropWidth(int width);
  bool IsWinXP = false;

  // The mouse is over the combo or it is the active control.
  bool Is3DBorderButton() const;
  // The same, and only with FocusBorder.
  bool Is3DBorderControl() const;
  bool MouseInControl() const { return mouseInControl_; }
  // Paints the flat frame and button (the view calls it after the combo
  // painted itself).
  void PaintFlat(QPainter& painter);

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void DoEnter() override;
  void DoExit() override;
  void EnabledChanged() override;

 private:
  void repaintFrame();

  bool flat_ = true;
  bool etched_ = false;
  bool focusBorder_ = false;
  int buttonWidth_;
  int dropWidth_ = 0;
  bool mouseInControl_ = false;
  vcl::TColor oldColor_;
  bool oldParentColor_;
  QPointer<QWidget> frame_;  // main thread
};

class TSGComboBox : public TSGCustomCombo {
  VCL_CLASS(TSGComboBox)
 public:
  using TSGCustomCombo::TSGCustomCombo;
};

}  // namespace grid
