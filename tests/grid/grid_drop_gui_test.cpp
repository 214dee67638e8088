// Drops of other programs onto a shown grid, as Qt delivers them to its
// view: a dropped CSV file loaded, two files ignored, a spreadsheet's
// message, the arrows' places, inserted rows and a refused drop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include "grid/grid_drop_target.h"
#include "tests/grid/grid_form_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace grid;
using grid_test::GridOnForm;

class GridDrop : public GridOnForm {
 protected:
  void SetUp() override {
    GridOnForm::SetUp();
    target = RegisterGridDropTarget(*g);
    ASSERT_NE(target, nullptr);
  }
  // Enter, move and drop at the client point (x, y); the drop's action.
  Qt::DropAction drop(QMimeData& data, int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier,
                      bool release = true) {
    QWidget* view = g->View();
    const QPointF at(x, y);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
    QApplication::sendEvent(view, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
    QApplication::sendEvent(view, &move);
    if (!release) return move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
    QApplication::sendEvent(view, &dropped);
    ProcessMessages();
    return dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
  }
  static QMimeData* uris(const std::string& list) {
    auto* data = new QMimeData;
    data->setData(kMimeUriList, QByteArray::fromStdString(list));
    return data;
  }
  TGridDropTarget* target = nullptr;
  testing_support::TempDir dir;
};

TEST_F(GridDrop, ADroppedCsvFileLoadsTwoFilesDoNothing) {
  const std::string csv = dir.write("DATA.CSV", "x;y;z\n1;2;3\n").string();
  std::unique_ptr<QMimeData> two(uris("file://" + csv + "\r\nfile://" + csv + "\r\n"));
  const vcl::TPoint at = centre(1, 2);
  EXPECT_EQ(drop(*two, at.X, at.Y), Qt::IgnoreAction);
  EXPECT_EQ(g->GetCellEx(0, 0), "Head 0");
  std::unique_ptr<QMimeData> one(uris("file://" + csv + "\r\n"));
  std::vector<std::string> dropped;
  g->OnOleDrop = [&](vcl::TObject*, int row, int col, const std::string& name, bool&) {
    EXPECT_EQ(row, -1);
    EXPECT_EQ(col, -1);
    dropped.push_back(name);
  };
  EXPECT_EQ(drop(*one, at.X, at.Y), Qt::CopyAction);  // the file stays where it is
  EXPECT_EQ(dropped, std::vector<std::string>{csv});
  EXPECT_EQ(g->GetCellEx(0, 0), "x");
  EXPECT_EQ(g->GetCellEx(2, 1), "3");
  EXPECT_EQ(g->RowCount(), 2);
}

TEST_F(GridDrop, ASpreadsheetSaysThereIsNoServer) {
  const std::string xls = dir.write("Book.xls", "not a book").string();
  std::unique_ptr<QMimeData> one(uris("file://" + xls + "\r\n"));
  ExpectMessageBox("Excel OLE server not found", vcl::mrOk);
  const vcl::TPoint at = centre(1, 2);
  drop(*one, at.X, at.Y);
  EXPECT_EQ(ShownBoxes().size(), 1u);
}

TEST_F(GridDrop, ArrowsShowWhereTheDropGoes) {
  QMimeData text;
  text.setData(kMimeText, "a\tb");
  const vcl::TPoint at = centre(2, 3);
  EXPECT_EQ(drop(text, at.X, at.Y, Qt::NoModifier, false), Qt::MoveAction);
  ASSERT_TRUE(g->ArwL->Visible());
  const vcl::TRect cell = g->CellRect(2, 3);
  const vcl::TPoint expected = g->ClientToScreen({cell.Left - 12, cell.Top});
  EXPECT_EQ(g->ArwL->Left(), expected.X);
  EXPECT_EQ(g->ArwL->Top(), expected.Y);
  // A fixed row takes no text.
  const vcl::TPoint header = centre(2, 0);
  EXPECT_EQ(drop(text, header.X, header.Y, Qt::NoModifier, false), Qt::IgnoreAction);
  EXPECT_FALSE(g->ArwL->Visible());
  // A column drag shows its arrows over and under a header of a data column.
  g->DragDropSettings()->SetOleDropTarget(true);
  target->AcceptCols = true;
  QMimeData column;
  column.setData(kMimeGridColumn, QByteArray("\x02\0\0\0", 4));
  EXPECT_EQ(drop(column, header.X, header.Y, Qt::NoModifier, false), Qt::MoveAction);
  const vcl::TRect head = g->CellRect(2, 0);
  EXPECT_TRUE(g->ArwD->Visible());
  EXPECT_EQ(g->ArwD->Top(), g->ClientToScreen({head.Left, head.Top - 8}).Y);
  EXPECT_EQ(g->ArwU->Top(), g->ClientToScreen({head.Left, head.Bottom}).Y);
  RenderToPng(*form, "grid_drop_column_arrows");
  std::vector<int> cols;
  g->OnOleDropCol = [&](vcl::TObject*, int, int col, int dropCol) { cols = {col, dropCol}; };
  drop(column, header.X, header.Y);
  EXPECT_EQ(cols, (std::vector<int>{2, 2}));
  EXPECT_FALSE(g->ArwD->Visible());
}

TEST_F(GridDrop, TextIsPastedIntoInsertedRows) {
  std::vector<std::tuple<int, int, std::string>> pastes;
  target->PasteSize = [](const std::string&) { return vcl::TPoint{2, 1}; };
  target->PasteText = [&](int col, int row, const std::string& text) {
    pastes.emplace_back(col, row, text);
    return TPasted{2, {}};
  };
  g->DragDropSettings()->OleInsertRows = true;
  vcl::TGridRect reported{};
  g->OnOleDropped = [&](vcl::TObject*, vcl::TGridRect r) { reported = r; };
  QMimeData text;
  text.setData(kMimeText, "a\tb\r\n");
  const vcl::TPoint at = centre(1, 5);
  drop(text, at.X, at.Y);
  EXPECT_EQ(g->RowCount(), 41);
  EXPECT_EQ(g->GetCellEx(1, 6), "r5c1");  // moved down by the inserted row
  ASSERT_EQ(pastes.size(), 1u);
  EXPECT_EQ(pastes[0], std::make_tuple(1, 5, std::string("a\tb\r\n")));
  EXPECT_EQ(reported, (vcl::TGridRect{1, 5, 2, 5}));
  // A handler that refuses: nothing pasted.
  g->OnOleDrop = [](vcl::TObject*, int, int, const std::string&, bool& allow) { allow = false; };
  drop(text, at.X, at.Y);
  EXPECT_EQ(pastes.size(), 1u);
  EXPECT_EQ(g->RowCount(), 41);
}

// Text that fits only in part (the grid not growing) is answered as a
// copy, while the drag moves over the cell and at the drop, so a sender
// that removes what it moved keeps it; the fields that fit are written.
TEST_F(GridDrop, TextTakenInPartIsACopy) {
  struct Case {
    const char* name;
    bool grows;
    Qt::DropAction action;
    std::vector<std::string> row9;  // columns 4..5 after
    int colCount;
  };
  const std::vector<Case> cases = {
      {"the grid not growing", false, Qt::CopyAction, {"X1", "X2"}, 6},
      {"the grid growing", true, Qt::MoveAction, {"X1", "X2"}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g->SetRowCount(10);
    g->SetColCount(6);
    g->Navigation()->AllowClipboardAlways = true;
    g->Navigation()->AllowClipboardColGrow = c.grows;
    g->Navigation()->AllowClipboardRowGrow = c.grows;
    QMimeData text;
    text.setData(kMimeText, "X1\tX2\tX3\nY1\tY2\tY3");
    const vcl::TPoint at = centre(4, 9);
    EXPECT_EQ(drop(text, at.X, at.Y, Qt::NoModifier, false), c.action);
    EXPECT_EQ(drop(text, at.X, at.Y), c.action);
    EXPECT_EQ((std::vector<std::string>{g->GetCellEx(4, 9), g->GetCellEx(5, 9)}), c.row9);
    EXPECT_EQ(g->ColCount(), c.colCount);
    // Row 10, cut off by the count and back when it grows.
    EXPECT_EQ(g->GetCellEx(4, 10), c.grows ? "Y1" : "r10c4");
  }
}

}  // namespace
