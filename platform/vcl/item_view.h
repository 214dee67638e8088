#pragma once
// The Qt side shared by the list view and the tree view (include from
// their .cpp files only): an item widget that reports the mouse to its
// control in the control's own client coordinates.

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QVariant>
#include <functional>
#include <map>

#include "platform/messages/exception_hook.h"
#include "platform/vcl/drag.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/view.h"

namespace vcl {

// The colours of an item widget: the control's colour behind the items,
// the system's highlight for the selection; a view that hides its
// selection shows it in the items' own colours while it has no focus.
inline void ApplyItemColors(QPalette& palette, TColor color, TColor fontColor, bool hideSelection) {
  QColor back = ToQColor(color);
  palette.setColor(QPalette::Base, back);
  QColor highlight = ToQColor(clHighlight), highlightText = ToQColor(clHighlightText);
  palette.setColor(QPalette::Active, QPalette::Highlight, highlight);
  palette.setColor(QPalette::Active, QPalette::HighlightedText, highlightText);
  palette.setColor(QPalette::Inactive, QPalette::Highlight, hideSelection ? back : highlight);
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   hideSelection ? ToQColor(fontColor) : highlightText);
}

// The pictures of an image list as an item model hands them to its widget
// (the DecorationRole), each made once until the next reset.
class ItemPixmaps {
 public:
  void reset(TCustomImageList* images) {
    images_ = images;
    pixmaps_.clear();
  }
  QVariant at(int index) const {
    if (!images_ || index < 0) return {};
    auto it = pixmaps_.find(index);
    if (it == pixmaps_.end()) {
      QImage picture = images_->GetImage(index);
      it =
          pixmaps_.emplace(index, picture.isNull() ? QPixmap() : QPixmap::fromImage(picture)).first;
    }
    return it->second.isNull() ? QVariant() : QVariant(it->second);
  }

 private:
  TCustomImageList* images_ = nullptr;
  mutable std::map<int, QPixmap> pixmaps_;
};

// Item widgets get the mouse on their viewport, inside a frame and a
// header; the control hears of it in the coordinates of its own widget
// (container, or the item widget itself when that is nullptr). A
// press that may become a drag keeps the widget from selecting as the
// mouse moves.
template <class V>
class ItemsView : public TView<V> {
 public:
  ItemsView(TControl* owner, QWidget* parent, QWidget* container)
      : TView<V>(owner, parent), container_(container ? container : this) {
    this->setEditTriggers(QAbstractItemView::NoEditTriggers);
    this->setDragEnabled(false);
  }

  // A point of the control's widget in viewport coordinates, and back.
  QPoint FromControl(QPoint p) const { return this->viewport()->mapFrom(container_, p); }
  QPoint ToControl(QPoint p) const { return this->viewport()->mapTo(container_, p); }

 protected:
  using Report = std::function<void(TControl*, TMouseButton, TShiftState, QPoint)>;
  void report(QMouseEvent* e, const Report& fn) {
    TControl* owner = this->Owner();
    if (!owner) return;
    QPoint p = ToControl(e->position().toPoint());
    TShiftState shift = ShiftFromQt(e->modifiers(), e->buttons());
    msg::guarded("mouse handler", [&] { fn(owner, MouseButtonOf(e), shift, p); });
  }
  void mousePressEvent(QMouseEvent* e) override {
    pressedAt_ = e->position().toPoint();
    V::mousePressEvent(e);
    e->accept();
    report(e, [](TControl* c, TMouseButton b, TShiftState s, QPoint p) {
      c->ViewMouseDown(b, s, p.x(), p.y());
    });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    TControl* owner = this->Owner();
    if (!owner || !DragArmedOrRunning(owner)) V::mouseMoveEvent(e);
    report(e, [](TControl* c, TMouseButton, TShiftState s, QPoint p) {
      c->ViewMouseMove(s, p.x(), p.y());
    });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    TControl* owner = this->Owner();
    if (owner && owner->Dragging()) {
      // A drag ends here: the widget must not select what lies under the
      // drop point (a press on a selected row selects on release).
      QMouseEvent atPress(e->type(), QPointF(pressedAt_),
                          QPointF(this->viewport()->mapToGlobal(pressedAt_)), e->button(),
                          e->buttons(), e->modifiers());
      V::mouseReleaseEvent(&atPress);
    } else {
      V::mouseReleaseEvent(e);
    }
    e->accept();
    report(e, [](TControl* c, TMouseButton b, TShiftState s, QPoint p) {
      c->ViewMouseUp(b, s, p.x(), p.y());
    });
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    V::mouseDoubleClickEvent(e);
    e->accept();
    report(e, [](TControl* c, TMouseButton b, TShiftState s, QPoint p) {
      c->ViewDblClick(b, s, p.x(), p.y());
    });
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    TControl* owner = this->Owner();
    if (!owner) return;
    QPoint p = ToControl(e->pos());
    bool handled = false;
    msg::guarded("context menu", [&] { handled = owner->ViewContextPopup(p.x(), p.y()); });
    if (handled) e->accept();
  }

 private:
  QWidget* container_;
  QPoint pressedAt_;
};

}  // namespace vcl
