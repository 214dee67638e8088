/*
 * Receives drags on the grid's view and turns them into pastes, file loads and column events.
 * RegisterGridDropTarget puts a DropFilter on the view, which translates Qt's drag events into
 * calls of DragEnter, DragOver and Drop; their rules then call the hooks here. The hooks find the
 * cell under the mouse, ask the grid's event handlers and place or hide the arrow markers. When
 * the grid drags its own cells, DropText updates the Drop fields of the grid, which StartOleDrag
 * reads after the drag to decide what a move leaves behind.
 */
#include "grid/grid_drop_target.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QObject>
#include <QWidget>
#include <algorithm>
#include <set>
#include <utility>

#include "grid/smart_grid.h"
#include "platform/messages/exception_hook.h"
#include "platform/runtime/strings.h"

namespace grid {

TGridDropTarget::TGridDropTarget(TSmartGrid* grid) : grid_(grid) {
  // A text drop pastes as the clipboard does; tests may put their own.
  if (grid) {
    PasteSize = [grid](const std::string& text) { return grid->PasteSize(text); };
    PasteText = [grid](int col, int row, const std::string& text) {
      TPasted pasted;
      grid->PasteText(col, row, text, &pasted);
      return pasted;
    };
  }
}

void TGridDropTarget::hideArrows() {
  for (TArrowWindow* a : {grid_->ArwL, grid_->ArwD, grid_->ArwU})
    if (a) a->SetVisible(false);
}

// Applies the grid's own rules first, then lets OnOleDragOver change the verdict either way, and
// only then shows or hides the markers, so they match the final answer.
void TGridDropTarget::DragMouseMove(vcl::TPoint pt, bool& allow, int formats) {
  int col = -1, row = -1;
  grid_->ScreenToCell(pt, col, row);
  allow = allow && col >= 0 && row >= 0;
  const bool columnDrag = (formats & dfGridColumn) != 0;
  const int fixedRows = grid_->FixedRows(), fixedCols = grid_->FixedCols();
  if (allow && !columnDrag) {
    // Near the edges the grid scrolls a row to show where the drop goes.
    const int lastVisible = grid_->TopRow() + grid_->VisibleRowCount() - 1;
    // One row per call. With TopRow 5 and 10 visible rows, lastVisible is 14, so the mouse on row
    // 15 moves the top to 6, provided row 15 exists. Over row 0 the top goes back by one until it
    // reaches the first row below the fixed ones.
    if (row == lastVisible + 1 && lastVisible + 1 < grid_->RowCount())
      grid_->SetTopRow(grid_->TopRow() + 1);
    else if (row == 0 && grid_->TopRow() > fixedRows)
      grid_->SetTopRow(grid_->TopRow() - 1);
    // A single header row that is always fixed stays a valid place, because the drop is then
    // redirected from row 0 to row 1.
    const bool singleAlwaysFixed = fixedRows == 1 && grid_->FixedRowAlways();
    if (row < fixedRows && !singleAlwaysFixed) allow = false;
  }
  if (allow && columnDrag) allow = row == 0 && col >= fixedCols;
  if (grid_->OnOleDragOver) grid_->OnOleDragOver(grid_, row, col, allow);
  if (!allow) {
    hideArrows();
    return;
  }
  if (columnDrag) {
    // The two arrows frame the header's left edge: ArwD starts 8 above its top, ArwU at its
    // bottom.
    const vcl::TRect r = grid_->CellRect(col, 0);
    const vcl::TPoint top = grid_->ClientToScreen({r.Left, r.Top - 8});
    const vcl::TPoint bottom = grid_->ClientToScreen({r.Left, r.Bottom});
    if (grid_->ArwD) grid_->ArwD->SetBounds(top.X, top.Y, grid_->ArwD->Width(), grid_->ArwD->Height());
    if (grid_->ArwU)
      grid_->ArwU->SetBounds(bottom.X, bottom.Y, grid_->ArwU->Width(), grid_->ArwU->Height());
    for (TArrowWindow* a : {grid_->ArwD, grid_->ArwU})
      if (a) a->SetVisible(true), a->BringToFront();
    return;
  }
  // Same redirection as in DropText, so the arrow points at the row that will receive the text.
  const int markRow = (row == 0 && grid_->FixedRowAlways()) ? 1 : row;
  // A grid with nothing but its header has no row 1: with RowCount 1, min(1, 0) falls back to row
  // 0.
  const vcl::TRect r = grid_->CellRect(col, std::min(markRow, grid_->RowCount() - 1));
  const int x = grid_->DragDropSettings()->OleEntireRows ? grid_->CellRect(0, markRow).Right - 12
                                                         : r.Left - 12;
  const vcl::TPoint at = grid_->ClientToScreen({x, r.Top});
  if (grid_->ArwL) {
    grid_->ArwL->SetBounds(at.X, at.Y, grid_->ArwL->Width(), grid_->ArwL->Height());
    grid_->ArwL->SetVisible(true);
    grid_->ArwL->BringToFront();
  }
}

// Forgets the cached answer, since a new drag may bring another text. No lookup matches {-1, -1},
// as TextWouldTake returns before the comparison for a negative cell.
void TGridDropTarget::DragMouseEnter() { fitCell_ = {-1, -1}; }

void TGridDropTarget::DragMouseLeave() { hideArrows(); }

// With row selection the column under the mouse is overruled, even for a point outside the cells,
// so callers must test row as well as col.
void TGridDropTarget::dropCell(vcl::TPoint pt, int& col, int& row) const {
  grid_->ScreenToCell(pt, col, row);
  if (grid_->Options().Contains(vcl::TGridOption::goRowSelect))
    col = grid_->DragDropSettings()->OleEntireRows ? 0 : grid_->FixedCols();
}

TDropTaken TGridDropTarget::TextWouldTake(vcl::TPoint pt, const std::string& text) {
  // This grid's own cells: the move itself keeps what is not written.
  if (grid_->DropSelection.Left >= 0) return TDropTaken::All;
  int col = -1, row = -1;
  dropCell(pt, col, row);
  if (row < 0 || col < 0) return TDropTaken::None;
  if (row == 0 && grid_->FixedRows() == 1 && grid_->FixedRowAlways()) row = 1;
  // DragOver may ask at every mouse move, so the paste is tried out again only when the target
  // cell changes. This relies on the text staying the same from one DragEnter to the next.
  if (fitCell_ == vcl::TPoint{col, row}) return fit_;
  const bool insert = grid_->DragDropSettings()->OleInsertRows;
  const TPasted fit = grid_->PasteFit(col, row, text, insert ? grid_->PasteSize(text).Y : 0);
  fitCell_ = {col, row};
  // Nothing written must be tested first: such a paste can also have unwritten fields and would
  // otherwise count as a part.
  fit_ = fit.written == 0          ? TDropTaken::None
         : fit.unwritten.empty() ? TDropTaken::All
                                 : TDropTaken::Part;
  return fit_;
}

bool TGridDropTarget::losesDragged(int col, int row, const std::string& text) const {
  const TPasted fit = grid_->PasteFit(col, row, text);
  if (fit.unwritten.empty()) return false;
  std::set<std::pair<int, int>> unwritten;
  for (const vcl::TPoint& p : fit.unwritten) unwritten.insert({p.X, p.Y});
  const std::vector<int>& rows = grid_->DropTextRows;
  const int fields = grid_->DropTextRight - grid_->DropTextLeft + 1;
  const int lines = static_cast<int>(rows.size());
  for (const vcl::TPoint& p : fit.unwritten) {
    // Lines of the text beyond the dragged rows have no source cell that could be lost.
    if (p.Y >= lines) continue;
    // The dragged cell of that field, and the field written there.
    const int f = grid_->DropTextLeft + p.X - col, l = rows[static_cast<size_t>(p.Y)] - row;
    if (f >= 0 && f < fields && l >= 0 && l < lines && !unwritten.count({f, l})) return true;
  }
  return false;
}

TDropTaken TGridDropTarget::DropText(vcl::TPoint pt, const std::string& text) {
  int col = -1, row = -1;
  dropCell(pt, col, row);
  const vcl::TPoint size = PasteSize ? PasteSize(text) : vcl::TPoint{0, 0};
  const bool rowSelect = grid_->Options().Contains(vcl::TGridOption::goRowSelect);
  bool allow = true;
  // The handler sees the cell before row 0 is redirected to row 1, and may get -1 for a point
  // outside the cells.
  if (grid_->OnOleDrop) grid_->OnOleDrop(grid_, row, col, text, allow);
  vcl::TGridRect pasted{-1, -1, -1, -1};
  TPasted wrote;
  // This grid's own cells being dragged out.
  const bool own = grid_->DropSelection.Left >= 0;
  const bool insert = grid_->DragDropSettings()->OleInsertRows && size.Y > 0;
  if (allow && row >= 0 && col >= 0) {
    if (row == 0 && grid_->FixedRows() == 1 && grid_->FixedRowAlways()) row = 1;
    // Needed only when writing over existing rows; inserted rows hold no dragged cell.
    if (own && !insert && losesDragged(col, row, text)) allow = false;
  }
  if (allow && row >= 0 && col >= 0) {
    if (insert) {
      // This grid's cells being dragged out move down with the rows
      // inserted above them. (Written over, they stay where they are:
      // moving them would have the move-drag remove rows that were never
      // dragged.)
      vcl::TGridRect& dragged = grid_->DropSelection;
      if (dragged.Left >= 0 && dragged.Top >= row) {
        dragged.Top += size.Y;
        dragged.Bottom += size.Y;
      }
      // Each row is shifted by itself, because the drop may fall inside the dragged block: rows 4,
      // 5, 6 with 3 lines inserted at row 5 become 4, 8, 9. The move later empties or removes the
      // rows in this list, so it must follow the insertion.
      for (int& r : grid_->DropTextRows)
        if (r >= row) r += size.Y;
      grid_->InsertRows(row, size.Y);
      if (grid_->TopRow() > grid_->FixedRows()) grid_->SetTopRow(grid_->TopRow() + 1);
    }
    if (PasteText) wrote = PasteText(col, row, text);
    const int left = std::max(col, grid_->FixedCols());
    // Gives the same end column in both row modes. With one fixed column, a text of 5 columns
    // pasted at 0 ends at 0 + 5 - 1 = 4, and one of 4 columns pasted at 1 ends at 1 + 4 - 1 = 4.
    const int right = rowSelect ? col + size.X - grid_->FixedCols() : left + size.X - 1;
    // The lower bounds keep the selection at one cell at least when the size is {0, 0}.
    pasted = {left, row, std::max(left, right), row + std::max(0, size.Y - 1)};
    grid_->SetSelection(pasted);
    if (wrote.written > 0 && own) {
      // Records the paste's own column, not the clipped left, because the unwritten fields are
      // counted from it. A column of 0 or more also tells moveLeaves that the drop landed in this
      // grid.
      grid_->DropPastedAt = {col, row};
      grid_->DropPasted = wrote;
    }
  }
  for (TArrowWindow* a : {grid_->ArwL, grid_->ArwD})
    if (a) a->SetVisible(false);
  if (grid_->MoveButton) grid_->MoveButton->SetVisible(false);
  // Fires after a refused drop as well, then with all four bounds at -1.
  if (grid_->OnOleDropped) grid_->OnOleDropped(grid_, pasted);
  if (wrote.written == 0) return TDropTaken::None;
  // An own move counts as complete even with unwritten fields, since moveLeaves keeps those cells.
  // Another sender would remove everything on a move, so it is told about the part.
  return own || wrote.unwritten.empty() ? TDropTaken::All : TDropTaken::Part;
}

bool TGridDropTarget::DropRTF(vcl::TPoint pt, const std::string& rtf) {
  int col = -1, row = -1;
  grid_->ScreenToCell(pt, col, row);
  bool allow = true;
  if (grid_->OnOleDrop) grid_->OnOleDrop(grid_, row, col, rtf, allow);
  const bool took = allow && col >= 0 && row >= 0;
  // The whole rich text goes into the one cell under the mouse; row selection does not change the
  // column here.
  if (took) grid_->SetCellEx(col, row, rtf);
  for (TArrowWindow* a : {grid_->ArwL, grid_->ArwD})
    if (a) a->SetVisible(false);
  return took;
}

bool TGridDropTarget::DropCol(vcl::TPoint pt, int dropCol) {
  int col = -1, row = -1;
  grid_->ScreenToCell(pt, col, row);
  for (TArrowWindow* a : {grid_->ArwD, grid_->ArwU})
    if (a) a->SetVisible(false);
  if (grid_->MoveButton) grid_->MoveButton->SetVisible(false);
  // The target moves no column itself: the handler gets the cell under the mouse and the dragged
  // column. Without a handler nothing happens, and the sender is told so.
  if (!grid_->OnOleDropCol) return false;
  grid_->OnOleDropCol(grid_, row, col, dropCol);
  return true;
}

bool TGridDropTarget::DropFiles(vcl::TPoint, const std::vector<std::string>& files) {
  for (TArrowWindow* a : {grid_->ArwL, grid_->ArwD})
    if (a) a->SetVisible(false);
  // Only a single file is taken.
  if (files.size() != 1) return false;
  const std::string& name = files.front();
  // Only the comparison uses upper case; the handler and the loaders get the name as it came,
  // since a file system may tell case apart.
  const std::string upper = rtl::UpperCase(name);
  bool allow = true, took = false;
  if (upper.find(".CSV") != std::string::npos) {
    // A file belongs to no cell, hence -1, -1. A veto leaves took false, so the drop is answered
    // with no effect.
    if (grid_->OnOleDrop) grid_->OnOleDrop(grid_, -1, -1, name, allow);
    if (allow) grid_->LoadFromCSV(name), took = true;
  }
  if (upper.find(".XLS") != std::string::npos) {
    if (grid_->OnOleDrop) grid_->OnOleDrop(grid_, -1, -1, name, allow);
    if (allow) grid_->LoadFromXLS(name), took = true;
  }
  return took;
}

// ---- registration on the view ----

namespace {

// Registering and revoking both find the filter by this name, so no other direct child of the view
// may bear it.
constexpr const char* kFilterName = "vantorel-grid-drop-target";

vcl::TShiftState shiftOf(Qt::KeyboardModifiers mods) {
  vcl::TShiftState shift;
  if (mods & Qt::ControlModifier) shift.Include(vcl::TShiftStateItem::ssCtrl);
  if (mods & Qt::ShiftModifier) shift.Include(vcl::TShiftStateItem::ssShift);
  if (mods & Qt::AltModifier) shift.Include(vcl::TShiftStateItem::ssAlt);
  return shift;
}

Qt::DropAction actionOf(int effect) {
  switch (effect) {
    case vcl::DROPEFFECT_COPY: return Qt::CopyAction;
    case vcl::DROPEFFECT_MOVE: return Qt::MoveAction;
    case vcl::DROPEFFECT_LINK: return Qt::LinkAction;
    default: return Qt::IgnoreAction;
  }
}

// A child of the view, so Qt deletes it along with the view. The target is a member, so pointers
// to it last only as long as the filter.
class DropFilter : public QObject {
 public:
  DropFilter(QWidget* view, TSmartGrid* grid) : QObject(view), target(grid), view_(view) {
    setObjectName(kFilterName);
  }
  TGridDropTarget target;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: {
        // Qt derives the enter and move events from QDropEvent, so one cast serves all three; the
        // leave event is not one and has its own case.
        auto* d = static_cast<QDropEvent*>(e);
        // The event's position is relative to the view, while the hooks expect screen coordinates
        // for ScreenToCell.
        const QPoint global = view_->mapToGlobal(d->position().toPoint());
        const vcl::TPoint pt{global.x(), global.y()};
        const vcl::TShiftState shift = shiftOf(d->modifiers());
        int effect = vcl::DROPEFFECT_NONE;
        msg::guarded("grid drop", [&] {
          // An enter taking the data is accepted wherever it happens: Qt
          // sends the moves that follow (the first at once) only then,
          // and they say where a drop may go.
          if (e->type() == QEvent::DragEnter) {
            target.DragEnter(d->mimeData(), shift, pt, effect);
          } else if (e->type() == QEvent::DragMove) {
            target.DragOver(shift, pt, effect);
          } else {
            target.Drop(d->mimeData(), shift, pt, effect);
          }
        });
        if (effect == vcl::DROPEFFECT_NONE) {
          d->ignore();
        } else {
          // accept() keeps the action set here; acceptProposedAction() would put the sender's
          // proposal back in its place.
          d->setDropAction(actionOf(effect));
          d->accept();
        }
        // True even for an ignored drag, so the view's own handlers do not answer it a second
        // time.
        return true;
      }
      case QEvent::DragLeave:
        msg::guarded("grid drop", [&] { target.DragLeave(); });
        return true;
      default:
        return false;
    }
  }

 private:
  QWidget* view_;
};

}  // namespace

TGridDropTarget* RegisterGridDropTarget(TSmartGrid& grid) {
  QWidget* view = grid.View();
  if (!view) return nullptr;
  // A second registration returns the existing target, keeping any PasteSize or PasteText put into
  // it.
  if (auto* existing = view->findChild<DropFilter*>(kFilterName, Qt::FindDirectChildrenOnly))
    return &existing->target;
  auto* filter = new DropFilter(view, &grid);
  view->installEventFilter(filter);
  view->setAcceptDrops(true);
  return &filter->target;
}

void RevokeGridDropTarget(TSmartGrid& grid) {
  QWidget* view = grid.View();
  if (!view) return;
  if (auto* existing = view->findChild<DropFilter*>(kFilterName, Qt::FindDirectChildrenOnly)) {
    view->removeEventFilter(existing);
    // Deletes at once, so pointers from RegisterGridDropTarget become invalid, and this must not
    // run from inside one of the target's own hooks.
    delete existing;
    view->setAcceptDrops(false);
  }
}

void TSmartGrid::CreateViewTree() {
  // The base call comes first because the filter needs a view to sit on. The setting is read only
  // here, so switching it on later does not register by itself through this method.
  TBaseGrid::CreateViewTree();
  if (View() && DragDropSettings()->OleDropTarget()) RegisterGridDropTarget(*this);
}

}  // namespace grid
