// Editing cells of the smart grid on a shown form: the in-place editor's
// typing and pasting by editor kind (whole characters), the length limit,
// validation, Escape, Enter, walking with the cursor keys, the lookup
// completion, and read-only cells switching editing off.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/edit_link.h"
#include "grid/inplace_edit.h"
#include "platform/vcl/beep_count.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/key_stroke.h"
#include "platform/vcl/keys.h"
#include "platform/runtime/convert.h"
#include "tests/grid/grid_form_fixture.h"

namespace {

using namespace grid;
using grid_test::GridOnForm;

class Editing : public GridOnForm {
 protected:
  void SetUp() override {
    GridOnForm::SetUp();
    g->SetOptions(g->Options() + vcl::TGridOptions{vcl::TGridOption::goEditing});
    g->OnGetEditorType = [this](vcl::TObject*, int, int, TEditorType& e) { e = kind; };
    g->SetFocus();
    moveTo(1, 1);
  }
  void moveTo(int col, int row) {
    g->SetCol(col);
    g->SetRow(row);
  }
  vcl::TWinControl& focused() { return *form->ActiveControl(); }
  TSmartInplaceEdit* editor() { return dynamic_cast<TSmartInplaceEdit*>(g->InplaceEditor()); }
  bool editorShown() { return g->EditorMode() && editor() && editor()->Visible(); }
  // The first character typed on the grid (it opens the editor), the rest
  // into the editor.
  void typeIntoCell(const std::string& text) {
    size_t first = 1;
    while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80)
      ++first;
    TypeText(*g, text.substr(0, first));
    ASSERT_TRUE(editorShown());
    TypeText(focused(), text.substr(first));
  }

  TEditorType kind = TEditorType::edNormal;
};

TEST_F(Editing, TypingByKind) {
  struct Case {
    TEditorType kind;
    std::string typed;
    std::string text;  // the editor's, then the cell's after Enter
    int beeps;
  };
  const Case cases[] = {
      {TEditorType::edNumeric, "a1b2", "12", 2},
      {TEditorType::edNumeric, "-5-", "-5", 1},
      {TEditorType::edNumeric, "5-", "5", 1},
      {TEditorType::edPositiveNumeric, "-7x", "7", 2},
      {TEditorType::edFloat, "1.5,", "1.5", 0},
      {TEditorType::edFloat, "2x-", "2", 1},
      {TEditorType::edCapital, "éa", "ÉA", 0},
      {TEditorType::edUpperCase, "öb", "ÖB", 0},
      {TEditorType::edLowerCase, "ÉB", "éb", 0},
      {TEditorType::edMixedCase, "jean DUPRÉ", "Jean Dupré", 0},
      {TEditorType::edMixedCase, "élan", "Élan", 0},
      {TEditorType::edPassword, "sé1", "sé1", 0},
      {TEditorType::edNormal, "Ünï", "Ünï", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    kind = c.kind;
    g->SetCellEx(1, 1, "old");
    moveTo(1, 1);
    const int beeps = vcl::BeepCount();
    typeIntoCell(c.typed);
    EXPECT_EQ(editor()->Text(), c.text);
    EXPECT_EQ(vcl::BeepCount() - beeps, c.beeps);
    EXPECT_EQ(g->GetCellEx(1, 1), "old");
    PressKey(focused(), vcl::VK_RETURN);
    EXPECT_EQ(g->GetCellEx(1, 1), c.text);
    EXPECT_FALSE(editorShown());
  }
}

TEST_F(Editing, KeypadDecimalSeparatorAndMinusRules) {
  kind = TEditorType::edFloat;
  g->ExcelStyleDecimalSeparator = true;
  const char saved = rtl::FormatSettings.DecimalSeparator;
  rtl::FormatSettings.DecimalSeparator = ',';
  g->SetCellEx(1, 1, "");
  PressKey(*g, vcl::VK_F2);
  ASSERT_TRUE(editorShown());
  TypeText(focused(), "1");
  vcl::SendCharacter(focused(), vcl::VK_DECIMAL, {}, ".", true);
  TypeText(focused(), "5");
  EXPECT_EQ(editor()->Text(), "1,5");
  // A separator is refused while one is outside the selection; a "-"
  // replaces a selected one anywhere.
  TypeText(focused(), ".");
  EXPECT_EQ(editor()->Text(), "1,5");
  editor()->SetSelStart(1);
  editor()->SetSelLength(1);
  TypeText(focused(), ".");
  EXPECT_EQ(editor()->Text(), "1.5");
  rtl::FormatSettings.DecimalSeparator = saved;
}

TEST_F(Editing, LengthLimitCountsCharacters) {
  g->SetMaxEditLength(3);
  typeIntoCell("éèàù");
  EXPECT_EQ(editor()->Text(), "éèà");
  PressKey(focused(), vcl::VK_BACK);
  EXPECT_EQ(editor()->Text(), "éè");
  TypeText(focused(), "ü");
  EXPECT_EQ(editor()->Text(), "éèü");
}

TEST_F(Editing, PastingByKind) {
  struct Case {
    TEditorType kind;
    std::string before;  // the editor's text, caret at its end
    std::string clipboard;
    std::string after;
  };
  const Case cases[] = {
      {TEditorType::edNumeric, "", "12a", ""},
      {TEditorType::edNumeric, "", "-42", "-42"},
      {TEditorType::edPositiveNumeric, "", "-42", ""},
      {TEditorType::edFloat, "1", ".25", "1.25"},
      {TEditorType::edFloat, "1", "x", "1"},
      {TEditorType::edMixedCase, "", "jean dupré", "Jean Dupré"},
      {TEditorType::edUpperCase, "a", "bé", "aBÉ"},
      {TEditorType::edLowerCase, "", "ÀB", "àb"},
      {TEditorType::edCapital, "", "abc", "abc"},
      {TEditorType::edNormal, "ab", "cdé", "abcdé"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clipboard);
    kind = c.kind;
    g->SetCellEx(1, 1, c.before);
    moveTo(1, 1);
    PressKey(*g, vcl::VK_F2);
    ASSERT_TRUE(editorShown());
    editor()->SetSelStart(static_cast<int>(c.before.size()));
    vcl::Clipboard()->SetAsText(c.clipboard);
    PressKey(focused(), 'V', vcl::TShiftState{vcl::TShiftStateItem::ssCtrl});
    EXPECT_EQ(editor()->Text(), c.after);
    PressKey(focused(), vcl::VK_ESCAPE);
    EXPECT_EQ(g->GetCellEx(1, 1), c.before);
  }
  // Too long for the limit, or refused by the handler: nothing.
  kind = TEditorType::edNormal;
  g->SetMaxEditLength(3);
  PressKey(*g, vcl::VK_F2);
  vcl::Clipboard()->SetAsText("abcd");
  PressKey(focused(), 'V', vcl::TShiftState{vcl::TShiftStateItem::ssCtrl});
  EXPECT_EQ(editor()->Text(), "ab");
  g->SetMaxEditLength(0);
  g->OnClipboardPaste = [](vcl::TObject*, bool& allow) { allow = false; };
  PressKey(focused(), 'V', vcl::TShiftState{vcl::TShiftStateItem::ssCtrl});
  EXPECT_EQ(editor()->Text(), "ab");
}

TEST_F(Editing, EscapeEnterWalkAndUntouchedCells) {
  // Escape puts the cell's text back; a cell whose text the editor shows
  // without its tags keeps them when nothing was changed.
  g->SetCellEx(1, 1, "<b>bold</b>");
  PressKey(*g, vcl::VK_F2);
  EXPECT_EQ(editor()->Text(), "bold");
  PressKey(focused(), vcl::VK_RETURN);
  EXPECT_EQ(g->GetCellEx(1, 1), "<b>bold</b>");
  typeIntoCell("zz");
  PressKey(focused(), vcl::VK_ESCAPE);
  EXPECT_FALSE(editorShown());
  EXPECT_EQ(g->GetCellEx(1, 1), "<b>bold</b>");
  EXPECT_EQ(&focused(), g);

  // Enter with AdvanceOnEnter stores and moves on.
  g->Navigation()->AdvanceOnEnter = true;
  typeIntoCell("v");
  PressKey(focused(), vcl::VK_RETURN);
  EXPECT_EQ(g->GetCellEx(1, 1), "v");
  EXPECT_EQ(g->Col(), 2);
  EXPECT_EQ(g->Row(), 1);

  // The cursor keys walk at the ends of the text.
  g->Navigation()->CursorWalkEditor = true;
  typeIntoCell("w");
  PressKey(focused(), vcl::VK_RIGHT);
  EXPECT_EQ(g->GetCellEx(2, 1), "w");
  EXPECT_EQ(g->Col(), 3);
  ASSERT_TRUE(editorShown());
  editor()->SetSelStart(0);
  PressKey(focused(), vcl::VK_LEFT);
  EXPECT_EQ(g->Col(), 2);
  EXPECT_EQ(g->GetCellEx(3, 1), "r1c3");
}

TEST_F(Editing, RefusedValidationReopensTheEditorOnTheSameCell) {
  g->OnCellValidate = [](vcl::TObject*, int, int, std::string& value, bool& valid) {
    valid = value != "bad";
  };
  moveTo(2, 3);
  typeIntoCell("bad");
  PressKey(focused(), vcl::VK_RETURN);
  EXPECT_EQ(g->GetCellEx(2, 3), "r3c2");
  ASSERT_TRUE(editorShown());
  EXPECT_EQ(g->Col(), 2);
  EXPECT_EQ(g->Row(), 3);
  EXPECT_EQ(editor()->Text(), "r3c2");
  editor()->SelectAll();
  TypeText(focused(), "good");
  PressKey(focused(), vcl::VK_DOWN);
  EXPECT_EQ(g->GetCellEx(2, 3), "good");
  EXPECT_EQ(g->Row(), 4);
}

TEST_F(Editing, LookupCompletesAndBackspaceDoesNot) {
  g->Lookup = true;
  g->LookupItems()->Add("Apple");
  g->LookupItems()->Add("Apricot");
  typeIntoCell("Apr");
  EXPECT_EQ(editor()->Text(), "Apricot");
  EXPECT_EQ(editor()->SelText(), "icot");
  PressKey(focused(), vcl::VK_BACK);
  EXPECT_EQ(editor()->Text(), "Apr");
  // History: a new text joins the list when the editor loses the focus.
  g->LookupHistory = true;
  TypeText(focused(), "x");
  g->SetFocus();
  EXPECT_GE(g->LookupItems()->IndexOf("Aprx"), 0);
}

TEST_F(Editing, ReadOnlyCellsSwitchEditingOff) {
  g->OnCanEditCell = [](vcl::TObject*, int, int col, bool& canEdit) { canEdit = col != 2; };
  moveTo(2, 1);
  EXPECT_FALSE(g->Options().Contains(vcl::TGridOption::goEditing));
  TypeText(*g, "x");
  EXPECT_FALSE(editorShown());
  EXPECT_EQ(g->GetCellEx(2, 1), "r1c2");
  moveTo(3, 1);
  EXPECT_TRUE(g->Options().Contains(vcl::TGridOption::goEditing));
  typeIntoCell("y");
  EXPECT_TRUE(editorShown());
}

TEST_F(Editing, PasswordEditorShowsTheMask) {
  kind = TEditorType::edPassword;
  typeIntoCell("sé");
  PressKey(focused(), vcl::VK_BACK);
  TypeText(focused(), "cret");
  EXPECT_EQ(editor()->Text(), "scret");
  ProcessMessages();
  RenderToPng(*form, "grid_password_editor");
}

// A pop-up editor's form closed from its own handler (as its deactivation
// does) is freed once that handler has returned, and only once.
TEST_F(Editing, PopupEditorFormFreedAfterItsHandler) {
  TEditLink& link = *new TEditLink(g);  // the grid frees it
  link.FOwner = g;
  link.FEditStyle = TEditStyle::esPopup;
  auto* popup = new vcl::TForm(vcl::Application);
  link.FPopupForm = popup;
  int destroyed = 0;
  bool aliveInHandler = false;
  popup->OnDestroy = [&](vcl::TObject*) { ++destroyed; };
  popup->OnResize = [&](vcl::TObject*) {
    link.FormExit(popup);
    aliveInHandler = destroyed == 0 && popup->Width() > 0;
  };
  popup->SetWidth(popup->Width() + 10);
  EXPECT_TRUE(aliveInHandler);
  EXPECT_EQ(link.FPopupForm, nullptr);
  ProcessMessages();
  EXPECT_EQ(destroyed, 1);
}

}  // namespace

namespace {
// An integer column, then a click on a decimal one with "," as the
// separator: each edit stores its own cell.
TEST_F(Editing, IntegerThenDecimalColumn) {
  g->ExcelStyleDecimalSeparator = true;
  g->Navigation()->AdvanceOnEnter = true;
  const char saved = rtl::FormatSettings.DecimalSeparator;
  rtl::FormatSettings.DecimalSeparator = ',';
  g->OnGetEditorType = [](vcl::TObject*, int c, int, TEditorType& e) {
    if (c == 1) e = TEditorType::edNumeric;
    if (c == 2) e = TEditorType::edFloat;
  };
  moveTo(1, 3);
  typeIntoCell("a1b2");
  PressKey(focused(), vcl::VK_RETURN);
  EXPECT_EQ(g->GetCellEx(1, 3), "12");
  const vcl::TRect r = g->CellRect(2, 4);
  ClickAt(*g, r.Left + 5, r.Top + 5);
  EXPECT_EQ(g->Col(), 2);
  EXPECT_EQ(g->Row(), 4);
  typeIntoCell("2.5");
  EXPECT_EQ(editor()->Text(), "2.5");
  PressKey(focused(), vcl::VK_RETURN);
  EXPECT_EQ(g->GetCellEx(2, 4), "2.5");
  rtl::FormatSettings.DecimalSeparator = saved;
}
}  // namespace
