#include "grid/grid_drag_source.h"

#include <QCursor>
#include <QTimer>

#include "grid/grid_markers.h"
#include "grid/smart_grid.h"

namespace grid {

namespace {
vcl::TPoint mouseOnScreen() {
  const QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}
}  // namespace

void TGridDropSource::CurrentEffect(int effect) {
  if (effect == vcl::DROPEFFECT_MOVE || effect == vcl::DROPEFFECT_COPY) lastEffect_ = effect;
}

void TGridDropSource::QueryDrag() {
  TPopupButton* button = grid_->MoveButton;
  if (!button) return;
  const vcl::TPoint at = mouseOnScreen();
  button->SetBounds(at.X, at.Y - button->Height(), button->Width(), button->Height());
}

void TSmartGrid::StartOleDrag(int row, int col) {
  std::weak_ptr<char> alive = LifeToken();
  TGridDropSource source(this);
  if (OnOleDragStart) {
    TOleDragStartEvent handler = OnOleDragStart;
    handler(this, row, col);
    if (alive.expired()) return;
  }
  constexpr int okEffects = vcl::DROPEFFECT_COPY | vcl::DROPEFFECT_MOVE;
  const int fixedRows = TStringGrid::FixedRows();

  if (row >= fixedRows) {
    // The selected cells, and the cell's own text as the rich text.
    DropSelection = Selection();
    const int effect =
        StartTextDoDragDrop(source, SelectedText(), GetCellEx(RemapCol(col), row), okEffects, View());
    if (alive.expired()) return;
    const vcl::TGridRect dragged = DropSelection;
    DropSelection = {-1, -1, -1, -1};
    if (effect == vcl::DROPEFFECT_NONE) return;  // cancelled
    if (effect == vcl::DROPEFFECT_MOVE) {
      if (!DragDropSettings()->OleRemoveRows)
        ClearRect(dragged.Left, dragged.Top, dragged.Right, dragged.Bottom);
      else if (Options().Contains(vcl::TGridOption::goRowSelect) &&
               MouseActions()->DisjunctRowSelect)
        RemoveSelectedRows();
      else
        RemoveRows(dragged.Top, dragged.Bottom - dragged.Top + 1);
    }
    if (OnOleDragStop) {
      TOleDragStopEvent handler = OnOleDragStop;
      handler(this, effect);
    }
    return;
  }

  // A header: the column, with the floating header at the mouse.
  if (MoveButton) {
    const vcl::TPoint at = mouseOnScreen();
    MoveButton->SetCaption(GetCellEx(RemapCol(col), 0));
    MoveButton->SetFont(Font());
    MoveButton->SetBounds(at.X, at.Y, ColWidths(col), RowHeights(0));
    MoveButton->Show();
    MoveButton->BringToFront();
  }
  // The window system's drag loop asks nothing while it runs: the header
  // is moved to the mouse on a timer of that loop instead.
  QTimer follow;
  follow.setInterval(15);
  QObject::connect(&follow, &QTimer::timeout, [&source] { source.QueryContinueDrag(false, true); });
  follow.start();
  const int effect = StartColDoDragDrop(source, col, okEffects, View());
  follow.stop();
  if (alive.expired()) return;
  if (effect != vcl::DROPEFFECT_NONE && OnOleDragStop) {
    TOleDragStopEvent handler = OnOleDragStop;
    handler(this, effect);
    if (alive.expired()) return;
  }
  for (vcl::TControl* marker : std::initializer_list<vcl::TControl*>{MoveButton, ArwU, ArwD})
    if (marker) marker->Hide();
}

}  // namespace grid
