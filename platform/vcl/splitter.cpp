/*
 * Lets the user drag a bar to resize the control next to it. The view forwards left-button events
 * to ViewDragStart(), ViewDragMove() and ViewDragEnd(), in that order. The start picks the control
 * and works out its largest size; moves turn the pointer offset into a size, which is applied at
 * once or kept in pendingSize_ until the release. A non-null control_ marks a drag in progress,
 * and without one the later calls change nothing.
 */
#include "platform/vcl/splitter.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/messages/exception_hook.h"
#include "platform/vcl/view.h"
#include "platform/vcl/win_control.h"

namespace vcl {

// The widget of a splitter: paints through it and reports the drag.
class SplitterView : public TView<QWidget> {
 public:
  SplitterView(TSplitter* owner, QWidget* parent) : TView<QWidget>(owner, parent) {}

 protected:
  // Null when the view has no TSplitter as its owner; the handlers then skip the event.
  TSplitter* splitter() const { return dynamic_cast<TSplitter*>(Owner()); }

  void paintEvent(QPaintEvent*) override {
    if (TSplitter* s = splitter()) {
      QPainter painter(this);
      msg::guarded("paint", [&] { s->PaintView(painter); });
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    TView<QWidget>::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    QPoint p = e->position().toPoint();
    if (TSplitter* s = splitter())
      msg::guarded("splitter", [&] { s->ViewDragStart(p.x(), p.y()); });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    TView<QWidget>::mouseMoveEvent(e);
    // A move event names no button of its own, so the set of held buttons is tested here instead
    // of button().
    if (!(e->buttons() & Qt::LeftButton)) return;
    QPoint p = e->position().toPoint();
    if (TSplitter* s = splitter()) msg::guarded("splitter", [&] { s->ViewDragMove(p.x(), p.y()); });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    TView<QWidget>::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    if (TSplitter* s = splitter()) msg::guarded("splitter", [&] { s->ViewDragEnd(); });
  }
};

const TClassInfo& TSplitter::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TSplitter>("TSplitter", &TGraphicControl::StaticClass())
          .Property("MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize)
          .Property("AutoSnap", &TSplitter::AutoSnap, &TSplitter::SetAutoSnap)
          .Property("Beveled", &TSplitter::Beveled, &TSplitter::SetBeveled)
          .Property("ResizeStyle", &TSplitter::ResizeStyle, &TSplitter::SetResizeStyle)
          .Build();
  return info;
}

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 3, 100);
  SetAlign(TAlign::alLeft);
  SetCursor(crHSplit);
}

int TSplitter::MinSize() const {
  return Get(minSize_);
}
// A negative size is stored as 0.
void TSplitter::SetMinSize(int size) {
  Put(minSize_, std::max(size, 0));
}
bool TSplitter::AutoSnap() const {
  return Get(autoSnap_);
}
void TSplitter::SetAutoSnap(bool snap) {
  Put(autoSnap_, snap);
}
bool TSplitter::Beveled() const {
  return Get(beveled_);
}
void TSplitter::SetBeveled(bool beveled) {
  // The bevel is part of the painting, so a change asks for a view update. The other settings are
  // read when a drag needs them.
  if (Put(beveled_, beveled)) Changed(aspect::State);
}
TResizeStyle TSplitter::ResizeStyle() const {
  return Get(resizeStyle_);
}
void TSplitter::SetResizeStyle(TResizeStyle style) {
  Put(resizeStyle_, style);
}

// Tests a point just outside the bar on the side of the control to resize. An alLeft bar at Left
// 100 probes x = 99, which a control spanning 0 to 100 contains. Returns null without a parent,
// for an alignment other than the four sides, or when no visible, enabled control covers the
// point.
TControl* TSplitter::findControl() const {
  TWinControl* parent = Parent();
  if (!parent) return nullptr;
  TPoint p{Left(), Top()};
  TAlign align = Align();
  switch (align) {
    case TAlign::alLeft:
      --p.X;
      break;
    case TAlign::alRight:
      p.X += Width();
      break;
    case TAlign::alTop:
      --p.Y;
      break;
    case TAlign::alBottom:
      p.Y += Height();
      break;
    default:
      return nullptr;
  }
  bool nearSide = align == TAlign::alLeft || align == TAlign::alTop;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c == this || !c->Visible() || !c->Enabled()) continue;
    // This copy is widened for the hit test. A closed control at 0 beside an alLeft bar at 0
    // becomes -1 to 0, which contains the probe at x = -1.
    TRect r = c->BoundsRect();
    // A closed control (no width or height) is still found beside the bar.
    if (r.Width() == 0) nearSide ? --r.Left : ++r.Right;
    if (r.Height() == 0) nearSide ? --r.Top : ++r.Bottom;
    if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom) return c;
  }
  return nullptr;
}

void TSplitter::ViewDragStart(int x, int y) {
  control_ = findControl();
  downPos_ = TPoint{x, y};
  // A size of 0 means closed, so -1 stands for no size waiting.
  pendingSize_ = -1;
  if (!control_) return;
  TWinControl* parent = Parent();
  bool horizontal = Align() == TAlign::alLeft || Align() == TAlign::alRight;
  // What leaves MinSize to the area the other aligned controls do not take.
  int max = (horizontal ? parent->ClientWidth() : parent->ClientHeight()) - MinSize();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (!c->Visible()) continue;
    TAlign a = c->Align();
    if (horizontal && (a == TAlign::alLeft || a == TAlign::alRight)) max -= c->Width();
    if (!horizontal && (a == TAlign::alTop || a == TAlign::alBottom)) max -= c->Height();
  }
  // The loop also subtracted the control's own size, so it is added back. With a client width of
  // 400, MinSize 30, a control of 100 and a bar of 3, max is 267 and maxSize_ is 367; 367 + 3 + 30
  // fills the 400.
  maxSize_ = max + (horizontal ? control_->Width() : control_->Height());
}

// Adds the pointer offset to the control's current size. With rsUpdate the bar follows the
// control, so its client coordinates shift along: a press at x = 1 and a move to 6 adds 5, after
// which the resting pointer is at 1 again and adds nothing. With the other styles control and bar
// stay put, so the offset covers the whole drag.
int TSplitter::newSize(int x, int y) const {
  TAlign align = Align();
  int split =
      (align == TAlign::alLeft || align == TAlign::alRight) ? x - downPos_.X : y - downPos_.Y;
  int size = 0;
  switch (align) {
    case TAlign::alLeft:
      size = control_->Width() + split;
      break;
    case TAlign::alRight:
      size = control_->Width() - split;
      break;
    case TAlign::alTop:
      size = control_->Height() + split;
      break;
    case TAlign::alBottom:
      size = control_->Height() - split;
      break;
    default:
      break;
  }
  // MinSize wins when maxSize_ is smaller. With MinSize 30, a control of 100 dragged by -80 gives
  // 20, which is raised to 30 and then snapped to 0 if AutoSnap is on.
  int min = MinSize();
  if (size < min)
    size = min;
  else if (size > maxSize_)
    size = std::max(maxSize_, min);
  if (size <= min && AutoSnap()) size = 0;
  return size;
}

void TSplitter::ViewDragMove(int x, int y) {
  if (!control_) return;
  int size = newSize(x, y);
  if (ResizeStyle() == TResizeStyle::rsUpdate)
    apply(size);
  else
    pendingSize_ = size;
}

void TSplitter::ViewDragEnd() {
  // A click without a move leaves pendingSize_ at -1 and resizes nothing, while a pending 0 still
  // closes the control.
  if (control_ && pendingSize_ >= 0) apply(pendingSize_);
  control_ = nullptr;
  pendingSize_ = -1;
}

// An unchanged size returns early, so OnMoved is raised for real changes and after the new bounds
// are set.
void TSplitter::apply(int size) {
  TControl* c = control_;
  TWinControl* parent = Parent();
  if (!c || !parent) return;
  switch (Align()) {
    case TAlign::alLeft:
      if (c->Width() == size) return;
      c->SetWidth(size);
      break;
    case TAlign::alTop:
      if (c->Height() == size) return;
      c->SetHeight(size);
      break;
    case TAlign::alRight:
      if (c->Width() == size) return;
      // The control keeps its right edge.
      parent->DisableAlign();
      // With Left 300, Width 100 and a new size of 120, Left becomes 280 and the right edge stays
      // at 400. Alignment is held off around the call and must be enabled again on the same path.
      c->SetBounds(c->Left() + c->Width() - size, c->Top(), size, c->Height());
      parent->EnableAlign();
      break;
    case TAlign::alBottom:
      if (c->Height() == size) return;
      parent->DisableAlign();
      c->SetBounds(c->Left(), c->Top() + c->Height() - size, c->Width(), size);
      parent->EnableAlign();
      break;
    default:
      return;
  }
  RaiseEvent(OnMoved);
}

QWidget* TSplitter::CreateView(QWidget* parent) {
  return new SplitterView(this, parent);
}

void TSplitter::UpdateView(uint32_t aspects) {
  TGraphicControl::UpdateView(aspects);
  TCursor cursor = Cursor();
  // The two split cursors count as automatic, so the crHSplit set by the constructor still turns
  // into a vertical one on an alTop or alBottom bar.
  if (cursor == crDefault || cursor == crHSplit || cursor == crVSplit) {
    bool vertical = Align() == TAlign::alTop || Align() == TAlign::alBottom;
    View()->setCursor(QCursor(vertical ? Qt::SplitVCursor : Qt::SplitHCursor));
  }
  View()->update();
}

void TSplitter::PaintView(QPainter& p) {
  int w = Width(), h = Height();
  p.fillRect(0, 0, w, h, ToQColor(Color()));
  if (!Beveled()) return;
  bool vertical = Align() == TAlign::alTop || Align() == TAlign::alBottom;
  // The lines run along the bar's length: a bar 3 pixels wide shows highlight, face colour and
  // shadow side by side.
  p.setPen(ToQColor(clBtnHighlight));
  if (vertical)
    p.drawLine(0, 0, w - 1, 0);
  else
    p.drawLine(0, 0, 0, h - 1);
  p.setPen(ToQColor(clBtnShadow));
  if (vertical)
    p.drawLine(0, h - 1, w - 1, h - 1);
  else
    p.drawLine(w - 1, 0, w - 1, h - 1);
}

}  // namespace vcl
