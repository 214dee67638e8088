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

// What a move leaves where the cells were. Dropped into this grid over
// some of them, those now hold what was dropped and stay.
void TSmartGrid::moveLeaves(vcl::TGridRect dragged, vcl::TGridRect pasted) {
  const bool over = pasted.Left >= 0 && pasted.Top <= dragged.Bottom &&
                    pasted.Bottom >= dragged.Top && pasted.Left <= dragged.Right &&
                    pasted.Right >= dragged.Left;
  if (!DragDropSettings()->OleRemoveRows) {
    for (int r = dragged.Top; r <= dragged.Bottom; ++r) {
      if (!over || r < pasted.Top || r > pasted.Bottom) {
        ClearRect(dragged.Left, r, dragged.Right, r);
        continue;
      }
      if (dragged.Left < pasted.Left) ClearRect(dragged.Left, r, pasted.Left - 1, r);
      if (dragged.Right > pasted.Right) ClearRect(pasted.Right + 1, r, dragged.Right, r);
    }
  } else if (Options().Contains(vcl::TGridOption::goRowSelect) &&
             MouseActions()->DisjunctRowSelect) {
    RemoveSelectedRows();
  } else if (!over) {
    RemoveRows(dragged.Top, dragged.Bottom - dragged.Top + 1);
  } else {
    // The rows below what was dropped first, so the rows above keep their
    // places.
    if (dragged.Bottom > pasted.Bottom)
      RemoveRows(pasted.Bottom + 1, dragged.Bottom - pasted.Bottom);
    if (dragged.Top < pasted.Top) RemoveRows(dragged.Top, pasted.Top - dragged.Top);
  }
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
    DropPasted = {-1, -1, -1, -1};
    const int effect =
        StartTextDoDragDrop(source, SelectedText(), GetCellEx(RemapCol(col), row), okEffects, View());
    if (alive.expired()) return;
    const vcl::TGridRect dragged = DropSelection, pasted = DropPasted;
    DropSelection = DropPasted = {-1, -1, -1, -1};
    if (effect == vcl::DROPEFFECT_NONE) return;  // cancelled, or the drop took nothing
    if (effect == vcl::DROPEFFECT_MOVE) moveLeaves(dragged, pasted);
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
