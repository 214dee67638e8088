// Cells and headers dragged out of a shown grid with the mouse, through a
// drag service that records the offer and answers the drop's effect: what
// a move leaves behind, a header's column, a move-drag within one grid,
// and the drop target setting.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <functional>

#include "grid/grid_drag_drop.h"
#include "grid/grid_markers.h"
#include "tests/grid/grid_form_fixture.h"

namespace {

using namespace grid;
using grid_test::GridOnForm;

// Records what a drag offers; answers `answer`, after `during` ran (the
// drop of the test, while the drag is on).
struct RecordingService : vcl::TOleDragService {
  int answer = vcl::DROPEFFECT_NONE;
  std::function<void(QMimeData&)> during;
  std::vector<std::string> formats;
  std::string text, rtf;
  int column = -1, okEffects = 0, calls = 0;
  int Exec(std::unique_ptr<QMimeData> data, int ok, QWidget*) override {
    ++calls;
    for (const QString& f : data->formats()) formats.push_back(f.toStdString());
    text = data->data(kMimeText).toStdString();
    rtf = data->data(kMimeRTF).toStdString();
    const QByteArray col = data->data(kMimeGridColumn);
    if (col.size() == 4) column = static_cast<unsigned char>(col[0]);
    okEffects = ok;
    if (during) during(*data);
    return answer;
  }
};

class GridDragOut : public GridOnForm {
 protected:
  void SetUp() override {
    GridOnForm::SetUp();
    g->recordDrags = false;
    g->DragDropSettings()->OleDropSource = true;
    g->OnOleDragStop = [this](vcl::TObject*, int effect) { stops.push_back(effect); };
    vcl::SetOleDragService(&service);
  }
  void TearDown() override {
    vcl::SetOleDragService(nullptr);
    SetRTFAware(false);
    GridOnForm::TearDown();
  }
  // A fresh grid and service for the next case of a table.
  void restart() {
    TearDown();
    SetUp();
    service = RecordingService{};
    stops.clear();
  }
  // Presses on the cell and moves the held mouse: the drag starts.
  void dragFrom(int col, int row) {
    const vcl::TPoint at = centre(col, row);
    PressAt(*g, at.X, at.Y);
    MoveTo(*g, at.X + 10, at.Y, true);
    ReleaseAt(*g, at.X + 10, at.Y);
  }
  // The drag dropped at the client point `at` of this grid, the drag
  // loop answering what the drop answered.
  void dropWithin(vcl::TPoint at) {
    service.during = [this, at](QMimeData& data) {
      QWidget* view = g->View();
      const auto actions = Qt::CopyAction | Qt::MoveAction;
      QDragEnterEvent enter(QPoint(at.X, at.Y), actions, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(view, &enter);
      QDropEvent drop(QPointF(at.X, at.Y), actions, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(view, &drop);
      service.answer = !drop.isAccepted()                    ? vcl::DROPEFFECT_NONE
                       : drop.dropAction() == Qt::MoveAction ? vcl::DROPEFFECT_MOVE
                                                             : vcl::DROPEFFECT_COPY;
    };
  }
  // Column 1 of rows 1..n.
  std::vector<std::string> column1(int n) const {
    std::vector<std::string> texts;
    for (int r = 1; r <= n; ++r) texts.push_back(g->GetCellEx(1, r));
    return texts;
  }
  RecordingService service;
  std::vector<int> stops;
};

TEST_F(GridDragOut, WhatTheDropsEffectLeavesBehind) {
  struct Case {
    const char* name;
    int answer;
    bool removeRows, disjunct;
    std::string offered;
    int rowCount;
    std::vector<std::pair<vcl::TPoint, std::string>> cells;  // (col, row), text
  };
  const std::string block = "r2c2\tr2c3\r\nr3c2\tr3c3\r\n";
  const std::vector<Case> cases = {
      {"cancelled", vcl::DROPEFFECT_NONE, true, false, block, 40, {{{2, 2}, "r2c2"}}},
      {"copied", vcl::DROPEFFECT_COPY, true, false, block, 40, {{{2, 2}, "r2c2"}, {{3, 3}, "r3c3"}}},
      {"moved, cells emptied", vcl::DROPEFFECT_MOVE, false, false, block, 40,
       {{{2, 2}, ""}, {{3, 3}, ""}, {{1, 2}, "r2c1"}, {{4, 3}, "r3c4"}, {{2, 4}, "r4c2"}}},
      {"moved, rows removed", vcl::DROPEFFECT_MOVE, true, false, block, 38,
       {{{1, 1}, "r1c1"}, {{1, 2}, "r4c1"}, {{2, 2}, "r4c2"}}},
      {"moved, marked rows removed", vcl::DROPEFFECT_MOVE, true, true,
       "r2c1\tr2c2\tr2c3\tr2c4\tr2c5\r\nr5c1\tr5c2\tr5c3\tr5c4\tr5c5\r\n", 38,
       {{{1, 2}, "r3c1"}, {{1, 4}, "r6c1"}}},
      // The cells of the rows whose text went, not those of the selection.
      {"moved, marked rows emptied", vcl::DROPEFFECT_MOVE, false, true,
       "r2c1\tr2c2\tr2c3\tr2c4\tr2c5\r\nr5c1\tr5c2\tr5c3\tr5c4\tr5c5\r\n", 40,
       {{{1, 2}, ""}, {{5, 5}, ""}, {{1, 5}, ""}, {{1, 3}, "r3c1"}, {{0, 5}, "r5c0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    service.answer = c.answer;
    g->DragDropSettings()->OleRemoveRows = c.removeRows;
    std::vector<int> starts;
    g->OnOleDragStart = [&](vcl::TObject*, int row, int col) { starts = {row, col}; };
    if (c.disjunct) {
      g->SetOptions(g->Options() + vcl::TGridOptions{vcl::TGridOption::goRowSelect});
      g->MouseActions()->DisjunctRowSelect = true;
      g->SetRowSelect(2, true);
      g->SetRowSelect(5, true);
    } else {
      g->SetSelection(vcl::TGridRect{2, 2, 3, 3});
    }
    dragFrom(2, 2);
    EXPECT_EQ(starts, (std::vector<int>{2, 2}));
    EXPECT_EQ(service.text, c.offered);
    EXPECT_EQ(service.okEffects, vcl::DROPEFFECT_COPY | vcl::DROPEFFECT_MOVE);
    EXPECT_EQ(service.formats, std::vector<std::string>{kMimeText});
    EXPECT_EQ(g->RowCount(), c.rowCount);
    for (const auto& [cell, text] : c.cells) EXPECT_EQ(g->GetCellEx(cell.X, cell.Y), text);
    EXPECT_EQ(stops, c.answer ? std::vector<int>{c.answer} : std::vector<int>{});
    EXPECT_EQ(g->DropSelection.Left, -1);
  }
}

TEST_F(GridDragOut, RichTextAndHeaders) {
  // With rich text on, the pressed cell's own text goes as the rich text.
  g->DragDropSettings()->SetOleDropRTF(true);
  EXPECT_TRUE(RTFAware());
  g->SetSelection(vcl::TGridRect{2, 2, 3, 2});
  service.answer = vcl::DROPEFFECT_COPY;
  dragFrom(3, 2);
  EXPECT_EQ(service.formats, (std::vector<std::string>{kMimeText, kMimeRTF}));
  EXPECT_EQ(service.rtf, "r2c3");

  // A header offers its column, the floating header showing it meanwhile.
  bool headerShown = false;
  std::string caption;
  service.during = [&](QMimeData&) {
    headerShown = g->MoveButton->Visible();
    caption = g->MoveButton->Caption();
  };
  service.formats.clear();
  service.answer = vcl::DROPEFFECT_MOVE;
  dragFrom(4, 0);
  EXPECT_EQ(service.formats, std::vector<std::string>{kMimeGridColumn});
  EXPECT_EQ(service.column, 4);
  EXPECT_TRUE(headerShown);
  EXPECT_EQ(caption, "Head 4");
  EXPECT_FALSE(g->MoveButton->Visible());
  EXPECT_EQ(stops, (std::vector<int>{vcl::DROPEFFECT_COPY, vcl::DROPEFFECT_MOVE}));
  EXPECT_EQ(g->GetCellEx(4, 0), "Head 4");
  // Refused by OnOleDrag: no drag.
  g->OnOleDrag = [](vcl::TObject*, int, int, std::string, bool& allow) { allow = false; };
  const int calls = service.calls;
  dragFrom(3, 2);
  EXPECT_EQ(service.calls, calls);
}

// Cells dragged within the grid and dropped on (2, to), the drag loop
// answering what the drop answered: a move takes them away from where they
// were, but not where the drop wrote them, and a drop that took nothing
// leaves them.
TEST_F(GridDragOut, MoveDragWithinTheGrid) {
  struct Case {
    const char* name;
    bool rows, insertRows, takes;  // rows: whole rows 5 and 6, removed on a move
    int to;
    std::vector<std::string> column1;  // rows 1..9 after
    int rowCount;
    std::vector<std::string> row5;  // columns 1..3 after
  };
  const std::vector<std::string> kept{"r1c1", "r2c1", "r3c1", "r4c1", "r5c1",
                                      "r6c1", "r7c1", "r8c1", "r9c1"};
  const std::vector<Case> cases = {
      {"inserted above", true, true, true, 2,
       {"r1c1", "r5c1", "r6c1", "r2c1", "r3c1", "r4c1", "r7c1", "r8c1", "r9c1"}, 40, {}},
      {"inserted below", true, true, true, 9,
       {"r1c1", "r2c1", "r3c1", "r4c1", "r7c1", "r8c1", "r5c1", "r6c1", "r9c1"}, 40, {}},
      // Written over rows 2 and 3: the rows dragged are the ones removed,
      // not the two below them.
      {"written over", true, false, true, 2,
       {"r1c1", "r5c1", "r6c1", "r4c1", "r7c1", "r8c1", "r9c1", "r10c1", "r11c1"}, 38, {}},
      // Written over rows 6 and 7: row 6 holds what was dropped, so only
      // row 5 goes.
      {"written over themselves", true, false, true, 6,
       {"r1c1", "r2c1", "r3c1", "r4c1", "r5c1", "r6c1", "r8c1", "r9c1", "r10c1"}, 39, {}},
      {"taken nowhere", true, false, false, 2, kept, 40, {}},
      // Inserted between rows 5 and 6: row 6 moved down by the two rows
      // is removed with row 5, so the rows read as they were.
      {"inserted inside them", true, true, true, 6, kept, 40, {}},
      // (1, 5) and (2, 5) written one cell to the right: (1, 5) is emptied.
      {"cells written over themselves", false, false, true, 5, {}, 40, {"", "r5c1", "r5c2"}},
      {"cells taken nowhere", false, false, false, 8, kept, 40, {"r5c1", "r5c2", "r5c3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    if (c.rows) g->SetOptions(g->Options() + vcl::TGridOptions{vcl::TGridOption::goRowSelect});
    g->Navigation()->AllowClipboardAlways = c.takes;
    g->DragDropSettings()->OleRemoveRows = c.rows;
    g->DragDropSettings()->OleInsertRows = c.insertRows;
    g->DragDropSettings()->SetOleDropTarget(true);
    g->SetSelection(c.rows ? vcl::TGridRect{1, 5, 5, 6} : vcl::TGridRect{1, 5, 2, 5});
    dropWithin(centre(2, c.to));
    dragFrom(c.rows ? 2 : 1, 5);
    EXPECT_EQ(service.answer, c.takes ? vcl::DROPEFFECT_MOVE : vcl::DROPEFFECT_NONE);
    if (!c.column1.empty()) {
      EXPECT_EQ(column1(9), c.column1);
    }
    EXPECT_EQ(g->RowCount(), c.rowCount);
    if (!c.row5.empty()) {
      EXPECT_EQ(
          (std::vector<std::string>{g->GetCellEx(1, 5), g->GetCellEx(2, 5), g->GetCellEx(3, 5)}),
          c.row5);
    }
    EXPECT_EQ(stops, c.takes ? std::vector<int>{vcl::DROPEFFECT_MOVE} : std::vector<int>{});
  }
}

// Cells moved within a grid that does not grow, dropped where only some
// of them fit: the cells whose text was written are emptied (rows whose
// text was written whole removed), the others keep theirs. Where a cell
// whose text finds no cell would be written over, nothing is dropped.
TEST_F(GridDragOut, AMoveTakenInPartWithinTheGrid) {
  struct Case {
    const char* name;
    bool rows;  // rows 5 and 6 with OleRemoveRows, else (3, 5)-(5, 5)
    vcl::TPoint to;
    int answer, rowCount;
    std::vector<std::pair<vcl::TPoint, std::string>> cells;  // (col, row), text
  };
  const std::vector<Case> cases = {
      // Row 5 goes to row 9, row 6 finds none: only row 5 is removed.
      {"rows past the last row", true, {2, 9}, vcl::DROPEFFECT_MOVE, 9,
       {{{1, 5}, "r6c1"}, {{5, 5}, "r6c5"}, {{1, 7}, "r8c1"}, {{1, 8}, "r5c1"}, {{5, 8}, "r5c5"}}},
      // r5c3 and r5c4 go to (4, 7) and (5, 7), r5c5 finds no column.
      {"cells past the last column", false, {4, 7}, vcl::DROPEFFECT_MOVE, 10,
       {{{3, 5}, ""}, {{4, 5}, ""}, {{5, 5}, "r5c5"}, {{2, 5}, "r5c2"}, {{3, 7}, "r7c3"},
        {{4, 7}, "r5c3"}, {{5, 7}, "r5c4"}}},
      // r5c4 would go over r5c5, which finds no column.
      {"cells over themselves past the last column", false, {4, 5}, vcl::DROPEFFECT_NONE, 10,
       {{{3, 5}, "r5c3"}, {{4, 5}, "r5c4"}, {{5, 5}, "r5c5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    g->SetRowCount(10);
    if (c.rows) g->SetOptions(g->Options() + vcl::TGridOptions{vcl::TGridOption::goRowSelect});
    g->Navigation()->AllowClipboardAlways = true;
    g->Navigation()->AllowClipboardColGrow = false;
    g->Navigation()->AllowClipboardRowGrow = false;
    g->DragDropSettings()->OleRemoveRows = c.rows;
    g->DragDropSettings()->SetOleDropTarget(true);
    g->SetSelection(c.rows ? vcl::TGridRect{1, 5, 5, 6} : vcl::TGridRect{3, 5, 5, 5});
    dropWithin(centre(c.to.X, c.to.Y));
    dragFrom(c.rows ? 2 : 3, 5);
    EXPECT_EQ(service.answer, c.answer);
    EXPECT_EQ(g->RowCount(), c.rowCount);
    EXPECT_EQ(g->ColCount(), 6);
    for (const auto& [cell, text] : c.cells)
      EXPECT_EQ(g->GetCellEx(cell.X, cell.Y), text) << cell.X << ", " << cell.Y;
  }
}

TEST_F(GridDragOut, TheDropTargetSetting) {
  QWidget* view = g->View();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->acceptDrops());
  g->DragDropSettings()->SetOleDropTarget(true);
  EXPECT_TRUE(view->acceptDrops());
  g->DragDropSettings()->SetOleDropTarget(false);
  EXPECT_FALSE(view->acceptDrops());
  // Set before the grid has a window: it takes drops once it has one, and
  // the registration goes with the window.
  auto* late = new TSmartGrid(form);
  late->DragDropSettings()->SetOleDropTarget(true);
  EXPECT_TRUE(late->DragDropSettings()->OleDropTarget());
  late->SetParent(form);
  late->SetBounds(0, 0, 100, 100);
  ProcessMessages();
  ASSERT_NE(late->View(), nullptr);
  EXPECT_TRUE(late->View()->acceptDrops());
  late->Free();
  ProcessMessages();
}

}  // namespace
