// The grid on a real display server driven by xdotool: a handler of the
// cell-changing events refuses moves made by the mouse and the keys; the
// edit-with-button editor's button carries "..."; a spin editor that may
// not be typed in (or is read-only) takes no paste or cut by any path; a
// last column set to stretch fills the width at once.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <string>
#include <functional>
#include <tuple>
#include <vector>

#include "grid/grid_editors.h"
#include "tests/grid/grid_on_x.h"

namespace {

using grid_test::GridOnX;

class GridEditorsOnX : public GridOnX {
 protected:
  void SetUp() override {
    GridOnX::SetUp();
    ASSERT_TRUE(xvfb->started()) << "Xvfb did not start";
    ASSERT_TRUE(PumpUntil([&] { return exposed(g->View()); }));
    vcl::TGridOptions options = g->Options();
    options.Include(vcl::TGridOption::goEditing);
    g->SetOptions(options);
  }
  void editorOf(int col, grid::TEditorType kind) {
    g->OnGetEditorType = [col, kind](vcl::TObject*, int c, int, grid::TEditorType& editor) {
      if (c == col) editor = kind;
    };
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
  ASSERT_EQ(std::make_tuple(g->Col(), g->Row()), std::make_tuple(2, 3));
  said.clear();
  struct Step {
    const char* name;
    std::function<void()> input;
    int col, row;
    std::vector<std::string> said;
  };
  const std::vector<Step> steps = {
      {"a click on a refused row", [&] { click(3, 5); }, 2, 3,
       {"row 3>5", "col 2>3", "cell 2,3>3,5"}},
      {"Down", [&] { key("Down"); }, 2, 4, {"row 3>4", "cell 2,3>2,4"}},
      {"Down onto the refused row", [&] { key("Down"); }, 2, 4, {"row 4>5", "cell 2,4>2,5"}},
      {"Right onto the refused column", [&] { click(3, 4); key("Right"); }, 3, 4,
       {"col 2>3", "cell 2,4>3,4", "col 3>4", "cell 3,4>4,4"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    said.clear();
    s.input();
    EXPECT_EQ(std::make_tuple(g->Col(), g->Row()), std::make_tuple(s.col, s.row));
    EXPECT_EQ(said, s.said);
  }
}

TEST_F(GridEditorsOnX, TheEditButtonCarriesItsEllipsis) {
  editorOf(2, grid::TEditorType::edEditBtn);
  click(2, 3);
  key("F2");
  grid::TGridEditBtn* editor = g->EditBtn();
  ASSERT_TRUE(editor->Visible());
  // The button as the display server shows it: text pixels inside its
  // frame.
  vcl::TControl* button = editor->EditButton();
  const vcl::TPoint p = button->ClientToScreen({0, 0});
  const QImage shot = QGuiApplication::primaryScreen()
                          ->grabWindow(0, p.X, p.Y, button->Width(), button->Height())
                          .toImage();
  ASSERT_FALSE(shot.isNull());
  int dark = 0;
  for (int y = 3; y < shot.height() - 3; ++y)
    for (int x = 3; x < shot.width() - 3; ++x)
      if (qGray(shot.pixel(x, y)) < 80) ++dark;
  EXPECT_GT(dark, 2);
}

// The spin cell holds 5; "7" waits on the clipboard and in the primary
// selection. Enter stores what the editor shows.
TEST_F(GridEditorsOnX, ASpinEditorNotToBeTypedInTakesNoPasteOrCut) {
  struct Case {
    const char* name;
    bool editorEnabled, readOnly;
    std::vector<std::vector<std::string>> input;
  };
  const std::vector<Case> cases = {
      {"Ctrl+V", false, false, {{"key", "ctrl+v"}}},
      {"Shift+Insert", false, false, {{"key", "shift+Insert"}}},
      {"Ctrl+X", false, false, {{"key", "ctrl+a"}, {"key", "ctrl+x"}}},
      {"the middle button", false, false, {{"click", "2"}}},
      {"the context menu's Paste", false, false, {{"click", "3"}, {"sleep", "0.3", "key", "p"}}},
      {"Ctrl+V, read-only", true, true, {{"key", "ctrl+v"}}},
  };
  editorOf(2, grid::TEditorType::edSpinEdit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g->SetCellEx(2, 3, "5");
    g->EditSpin()->EditorEnabled = c.editorEnabled;
    g->EditSpin()->SetReadOnly(c.readOnly);
    QGuiApplication::clipboard()->setText("7", QClipboard::Clipboard);
    QGuiApplication::clipboard()->setText("7", QClipboard::Selection);
    click(2, 3);
    key("F2");
    ASSERT_TRUE(g->EditSpin()->Visible());
    for (const auto& words : c.input) input(words);
    key("Return");
    EXPECT_EQ(g->GetCellEx(2, 3), "5");
    click(1, 1);
  }
}

TEST_F(GridEditorsOnX, ALastColumnSetToStretchFillsTheWidthAtOnce) {
  g->ColumnSize()->SetStretch(true);
  int others = 0;
  for (int c = 0; c < g->ColCount() - 1; ++c) others += g->ColWidths(c);
  EXPECT_EQ(g->ColWidths(g->ColCount() - 1), g->ClientWidth() - others - 1);
}

}  // namespace
