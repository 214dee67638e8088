#pragma once
// The marks shown while a column or row of a grid is dragged by its fixed
// cell: four arrow windows pointing at where it will land, and the
// floating caption button (the grid's MoveButton) that follows the mouse
// with the dragged header's text.
//
// Both are windows of their own above everything, placed in screen
// coordinates (their Left and Top), made hidden by the grid and shown only
// during a drag. Neither takes the focus; the button lets the mouse through.

#include <array>
#include <string>

#include "platform/vcl/panels.h"

namespace grid {

enum class TArrowDirection { arrUp, arrDown, arrLeft, arrRight };

// A lime arrow: only the seven-point outline shows, so clicks beside the
// arrow reach whatever lies under its square.
class TArrowWindow : public vcl::TPanel {
  VCL_CLASS(TArrowWindow)
 public:
  TArrowWindow(vcl::TWinControl* grid, TArrowDirection dir);

  TArrowDirection Dir() const { return dir_; }
  // The outline in window coordinates.
  const std::array<vcl::TPoint, 7>& Arrow() const { return arrow_; }
  // The outline of a direction, and the smallest window that holds it.
  static std::array<vcl::TPoint, 7> Outline(TArrowDirection dir);
  static vcl::TSize OutlineSize(TArrowDirection dir);

 protected:
  QWidget* CreateView(QWidget* parent) override;

 private:
  TArrowDirection dir_;
  std::array<vcl::TPoint, 7> arrow_;
};

// The caption button: button face, a one-pixel raised frame unless Flat,
// the caption centred and ending in an ellipsis when it does not fit.
class TPopupButton : public vcl::TCustomControl {
  VCL_CLASS(TPopupButton)
 public:
  explicit TPopupButton(vcl::TComponent* owner);

  bool Flat() const { return flat_; }
  void SetFlat(bool value);

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void Paint() override;
  void TextChanged() override;

 private:
  bool flat_ = false;
};

}  // namespace grid
