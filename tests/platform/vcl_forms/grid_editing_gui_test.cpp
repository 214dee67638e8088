// The string grid's own in-place editing on the offscreen platform: F2 and
// typed characters open the editor, Enter, Escape and leaving the cell end
// it, the cell is written only when the user changed the text, and the
// editor follows scrolls and size changes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/grids.h"
#include "platform/vcl/key_stroke.h"
#include "platform/vcl/testing/gui_test.h"

namespace {

using namespace vcl;

// Counts the writes of the editor's text.
struct CountingGrid : TStringGrid {
  using TStringGrid::TStringGrid;
  std::vector<std::string> writes;
  void SetEditText(int col, int row, const std::string& value) override {
    writes.push_back(std::to_string(col) + "," + std::to_string(row) + "=" + value);
    TStringGrid::SetEditText(col, row, value);
  }
};

class GridEditing : public vcl_testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    form = new TForm(Application);
    form->SetBounds(10, 10, 420, 300);
    grid = new CountingGrid(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 400, 250);
    grid->SetColCount(6);
    grid->SetRowCount(60);
    for (int r = 0; r < 60; ++r)
      for (int c = 0; c < 6; ++c) grid->SetCells(c, r, "t" + std::to_string(r * 10 + c));
    TGridOptions options = grid->Options();
    options.Include(TGridOption::goEditing);
    grid->SetOptions(options);
    form->Show();
    ProcessMessages();
    grid->SetFocus();
    grid->SetCol(1);
    grid->SetRow(1);
  }
  void TearDown() override {
    form->Free();
    GuiTest::TearDown();
  }
  // The control with the focus: keys go where a user's would.
  TWinControl& focused() { return *form->ActiveControl(); }
  bool editorShown() const {
    return grid->EditorMode() && grid->InplaceEditor() && grid->InplaceEditor()->Visible();
  }

  TForm* form = nullptr;
  CountingGrid* grid = nullptr;
};

TEST_F(GridEditing, StartedByF2OrATypedCharacterEndedByEnterEscapeOrLeaving) {
  struct Case {
    const char* name;
    bool startWithF2;
    std::string typed;   // after the start (F2) or the first character typed on the grid
    uint16_t endKey;
    std::string cell11;  // cell (1, 1) afterwards
    int row;             // current row afterwards
    bool open;           // editor still open
  };
  const Case cases[] = {
      {"F2, nothing typed, Enter", true, "", VK_RETURN, "t11", 1, false},
      {"F2, typed over the selection, Enter", true, "xy", VK_RETURN, "xy", 1, false},
      {"F2, typed, Escape", true, "xy", VK_ESCAPE, "t11", 1, false},
      {"typed on the grid, Enter", false, "é1", VK_RETURN, "é1", 1, false},
      {"typed on the grid, Down leaves the cell", false, "q", VK_DOWN, "q", 2, false},
      {"typed on the grid, Escape", false, "q", VK_ESCAPE, "t11", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid->SetCells(1, 1, "t11");
    grid->writes.clear();
    grid->SetFocus();
    grid->SetCol(1);
    grid->SetRow(1);
    if (c.startWithF2) {
      PressKey(*grid, VK_F2);
      ASSERT_TRUE(editorShown());
      EXPECT_EQ(grid->InplaceEditor()->Text(), "t11");
      if (!c.typed.empty()) TypeText(focused(), c.typed);
    } else {
      // The first character on the grid, the rest where the focus went.
      size_t first = 1;
      while (first < c.typed.size() && (static_cast<unsigned char>(c.typed[first]) & 0xC0) == 0x80)
        ++first;
      TypeText(*grid, c.typed.substr(0, first));
      ASSERT_TRUE(editorShown());
      TypeText(focused(), c.typed.substr(first));
      EXPECT_EQ(grid->InplaceEditor()->Text(), c.typed);
    }
    EXPECT_EQ(&focused(), grid->InplaceEditor());
    EXPECT_EQ(grid->Cells(1, 1), "t11");  // nothing stored while typing
    PressKey(focused(), c.endKey);
    EXPECT_EQ(grid->Cells(1, 1), c.cell11);
    EXPECT_EQ(grid->Row(), c.row);
    EXPECT_EQ(editorShown(), c.open);
    // Written once when changed, never when not.
    EXPECT_EQ(grid->writes.size(), c.cell11 == "t11" ? 0u : 1u);
    if (!c.open) {
      EXPECT_EQ(&focused(), grid);
    }
  }
}

TEST_F(GridEditing, NoEditorWithoutGoEditingOrWithRowSelect) {
  for (TGridOption off : {TGridOption::goEditing, TGridOption::goRowSelect}) {
    TGridOptions options = grid->Options();
    if (off == TGridOption::goEditing)
      options.Exclude(off);
    else
      options.Include(off);
    grid->SetOptions(options);
    PressKey(*grid, VK_F2);
    TypeText(*grid, "z");
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cells(1, 1), "t11");
    options.Include(TGridOption::goEditing);
    options.Exclude(TGridOption::goRowSelect);
    grid->SetOptions(options);
  }
}

TEST_F(GridEditing, EditorFollowsScrollsAndSizes) {
  PressKey(*grid, VK_F2);
  TInplaceEdit* editor = grid->InplaceEditor();
  ASSERT_TRUE(editorShown());
  TRect cell = grid->CellRect(1, 1);
  EXPECT_EQ(editor->Left(), cell.Left);
  EXPECT_EQ(editor->Top(), cell.Top);
  EXPECT_EQ(editor->Width(), cell.Width() - 1);
  EXPECT_EQ(editor->Height(), cell.Height() - 1);

  grid->SetColWidths(0, 100);
  grid->SetColWidths(1, 90);
  cell = grid->CellRect(1, 1);
  EXPECT_EQ(editor->Left(), cell.Left);
  EXPECT_EQ(editor->Width(), 89);

  // Scrolled out of view the editor hides; back in view it shows again.
  grid->SetTopRow(20);
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_FALSE(editor->Visible());
  grid->SetTopRow(1);
  EXPECT_TRUE(editor->Visible());
  EXPECT_EQ(editor->Top(), grid->CellRect(1, 1).Top);
}

TEST_F(GridEditing, AlwaysShownEditorMovesWithTheCurrentCell) {
  TGridOptions options = grid->Options();
  options.Include(TGridOption::goAlwaysShowEditor);
  grid->SetOptions(options);
  PressKey(*grid, VK_F2);
  TypeText(focused(), "new");
  PressKey(focused(), VK_DOWN);
  EXPECT_EQ(grid->Cells(1, 1), "new");
  EXPECT_EQ(grid->Row(), 2);
  ASSERT_TRUE(editorShown());
  EXPECT_EQ(grid->InplaceEditor()->Text(), "t21");
  EXPECT_EQ(grid->InplaceEditor()->Top(), grid->CellRect(1, 2).Top);
  // The caret at the end walks right, Escape keeps the editor open.
  grid->InplaceEditor()->SetSelStart(3);
  PressKey(focused(), VK_RIGHT);
  EXPECT_EQ(grid->Col(), 2);
  TypeText(focused(), "zz");
  PressKey(focused(), VK_ESCAPE);
  EXPECT_TRUE(editorShown());
  EXPECT_EQ(grid->InplaceEditor()->Text(), "t22");
  EXPECT_EQ(grid->writes, (std::vector<std::string>{"1,1=new"}));
}

TEST_F(GridEditing, FocusLeavingForAnotherControlStores) {
  auto* other = new TEdit(form);
  other->SetParent(form);
  other->SetBounds(0, 260, 100, 21);
  ProcessMessages();
  PressKey(*grid, VK_F2);
  TypeText(focused(), "gone");
  other->SetFocus();
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(1, 1), "gone");
}

TEST_F(GridEditing, Renders) {
  grid->SetCol(2);
  grid->SetRow(3);
  PressKey(*grid, VK_F2);
  TypeText(focused(), "edited");
  ProcessMessages();
  RenderToPng(*form, "grid_inplace_editor");
}

}  // namespace
