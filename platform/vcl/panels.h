/*
 * Declares a panel that paints its own bevels and a group box that wraps a Qt widget. Both
 * override AdjustClientRect to keep children off their frames. The TCustom classes hold all the
 * behaviour, while TPanel and TGroupBox add only a class identity of their own.
 */
#pragma once
// Containers: TPanel (bevelled, with a caption in its middle) and TGroupBox
// (a frame with a caption on its top edge).

#include "platform/vcl/win_control.h"

namespace vcl {

// bvNone takes no room at all. bvSpace takes BevelWidth pixels like a visible bevel but leaves
// them in the panel's colour.
enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
VCL_ENUM(TBevelCut, "bvNone", "bvLowered", "bvRaised", "bvSpace")

class TCustomPanel : public TCustomControl {
  VCL_CLASS(TCustomPanel)
 public:
  explicit TCustomPanel(TComponent* owner);

  TAlignment Alignment() const;
  void SetAlignment(TAlignment alignment);
  TBevelCut BevelInner() const;
  void SetBevelInner(TBevelCut bevel);
  TBevelCut BevelOuter() const;
  void SetBevelOuter(TBevelCut bevel);
  int BevelWidth() const;
  void SetBevelWidth(int width);
  int BorderWidth() const;
  void SetBorderWidth(int width);
  TBorderStyle BorderStyle() const;
  void SetBorderStyle(TBorderStyle style);

 protected:
  void PaintView(QPainter& painter) override;
  void AdjustClientRect(TRect& rect) const override;

 private:
  // Pixels taken on each side by border, bevels and border width; it must agree with PaintView.
  int frameWidth() const;

  TAlignment alignment_ = TAlignment::taCenter;
  TBevelCut bevelInner_ = TBevelCut::bvNone;
  TBevelCut bevelOuter_ = TBevelCut::bvRaised;
  // At least 1, which the setter enforces; shared by the inner and the outer bevel.
  int bevelWidth_ = 1;
  // The gap between the outer and the inner bevel, never below 0.
  int borderWidth_ = 0;
  TBorderStyle borderStyle_ = TBorderStyle::bsNone;
};

class TPanel : public TCustomPanel {
  VCL_CLASS(TPanel)
 public:
  using TCustomPanel::TCustomPanel;
};

class TCustomGroupBox : public TCustomControl {
  VCL_CLASS(TCustomGroupBox)
 public:
  explicit TCustomGroupBox(TComponent* owner);

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void AdjustClientRect(TRect& rect) const override;
};

class TGroupBox : public TCustomGroupBox {
  VCL_CLASS(TGroupBox)
 public:
  using TCustomGroupBox::TCustomGroupBox;
};

}  // namespace vcl
