#pragma once
// TSplitter: a bar, aligned to a side like the control it resizes, that
// the user drags to resize that control.
//
// The control resized is the visible, enabled one just before the splitter
// on its side (left of an alLeft splitter, above an alTop one, right of an
// alRight one, below an alBottom one; a control of no width still counts).
// Its new size stays between MinSize and what leaves MinSize to the
// parent's unaligned area; with AutoSnap a size dragged to MinSize or below
// closes it to 0. ResizeStyle rsUpdate resizes while dragging, the others
// when the button is released. OnMoved follows every resize.

#include "platform/vcl/control.h"

class QPainter;

namespace vcl {

enum class TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
VCL_ENUM(TResizeStyle, "rsNone", "rsLine", "rsUpdate", "rsPattern")

class TSplitter : public TGraphicControl {
  VCL_CLASS(TSplitter)
 public:
  explicit TSplitter(TComponent* owner);

  int MinSize() const;
  void SetMinSize(int size);
  bool AutoSnap() const;
  void SetAutoSnap(bool snap);
  bool Beveled() const;
  void SetBeveled(bool beveled);
  TResizeStyle ResizeStyle() const;
  void SetResizeStyle(TResizeStyle style);

  TNotifyEvent OnMoved;

  // The drag, in the splitter's client coordinates (main thread): what the
  // view reports of a left-button press, the moves while it is held and
  // its release.
  void ViewDragStart(int x, int y);
  void ViewDragMove(int x, int y);
  void ViewDragEnd();
  bool Resizing() const { return control_ != nullptr; }

 protected:
  QWidget* CreateView(QWidget* parent) override;
  // The sizing cursor follows the side (unless another cursor was set).
  void UpdateView(uint32_t aspects) override;
  // Drawn straight on the splitter's own view, which also takes its drag.
  void PaintView(QPainter& painter) override;
  friend class SplitterView;

 private:
  TControl* findControl() const;
  int newSize(int x, int y) const;
  void apply(int size);

  int minSize_ = 30;
  bool autoSnap_ = true;
  bool beveled_ = false;
  TResizeStyle resizeStyle_ = TResizeStyle::rsPattern;

  // The drag (main thread).
  TControl* control_ = nullptr;
  TPoint downPos_;
  int maxSize_ = 0;
  int pendingSize_ = -1;
};

}  // namespace vcl
