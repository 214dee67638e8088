// The special cell editors on a shown form: for each kind on a cell holding
// a typical text, the editor shown and what it was filled with, the cell
// untouched after closing without a change (byte for byte) and written
// after one; the spin's paging keys; the pick list's wheel; placements.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "grid/edit_link.h"
#include "grid/grid_editors.h"
#include "grid/smart_rich_edit.h"
#include "platform/vcl/edit.h"
#include "platform/vcl/keys.h"
#include "tests/grid/grid_form_fixture.h"

namespace {

using namespace grid;
using grid_test::GridOnForm;

// Fixture for the editors that replace the plain text field. SetUp turns editing on, gives the
// grid the focus and selects cell (2,2). A test then sets kind, sends F2 to the grid and works on
// whatever control has the focus. The grid and the form come from GridOnForm.
class Editors : public GridOnForm {
 protected:
  void SetUp() override {
    GridOnForm::SetUp();
    g->SetOptions(g->Options() + vcl::TGridOptions{vcl::TGridOption::goEditing});
    // The handler reads kind each time it is called, so a test switches editors by assigning kind
    // before opening the next one. Column and row are ignored: every cell gets the same kind.
    g->OnGetEditorType = [this](vcl::TObject*, int, int, TEditorType& e) { e = kind; };
    g->SetFocus();
    moveTo(2, 2);
  }
  // Two separate moves: the cell at the new column and the old row is selected in between.
  void moveTo(int col, int row) {
    g->SetCol(col);
    g->SetRow(row);
  }
  // Looked up afresh on each call, because opening or closing an editor moves the focus. The form
  // must have an active control, as the pointer is dereferenced unchecked.
  vcl::TWinControl& focused() { return *form->ActiveControl(); }
  // The text the focused editor shows.
  std::string shown() {
    // Unit and combo editors hold more than their text, so the second part is appended after a
    // separator: "12.5| kg" for a unit, "Pear#1" for the item at index 1. Other controls give
    // their plain text, which for the check box is its label.
    vcl::TWinControl& f = focused();
    if (auto* unit = dynamic_cast<TGridUnitEditBtn*>(&f)) return unit->Text() + "|" + unit->UnitID();
    if (auto* combo = dynamic_cast<TGridCombo*>(&f))
      return combo->Text() + "#" + std::to_string(combo->ItemIndex());
    return f.GetText();
  }

  TEditorType kind = TEditorType::edNormal;
};

// Each case opens the editor once and closes it with Enter unchanged, then opens it again, applies
// the change and closes with Enter. The first pass matters where the editor shows something other
// than the cell: "1.50" appears as "1.5" in the float spin, yet the cell must keep "1.50".
TEST_F(Editors, EachKindFilledUntouchedAndChanged) {
  struct Case {
    TEditorType kind;
    std::string cell;
    std::string filled;  // shown(): text, "|unit" or "#item index"
    // Null for a case that has no second pass; changed is then not looked at.
    std::function<void()> change;
    std::string changed;  // the cell after the change and Enter
  };
  // Returns an action to run later. The text is captured by value because the action outlives this
  // call, and focused() is evaluated when the action runs, so the typing reaches the editor open
  // at that moment.
  auto typeAll = [this](const std::string& text) {
    return [this, text] { TypeText(focused(), text); };
  };
  // Typing on a freshly opened editor appends in the combo ("Pear" and "s" give "Pears") but
  // replaces the text in the button editors ("abc" becomes "xyz"). Characters the kind refuses
  // drop out: "3a4" gives "34". The unit editor splits "1e3 m" into the digits "13" and the rest
  // "e m", so typing 42 stores "42e m". "Kiwi" is not in the list: the first item is shown, but an
  // untouched Enter still keeps "Kiwi".
  const Case cases[] = {
      {TEditorType::edSpinEdit, "7", "7",
       [this] { PressKey(focused(), vcl::VK_UP); }, "8"},
      {TEditorType::edFloatSpinEdit, "1.50", "1.5",
       [this] { g->EditSpin()->SetFloatValue(2.25); }, "2.25"},
      {TEditorType::edTimeSpinEdit, "10:30:00", "10:30:00", nullptr, ""},
      {TEditorType::edComboEdit, "Pear", "Pear#1", typeAll("s"), "Pears"},
      {TEditorType::edComboList, "Kiwi", "Apple#0",
       [this] { g->EditCombo()->SetItemIndex(1); }, "Pear"},
      {TEditorType::edEditBtn, "abc", "abc", typeAll("xyz"), "xyz"},
      {TEditorType::edNumericEditBtn, "12", "12", typeAll("3a4"), "34"},
      {TEditorType::edFloatEditBtn, "1.50", "1.50", typeAll("2,5x"), "2,5"},
      {TEditorType::edUnitEditBtn, "1e3 m", "13|e m", typeAll("42"), "42e m"},
      {TEditorType::edUnitEditBtn, "12.5 kg", "12.5| kg", nullptr, ""},
      {TEditorType::edCheckBox, "label", "label", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    kind = c.kind;
    // Refilled for every case, so that the indexes stay fixed at Apple 0 and Pear 1 and the list
    // does not grow from case to case.
    g->EditCombo()->Items()->Clear();
    g->EditCombo()->Items()->Add("Apple");
    g->EditCombo()->Items()->Add("Pear");
    g->SetCellEx(2, 2, c.cell);
    moveTo(2, 2);
    g->SetFocus();
    PressKey(*g, vcl::VK_F2);
    // Stops the test if no editor opened, since the keys that follow would otherwise go to the
    // grid itself.
    ASSERT_NE(&focused(), g);
    ASSERT_EQ(focused().Parent(), g);
    EXPECT_EQ(shown(), c.filled);
    EXPECT_TRUE(g->EditMode);
    PressKey(focused(), vcl::VK_RETURN);
    EXPECT_EQ(g->GetCellEx(2, 2), c.cell);  // untouched: byte for byte
    EXPECT_FALSE(g->EditMode);
    // The first pass left the cell as it was, so the second starts from the same text without
    // setting it again.
    if (!c.change) continue;
    moveTo(2, 2);
    g->SetFocus();
    PressKey(*g, vcl::VK_F2);
    c.change();
    PressKey(focused(), vcl::VK_RETURN);
    EXPECT_EQ(g->GetCellEx(2, 2), c.changed);
  }
}

TEST_F(Editors, EmptyPickListOpensWithNoItemChosen) {
  kind = TEditorType::edComboList;
  g->EditCombo()->Items()->Clear();
  g->SetCellEx(2, 2, "x");
  PressKey(*g, vcl::VK_F2);
  // There is no first item to fall back on, as there was for "Kiwi" above, so the index stays at
  // -1.
  EXPECT_EQ(g->EditCombo()->ItemIndex(), -1);
  PressKey(focused(), vcl::VK_ESCAPE);
  EXPECT_EQ(g->GetCellEx(2, 2), "x");
}

TEST_F(Editors, TypingOpensTheSpinWithTheCharacter) {
  kind = TEditorType::edSpinEdit;
  g->SetCellEx(2, 2, "5");
  TypeText(*g, "9");
  EXPECT_EQ(&focused(), g->EditSpin());
  // Checks that the opening character was not lost. Whether it replaced the 5 or was added to it
  // is left open.
  EXPECT_NE(g->EditSpin()->Text().find('9'), std::string::npos);
}

// Page Up and Page Down step by Increment, Home and End jump to the limits. The expected values
// rest on a range of 0 to 100, which the test does not set itself.
TEST_F(Editors, SpinPagingKeys) {
  kind = TEditorType::edSpinEdit;
  struct Case {
    std::string cell;
    uint16_t key;
    std::string after;
    bool up;
  };
  // A step that would pass a limit is dropped, not cut to the limit: 95 + 10 = 105 leaves 95, and
  // 5 - 10 = -5 leaves 5, while 90 + 10 = 100 just fits. The last field is the direction
  // OnSpinClick must report, even when the value did not move.
  const Case cases[] = {
      {"95", vcl::VK_PRIOR, "95", true}, {"90", vcl::VK_PRIOR, "100", true},
      {"5", vcl::VK_NEXT, "5", false},   {"50", vcl::VK_END, "0", false},
      {"50", vcl::VK_HOME, "100", true},
  };
  g->EditSpin()->Increment = 10;
  std::vector<bool> clicks;
  g->OnSpinClick = [&](vcl::TObject*, int, int, int, bool up) { clicks.push_back(up); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell + " " + std::to_string(c.key));
    // Emptied per case so that the comparison below proves exactly one click for the one key.
    clicks.clear();
    g->SetCellEx(2, 2, c.cell);
    g->SetFocus();
    PressKey(*g, vcl::VK_F2);
    PressKey(focused(), c.key);
    EXPECT_EQ(g->EditSpin()->Text(), c.after);
    EXPECT_EQ(clicks, std::vector<bool>{c.up});
    // Escape drops the paged value, so the cell must still hold the text it was given.
    PressKey(focused(), vcl::VK_ESCAPE);
    EXPECT_EQ(g->GetCellEx(2, 2), c.cell);
  }
}

TEST_F(Editors, PickListWheelRaisesComboChangeOnTheLastItemToo) {
  kind = TEditorType::edComboList;
  g->EditCombo()->Items()->Clear();
  g->EditCombo()->Items()->Add("Apple");
  g->EditCombo()->Items()->Add("Pear");
  g->SetCellEx(2, 2, "Apple");
  std::vector<int> changes;
  // Runs for each change the wheel raises; the index is collected and the cell is checked on the
  // spot.
  g->OnComboChange = [&](vcl::TObject*, int col, int row, int index, std::string) {
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 2);
    changes.push_back(index);
  };
  PressKey(*g, vcl::VK_F2);
  const vcl::TRect r = g->EditCombo()->ClientRect();
  // A delta of -120 is one wheel notch towards the user. The first notch goes from Apple (0) to
  // Pear (1). The second finds no further item but raises the event again with index 1, hence {1,
  // 1}.
  WheelAt(*g->EditCombo(), r.Width() / 2, r.Height() / 2, -120);
  WheelAt(*g->EditCombo(), r.Width() / 2, r.Height() / 2, -120);
  EXPECT_EQ(changes, (std::vector<int>{1, 1}));
  PressKey(focused(), vcl::VK_RETURN);
  EXPECT_EQ(g->GetCellEx(2, 2), "Pear");
}

// With grow 0 the editor starts at the cell's corner and is one pixel narrower than the cell; with
// grow 1 it starts one pixel further out and gains two in size. For a cell at 100 that is 64 wide,
// the spin is at 100 and 63 wide, the button at 99 and 65 wide.
TEST_F(Editors, PlacementOnTheCell) {
  const vcl::TRect cell = g->CellRect(2, 2);
  struct Case {
    TEditorType kind;
    int grow;  // pixels beyond the cell's rectangle less one on each side
  };
  for (const Case& c : {Case{TEditorType::edSpinEdit, 0}, Case{TEditorType::edComboList, 0},
                        Case{TEditorType::edEditBtn, 0}, Case{TEditorType::edButton, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    kind = c.kind;
    g->SetCellEx(2, 2, "1");
    g->SetFocus();
    PressKey(*g, vcl::VK_F2);
    vcl::TWinControl& e = focused();
    EXPECT_EQ(e.Left(), cell.Left - c.grow);
    EXPECT_EQ(e.Top(), cell.Top - c.grow);
    EXPECT_EQ(e.Width(), cell.Width() - 1 + 2 * c.grow);
    // The pick list's height is not held to the cell's; its left, top and width are.
    if (c.kind != TEditorType::edComboList) {
      EXPECT_EQ(e.Height(), cell.Height() - 1 + 2 * c.grow);
    }
    ProcessMessages();
    // The kind's number goes into the picture's name, so that one kind does not overwrite
    // another's.
    RenderToPng(*form, "grid_editor_" + std::to_string(static_cast<int>(c.kind)));
    // Closes this editor before the next kind opens on the same cell.
    PressKey(focused(), vcl::VK_ESCAPE);
    EXPECT_EQ(g->GetCellEx(2, 2), "1");
  }
}

TEST_F(Editors, CheckBoxAndButtonWriteNothing) {
  for (TEditorType k : {TEditorType::edCheckBox, TEditorType::edButton}) {
    kind = k;
    g->SetCellEx(2, 2, "cap");
    g->SetFocus();
    moveTo(2, 2);
    PressKey(*g, vcl::VK_F2);
    PressKey(focused(), vcl::VK_ESCAPE);
    EXPECT_EQ(g->GetCellEx(2, 2), "cap");
    EXPECT_EQ(&focused(), g);
    EXPECT_FALSE(g->EditMode);
  }
  // The button: an arrow hides it and moves the selection.
  kind = TEditorType::edButton;
  // The selection is still on row 2 here, so Down from the button must land on row 3.
  PressKey(*g, vcl::VK_F2);
  PressKey(focused(), vcl::VK_DOWN);
  EXPECT_EQ(g->Row(), 3);
  EXPECT_FALSE(g->GridButton()->Visible());
  // No editor for a data check box.
  kind = TEditorType::edDataCheckBox;
  // The selection has moved to (2,3) by now. The focus staying on the grid is the sign that
  // nothing opened.
  PressKey(*g, vcl::VK_F2);
  EXPECT_EQ(&focused(), g);
}

// Each editor opened and closed a thousand times is made once: the grid
// holds the same children (under AddressSanitizer the run shows no leak).
TEST_F(Editors, OpenedAndClosedAThousandTimesMadeOnce) {
  const TEditorType kinds[] = {TEditorType::edNormal,    TEditorType::edSpinEdit,
                               TEditorType::edComboList, TEditorType::edEditBtn,
                               TEditorType::edUnitEditBtn, TEditorType::edCheckBox,
                               TEditorType::edButton,    TEditorType::edNumeric,
                               TEditorType::edDateEdit,  TEditorType::edTimeEdit,
                               TEditorType::edRichEdit};
  // The count of children is unknown until the first round has opened each kind once; -1 stands
  // until then.
  int children = -1, opened = 0;
  for (int round = 0; round < 1000; ++round) {
    for (TEditorType k : kinds) {
      kind = k;
      g->SetCellEx(2, 2, "5");
      PressKey(*g, vcl::VK_F2);
      // An editor counts as opened when the focus has left the grid, so the focus must be back on
      // the grid before the next kind, or a failed opening would be counted too.
      if (&focused() != g) ++opened;
      PressKey(focused(), vcl::VK_ESCAPE);
      // Covers an editor that still has the focus after Escape.
      if (&focused() != g) g->SetFocus();
    }
    // Taken after a full round, when the editors made on first use exist. From then on one extra
    // child means that an editor was made twice, and the assertion ends the run at once.
    if (round == 0) children = g->ControlCount();
    ASSERT_EQ(g->ControlCount(), children);
    ASSERT_EQ(g->GetCellEx(2, 2), "5");
  }
  // All 11 kinds must have opened in each round, 11000 in total; without this, editors that never
  // opened would pass the checks above.
  EXPECT_EQ(opened, 1000 * static_cast<int>(std::size(kinds)));
}

}  // namespace

namespace {

// The date pickers on a cell: filled from its text (the date, the time, or
// both when it holds both), untouched cells kept byte for byte, a changed
// value written as the kind's text with the part the picker does not show
// kept; Escape goes back to the cell's value.
TEST_F(Editors, DatePickersFilledKeptAndWritten) {
  struct Case {
    TEditorType kind;
    std::string cell;
    std::string filled;   // the picker's value as a cell text
    // Empty when the case has no pass with a change.
    std::string changed;  // the cell after Up and Enter
  };
  // Up moves the day of a date and the hour of a time: 13/12 becomes 14/12, 10:30 becomes 11:30.
  // For "13/12/2026 10:15" the picker shows the date but carries the time along, so the changed
  // cell gets it back with seconds, as 14/12/2026 10:15:00. Left untouched, the cell keeps its
  // shorter text.
  const Case cases[] = {
      {TEditorType::edDateEdit, "13/12/2026", "13/12/2026", "14/12/2026"},
      {TEditorType::edDateEdit, "13/12/2026 10:15", "13/12/2026 10:15:00", "14/12/2026 10:15:00"},
      {TEditorType::edDateEditUpDown, "02/01/2027", "02/01/2027", "03/01/2027"},
      {TEditorType::edTimeEdit, "10:30:00", "10:30:00", "11:30:00"},
      {TEditorType::edTimeEdit, "13/12/2026 23:05:00", "13/12/2026 23:05:00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    kind = c.kind;
    // Both ways of closing must leave an unchanged cell alone, Enter as well as Escape.
    for (uint16_t close : {vcl::VK_RETURN, vcl::VK_ESCAPE}) {
      g->SetCellEx(2, 2, c.cell);
      moveTo(2, 2);
      g->SetFocus();
      PressKey(*g, vcl::VK_F2);
      ASSERT_EQ(&focused(), g->EditDate());
      EXPECT_EQ(g->EditDate()->CellText(), c.filled);
      // The date editor with up-down buttons is a date picker too; the time kind alone switches
      // the picker to times.
      EXPECT_EQ(g->EditDate()->Kind(), c.kind == TEditorType::edTimeEdit
                                           ? vcl::TDateTimeKind::dtkTime
                                           : vcl::TDateTimeKind::dtkDate);
      PressKey(focused(), close);
      EXPECT_EQ(g->GetCellEx(2, 2), c.cell);  // untouched: byte for byte
      EXPECT_FALSE(g->EditMode);
      EXPECT_FALSE(g->EditDate()->Visible());
    }
    if (c.changed.empty()) continue;
    g->SetFocus();
    PressKey(*g, vcl::VK_F2);
    PressKey(focused(), vcl::VK_UP);
    // The change is thrown away first, then made again and stored. Had the first Up survived
    // Escape, the second would end two steps on, at 15/12 instead of 14/12.
    PressKey(focused(), vcl::VK_ESCAPE);
    EXPECT_EQ(g->GetCellEx(2, 2), c.cell);
    g->SetFocus();
    PressKey(*g, vcl::VK_F2);
    PressKey(focused(), vcl::VK_UP);
    PressKey(focused(), vcl::VK_RETURN);
    EXPECT_EQ(g->GetCellEx(2, 2), c.changed);
    EXPECT_FALSE(g->EditDate()->Visible());
  }
}

TEST_F(Editors, DatePickerOverItsCellAndTextThatIsNoDate) {
  EXPECT_TRUE(g->DateEditorAvailable());
  kind = TEditorType::edDateEdit;
  g->SetCellEx(2, 2, "soon");
  PressKey(*g, vcl::VK_F2);
  vcl::TWinControl& e = focused();
  ASSERT_EQ(&e, g->EditDate());
  const vcl::TRect cell = g->CellRect(2, 2);
  EXPECT_EQ(e.Left(), cell.Left);
  EXPECT_EQ(e.Top(), cell.Top);
  EXPECT_EQ(e.Width(), cell.Width() - 1);
  // Not a date: today's.
  EXPECT_EQ(g->EditDate()->CellText(), rtl::DateToStr(rtl::Now()));
  ProcessMessages();
  RenderToPng(*form, "grid_date_editor");
  PressKey(focused(), vcl::VK_RETURN);
  // The picker shows a valid date, but Enter without a change must not write it over the text.
  EXPECT_EQ(g->GetCellEx(2, 2), "soon");
}

}  // namespace

namespace {

// An application's editor behind an edit link: an edit field that stores
// its value on Enter (EditExit), made once in place, anew on each popup form.
struct EditLinkOnEdit : TEditLink {
  using TEditLink::TEditLink;
  // Owned by the parent it was made with. In a popup it is freed with the form, so the pointer is
  // good only while that form lives; the next CreateEditor replaces it.
  vcl::TEdit* edit = nullptr;
  // The last rectangle handed over, kept so that the popup test can check it.
  vcl::TRect rect{};
  // Log of the calls in the order they arrive, compared as a whole by CustomEditorInPlace. SetRect
  // and the two getters are not logged.
  std::vector<std::string> calls;

  // Null until CreateEditor has run.
  vcl::TWinControl* GetEditControl() override { return edit; }
  void CreateEditor(vcl::TWinControl* parent) override {
    // Logged before the early return, so a reused editor leaves the same log as a new one.
    calls.push_back("create");
    // In place, the first field is kept for later edits. A popup needs a new one each time, as its
    // parent form is new.
    if (edit && FEditStyle == TEditStyle::esInplace) return;
    edit = new vcl::TEdit(parent);
    edit->SetParent(parent);
    edit->OnKeyDown = [this](vcl::TObject*, uint16_t& key, vcl::TShiftState) {
      if (key != vcl::VK_RETURN) return;
      // Zeroing the key marks it as handled, so Enter gets no further processing once EditExit has
      // closed the editor.
      key = 0;
      EditExit();
    };
  }
  void SetRect(vcl::TRect r) override {
    rect = r;
    // Needs the field to exist, so CreateEditor must come before SetRect; the same holds for
    // SetVisible, SetEditorValue and SetFocus.
    edit->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  }
  void SetVisible(bool value) override {
    calls.push_back(value ? "show" : "hide");
    edit->SetVisible(value);
  }
  void SetCellProps(vcl::TColor, vcl::TFont*) override { calls.push_back("cellprops"); }
  void SetProperties() override { calls.push_back("properties"); }
  std::string GetEditorValue() override { return edit->Text(); }
  void SetEditorValue(const std::string& value) override {
    calls.push_back("value " + value);
    edit->SetText(value);
  }
  void SetFocus(bool) override {
    calls.push_back("focus");
    // The VCL raises an exception when a hidden or disabled control is given the focus, hence the
    // test first.
    if (edit->CanFocus()) edit->SetFocus();
  }
};

TEST_F(Editors, CustomEditorInPlace) {
  kind = TEditorType::edCustom;
  g->SetCellEx(2, 2, "abc");
  PressKey(*g, vcl::VK_F2);
  EXPECT_FALSE(g->EditMode);  // no link: no editor
  EXPECT_EQ(&focused(), g);

  auto* link = new EditLinkOnEdit(g);
  g->EditLink = link;
  // Writes into the link's own log, which fixes the event's place among the link's calls.
  g->OnGetEditorProp = [&](vcl::TObject*, int col, int row, TEditLink* l) {
    EXPECT_EQ(l, link);
    link->calls.push_back("editorprop " + std::to_string(col) + "," + std::to_string(row));
  };
  const vcl::TRect cell = g->CellRect(2, 2);
  // The empty string stands for a round without a change; the second round reuses the field made
  // in the first.
  for (const std::string& typed : {std::string(), std::string("xyz")}) {
    SCOPED_TRACE(typed);
    link->calls.clear();
    g->SetFocus();
    PressKey(*g, vcl::VK_F2);
    // The event comes after SetProperties and before the value, so a handler can set up the editor
    // before the cell's text is loaded. The focus comes last, when the field is visible and
    // filled.
    EXPECT_EQ(link->calls,
              (std::vector<std::string>{"create", "show", "cellprops", "properties",
                                        "editorprop 2,2", "value abc", "focus"}));
    ASSERT_EQ(&focused(), link->edit);
    EXPECT_EQ(link->edit->Parent(), g);
    // The custom editor gets the cell's full rectangle, not one pixel less as the built-in ones
    // do.
    EXPECT_EQ(link->edit->BoundsRect(), cell);
    EXPECT_EQ(link->FEditCell, vcl::Point(2, 2));
    if (!typed.empty()) link->edit->SetText(typed);
    // Goes through the field's own OnKeyDown, which calls EditExit; that is what stores the value
    // and hides the field.
    PressKey(focused(), vcl::VK_RETURN);
    EXPECT_EQ(g->GetCellEx(2, 2), typed.empty() ? "abc" : typed);
    EXPECT_FALSE(g->EditMode);
    EXPECT_FALSE(link->edit->Visible());
    g->SetCellEx(2, 2, "abc");
  }
}

// A popup editor: a frameless form at the cell's corner on the screen,
// the editor filling it; losing the focus stores a changed value and frees
// the form once.
TEST_F(Editors, CustomEditorInAPopupForm) {
  kind = TEditorType::edCustom;
  auto* link = new EditLinkOnEdit(g);
  // Must be set before F2, since CreateEditor reads the style to decide whether to make a new
  // field.
  link->FEditStyle = TEditStyle::esPopup;
  link->FPopupWidth = 150;
  link->FPopupHeight = 60;
  g->EditLink = link;
  g->SetCellEx(2, 2, "abc");
  PressKey(*g, vcl::VK_F2);
  vcl::TCustomForm* popup = link->FPopupForm;
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->BorderStyle(), vcl::TFormBorderStyle::bsNone);
  const vcl::TRect cell = g->CellRect(2, 2);
  // The form is placed in screen coordinates, so the cell's corner has to be converted from the
  // grid's own.
  const vcl::TPoint corner = g->ClientToScreen(vcl::Point(cell.Left, cell.Top));
  EXPECT_EQ(popup->Left(), corner.X);
  EXPECT_EQ(popup->Top(), corner.Y);
  EXPECT_EQ(popup->Width(), 150);
  // The editor's rectangle is relative to the form, so it starts at 0,0 and takes the full 150 by
  // 60.
  EXPECT_EQ(link->rect, vcl::Rect(0, 0, 150, 60));
  EXPECT_EQ(link->edit->Parent(), popup);
  EXPECT_EQ(link->edit->Text(), "abc");
  ProcessMessages();
  RenderToPng(*popup, "grid_custom_popup_editor");

  int destroyed = 0;
  popup->OnDestroy = [&](vcl::TObject*) { ++destroyed; };
  link->edit->SetText("new");
  // The handler is copied and called directly, which stands in for the form losing the focus. The
  // copy does not depend on the form, which is let go during the call.
  vcl::TNotifyEvent deactivated = popup->OnDeactivate;
  ASSERT_TRUE(deactivated);
  deactivated(popup);
  EXPECT_EQ(g->GetCellEx(2, 2), "new");
  EXPECT_FALSE(g->EditMode);
  // The link lets go of the form at once, while the count of destroyed forms is checked after the
  // messages have been processed.
  EXPECT_EQ(link->FPopupForm, nullptr);
  ProcessMessages();
  EXPECT_EQ(destroyed, 1);

  // Untouched: the cell stays as it was.
  g->SetCellEx(2, 2, "<b>bold</b>");
  g->SetFocus();
  PressKey(*g, vcl::VK_F2);
  ASSERT_NE(link->FPopupForm, nullptr);
  // The field shows the text without its tags, so storing it back unconditionally would turn the
  // cell into plain "bold".
  EXPECT_EQ(link->edit->Text(), "bold");
  // The second opening made another form, so both the form and its handler have to be fetched
  // again.
  popup = link->FPopupForm;
  deactivated = popup->OnDeactivate;
  deactivated(popup);
  ProcessMessages();
  EXPECT_EQ(g->GetCellEx(2, 2), "<b>bold</b>");
}

}  // namespace

namespace {

// Rich text in place: filled from the cell, the cell kept byte for byte
// when left untouched or on Escape, rich text written after a change.
TEST_F(Editors, RichTextEditorInPlace) {
  kind = TEditorType::edRichEdit;
  g->SetCellEx(2, 2, "plain");
  struct Case {
    std::string typed;
    uint16_t close;  // 0: the focus goes back to the grid
  };
  // The order matters: the first two cases leave "plain" in the cell for the next one, while the
  // last replaces it with rich text. Here losing the focus is what stores a change, and Escape is
  // what drops it.
  for (const Case& c : {Case{"", 0}, Case{"X", vcl::VK_ESCAPE}, Case{"X", 0}}) {
    SCOPED_TRACE(c.typed + std::to_string(c.close));
    g->SetFocus();
    PressKey(*g, vcl::VK_F2);
    TSmartRichEdit* rich = g->InplaceRichEdit();
    ASSERT_EQ(&focused(), rich);
    EXPECT_EQ(rich->PlainText(), "plain");
    const vcl::TRect cell = g->CellRect(2, 2);
    EXPECT_EQ(rich->Left(), cell.Left);
    EXPECT_EQ(rich->Width(), cell.Width() - 1);
    if (!c.typed.empty()) TypeText(focused(), c.typed);
    if (c.typed.empty()) {
      ProcessMessages();
      RenderToPng(*form, "grid_rich_editor");
    }
    if (c.close)
      PressKey(focused(), c.close);
    else
      g->SetFocus();
    EXPECT_FALSE(g->EditMode);
    EXPECT_FALSE(rich->Visible());
    if (c.typed.empty() || c.close) {
      EXPECT_EQ(g->GetCellEx(2, 2), "plain");
    } else {
      const std::string cellText = g->GetCellEx(2, 2);
      // Searching backwards from position 0 can match at the very start alone, so this tests that
      // the cell begins with "{\", the opening of RTF.
      EXPECT_EQ(cellText.rfind("{\\", 0), 0u) << cellText;
      // The stored text is read back through a second control, because an X found in the raw
      // markup need not be the typed one. Where the X landed relative to "plain" is left open.
      TSmartRichEdit probe(nullptr);
      probe.LoadRichText(cellText);
      EXPECT_NE(probe.PlainText().find('X'), std::string::npos) << probe.PlainText();
    }
  }
}

}  // namespace
