// The grid's widget: the painted client area with real scroll bars beside
// it, which show the ranges the grid keeps and scroll it when moved.

#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include "platform/messages/exception_hook.h"
#include "platform/vcl/grids.h"
#include "platform/vcl/view.h"

namespace vcl {

// The widget holds no grid state of its own. Each handler fetches the grid again through Owner()
// and does nothing when the cast yields null, while the scroll figures come in through apply().
class GridView : public TView<QWidget> {
 public:
  GridView(TCustomGrid* owner, QWidget* parent) : TView<QWidget>(owner, parent) {
    vert_ = new QScrollBar(Qt::Vertical, this);
    horz_ = new QScrollBar(Qt::Horizontal, this);
    // Both bars start hidden; place() shows one only when the grid's scroll info says it is
    // visible.
    vert_->hide();
    horz_->hide();
    // Without a focus policy a click on a bar leaves the keyboard focus where it was, so keys
    // still reach the grid.
    vert_->setFocusPolicy(Qt::NoFocus);
    horz_->setFocusPolicy(Qt::NoFocus);
    QObject::connect(vert_, &QScrollBar::valueChanged, [this](int value) { scrolled(true, value); });
    QObject::connect(horz_, &QScrollBar::valueChanged,
                     [this](int value) { scrolled(false, value); });
    for (QScrollBar* bar : {vert_, horz_}) {
      const bool vertical = bar == vert_;
      // Unlike valueChanged, sliderMoved comes only while the user drags the thumb. The maximum
      // passed on is the highest thumb position, not the grid's Max.
      QObject::connect(bar, &QScrollBar::sliderMoved, [this, bar, vertical](int value) {
        if (auto* grid = dynamic_cast<TCustomGrid*>(Owner()))
          msg::guarded("scroll bar", [&] { grid->ThumbTracked(vertical, value, bar->maximum()); });
      });
      QObject::connect(bar, &QScrollBar::sliderReleased, [this, vertical] {
        if (auto* grid = dynamic_cast<TCustomGrid*>(Owner()))
          msg::guarded("scroll bar", [&] { grid->ScrollingEnded(vertical); });
      });
    }
  }

  void apply(const TCustomGrid& grid) {
    // The bars lie just outside the client area: the vertical one starts at x = ClientWidth(), the
    // horizontal one at y = ClientHeight(), so neither covers the corner between them.
    place(vert_, grid.VertScrollInfo(), grid.ClientWidth(), 0, GridScrollBarSize,
          grid.ClientHeight());
    place(horz_, grid.HorzScrollInfo(), 0, grid.ClientHeight(), grid.ClientWidth(),
          GridScrollBarSize);
  }

  QScrollBar* bar(bool vertical) const { return vertical ? vert_ : horz_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    auto* grid = dynamic_cast<TCustomGrid*>(Owner());
    if (!grid) return;
    QPainter painter(this);
    msg::guarded("paint", [&] { grid->paintViewFor(painter); });
  }

  bool event(QEvent* e) override {
    if (e->type() == QEvent::ToolTip) {
      auto* grid = dynamic_cast<TCustomGrid*>(Owner());
      const QPoint p = static_cast<QHelpEvent*>(e)->pos();
      // Stays false without a grid or when it shows no hint of its own; the event then goes on to
      // the base class.
      bool shown = false;
      if (grid) msg::guarded("hint", [&] { shown = grid->ShowCellHint(TPoint{p.x(), p.y()}); });
      if (shown) {
        e->accept();
        return true;
      }
    }
    return TView<QWidget>::event(e);
  }

 private:
  static void place(QScrollBar* bar, const TGridScrollInfo& info, int x, int y, int w, int h) {
    // setRange and setValue would otherwise emit valueChanged, and scrolled() would send the
    // grid's own figures back to it as if the user had moved the bar.
    QSignalBlocker block(bar);
    bar->setVisible(info.Visible);
    if (!info.Visible) return;
    bar->setGeometry(x, y, w, h);
    // Qt's maximum is the highest thumb position, while Max is the last row or column. With Min 1,
    // Max 100 and Page 10 it is 91; with Max 5 the sum gives -4, and Min is used instead.
    bar->setRange(info.Min, std::max(info.Min, info.Max - info.Page + 1));
    bar->setPageStep(info.Page);
    bar->setSingleStep(1);
    // Set after the range, because QScrollBar clamps a value to the range it has at that moment.
    bar->setValue(info.Position);
  }

  void scrolled(bool vertical, int value) {
    auto* grid = dynamic_cast<TCustomGrid*>(Owner());
    if (!grid) return;
    msg::guarded("scroll bar", [&] { grid->ViewScrolled(vertical, value); });
  }

  QScrollBar* vert_;
  QScrollBar* horz_;
};

QWidget* TCustomGrid::CreateView(QWidget* parent) {
  auto* view = new GridView(this, parent);
  view->setFocusPolicy(Qt::StrongFocus);
  return view;
}

void TCustomGrid::UpdateView(uint32_t aspects) {
  TCustomControl::UpdateView(aspects);
  if (auto* view = dynamic_cast<GridView*>(View())) view->apply(*this);
}

QWidget* GridScrollBarWidget(TCustomGrid& grid, bool vertical) {
  auto* view = dynamic_cast<GridView*>(grid.View());
  return view ? view->bar(vertical) : nullptr;
}

}  // namespace vcl
