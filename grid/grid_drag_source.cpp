#include "grid/grid_drag_source.h"

#include <QCursor>
#include <QTimer>
#include <algorithm>
#include <set>
#include <utility>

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

// What a move leaves where the cells were: each cell whose field was
// written somewhere is emptied, or with OleRemoveRows each row all of
// whose fields were is removed. A field a drop into this grid could not
// write stays in its cell, and cells the drop wrote over hold what was
// dropped and stay (with their rows).
void TSmartGrid::moveLeaves(const TMovedText& m) {
  const bool within = m.pastedAt.X >= 0;
  std::set<std::pair<int, int>> unwritten;
  for (const vcl::TPoint& p : m.pasted.unwritten) unwritten.insert({p.X, p.Y});
  const int fields = m.right - m.left + 1, lines = static_cast<int>(m.rows.size());
  auto wrote = [&](int field, int line) {
    return field >= 0 && field < fields && line >= 0 && line < lines &&
           !unwritten.count({field, line});
  };
  // Told "move" by another program, it took everything.
  auto taken = [&](int col, int line) { return !within || wrote(col - m.left, line); };
  auto over = [&](int col, int row) {
    return within && wrote(col - m.pastedAt.X, row - m.pastedAt.Y);
  };
  const bool removeRows = DragDropSettings()->OleRemoveRows;
  std::vector<int> gone;
  for (int line = 0; line < lines; ++line) {
    const int r = m.rows[static_cast<size_t>(line)];
    bool whole = true, keep = false;
    for (int c = m.left; c <= m.right && whole; ++c) whole = taken(c, line);
    for (int c = m.cells.Left; c <= m.cells.Right && !keep; ++c) keep = over(c, r);
    if (removeRows && whole && !keep) {
      gone.push_back(r);
      continue;
    }
    for (int c = m.cells.Left; c <= m.cells.Right;) {
      if (!taken(c, line) || over(c, r)) {
        ++c;
        continue;
      }
      int last = c;
      while (last < m.cells.Right && taken(last + 1, line) && !over(last + 1, r)) ++last;
      ClearRect(c, r, last, r);
      c = last + 1;
    }
  }
  // From the bottom, a run of rows at once, so the rows above keep their
  // places.
  std::sort(gone.begin(), gone.end());
  for (size_t end = gone.size(); end > 0;) {
    size_t first = end - 1;
    while (first > 0 && gone[first - 1] == gone[first] - 1) --first;
    RemoveRows(gone[first], gone[end - 1] - gone[first] + 1);
    end = first;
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
    const vcl::TGridRect textCells = selectedTextCells(DropTextRows);
    DropTextLeft = textCells.Left;
    DropTextRight = textCells.Right;
    DropPastedAt = {-1, -1};
    DropPasted = {};
    const int effect =
        StartTextDoDragDrop(source, SelectedText(), GetCellEx(RemapCol(col), row), okEffects, View());
    if (alive.expired()) return;
    const TMovedText moved{DropSelection, DropTextLeft, DropTextRight, std::move(DropTextRows),
                           DropPastedAt, std::move(DropPasted)};
    DropSelection = {-1, -1, -1, -1};
    DropTextLeft = DropTextRight = -1;
    DropTextRows.clear();
    DropPastedAt = {-1, -1};
    DropPasted = {};
    if (effect == vcl::DROPEFFECT_NONE) return;  // cancelled, or the drop took nothing
    if (effect == vcl::DROPEFFECT_MOVE) moveLeaves(moved);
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
