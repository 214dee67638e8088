// The smart grid's timers and wheel through its widget: middle-button
// panning with its cursors and origin mark, the wheel and zooming by it,
// blinking text repainted cell by cell, and cell hints.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHelpEvent>
#include <QWidget>
#include <set>
#include <string>
#include <utility>

#include "grid/grid_bitmaps.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/core/string_list.h"
#include "platform/vcl/keys.h"
#include "tests/grid/grid_form_fixture.h"

namespace {

using namespace grid;
using grid_test::GridOnForm;

class GridTimers : public GridOnForm {
 protected:
  // The pixel of the grid's picture at p + (dx, dy), after a repaint.
  vcl::TColor markPixel(vcl::TPoint p, int dx, int dy) {
    g->View()->repaint();
    return g->Canvas()->Pixels(p.X + dx, p.Y + dy);
  }
  void pan() { g->TimerTick(TSmartGrid::kPanTimer); }
};

TEST_F(GridTimers, MiddleButtonPanning) {
  g->SetCol(2);
  g->SetRow(5);
  const vcl::TPoint o = centre(3, 8);
  ClickAt(*g, o.X, o.Y, {}, vcl::TMouseButton::mbMiddle);
  ASSERT_TRUE(g->Panning());
  EXPECT_EQ(g->PanOrigin(), o);
  EXPECT_EQ(g->ShownCursor(), cursors::PanNone);
  // The vertical mark: a dot in a white disc with arrows up and down.
  EXPECT_EQ(markPixel(o, 16, 16), vcl::clBlack);
  EXPECT_EQ(markPixel(o, 16, 8), vcl::clBlack);
  EXPECT_EQ(markPixel(o, 16, 24), vcl::clBlack);
  EXPECT_EQ(markPixel(o, 8, 16), vcl::clWhite);

  const struct {
    int dx, dy;
    int row, col;
    vcl::TCursor cursor;
  } steps[] = {
      {0, 20, 6, 2, cursors::PanDown},  // 20 pixels below: a row a tick
      {0, 20, 7, 2, cursors::PanDown},
      {60, 20, 8, 2, cursors::PanDown},  // sideways never moves the column
      {3, -4, 8, 2, cursors::PanNone},   // inside the dead zone
      {0, -20, 7, 2, cursors::PanUp},
  };
  for (const auto& s : steps) {
    MoveTo(*g, o.X + s.dx, o.Y + s.dy);
    pan();
    EXPECT_EQ(g->Row(), s.row) << s.dx << "," << s.dy;
    EXPECT_EQ(g->Col(), s.col) << s.dx << "," << s.dy;
    EXPECT_EQ(g->ShownCursor(), s.cursor) << s.dx << "," << s.dy;
  }

  // A left click ends panning (a header's: it selects nothing).
  ClickAt(*g, centre(3, 0).X, centre(3, 0).Y);
  EXPECT_FALSE(g->Panning());
  EXPECT_EQ(g->ShownCursor(), vcl::crDefault);
  pan();
  EXPECT_EQ(g->Row(), 7);
  EXPECT_NE(markPixel(o, 16, 8), vcl::clBlack);

  // Both ways: up and right at once; any key ends it.
  g->IntelliPan = TIntelliPan::ipBoth;
  ClickAt(*g, o.X, o.Y, {}, vcl::TMouseButton::mbMiddle);
  EXPECT_EQ(markPixel(o, 8, 16), vcl::clBlack);  // the arrows left and right too
  MoveTo(*g, o.X + 20, o.Y - 20);
  pan();
  EXPECT_EQ(g->Row(), 6);
  EXPECT_EQ(g->Col(), 3);
  EXPECT_EQ(g->ShownCursor(), cursors::PanUpRight);
  PressKey(*g, vcl::VK_SHIFT);
  EXPECT_FALSE(g->Panning());
  // Not at all with ipNone.
  g->IntelliPan = TIntelliPan::ipNone;
  ClickAt(*g, o.X, o.Y, {}, vcl::TMouseButton::mbMiddle);
  EXPECT_FALSE(g->Panning());
}

TEST_F(GridTimers, TheWheelMovesTheSelectionAndZooms) {
  ASSERT_EQ(g->WheelScrollLines(), 3);
  g->SetCol(2);
  g->SetRow(5);
  const vcl::TPoint p = centre(2, 5);
  // Three rows, and one more by the standard wheel handling.
  WheelAt(*g, p.X, p.Y, -120);
  EXPECT_EQ(g->Row(), 9);
  WheelAt(*g, p.X, p.Y, 120);
  EXPECT_EQ(g->Row(), 5);
  g->SetRow(37);
  WheelAt(*g, p.X, p.Y, -120);
  EXPECT_EQ(g->Row(), 39);
  // Ctrl zooms by the same steps (and the standard handling still moves).
  const vcl::TShiftState ctrl{vcl::TShiftStateItem::ssCtrl};
  g->SetRow(5);
  WheelAt(*g, p.X, p.Y, -120, ctrl);
  EXPECT_EQ(g->ZoomFactor, 3);
  EXPECT_EQ(g->ColWidths(2), 67);
  EXPECT_EQ(g->Row(), 6);
  WheelAt(*g, p.X, p.Y, 120, ctrl);
  EXPECT_EQ(g->ZoomFactor, 0);
  // Without the wheel settings only the standard step is left.
  g->IntelliZoom = false;
  g->EnableWheel = false;
  WheelAt(*g, p.X, p.Y, -120, ctrl);
  WheelAt(*g, p.X, p.Y, -120);
  EXPECT_EQ(g->Row(), 7);
  EXPECT_EQ(g->ZoomFactor, 0);
}

TEST_F(GridTimers, BlinkingRepaintsOnlyTheBlinkingCells) {
  g->EnableBlink = true;
  g->SetCellEx(2, 3, "<BLINK>alarm</BLINK>");
  g->SetCellEx(4, 6, "x <blink>y</blink>");
  g->SetCellEx(3, 0, "<Blink>head</Blink>");
  g->SetCellEx(1, 39, "<BLINK>out of view</BLINK>");
  std::set<std::pair<int, int>> drawn;
  g->OnDrawCell = [&](vcl::TObject*, int col, int row, vcl::TRect, vcl::TGridDrawState) {
    drawn.emplace(col, row);
  };
  g->View()->repaint();
  drawn.clear();
  EXPECT_FALSE(g->GridBlink());
  g->TimerTick(TSmartGrid::kGridTimer);
  EXPECT_TRUE(g->GridBlink());
  g->View()->repaint();
  EXPECT_EQ(drawn, (std::set<std::pair<int, int>>{{2, 3}, {4, 6}, {3, 0}}));
  // The blinking text shows in every other phase only.
  const vcl::TRect r = g->CellRect(2, 3);
  auto inked = [&] {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) {
        const vcl::TColor c = g->Canvas()->Pixels(x, y);
        n += (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 300;
      }
    return n;
  };
  const int shown = inked();
  g->TimerTick(TSmartGrid::kGridTimer);
  g->View()->repaint();
  EXPECT_NE(shown > 0, inked() > 0);
  // Without blinking the timer repaints nothing.
  g->EnableBlink = false;
  drawn.clear();
  g->TimerTick(TSmartGrid::kGridTimer);
  g->View()->repaint();
  EXPECT_TRUE(drawn.empty());
}

TEST_F(GridTimers, CellHints) {
  g->SetColWidths(2, 40);
  g->SetCellEx(2, 4, "short");
  g->SetCellEx(2, 5, "a text much wider than its column");
  g->SetCellEx(3, 6, "<b>bold</b> text");
  g->SetCellEx(1, 8, "<a href=\"x\">link</a>");
  TCellGraphic* comment = g->CreateCellGraphic(4, 7);
  comment->CellType = TCellType::ctComment;
  auto* lines = new vcl::TStringList();
  lines->Add("a note");
  comment->CellBitmap = lines;
  g->HintColor = 0x00FFFF;
  g->OnAnchorHint = [](vcl::TObject*, int, int, std::string& anchor) { anchor = "see " + anchor; };
  auto hintAt = [&](int col, int row, int dx, int dy, THintInfo& info) {
    const vcl::TRect r = g->CellRect(col, row);
    std::string hint;
    info = THintInfo{};
    info.CursorPos = {r.Left + dx, r.Top + dy};
    g->ShowHintProc(hint, info);
    return hint;
  };
  THintInfo info;
  g->HintShowLargeText = true;
  EXPECT_EQ(hintAt(2, 4, 5, 5, info), "");
  EXPECT_EQ(hintAt(2, 5, 5, 5, info), "a text much wider than its column");
  EXPECT_EQ(info.HintPos, g->ClientToScreen({g->CellRect(2, 5).Left, g->CellRect(2, 5).Top}));
  EXPECT_EQ(info.HintColor, 0x00FFFFu);
  g->HintShowLargeText = false;
  g->HintShowCells = true;
  EXPECT_EQ(hintAt(3, 6, 5, 5, info), "bold text");
  g->HTMLHint = true;
  EXPECT_EQ(hintAt(3, 6, 5, 5, info), "<b>bold</b> text");
  g->HintShowCells = false;
  EXPECT_EQ(hintAt(4, 7, 5, 5, info), "a note");
  EXPECT_EQ(info.HintPos, g->ClientToScreen({g->CellRect(4, 7).Right, g->CellRect(4, 7).Top}));
  EXPECT_EQ(hintAt(1, 8, 4, 8, info), "");
  g->AnchorHint = true;
  EXPECT_EQ(hintAt(1, 8, 4, 8, info), "see x");
  g->OnGridHint = [](vcl::TObject*, int row, int col, std::string& hint) {
    hint += " (" + std::to_string(row) + "," + std::to_string(col) + ")";
  };
  EXPECT_EQ(hintAt(1, 8, 4, 8, info), "see x (8,1)");
  EXPECT_EQ(info.HintPos,
            g->ClientToScreen({g->CellRect(1, 8).Left, g->CellRect(1, 8).Bottom + 6}));

  // Through the widget's tool-tip event, shown only with ShowHint; a move
  // to another cell takes it away.
  g->OnGridHint = nullptr;
  const vcl::TRect link = g->CellRect(1, 8);
  const QPoint at(link.Left + 4, link.Top + 8);
  auto toolTip = [&] {
    QHelpEvent e(QEvent::ToolTip, at, g->View()->mapToGlobal(at));
    QCoreApplication::sendEvent(g->View(), &e);
  };
  toolTip();
  EXPECT_TRUE(g->CellHintWnd() == nullptr || !g->CellHintWnd()->Visible());
  g->SetShowHint(true);
  toolTip();
  ASSERT_NE(g->CellHintWnd(), nullptr);
  EXPECT_TRUE(g->CellHintWnd()->Visible());
  EXPECT_EQ(g->CellHintWnd()->Caption(), "see x");
  MoveTo(*g, centre(3, 3).X, centre(3, 3).Y);
  EXPECT_FALSE(g->CellHintWnd()->Visible());
}

}  // namespace
