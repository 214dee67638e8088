// The grid's keyboard on a shown form: home and end rows, inserting and
// deleting rows, tabbing over a fixed right column, select-all and the
// clipboard shortcuts, space on check boxes and row marks, the incremental
// search by whole characters, and the validation of an edited cell.

#include <gtest/gtest.h>

#include "platform/vcl/clipboard.h"
#include "platform/vcl/keys.h"
#include "tests/grid/grid_form_fixture.h"

namespace {

using namespace grid;
using grid_test::GridOnForm;
using vcl::TShiftStateItem;
using Keys = GridOnForm;

// Options() is copied into a local set, so a change takes effect only when the whole set goes back
// through SetOptions; the other options keep their state.
void option(TSmartGrid& g, vcl::TGridOption o, bool on) {
  vcl::TGridOptions options = g.Options();
  if (on)
    options.Include(o);
  else
    options.Exclude(o);
  g.SetOptions(options);
}

void moveTo(TSmartGrid& g, int col, int row) {
  g.SetCol(col);
  g.SetRow(row);
}

vcl::TShiftState ctrl() { return vcl::TShiftState{TShiftStateItem::ssCtrl}; }

TEST_F(Keys, HomeAndEndRows) {
  // Ten rows make 9 the last index. Home stops at 1 because row 0 is the header, and the column
  // stays at 2 throughout.
  g->SetRowCount(10);
  g->Navigation()->HomeEndKey = THomeEndAction::heFirstLastRow;
  g->SetFocus();
  moveTo(*g, 2, 4);
  PressKey(*g, vcl::VK_END);
  EXPECT_EQ(g->Row(), 9);
  EXPECT_EQ(g->Col(), 2);
  PressKey(*g, vcl::VK_HOME);
  EXPECT_EQ(g->Row(), 1);
  // A visible floating footer takes the last row out of reach, so End now stops at 9 - 1 = 8.
  g->FloatingFooter()->Visible = true;
  PressKey(*g, vcl::VK_END);
  EXPECT_EQ(g->Row(), 8);
}

TEST_F(Keys, InsertAndDeleteRows) {
  g->SetRowCount(6);
  g->Navigation()->AllowInsertRow = true;
  g->Navigation()->AllowDeleteRow = true;
  // Inserting after current row 3 puts the blank row at 4 and moves the old row 4 to 5; the text
  // checks below tell this from a row appended at the end.
  g->Navigation()->InsertPosition = TInsertPosition::pInsertAfter;
  int inserted = -1, deleted = -1;
  g->OnAutoInsertRow = [&](vcl::TObject*, int row) { inserted = row; };
  g->OnAutoDeleteRow = [&](vcl::TObject*, int row) { deleted = row; };
  g->SetFocus();
  moveTo(*g, 1, 3);
  PressKey(*g, vcl::VK_INSERT);
  EXPECT_EQ(g->RowCount(), 7);
  EXPECT_EQ(inserted, 4);
  EXPECT_EQ(g->Row(), 4);
  EXPECT_EQ(g->GetCellEx(1, 4), "");
  EXPECT_EQ(g->GetCellEx(1, 5), "r4c1");
  // The inserted row is still current, so Delete takes row 4 away again and "r4c1" returns to it.
  PressKey(*g, vcl::VK_DELETE);
  EXPECT_EQ(g->RowCount(), 6);
  EXPECT_EQ(deleted, 4);
  EXPECT_EQ(g->GetCellEx(1, 4), "r4c1");
  // Refused by the handler: nothing.
  g->OnCanDeleteRow = [](vcl::TObject*, int, bool& can) { can = false; };
  PressKey(*g, vcl::VK_DELETE);
  EXPECT_EQ(g->RowCount(), 6);
  // The only data row is emptied, not removed.
  g->OnCanDeleteRow = nullptr;
  // Two rows leave the header and row 1. The refusing handler has to be gone by now, or the cell
  // would keep its text.
  g->SetRowCount(2);
  moveTo(*g, 1, 1);
  PressKey(*g, vcl::VK_DELETE);
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(g->GetCellEx(1, 1), "");
}

TEST_F(Keys, TabOverAFixedRightColumnWraps) {
  g->SetRowCount(4);
  // With six columns, the fixed right one is 5, so 4 is the last column Tab can stop in. From (4,
  // 2) it goes to (1, 3); from the last row it goes back to (1, 1), past the header row and the
  // fixed left column.
  g->SetFixedRightCols(1);
  option(*g, vcl::TGridOption::goTabs, true);
  g->SetFocus();
  moveTo(*g, 4, 2);
  PressKey(*g, vcl::VK_TAB);
  EXPECT_EQ(g->Row(), 3);
  EXPECT_EQ(g->Col(), 1);
  moveTo(*g, 4, 3);
  PressKey(*g, vcl::VK_TAB);
  EXPECT_EQ(g->Row(), 1);
  EXPECT_EQ(g->Col(), 1);
}

TEST_F(Keys, SelectAllAndTheClipboardShortcuts) {
  g->SetRowCount(3);
  g->SetColCount(3);
  option(*g, vcl::TGridOption::goRowSelect, true);
  option(*g, vcl::TGridOption::goRangeSelect, true);
  g->SetFocus();
  // A known text on the clipboard lets the check after the first Ctrl+C tell "nothing copied" from
  // a copy.
  vcl::Clipboard()->SetAsText("before");
  PressKey(*g, 'A', ctrl());
  EXPECT_EQ(g->Selection(), (vcl::TGridRect{1, 1, 2, 2}));
  PressKey(*g, 'C', ctrl());
  EXPECT_EQ(vcl::Clipboard()->AsText(), "before");  // shortcuts off
  g->Navigation()->AllowClipboardShortCuts = true;
  bool asked = false;
  g->OnClipboardCopy = [&](vcl::TObject*, bool& allow) {
    asked = true;
    allow = true;
  };
  PressKey(*g, 'C', ctrl());
  EXPECT_TRUE(asked);
  // Cells are parted by tabs and each row ends in CR LF, the last one too; the fixed row and
  // column are left out.
  EXPECT_EQ(vcl::Clipboard()->AsText(), "r1c1\tr1c2\r\nr2c1\tr2c2\r\n");
  g->OnClipboardPaste = [](vcl::TObject*, bool& allow) { allow = false; };
  g->Navigation()->AllowClipboardAlways = true;
  vcl::Clipboard()->SetAsText("x");
  PressKey(*g, 'V', ctrl());
  EXPECT_EQ(g->GetCellEx(1, 1), "r1c1");
  g->OnClipboardPaste = nullptr;
  // Shift+Insert pastes as well. The "x" that the handler refused is still on the clipboard and
  // now lands in the selection's top left cell.
  PressKey(*g, vcl::VK_INSERT, vcl::TShiftState{TShiftStateItem::ssShift});
  EXPECT_EQ(g->GetCellEx(1, 1), "x");
}

TEST_F(Keys, SpaceTogglesCheckBoxesAndRowMarks) {
  option(*g, vcl::TGridOption::goEditing, true);
  TCellGraphic* box = g->CreateCellGraphic(2, 2);
  box->CellType = TCellType::ctCheckBox;
  g->SetCellEx(2, 2, "");
  int clicks = 0;
  bool state = false;
  g->OnCheckBoxClick = [&](vcl::TObject*, int col, int row, bool s) {
    ++clicks;
    state = s;
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 2);
  };
  g->SetFocus();
  moveTo(*g, 2, 2);
  PressKey(*g, vcl::VK_SPACE);
  EXPECT_EQ(clicks, 1);
  // Starting from false, a state that GetCheckBoxState failed to fill in would fail the check for
  // true.
  bool now = false;
  g->GetCheckBoxState(2, 2, now);
  EXPECT_EQ(state, now);
  EXPECT_TRUE(now);
  // Row marks.
  option(*g, vcl::TGridOption::goEditing, false);
  g->MouseActions()->DisjunctRowSelect = true;
  moveTo(*g, 1, 5);
  PressKey(*g, vcl::VK_SPACE);
  EXPECT_TRUE(g->GetRowSelect(5));
  // Ctrl+Down moves from row 5 to 6 and marks it; the plain Down that follows drops the mark Space
  // had set on row 5.
  PressKey(*g, vcl::VK_DOWN, ctrl());
  EXPECT_TRUE(g->GetRowSelect(6));
  PressKey(*g, vcl::VK_DOWN);
  EXPECT_FALSE(g->GetRowSelect(5));
}

TEST_F(Keys, SearchFindsTheFirstRowStartingWithTheText) {
  g->SetCellEx(1, 3, "Abacus");
  g->SetCellEx(1, 5, "abc");
  // Case is ignored and the lowest matching row wins: "AB" fits rows 3 and 5 and gives 3, while
  // "ABC" passes over "Abacus" to 5. No match gives -1.
  EXPECT_EQ(g->Search("AB"), 3);
  EXPECT_EQ(g->Search("ABC"), 5);
  EXPECT_EQ(g->Search("ZZ"), -1);
  // With the sort shown, its column is searched instead of column 1. Rows 3 and 5 there still
  // match "AB", so the answer 7 can only come from column 2.
  g->SortSettings()->Show = true;
  g->SortSettings()->Column = 2;
  g->SetCellEx(2, 7, "abc");
  EXPECT_EQ(g->Search("AB"), 7);
}

TEST_F(Keys, IncrementalSearchGrowsByCharacters) {
  g->Navigation()->AutoGotoWhenSorted = true;
  g->Navigation()->AutoGotoIncremental = true;
  g->SetCellEx(1, 4, "a1");
  g->SetCellEx(1, 6, "ab");
  // The literal is split because a hex escape takes in every hex digit after it, and the "c" of
  // "cole" is one.
  g->SetCellEx(1, 8, "\xC3\xA9" "cole");  // école
  g->SetCellEx(1, 9, "\xC3\xA9" "t\xC3\xA9");
  std::vector<std::string> asked;
  // The handler in place is copied first and called by the recorder, so the search still moves the
  // current row; calling g->SearchGoto inside the recorder would call itself without end.
  auto search = g->SearchGoto;
  g->SearchGoto = [&](const std::string& text) {
    asked.push_back(text);
    return search(text);
  };
  g->SetFocus();
  TypeText(*g, "ab");
  // The search is asked in upper case, while SearchInc keeps the letters as typed. Home leaves
  // that text standing; Left clears it.
  EXPECT_EQ(asked, (std::vector<std::string>{"A", "AB"}));
  EXPECT_EQ(g->Row(), 6);
  PressKey(*g, vcl::VK_HOME);
  EXPECT_EQ(g->SearchInc(), "ab");
  PressKey(*g, vcl::VK_LEFT);
  EXPECT_EQ(g->SearchInc(), "");
  // "É" typed as one character, and a backspace takes the whole character.
  TypeText(*g, "\xC3\x89t");
  // Each accented letter is two bytes in UTF-8, so upper-casing and backspace must treat the pair
  // as one. "ÉT" passes over "école" in row 8 and finds "été" in row 9.
  EXPECT_EQ(asked.back(), "\xC3\x89T");
  EXPECT_EQ(g->Row(), 9);
  PressKey(*g, vcl::VK_BACK);
  EXPECT_EQ(g->SearchInc(), "\xC3\x89");
  PressKey(*g, vcl::VK_BACK);
  EXPECT_EQ(g->SearchInc(), "");
  // Without AutoGotoIncremental only the last character counts.
  g->Navigation()->AutoGotoIncremental = false;
  TypeText(*g, "\xC3\xA9");
  EXPECT_EQ(asked.back(), "\xC3\x89");
  EXPECT_EQ(g->Row(), 8);
}

// A checker that records its calls around the validation event.
struct RecordingChecker : TSmartGridCheck {
  using TSmartGridCheck::TSmartGridCheck;
  // Not owned, and used without a null check, so it must be set before the grid can call the
  // checker.
  std::vector<std::string>* calls = nullptr;
  // The added "!" shows in later calls whether they received the corrected value or the typed one.
  std::string Correct(int, int, const std::string& value) override {
    calls->push_back("Correct " + value);
    return value + "!";
  }
  std::string MarkError(int, int, const std::string& value) override {
    calls->push_back("MarkError " + value);
    return value;
  }
};

TEST_F(Keys, ValidationOfAnEditedCell) {
  int shown = 0;
  // Replaces the opening of the editor with a counter, so a reopening can be counted.
  g->ShowInplaceEditor = [&] { ++shown; };
  struct Case {
    bool valid;
    std::string replace;  // the handler's new value, "" none
    std::string typed;
    std::string expected;
    bool result;
    int reopened;
  };
  // A refused "bad" puts "r2c2" back. In the last case the handler's "N/A" is stored although the
  // value counts as invalid, so the result is still false and the editor reopens once.
  const Case cases[] = {
      {true, "", "new", "new", true, 0},
      {false, "", "bad", "r2c2", false, 1},
      {false, "N/A", "bad", "N/A", false, 1},
  };
  for (const Case& c : cases) {
    // The previous case may have changed the cell, so its text is restored before InitValidate
    // starts the next round.
    g->SetCellEx(2, 2, "r2c2");
    moveTo(*g, 2, 2);
    g->InitValidate(2, 2);
    g->OnCellValidate = [&](vcl::TObject*, int, int, std::string& value, bool& valid) {
      valid = c.valid;
      if (!c.replace.empty()) value = c.replace;
    };
    shown = 0;
    g->Editing = true;
    EXPECT_EQ(g->ValidateCell(c.typed), c.result) << c.typed;
    EXPECT_EQ(g->GetCellEx(2, 2), c.expected);
    EXPECT_EQ(shown, c.reopened);
    EXPECT_EQ(g->Editing, !c.result);
  }
  // An unchanged value raises nothing; not editing validates nothing.
  int events = 0;
  // This handler would refuse anything, so a raised event would show in the results as well as in
  // the count.
  g->OnCellValidate = [&](vcl::TObject*, int, int, std::string&, bool& valid) {
    ++events;
    valid = false;
  };
  g->SetCellEx(2, 2, "same");
  g->InitValidate(2, 2);
  g->Editing = true;
  EXPECT_TRUE(g->ValidateCell("same"));
  g->Editing = false;
  // "other" differs from the cell's text, so only the ended editing can explain that no event
  // comes.
  EXPECT_TRUE(g->ValidateCell("other"));
  EXPECT_EQ(events, 0);
  // The checker corrects before the event and marks after it.
  std::vector<std::string> calls;
  auto* checker = new RecordingChecker(form);
  checker->calls = &calls;
  checker->AutoCorrect = true;
  checker->AutoMarkError = true;
  g->SetCellChecker(checker);
  g->OnCellValidate = [&](vcl::TObject*, int, int, std::string& value, bool&) {
    calls.push_back("Validate " + value);
  };
  g->InitValidate(2, 2);
  g->Editing = true;
  EXPECT_TRUE(g->ValidateCell("v"));
  // "v" becomes "v!" in Correct, and that value passes through the event and MarkError into the
  // cell. The handler leaves its valid flag alone, which counts as acceptance.
  EXPECT_EQ(calls, (std::vector<std::string>{"Correct v", "Validate v!", "MarkError v!"}));
  EXPECT_EQ(g->GetCellEx(2, 2), "v!");
}

}  // namespace
