// The grid on a desktop of the test's own driven by xdotool: a handler of
// the cell-changing events refuses moves made by the mouse and the keys;
// the edit-with-button editor's button carries "...". What the user sees
// is read from the screen as the X server shows it. (A stretch set in code
// is no input: tests/grid/grid_sizing_gui_test.cpp.) (What the editors take from pastes:
// tests/apps/grid_view/grid_view_paste_x11_test.cpp; its clipboard against other
// programs: grid_view_clipboard_x11_test.cpp.)

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "grid/grid_editors.h"
#include "platform/vcl/view.h"
#include "tests/grid/grid_on_x.h"

namespace {

using grid_test::GridOnX;

// A rectangle of the screen as the X server shows it.
QImage screen(vcl::TPoint at, int width, int height) {
  return QGuiApplication::primaryScreen()->grabWindow(0, at.X, at.Y, width, height).toImage();
}

class GridEditorsOnX : public GridOnX {
 protected:
  void SetUp() override {
    GridOnX::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    vcl::TGridOptions options = g->Options();
    options.Include(vcl::TGridOption::goEditing);
    g->SetOptions(options);
  }
  void editorOf(int col, grid::TEditorType kind) {
    g->OnGetEditorType = [col, kind](vcl::TObject*, int c, int, grid::TEditorType& editor) {
      if (c == col) editor = kind;
    };
  }
  // The cell drawn in the selection's colour on the screen (the current
  // one), among the first rows; (-1, -1) for none.
  std::tuple<int, int> currentCellOnScreen() {
    const QColor selected = vcl::ToQColor(g->SelectionColor());
    const QImage shot = screen(g->ClientToScreen({0, 0}), g->ClientWidth(), g->ClientHeight());
    std::tuple<int, int> found{-1, -1};
    for (int row = 0; row < 10; ++row)
      for (int col = 0; col < g->ColCount(); ++col) {
        const vcl::TRect r = g->CellRect(col, row);
        int in = 0, all = 0;
        for (int y = r.Top + 2; y < r.Bottom - 2 && y < shot.height(); ++y)
          for (int x = r.Left + 2; x < r.Right - 2 && x < shot.width(); ++x, ++all)
            if (QColor(shot.pixel(x, y)) == selected) ++in;
        if (all > 0 && in * 2 > all) found = {col, row};
      }
    return found;
  }
};

TEST_F(GridEditorsOnX, ChangingHandlersRefuseMovesOfTheMouseAndKeys) {
  std::vector<std::string> said;
  g->OnRowChanging = [&](vcl::TObject*, int from, int to, bool& allow) {
    said.push_back("row " + std::to_string(from) + ">" + std::to_string(to));
    if (to == 5) allow = false;
  };
  g->OnColChanging = [&](vcl::TObject*, int from, int to, bool& allow) {
    said.push_back("col " + std::to_string(from) + ">" + std::to_string(to));
    if (to == 4) allow = false;
  };
  g->OnCellChanging = [&](vcl::TObject*, int oldRow, int oldCol, int newRow, int newCol, bool&) {
    said.push_back("cell " + std::to_string(oldCol) + "," + std::to_string(oldRow) + ">" +
                   std::to_string(newCol) + "," + std::to_string(newRow));
  };
  click(2, 3);
  ASSERT_EQ(currentCellOnScreen(), std::make_tuple(2, 3));
  said.clear();
  struct Step {
    const char* name;
    std::function<void()> input;
    int col, row;
    std::vector<std::string> said;
  };
  const std::vector<Step> steps = {
      {"a click on a refused row",
       [&] { click(3, 5); },
       2,
       3,
       {"row 3>5", "col 2>3", "cell 2,3>3,5"}},
      {"Down", [&] { key("Down"); }, 2, 4, {"row 3>4", "cell 2,3>2,4"}},
      {"Down onto the refused row", [&] { key("Down"); }, 2, 4, {"row 4>5", "cell 2,4>2,5"}},
      {"Right onto the refused column",
       [&] {
         click(3, 4);
         key("Right");
       },
       3,
       4,
       {"col 2>3", "cell 2,4>3,4", "col 3>4", "cell 3,4>4,4"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    said.clear();
    s.input();
    EXPECT_EQ(currentCellOnScreen(), std::make_tuple(s.col, s.row));
    EXPECT_EQ(said, s.said);
  }
}

TEST_F(GridEditorsOnX, TheEditButtonCarriesItsEllipsis) {
  editorOf(2, grid::TEditorType::edEditBtn);
  click(2, 3);
  key("F2");
  // Ink inside the button's frame (pixels far from the most frequent
  // colour there): while the editor is open, and at the same place once
  // Escape closed it (the cell's plain background).
  vcl::TControl* button = g->EditBtn()->EditButton();
  const vcl::TPoint at = button->ClientToScreen({0, 0});
  auto ink = [&] {
    const QImage shot = screen(at, button->Width(), button->Height());
    std::map<QRgb, int> counts;
    for (int y = 3; y < shot.height() - 3; ++y)
      for (int x = 3; x < shot.width() - 3; ++x) ++counts[shot.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (const auto& [colour, n] : counts)
      if (n > most) background = colour, most = n;
    int n = 0;
    for (int y = 3; y < shot.height() - 3; ++y)
      for (int x = 3; x < shot.width() - 3; ++x)
        if (std::abs(qGray(shot.pixel(x, y)) - qGray(background)) > 100) ++n;
    return n;
  };
  const int shown = ink();
  key("Escape");
  EXPECT_GT(shown, 2);
  EXPECT_LE(ink(), 2);
}

}  // namespace
