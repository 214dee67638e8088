// The smart grid's mouse through its widget: fitting a column by a double
// click on its header border, clicks and the header-click sort's seam,
// disjunct row selection, links, the drag to other programs, sizing the
// fixed column, check box, radio, node and button cells, the fixed-cell
// selection cursors, the enhanced column drag and the sizing hint.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "grid/grid_bitmaps.h"
#include "grid/open_anchor.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/core/string_list.h"
#include "tests/grid/grid_form_fixture.h"

namespace {

using namespace grid;
using grid_test::GridOnForm;
using vcl::TGridOption;
using vcl::TGridOptions;
using vcl::TGridRect;

class GridMouse : public GridOnForm {
 protected:
  // The width that fits column col: its widest text, the lines and 4.
  int fittedWidth(int col) {
    int widest = 0;
    for (int r = 0; r < g->RowCount(); ++r)
      widest = std::max(widest, g->GetCellTextSize(col, r).cx);
    return widest + 2 * g->GridLineWidth() + 4;
  }
  // Where the link text of a cell begins (the renderer's rectangle is the
  // cell moved in by 2), a few pixels into its first letter.
  vcl::TPoint linkStart(int col, int row) {
    const vcl::TRect r = g->CellRect(col, row);
    return {r.Left + 4, r.Top + 8};
  }
  static vcl::TStringList* options(std::initializer_list<const char*> texts) {
    auto* list = new vcl::TStringList();
    for (const char* t : texts) list->Add(t);
    return list;
  }
};

TEST_F(GridMouse, DoubleClickOnAHeaderBorderFitsTheColumn) {
  g->SetOptions(g->Options() + TGridOptions{TGridOption::goColSizing});
  g->SetCellEx(2, 7, "a much longer text than the others of column two");
  int doubleClicks = 0;
  std::vector<std::pair<int, int>> cells;
  g->OnDblClick = [&](vcl::TObject*) { ++doubleClicks; };
  g->OnDblClickCell = [&](vcl::TObject*, int row, int col) { cells.emplace_back(row, col); };
  const int fitted = fittedWidth(2);
  ASSERT_GT(fitted, 64);

  vcl::TRect header = g->CellRect(2, 0);
  DblClickAt(*g, header.Right, header.Top + 5);  // between headers 2 and 3
  EXPECT_EQ(g->ColWidths(2), fitted);
  g->SetColWidths(2, 30);
  header = g->CellRect(3, 0);
  DblClickAt(*g, header.Left + 2, header.Top + 5);  // the column left of the border
  EXPECT_EQ(g->ColWidths(2), fitted);
  // Left of the first column there is only the fixed one: nothing fits.
  header = g->CellRect(1, 0);
  DblClickAt(*g, header.Left + 1, header.Top + 5);
  EXPECT_EQ(g->ColWidths(0), 64);
  EXPECT_EQ(doubleClicks, 0);
  EXPECT_TRUE(cells.empty());

  const vcl::TPoint p = centre(3, 5);
  DblClickAt(*g, p.X, p.Y);
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{5, 3}}));
}

TEST_F(GridMouse, ClicksAndTheHeaderSort) {
  g->SetOptions(g->Options() + TGridOptions{TGridOption::goColSizing, TGridOption::goColMoving});
  int clicks = 0, sized = 0;
  g->OnClick = [&](vcl::TObject*) { ++clicks; };
  g->OnEndColumnSize = [&](vcl::TObject*, int) { ++sized; };
  const vcl::TRect h = g->CellRect(3, 0);
  const int y = h.Top + 5;

  ClickAt(*g, (h.Left + h.Right) / 2, y);
  EXPECT_EQ(clicks, 1);
  ASSERT_EQ(g->sorts.size(), 1u);
  EXPECT_EQ(g->sorts.back(), (std::array<int, 4>{3, 0, 3, 0}));
  // On a sizing edge (up to 3 pixels inside the border, where the sort
  // declines clicks too) the release ends a sizing: no click.
  for (int x : {h.Right - 3, h.Right, h.Left + 2}) {
    MoveTo(*g, x, y);
    EXPECT_EQ(g->ShownCursor(), vcl::crHSplit);
    ClickAt(*g, x, y);
  }
  EXPECT_EQ(clicks, 1);
  MoveTo(*g, h.Right - 5, y);
  ClickAt(*g, h.Right - 5, y);
  EXPECT_EQ(clicks, 2);
  const size_t before = g->sorts.size();
  // A sizing or a move asks for no sort.
  DragTo(*g, h.Right, y, h.Right + 30, y);
  EXPECT_EQ(g->ColWidths(3), 94);
  EXPECT_EQ(sized, 1);
  const vcl::TPoint from = centre(3, 0), to = centre(5, 0);
  DragTo(*g, from.X, from.Y, to.X, to.Y);
  EXPECT_EQ(g->GetCellEx(5, 0), "Head 3");
  EXPECT_EQ(g->sorts.size(), before);
  // Nor does a click on a fixed column, unless the sort settings say so.
  ClickAt(*g, centre(0, 0).X, centre(0, 0).Y);
  EXPECT_EQ(g->sorts.size(), before);
  g->SortSettings()->FixedCols = true;
  ClickAt(*g, centre(0, 0).X, centre(0, 0).Y);
  EXPECT_EQ(g->sorts.size(), before + 1);
}

TEST_F(GridMouse, DisjunctRowSelection) {
  g->MouseActions()->DisjunctRowSelect = true;
  g->SetRowSelect(3, true);
  g->SetRowSelect(5, true);
  const vcl::TShiftState ctrl{vcl::TShiftStateItem::ssCtrl};
  ClickAt(*g, centre(2, 4).X, centre(2, 4).Y);  // without Ctrl: only the clicked row
  EXPECT_FALSE(g->GetRowSelect(3));
  EXPECT_TRUE(g->GetRowSelect(4));
  EXPECT_FALSE(g->GetRowSelect(5));
  ClickAt(*g, centre(2, 7).X, centre(2, 7).Y, ctrl);
  EXPECT_TRUE(g->GetRowSelect(4));
  EXPECT_TRUE(g->GetRowSelect(7));
  // Ctrl on a marked row unmarks it when the button comes up.
  PressAt(*g, centre(2, 4).X, centre(2, 4).Y, ctrl);
  ReleaseAt(*g, centre(2, 4).X, centre(2, 4).Y, ctrl);
  EXPECT_FALSE(g->GetRowSelect(4));
  EXPECT_TRUE(g->GetRowSelect(7));
  EXPECT_TRUE(g->IsSelected(2, 7));
  EXPECT_FALSE(g->IsSelected(2, 4));
  EXPECT_FALSE(g->IsSelected(0, 7));  // fixed cells never
}

TEST_F(GridMouse, LinksLeaveOnlyThroughTheDoorAndCellLinksStayInTheGrid) {
  std::vector<std::string> opened;
  const TUrlHandler previous =
      SetUrlHandler([&](const std::string& url) { opened.push_back(url); });
  g->SetColWidths(1, 200);
  g->SetCellEx(1, 2, "<a href=\"https://example.org/x\">web page</a>");
  g->SetCellEx(1, 3, "<a href=\"file:///etc/passwd\">password file</a>");
  g->SetCellEx(1, 4, "<a href=\"cell://R9C4\">jump there</a>");
  g->SetCellEx(2, 5, "https://example.org/plain");
  const struct {
    int col, row;
    std::vector<std::string> opened;
    int col2, row2;  // the current cell after the click
  } cases[] = {
      {1, 2, {"https://example.org/x"}, 1, 1},
      {1, 3, {}, 1, 1},
      {1, 4, {}, 4, 9},
  };
  g->SetCol(1);
  g->SetRow(1);
  for (const auto& c : cases) {
    opened.clear();
    g->SetCol(1);
    g->SetRow(1);
    const vcl::TPoint p = linkStart(c.col, c.row);
    ClickAt(*g, p.X, p.Y);
    EXPECT_EQ(opened, c.opened) << "row " << c.row;
    EXPECT_EQ(g->Col(), c.col2) << "row " << c.row;
    EXPECT_EQ(g->Row(), c.row2) << "row " << c.row;
  }
  bool refusedLogged = false;
  for (const std::string& line : LogLines())
    refusedLogged |= line.find("Link not opened") != std::string::npos &&
                     line.find("file:///etc/passwd") != std::string::npos;
  EXPECT_TRUE(refusedLogged);

  // A plain web address is a link only with URLShow.
  opened.clear();
  ClickAt(*g, linkStart(2, 5).X, linkStart(2, 5).Y);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(g->Row(), 5);
  g->SetURLShow(true);
  ClickAt(*g, linkStart(2, 5).X, linkStart(2, 5).Y);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/plain"}));

  // A handler that keeps the click to itself: nothing opens, nothing moves.
  std::string seen;
  g->OnAnchorClick = [&](vcl::TObject*, int, int, std::string anchor, bool& autoHandle) {
    seen = anchor;
    autoHandle = false;
  };
  opened.clear();
  g->SetRow(1);
  ClickAt(*g, linkStart(1, 4).X, linkStart(1, 4).Y);
  EXPECT_EQ(seen, "cell://R9C4");
  EXPECT_EQ(g->Row(), 1);
  ClickAt(*g, linkStart(1, 2).X, linkStart(1, 2).Y);
  EXPECT_TRUE(opened.empty());
  SetUrlHandler(previous);
}

TEST_F(GridMouse, LinksRaiseEnterAndExitAndShowTheHand) {
  g->SetColWidths(1, 240);
  g->SetCellEx(1, 5, "<a href=\"a\">one</a> <a href=\"b\">two</a>");
  std::vector<std::string> events;
  g->OnAnchorEnter = [&](vcl::TObject*, int, int, std::string a) {
    events.push_back("enter " + a);
  };
  g->OnAnchorExit = [&](vcl::TObject*, int, int, std::string a) { events.push_back("exit " + a); };
  vcl::TCanvas* canvas = g->Canvas();
  canvas->SetFont(*g->Font());
  const vcl::TRect r = g->CellRect(1, 5);
  const int y = r.Top + 8, x0 = r.Left + 2;
  MoveTo(*g, x0 + canvas->TextWidth("one") / 2, y);
  EXPECT_EQ(g->ShownCursor(), vcl::crHandPoint);
  MoveTo(*g, x0 + canvas->TextWidth("one ") + canvas->TextWidth("two") / 2, y);
  MoveTo(*g, x0 + 200, y);
  EXPECT_EQ(g->ShownCursor(), vcl::crDefault);
  EXPECT_EQ(events, (std::vector<std::string>{"enter a", "enter b", "exit "}));
}

TEST_F(GridMouse, DragsOfSelectedCells) {
  g->DragDropSettings()->OleDropSource = true;
  std::string dragged;
  bool allow = false;
  g->OnOleDrag = [&](vcl::TObject*, int, int, std::string data, bool& a) {
    dragged = data;
    a = allow;
  };
  // Refused: the press becomes a range selection.
  g->SetSelection(TGridRect{2, 2, 2, 2});
  PressAt(*g, centre(2, 2).X, centre(2, 2).Y);
  MoveTo(*g, centre(2, 2).X + 10, centre(2, 2).Y, true);
  MoveTo(*g, centre(3, 5).X, centre(3, 5).Y, true);
  ReleaseAt(*g, centre(3, 5).X, centre(3, 5).Y);
  EXPECT_EQ(dragged, "r2c2");
  EXPECT_EQ(g->Selection(), (TGridRect{2, 2, 3, 5}));
  EXPECT_TRUE(g->drags.empty());
  // Allowed: the drag to other programs starts.
  allow = true;
  PressAt(*g, centre(3, 4).X, centre(3, 4).Y);
  MoveTo(*g, centre(3, 4).X + 10, centre(3, 4).Y, true);
  ReleaseAt(*g, centre(3, 4).X + 10, centre(3, 4).Y);
  EXPECT_EQ(g->drags, (std::vector<std::pair<int, int>>{{4, 3}}));
  // A press on the selection that does not move collapses it to the cell.
  g->SetSelection(TGridRect{2, 2, 4, 4});
  ClickAt(*g, centre(3, 3).X, centre(3, 3).Y);
  EXPECT_EQ(g->Selection(), (TGridRect{3, 3, 3, 3}));
}

TEST_F(GridMouse, SizingTheFixedColumnAndOnlyThat) {
  g->MouseActions()->SizeFixedCol = true;
  const int y = centre(0, 3).Y;
  MoveTo(*g, 64, y);  // on the fixed column's border
  EXPECT_EQ(g->ShownCursor(), vcl::crHSplit);
  DragTo(*g, 64, y, 100, y);
  EXPECT_EQ(g->ColWidths(0), 100);
  // A click elsewhere leaves it alone.
  ClickAt(*g, centre(3, 3).X, y);
  EXPECT_EQ(g->ColWidths(0), 100);
  // Dragged left out of the grid it ends at 0, not below.
  MoveTo(*g, 100, y);
  DragTo(*g, 100, y, -30, y);
  EXPECT_EQ(g->ColWidths(0), 0);
}

TEST_F(GridMouse, CheckBoxRadioNodeAndButtonCells) {
  g->SetOptions(g->Options() + TGridOptions{TGridOption::goEditing});
  std::vector<std::string> events;
  g->OnCheckBoxClick = [&](vcl::TObject*, int c, int r, bool s) {
    events.push_back("check " + std::to_string(c) + "," + std::to_string(r) + (s ? " on" : " off"));
  };
  g->OnCheckBoxMouseUp = [&](vcl::TObject*, int, int, bool s) {
    events.push_back(std::string("check up") + (s ? " on" : " off"));
  };
  g->OnRadioClick = [&](vcl::TObject*, int, int, int i) {
    events.push_back("radio " + std::to_string(i));
  };
  g->OnContractNode = [&](vcl::TObject*, int r, int real) {
    events.push_back("contract " + std::to_string(r) + "," + std::to_string(real));
  };
  g->OnExpandNode = [&](vcl::TObject*, int r, int) {
    events.push_back("expand " + std::to_string(r));
  };
  g->OnButtonClick = [&](vcl::TObject*, int c, int r) {
    events.push_back("button " + std::to_string(c) + "," + std::to_string(r));
  };

  g->CreateCellGraphic(1, 2)->CellType = TCellType::ctCheckBox;
  ClickAt(*g, centre(1, 2).X, centre(1, 2).Y);
  bool state = false;
  ASSERT_TRUE(g->GetCheckBoxState(1, 2, state));
  EXPECT_TRUE(state);

  TCellGraphic* radio = g->CreateCellGraphic(2, 3);
  radio->CellType = TCellType::ctRadio;
  radio->CellBitmap = options({"a", "b", "c"});
  radio->CellBoolean = true;  // side by side
  radio->CellIndex = 0;
  vcl::TCanvas* canvas = g->Canvas();
  canvas->SetFont(*g->Font());
  const int size = g->ControlLook()->RadioSize();
  const vcl::TRect rr = g->CellRect(2, 3);
  ClickAt(*g, rr.Left + canvas->TextWidth("a") + size + 2 + 3, rr.Top + 5);
  EXPECT_EQ(radio->CellIndex, 1);
  radio->CellBoolean = false;  // one under the other
  g->SetRowHeights(3, 80);
  const vcl::TRect tall = g->CellRect(2, 3);
  ClickAt(*g, tall.Left + 5, tall.Top + 2 * std::max(size, canvas->TextHeight("c")) + 2);
  EXPECT_EQ(radio->CellIndex, 2);

  TCellGraphic* node = g->CreateCellGraphic(0, 10);
  node->CellType = TCellType::ctNode;
  node->CellIndex = 3;  // itself and two rows under it
  g->View()->repaint();
  ClickAt(*g, centre(0, 10).X, centre(0, 10).Y);
  EXPECT_EQ(g->GetCellEx(1, 11), "r13c1");  // rows 11 and 12 hidden
  ClickAt(*g, centre(0, 10).X, centre(0, 10).Y);
  EXPECT_EQ(g->GetCellEx(1, 11), "r11c1");

  TCellGraphic* button = g->CreateCellGraphic(3, 6);
  button->CellType = TCellType::ctButton;
  button->CellBitmap = options({"Go"});
  button->CellIndex = 40 | (16 << 16);
  g->View()->repaint();
  const vcl::TRect b = g->ButtonRect(3, 6);
  PressAt(*g, b.Left + 5, b.Top + 5);
  EXPECT_TRUE(button->CellBoolean);  // pushed while the button is down
  ReleaseAt(*g, b.Left + 5, b.Top + 5);
  EXPECT_FALSE(button->CellBoolean);

  EXPECT_EQ(events, (std::vector<std::string>{"check 1,2 on", "check up on", "radio 1", "radio 2",
                                              "contract 10,10", "expand 10", "button 3,6"}));
}

TEST_F(GridMouse, FixedCellsSelectRowsColumnsOrAllWithTheirCursors) {
  TMouseActions* m = g->MouseActions();
  m->RowSelect = m->ColSelect = m->AllSelect = true;
  const struct {
    int col, row;
    vcl::TCursor cursor;
    TGridRect selection;
  } cases[] = {
      {0, 5, cursors::SelectRow, {1, 5, 5, 5}},
      {3, 0, cursors::SelectColumn, {3, 1, 3, 39}},
      {0, 0, cursors::SelectAll, {1, 1, 5, 39}},
      {3, 3, vcl::crDefault, {3, 3, 3, 3}},
  };
  for (const auto& c : cases) {
    const vcl::TPoint p = centre(c.col, c.row);
    MoveTo(*g, p.X, p.Y);
    EXPECT_EQ(g->ShownCursor(), c.cursor) << c.col << "," << c.row;
    ClickAt(*g, p.X, p.Y);
    EXPECT_EQ(g->Selection(), c.selection) << c.col << "," << c.row;
  }
  MoveTo(*g, centre(0, 5).X, centre(0, 5).Y);
  EXPECT_EQ(g->View()->cursor().shape(), Qt::BitmapCursor);
  // Dragging over the fixed column selects the rows passed.
  DragTo(*g, centre(0, 4).X, centre(0, 4).Y, centre(0, 7).X, centre(0, 7).Y);
  EXPECT_EQ(g->Selection(), (TGridRect{1, 4, 5, 7}));
}

TEST_F(GridMouse, EnhancedColumnDragPlacesTheArrowsAndTheFloatingHeader) {
  g->SetOptions(g->Options() + TGridOptions{TGridOption::goColMoving});
  g->SetEnhRowColMove(true);
  g->SetColWidths(4, 90);
  const vcl::TPoint from = centre(4, 0), over = centre(2, 0);
  PressAt(*g, from.X, from.Y);
  MoveTo(*g, over.X, over.Y, true);
  MoveTo(*g, over.X + 3, over.Y, true);  // the arrows mark the column passed last
  ASSERT_TRUE(g->MoveButton->Visible());
  EXPECT_EQ(g->MoveButton->Caption(), "Head 4");
  EXPECT_EQ(g->MoveButton->Width(), 90);
  EXPECT_EQ(g->MoveButton->Height(), g->RowHeights(0));
  const vcl::TRect target = g->CellRect(2, 0);
  const vcl::TPoint above = g->ClientToScreen({target.Left - 5, target.Top - 8});
  const vcl::TPoint below = g->ClientToScreen({target.Left - 5, target.Bottom});
  EXPECT_TRUE(g->ArwD->Visible());
  EXPECT_TRUE(g->ArwU->Visible());
  EXPECT_EQ((vcl::TPoint{g->ArwD->Left(), g->ArwD->Top()}), above);
  EXPECT_EQ((vcl::TPoint{g->ArwU->Left(), g->ArwU->Top()}), below);
  EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDrag);
  RenderToPng(*g->MoveButton, "grid_move_button_dragging");
  ReleaseAt(*g, over.X + 3, over.Y);
  EXPECT_EQ(g->GetCellEx(2, 0), "Head 4");
  EXPECT_EQ(g->GetCellEx(2, 7), "r7c4");
  EXPECT_EQ(g->ColWidths(2), 90);  // the width moves with it
  EXPECT_FALSE(g->MoveButton->Visible());
  EXPECT_FALSE(g->ArwD->Visible());
  EXPECT_FALSE(g->ArwU->Visible());
  EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
}

TEST_F(GridMouse, SizingHintsShowTheNewSize) {
  g->HintShowSizing = true;
  g->SetOptions(g->Options() + TGridOptions{TGridOption::goColSizing, TGridOption::goRowSizing});
  const vcl::TRect h = g->CellRect(2, 0);
  MoveTo(*g, h.Right, h.Top + 5);
  PressAt(*g, h.Right, h.Top + 5);
  MoveTo(*g, h.Right + 20, h.Top + 5, true);
  THTMLHintWindow* hint = g->ScrollHintWnd();
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->Visible());
  EXPECT_EQ(hint->Caption(), "cw=<b>84</b>");
  const vcl::TPoint corner = g->ClientToScreen({h.Left, h.Top});
  EXPECT_EQ(hint->BoundsRect().Left, corner.X);
  EXPECT_EQ(hint->BoundsRect().Top, corner.Y);
  ReleaseAt(*g, h.Right + 20, h.Top + 5);
  EXPECT_FALSE(hint->Visible());

  const vcl::TRect row = g->CellRect(0, 3);
  MoveTo(*g, row.Left + 5, row.Bottom);
  PressAt(*g, row.Left + 5, row.Bottom);
  MoveTo(*g, row.Left + 5, row.Bottom + 10, true);
  EXPECT_EQ(hint->Caption(), "rh=<b>31</b>");
  ReleaseAt(*g, row.Left + 5, row.Bottom + 10);
  EXPECT_EQ(g->RowHeights(3), 31);
}

TEST_F(GridMouse, DisjunctCellsAreChosenOneByOne) {
  g->MouseActions()->DisjunctCellSelect = true;
  const vcl::TShiftState ctrl{vcl::TShiftStateItem::ssCtrl};
  auto chosen = [&] {
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < g->SelectedCells()->Count(); ++i) {
      const int p = g->SelectedCells()->GetInteger(i);
      cells.emplace_back(p & 0xFFFF, p >> 16);
    }
    return cells;
  };
  ClickAt(*g, centre(1, 2).X, centre(1, 2).Y);
  ClickAt(*g, centre(3, 4).X, centre(3, 4).Y, ctrl);
  ClickAt(*g, centre(2, 6).X, centre(2, 6).Y, ctrl);
  EXPECT_EQ(chosen(), (std::vector<std::pair<int, int>>{{1, 2}, {3, 4}, {2, 6}}));
  ClickAt(*g, centre(3, 4).X, centre(3, 4).Y, ctrl);  // chosen again: no more
  EXPECT_EQ(chosen(), (std::vector<std::pair<int, int>>{{1, 2}, {2, 6}}));
  // The chosen cells show in the selection colour, others (off the
  // current cell) do not.
  g->View()->repaint();
  const vcl::TColor selected = vcl::ColorToRGB(g->SelectionColor());
  const vcl::TRect in = g->CellRect(1, 2), out = g->CellRect(4, 7);
  EXPECT_EQ(g->Canvas()->Pixels(in.Right - 4, in.Bottom - 4), selected);
  EXPECT_NE(g->Canvas()->Pixels(out.Right - 4, out.Bottom - 4), selected);
  ClickAt(*g, centre(4, 4).X, centre(4, 4).Y);  // without Ctrl: that one alone
  EXPECT_EQ(chosen(), (std::vector<std::pair<int, int>>{{4, 4}}));
}

TEST_F(GridMouse, TheScrollBarsThumbShowsItsHint) {
  g->ScrollHints = TScrollHints::shVertical;
  auto* bar = static_cast<QScrollBar*>(vcl::GridScrollBarWidget(*g, true));
  ASSERT_NE(bar, nullptr);
  bar->setSliderDown(true);
  bar->setSliderPosition(bar->maximum());
  ASSERT_NE(g->ScrollHintWnd(), nullptr);
  EXPECT_TRUE(g->ScrollHintWnd()->Visible());
  EXPECT_EQ(g->ScrollHintWnd()->Caption().rfind("Row : ", 0), 0u);
  bar->setSliderDown(false);
  EXPECT_FALSE(g->ScrollHintWnd()->Visible());
}

}  // namespace
