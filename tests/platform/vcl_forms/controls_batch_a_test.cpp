// Lists, combos, pages, bars, masked and spin edits, speed buttons,
// splitters and image lists without any widget: the state, events and
// rules that forms rely on in a headless run.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/core/prop_access.h"
#include "tests/platform/vcl_forms/controls_batch_a_form.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vcl;
using batch_a::TBatchForm;

// Drives the controls of a form through their setters, SendKey and View calls, without a widget,
// and checks the state and events that result. Each test builds its own form through the holder
// below, which frees it at the end of the scope, also when a failed ASSERT leaves the test early.
// The form's handlers write their events as text lines into its journal, and tests compare that
// journal with the expected lines in order. Tables of cases mostly run on one form, so a row
// starts from the state the previous row left and rows can't be reordered freely. Three tests
// write from a worker thread or change shared objects while others read them, so there the order
// of writes and reads matters as well.
struct BatchFormPtr {
  TBatchForm* form = new TBatchForm(nullptr);
  ~BatchFormPtr() {
    if (form) form->Free();
  }
  TBatchForm* operator->() const { return form; }
};

// Swapping with an empty vector hands over the lines and leaves the journal empty, so the next
// call returns just the events raised since this one. A test that skips a take() finds the older
// lines still in front.
std::vector<std::string> take(std::vector<std::string>& journal) {
  std::vector<std::string> out;
  out.swap(journal);
  return out;
}

using Journal = std::vector<std::string>;

// The property saver reaches these controls by the names forms store.
TEST(BatchA, PublishedPropertiesAreReachedByName) {
  BatchFormPtr f;
  // Writing by name has to run the real setter: the text changes to the item at index 3, not
  // merely the stored number.
  SetOrdProp(f->ComboBox1, "ItemIndex", 3);
  EXPECT_EQ(f->ComboBox1->Text(), "F:");
  EXPECT_EQ(GetOrdProp(f->ComboBox1, "ItemIndex"), 3);

  EXPECT_EQ(GetObjectProp(f->PageControl1, "ActivePage"), f->TabSheet1);
  SetObjectProp(f->PageControl1, "ActivePage", f->TabSheet2);
  EXPECT_EQ(f->PageControl1->ActivePage(), f->TabSheet2);

  // The property is returned as a plain TObject, so the cast checks its class too. The ASSERT
  // stops the test before a null pointer is used below.
  auto* panels = dynamic_cast<TStatusPanels*>(GetObjectProp(f->StatusBar1, "Panels"));
  ASSERT_NE(panels, nullptr);
  ASSERT_EQ(panels->Count(), 2);
  EXPECT_EQ(GetStrProp(panels->Items(1), "Text"), "Monitoring");
  EXPECT_EQ(GetOrdProp(panels->Items(0), "Width"), 200);
  auto* lines = dynamic_cast<TStrings*>(GetObjectProp(f->CheckListBox1, "Items"));
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->Count(), 3);
  EXPECT_EQ(GetObjectProp(f->ComboBoxEx1, "Images"), f->ImageList1);

  struct Case {
    TObject* object;
    const char* prop;
    const char* before;
    const char* after;
  };
  // Each row checks the old value first; without that, a write that did nothing could pass when
  // the property already had the new value. Booleans go through the same enum calls, as "True" and
  // "False".
  for (const Case& c : {Case{f->ProgressBar1, "Visible", "True", "False"},
                        Case{f->StatusBar1, "Visible", "True", "False"},
                        Case{f->SpeedButton3, "Visible", "True", "False"},
                        Case{f->Splitter3, "Visible", "True", "False"},
                        Case{f->SpeedButton2, "Down", "False", "True"},
                        Case{f->TabSheet3, "TabVisible", "False", "True"},
                        Case{f->ComboBox1, "Style", "csDropDownList", "csDropDown"},
                        Case{f->ComboBoxEx1, "Style", "csExDropDown", "csExDropDownList"},
                        Case{f->StatusBar1, "SimplePanel", "False", "True"}}) {
    EXPECT_EQ(GetEnumProp(c.object, c.prop), c.before) << c.prop;
    EXPECT_TRUE(SetEnumProp(c.object, c.prop, c.after)) << c.prop;
    EXPECT_EQ(GetEnumProp(c.object, c.prop), c.after) << c.prop;
  }
  EXPECT_EQ(GetStrProp(f->SpinEdit1, "Text"), "60");
  // The spin edit's number is read from its text, so writing Text by name is enough to change
  // Value().
  SetStrProp(f->SpinEdit1, "Text", "45");
  EXPECT_EQ(f->SpinEdit1->Value(), 45);
  EXPECT_EQ(GetStrProp(f->MaskEdit1, "Text"), "30");
  EXPECT_EQ(GetStrProp(f->MaskEdit1, "EditMask"), "09999;0; ");
  // The mask has five digit places and a space as its blank character. "120" fills three places
  // and the other two show as spaces, which gives "120  ".
  SetStrProp(f->MaskEdit1, "Text", "120");
  EXPECT_EQ(f->MaskEdit1->EditText(), "120  ");
}

// A drop-down list shows its selected item; an editable combo keeps its
// own text and selects the item that equals it.
TEST(BatchA, ComboTextFollowsItsStyle) {
  BatchFormPtr f;
  TComboBox* list = f->ComboBox1;
  TComboBoxEx* edit = f->ComboBoxEx1;
  struct Case {
    const char* what;
    std::function<void()> act;
    // The common base class lets one table check both combo kinds.
    TCustomComboBox* combo;
    int index;
    const char* text;
  };
  // The rows build on each other. "delete selected" removes the item at index 2, so in the next
  // row index 2 is "F:", and inserting "A:" at the front moves that selection to 3. The rename row
  // then relies on "F:" still being at 3. The last row shows the difference in style: deleting the
  // selected item drops the index to -1, but the editable combo keeps "Error" as its text.
  const Case cases[] = {
      {"list: initial", [] {}, list, 21, "X:"},
      {"list: index", [&] { list->SetItemIndex(0); }, list, 0, "C:"},
      {"list: text selects", [&] { list->SetText("d:"); }, list, 1, "D:"},
      {"list: unknown text", [&] { list->SetText("Q"); }, list, -1, ""},
      {"list: out of range", [&] { list->SetItemIndex(99); }, list, -1, ""},
      {"list: delete selected", [&] { list->SetItemIndex(2), list->Items()->Delete(2); }, list, -1,
       ""},
      {"list: insert before", [&] { list->SetItemIndex(2), list->Items()->Insert(0, "A:"); }, list,
       3, "F:"},
      {"list: rename selected", [&] { list->Items()->Put(3, "F: (temp)"); }, list, 3, "F: (temp)"},
      {"edit: sorted items", [] {}, edit, 0, "Error"},
      {"edit: text matches", [&] { edit->SetText("warning"); }, edit, 3, "warning"},
      {"edit: free text", [&] { edit->SetText("*"); }, edit, -1, "*"},
      {"edit: index sets text", [&] { edit->SetItemIndex(1); }, edit, 1, "Information"},
      {"edit: none clears", [&] { edit->SetItemIndex(-1); }, edit, -1, ""},
      {"edit: delete keeps text", [&] { edit->SetItemIndex(0), edit->Items()->Delete(0); }, edit,
       -1, "Error"},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(c.combo->ItemIndex(), c.index) << c.what;
    EXPECT_EQ(c.combo->Text(), c.text) << c.what;
  }
  // The check covers all rows at once, because nothing has taken the journal since the form was
  // made.
  EXPECT_TRUE(f->journal.empty()) << "code raises no events";
}

TEST(BatchA, ComboEventsComeFromTheUserOnly) {
  BatchFormPtr f;
  // The form starts with "X:" selected, so one step down gives "Y:". The click is reported before
  // the change.
  f->ComboBox1->SendKey(VK_DOWN);
  EXPECT_EQ(take(f->journal), (Journal{"click ComboBox1", "change ComboBox1 Y:"}));
  // The search goes on from the current item. After "Y:" comes only "Z:", so it wraps round to the
  // start and finds "D:".
  f->ComboBox1->SendKey('D', {}, 'd');  // the next item starting with the letter
  EXPECT_EQ(take(f->journal), (Journal{"click ComboBox1", "change ComboBox1 D:"}));
  int selects = 0;
  f->ComboBox1->OnSelect = [&](TObject*) { ++selects; };
  f->ComboBox1->SendKey(VK_END);
  EXPECT_EQ(f->ComboBox1->Text(), "Z:");
  EXPECT_EQ(selects, 1);
  EXPECT_EQ(take(f->journal), (Journal{"click ComboBox1"}));  // OnSelect instead of OnChange

  TComboBoxEx* edit = f->ComboBoxEx1;
  Journal changes;
  edit->OnChange = [&](TObject*) { changes.push_back(edit->Text()); };
  edit->SetFocus();
  // With everything selected, the first typed character replaces the old text instead of being
  // added to it.
  edit->SelectAll();
  // Nine keys are sent: seven letters, a backspace that removes the wrong "h", and the final "g".
  // Each of them alters the text, so OnChange runs nine times, the backspace included.
  for (char ch : std::string("warninh\bg")) edit->SendKey(VirtualKeyOfChar(ch), {}, ch);
  EXPECT_EQ(edit->Text(), "warning");
  // Typing selects as SetText does: once the text equals an item, the index moves to it.
  EXPECT_EQ(edit->ItemIndex(), 3);
  EXPECT_EQ(changes.size(), 9u);
  EXPECT_EQ(changes.back(), "warning");
  // "warning" already has seven characters, so the limit leaves no room and the extra "s" is
  // dropped.
  edit->SetMaxLength(7);
  edit->SendKey('S', {}, 's');
  EXPECT_EQ(edit->Text(), "warning");
}

TEST(BatchA, ListSelectionFollowsItsLine) {
  BatchFormPtr f;
  TListBox* list = f->ListBox1;
  struct Case {
    const char* what;
    std::function<void()> act;
    int index;
    const char* selected;
  };
  // Traced: the line starts at 1, goes to 2 when a line is put in front and back to 1 when that
  // line is deleted. Adding "aa" at the end leaves it at 1. Sorting gives aa, admin, ops, pager,
  // so it is at 2, and the sorted add of "bb" lands before it and pushes it to 3. Deleting it
  // leaves no selection, and a second DeleteSelected() changes nothing.
  const Case cases[] = {
      {"select", [&] { list->SetItemIndex(1); }, 1, "ops@example.com"},
      {"insert before", [&] { list->Items()->Insert(0, "zz@example.com"); }, 2, "ops@example.com"},
      {"delete before", [&] { list->Items()->Delete(0); }, 1, "ops@example.com"},
      {"add after", [&] { list->Items()->Add("aa@example.com"); }, 1, "ops@example.com"},
      {"sort", [&] { list->SetSorted(true); }, 2, "ops@example.com"},
      {"sorted add", [&] { list->Items()->Add("bb@example.com"); }, 3, "ops@example.com"},
      {"delete selected", [&] { list->DeleteSelected(); }, -1, nullptr},
      {"delete none", [&] { list->DeleteSelected(); }, -1, nullptr},
      {"out of range", [&] { list->SetItemIndex(40); }, -1, nullptr},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(list->ItemIndex(), c.index) << c.what;
    // With an index of -1 there is no line to read, so these rows check the index alone.
    if (c.selected) {
      EXPECT_EQ(list->Items()->Get(list->ItemIndex()), c.selected) << c.what;
    }
  }
  EXPECT_EQ(list->Items()->ToVector(), (Journal{"aa@example.com", "admin@example.com",
                                                "bb@example.com", "pager@example.com"}));
  EXPECT_TRUE(f->journal.empty());
  // Four lines are left. An index beyond them is an error for the string list, while
  // SetItemIndex(40) above just cleared the selection.
  EXPECT_THROW(list->Items()->Delete(9), EStringListError);

  // The keys move the selection as a user would, with OnClick.
  f->PageControl1->SetActivePage(f->TabSheet2);
  list->SendKey(VK_DOWN);
  list->SendKey(VK_END);
  list->SendKey(VK_END);
  list->SendKey(VK_HOME);
  EXPECT_EQ(take(f->journal),
            (Journal{"click ListBox1 0", "click ListBox1 3", "click ListBox1 0"}));
}

// An external test's reader thread appends its output lines.
TEST(BatchA, LinesAppendedFromAWorkerReadBackAtOnce) {
  BatchFormPtr f;
  f->ListBox1->Clear();
  // The worker adds lines directly, with no hand-over to the test's thread, while the loop below
  // reads the same list.
  std::thread worker([&] {
    for (int i = 0; i < 500; ++i) f->ListBox1->Items()->Add("line " + std::to_string(i));
  });
  for (int i = 0; i < 500; ++i) {
    int count = f->ListBox1->ItemCount();
    // The list may still be empty when the reader starts. Once it has a line, index 0 stays valid
    // between the two calls, because the worker just appends and removes nothing.
    if (count > 0) {
      ASSERT_EQ(f->ListBox1->Items()->Get(0), "line 0");
    }
  }
  worker.join();
  // After the join no writer is left, so the count must be exact: a lost add would make it smaller
  // than 500. The last line shows that the order was kept.
  EXPECT_EQ(f->ListBox1->ItemCount(), 500);
  EXPECT_EQ(f->ListBox1->Items()->Get(499), "line 499");
}

TEST(BatchA, CheckListTicksByCodeQuietlyAndByTheUserWithOnClickCheck) {
  BatchFormPtr f;
  TCheckListBox* list = f->CheckListBox1;
  EXPECT_TRUE(list->Checked(0));
  EXPECT_FALSE(list->Checked(1));
  // Ticking and clearing the line leaves it as it was, and neither step may reach the journal.
  list->SetChecked(1, true);
  list->SetChecked(1, false);
  EXPECT_TRUE(f->journal.empty());

  f->PageControl1->SetActivePage(f->TabSheet2);
  list->SetItemIndex(1);
  list->SendKey(VK_SPACE, {}, ' ');
  EXPECT_TRUE(list->Checked(1));
  EXPECT_EQ(take(f->journal), (Journal{"check CheckListBox1"}));

  // Checks travel with their lines.
  list->Items()->Insert(0, "Event log: System");
  // The new line takes index 0 and starts unchecked. The three old lines, all checked by now, move
  // to 1, 2 and 3 and take their checks along.
  EXPECT_EQ(list->State(0), TCheckBoxState::cbUnchecked);
  EXPECT_TRUE(list->Checked(1) && list->Checked(2) && list->Checked(3));

  // This adds the third state to the cycle: unchecked, checked, grayed and back to unchecked.
  // Without it the grayed step expected below would not come.
  list->SetAllowGrayed(true);
  std::vector<TCheckBoxState> seen;
  for (int i = 0; i < 3; ++i) {
    // ViewToggle acts as the user's click on the box, so each of the three calls writes a line to
    // the journal, unlike SetChecked.
    list->ViewToggle(0);
    seen.push_back(list->State(0));
  }
  EXPECT_EQ(seen, (std::vector<TCheckBoxState>{TCheckBoxState::cbChecked, TCheckBoxState::cbGrayed,
                                               TCheckBoxState::cbUnchecked}));
  EXPECT_EQ(f->journal.size(), 3u);
  // There are four lines. Asking for the check of a missing line is an error, whereas a user's
  // toggle at the same index is ignored.
  EXPECT_THROW(list->Checked(9), EStringListError);
  list->ViewToggle(9);  // no line there: nothing
  EXPECT_EQ(f->journal.size(), 3u);
}

TEST(BatchA, PagesShowOneAtATimeAndHiddenTabsStepAside) {
  BatchFormPtr f;
  TPageControl* pages = f->PageControl1;
  EXPECT_TRUE(f->journal.empty()) << "nothing is in sight before the form shows";
  f.form->Show();
  EXPECT_EQ(take(f->journal), (Journal{"show TabSheet1"}));
  // Pages and tabs are counted separately. TabSheet3 has a hidden tab but still counts as a page,
  // so TabSheet4 is page 3 and yet tab 2.
  EXPECT_EQ(pages->PageCount(), 4);
  EXPECT_EQ(f->TabSheet3->TabIndex(), -1);
  EXPECT_EQ(f->TabSheet4->TabIndex(), 2);
  EXPECT_EQ(f->TabSheet4->PageIndex(), 3);

  // In code: the new page shows, then the old one hides; no OnChange.
  pages->SetActivePage(f->TabSheet4);
  EXPECT_EQ(take(f->journal), (Journal{"show TabSheet4", "hide TabSheet1"}));
  EXPECT_EQ(pages->TabIndex(), 2);
  EXPECT_TRUE(f->TabSheet4->Visible());
  EXPECT_FALSE(f->TabSheet1->Visible());

  // Hiding the active tab activates the tab now at its place (here the last).
  f->TabSheet4->SetTabVisible(false);
  // TabSheet4 was at tab place 2. Without it there are just places 0 and 1, so the last one,
  // TabSheet2, becomes active.
  EXPECT_EQ(pages->ActivePage(), f->TabSheet2);
  EXPECT_EQ(take(f->journal), (Journal{"hide TabSheet4"}));

  // The user's change asks OnChanging, which may refuse.
  bool allow = false;
  // The handler captures `allow` by reference, so it refuses the first change and permits the
  // second without being replaced.
  pages->OnChanging = [&](TObject*, bool& allowChange) { allowChange = allow; };
  pages->SelectNextPage(true);
  EXPECT_EQ(pages->ActivePage(), f->TabSheet2);
  allow = true;
  pages->SelectNextPage(true);  // wraps, past the hidden tabs
  EXPECT_EQ(pages->ActivePage(), f->TabSheet1);
  // SelectNextPage counts as the user's act, so OnChange follows once the new page is shown.
  // SetActivePage above left no such line.
  EXPECT_EQ(take(f->journal), (Journal{"show TabSheet1", "change PageControl1"}));

  // A wizard hides every tab and steps with ActivePage.
  for (int i = 0; i < pages->PageCount(); ++i) pages->Pages(i)->SetTabVisible(false);
  // When the last visible tab goes, there is no tab left to move to and no page is active.
  EXPECT_EQ(pages->ActivePage(), nullptr);
  // The index counts pages, not tabs, so 3 means TabSheet4 although its tab is hidden. Such a page
  // can be active while TabIndex() is -1.
  pages->SetActivePageIndex(3);
  EXPECT_EQ(pages->ActivePage(), f->TabSheet4);
  EXPECT_EQ(pages->TabIndex(), -1);
  EXPECT_EQ(pages->DisplayRect().Top, 4);
  TRect display = pages->DisplayRect();
  EXPECT_EQ(f->TabSheet4->BoundsRect().Width(), display.Width());
  // The events of the wizard steps are thrown away, so that the next check sees just the form's
  // hiding and showing.
  take(f->journal);

  // The form hiding and showing again takes the active page with it.
  f.form->Hide();
  f.form->Show();
  EXPECT_EQ(take(f->journal), (Journal{"hide TabSheet4", "show TabSheet4"}));
  EXPECT_THROW(pages->Pages(7), EInvalidOperation);
}

// The monitoring pass writes the progress bar and the status bar panel
// from its own thread.
TEST(BatchA, ProgressAndStatusWrittenFromAWorkerReadBackAtOnce) {
  BatchFormPtr f;
  TStatusPanel* panel = f->StatusBar1->Panels()->Items(0);
  // The flag is set after the last write and ends the reading loop. It is atomic because two
  // threads use it.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // The range is raised before any position is written, so the reader's check against Max()
    // holds during the whole run.
    f->ProgressBar1->SetMax(300);
    for (int i = 1; i <= 300; ++i) {
      f->ProgressBar1->SetPosition(i);
      panel->SetText("Now Checking: item " + std::to_string(i));
    }
    done = true;
  });
  while (!done) {
    int position = f->ProgressBar1->Position();
    ASSERT_TRUE(position >= 0 && position <= f->ProgressBar1->Max());
    std::string text = panel->Text();
    // rfind with position 0 tests for a prefix. The reader may see the untouched empty text or a
    // complete message, but not a half-written one.
    ASSERT_TRUE(text.empty() || text.rfind("Now Checking: item ", 0) == 0) << text;
  }
  worker.join();
  EXPECT_EQ(f->ProgressBar1->Position(), 300);
  EXPECT_EQ(panel->Text(), "Now Checking: item 300");
  // Going back to 0 gives StepIt() a known start; one step adds 10.
  f->ProgressBar1->SetPosition(0);
  f->ProgressBar1->StepIt();
  EXPECT_EQ(f->ProgressBar1->Position(), 10);
}

TEST(BatchA, StatusPanelsKeepTheirOrder) {
  BatchFormPtr f;
  TStatusPanels* panels = f->StatusBar1->Panels();
  // The pointer stays usable while panels come and go around it, and its Index() follows: 1 after
  // the insertion at the front, 0 again after that panel is deleted.
  TStatusPanel* first = panels->Items(0);
  TStatusPanel* inserted = panels->Insert(0);
  inserted->SetText("Ready");
  EXPECT_EQ(first->Index(), 1);
  EXPECT_EQ((*panels)[0]->Text(), "Ready");
  panels->Delete(0);
  EXPECT_EQ(first->Index(), 0);
  EXPECT_THROW(panels->Items(5), EInvalidOperation);

  // The form owns the second bar and frees it. No alignment is set here, so alBottom below is what
  // a new status bar starts with.
  TStatusBar* other = new TStatusBar(f.form);
  other->SetPanels(panels);
  ASSERT_EQ(other->Panels()->Count(), 2);
  EXPECT_EQ(other->Panels()->Items(0)->Width(), 200);
  EXPECT_EQ(other->Panels()->Items(1)->Text(), "Monitoring");
  EXPECT_EQ(other->Align(), TAlign::alBottom);
  f->StatusBar1->SetSimpleText("Updateing Monitoring Items...");
  EXPECT_EQ(f->StatusBar1->SimpleText(), "Updateing Monitoring Items...");
}

TEST(BatchA, SpinEditKeepsItsValueWithinItsLimits) {
  BatchFormPtr f;
  TSpinEdit* spin = f->SpinEdit1;
  struct Case {
    int min, max, increment;
    const char* text;
    std::function<void()> act;
    const char* expected;
  };
  // Worked through: 95 + 10 is 105 and is cut to 100; 15 - 10 is 5 and is raised to 10; "abc"
  // reads as 10, and one step up gives 20. With both limits 0 there is no range, so -5 stays.
  const Case cases[] = {
      {0, 0, 1, "60", [&] { spin->SetValue(-5); }, "-5"},  // equal limits: none
      {10, 100, 1, "60", [&] { spin->SetValue(5); }, "10"},
      {10, 100, 1, "60", [&] { spin->SetValue(500); }, "100"},
      {10, 100, 10, "95", [&] { spin->UpClick(); }, "100"},
      {10, 100, 10, "15", [&] { spin->SendKey(VK_DOWN); }, "10"},
      {10, 100, 10, "abc", [&] { spin->UpClick(); }, "20"},        // no number reads as MinValue
      {10, 100, 1, "7", [&] { f->MaskEdit1->SetFocus(); }, "10"},  // leaving brings it within
      {10, 100, 1, "", [&] { f->MaskEdit1->SetFocus(); }, ""},     // empty is the form's business
  };
  for (const Case& c : cases) {
    spin->SetMinValue(c.min);
    spin->SetMaxValue(c.max);
    spin->SetIncrement(c.increment);
    // Earlier rows may have moved the focus to MaskEdit1. The rows that test leaving the field
    // need it back here first.
    spin->SetFocus();
    // Setting the text doesn't apply the limits, which is how "7" and "abc" get in. They are
    // applied by SetValue, by a step or on leaving.
    spin->SetText(c.text);
    c.act();
    EXPECT_EQ(spin->Text(), c.expected) << c.text;
  }
  // Read-only stops the user's steps but not code: SetText still works, while UpClick(), which
  // would make 51, has no effect.
  spin->SetReadOnly(true);
  spin->SetText("50");
  spin->UpClick();
  EXPECT_EQ(spin->Text(), "50");
}

TEST(BatchA, SpinEditDropsForeignCharactersBeforeOnKeyPress) {
  BatchFormPtr f;
  TSpinEdit* spin = f->SpinEdit1;
  std::string seen;
  // The handler records what reaches it. The "x" is missing from `seen`, so it was dropped before
  // OnKeyPress and not after it.
  spin->OnKeyPress = [&](TObject*, char& key) { seen += key; };
  spin->SetFocus();
  for (char ch : std::string("1x2-")) spin->SendKey(VirtualKeyOfChar(ch), {}, ch);
  EXPECT_EQ(seen, "12-");
  EXPECT_EQ(spin->Text(), "12-");
  EXPECT_EQ(spin->Value(), 0);  // not a number: MinValue
  // Typing is now refused as well, even for a digit that would otherwise be accepted.
  spin->SetEditorEnabled(false);
  spin->SendKey('3', {}, '3');
  EXPECT_EQ(spin->Text(), "12-");
}

TEST(BatchA, SpeedButtonsOfAGroupLatchOneAtATime) {
  BatchFormPtr f;
  TSpeedButton *b1 = f->SpeedButton1, *b2 = f->SpeedButton2, *b3 = f->SpeedButton3;
  // Takes the state of all three buttons at once, so each check also shows that the others went
  // up.
  auto downs = [&] { return std::vector<bool>{b1->Down(), b2->Down(), b3->Down()}; };
  EXPECT_EQ(downs(), (std::vector<bool>{true, false, false}));
  b2->ViewClicked();
  EXPECT_EQ(downs(), (std::vector<bool>{false, true, false}));
  b2->ViewClicked();  // a down button of a group stays down...
  EXPECT_EQ(downs(), (std::vector<bool>{false, true, false}));
  // The rule binds code as well as the user: the last down button of the group can't be released
  // with SetDown.
  b2->SetDown(false);
  EXPECT_TRUE(b2->Down());
  // The setting belongs to the group: made on one button, it shows on the others too.
  b3->SetAllowAllUp(true);  // ...unless the group allows all up
  EXPECT_TRUE(b1->AllowAllUp());
  b2->ViewClicked();
  EXPECT_EQ(downs(), (std::vector<bool>{false, false, false}));
  // All three clicks are reported, including the one that changed nothing. SetDown wrote no line.
  EXPECT_EQ(take(f->journal),
            (Journal{"click SpeedButton2", "click SpeedButton2", "click SpeedButton2"}));

  // Outside a group a button never latches; Click() raises OnClick only.
  f->SpeedButton4->SetDown(true);
  EXPECT_FALSE(f->SpeedButton4->Down());
  f->SpeedButton4->Click();
  f->SpeedButton4->ViewClicked();
  EXPECT_FALSE(f->SpeedButton4->Down());
  EXPECT_EQ(take(f->journal), (Journal{"click SpeedButton4", "click SpeedButton4"}));
  f->SpeedButton4->SetEnabled(false);
  // On a disabled button the user's click has no effect, not even an event.
  f->SpeedButton4->ViewClicked();
  EXPECT_TRUE(f->journal.empty());
}

// A splitter resizes the control before it on its side, within MinSize and
// the room the other aligned controls leave.
TEST(BatchA, SplitterResizesItsNeighbour) {
  struct Case {
    TAlign align;
    int drag;      // along the axis, in the direction of the drag
    int expected;  // the neighbour's new size
  };
  // Sizes start at 100 and a drag towards the middle of the form makes them grow. Left by 50 gives
  // 150 and by -60 gives 40, but -75 would leave 25, which is below MinSize, and the panel closes
  // to 0. A drag of 900 stops at 466: of the width of 500, the splitter takes 4 and 30 stay for
  // the client area.
  const Case cases[] = {
      {TAlign::alLeft, 50, 150},  {TAlign::alLeft, -60, 40},    {TAlign::alLeft, -75, 0},
      {TAlign::alLeft, 900, 466}, {TAlign::alRight, -50, 150},  {TAlign::alRight, 80, 0},
      {TAlign::alTop, 30, 130},   {TAlign::alBottom, -30, 130}, {TAlign::alBottom, 900, 0},
  };
  for (const Case& c : cases) {
    auto* form = new TForm(nullptr);
    form->SetClientWidth(500);
    form->SetClientHeight(400);
    bool horizontal = c.align == TAlign::alLeft || c.align == TAlign::alRight;
    auto* side = new TPanel(form);
    side->SetParent(form);
    // The bounds put the panel against its own edge, such as 400 for a right panel 100 wide in a
    // form of 500. The splitter then goes on its inner side, at 100 or, for right and bottom, at
    // 396 and 296.
    side->SetBounds(c.align == TAlign::alRight ? 400 : 0, c.align == TAlign::alBottom ? 300 : 0,
                    100, 100);
    side->SetAlign(c.align);
    auto* splitter = new TSplitter(form);
    splitter->SetAlign(c.align);
    splitter->SetParent(form);
    splitter->SetBounds(c.align == TAlign::alRight ? 396 : 100,
                        c.align == TAlign::alBottom ? 296 : 100, horizontal ? 4 : 500,
                        horizontal ? 400 : 4);
    auto* client = new TPanel(form);
    client->SetParent(form);
    client->SetAlign(TAlign::alClient);
    int moved = 0;
    splitter->OnMoved = [&](TObject*) { ++moved; };

    // The drag starts at 1, so moving to 1 + drag gives an offset of exactly `drag`.
    splitter->ViewDragStart(1, 1);
    if (horizontal)
      splitter->ViewDragMove(1 + c.drag, 1);
    else
      splitter->ViewDragMove(1, 1 + c.drag);
    EXPECT_EQ(horizontal ? side->Width() : side->Height(), 100) << "applied on release";
    // Releasing applies the new size and raises OnMoved once, also when the panel closes to 0.
    splitter->ViewDragEnd();
    EXPECT_EQ(horizontal ? side->Width() : side->Height(), c.expected)
        << static_cast<int>(c.align) << " " << c.drag;
    EXPECT_EQ(moved, 1);
    // The splitter stays beside it, the client area takes the rest.
    if (c.align == TAlign::alLeft) {
      // For the drag of 50 the splitter moves to 150, and the client area starts 4 further on, at
      // 154.
      EXPECT_EQ(splitter->Left(), c.expected);
      EXPECT_EQ(client->Left(), c.expected + 4);
    }
    if (c.align == TAlign::alBottom) {
      EXPECT_EQ(side->Top(), 400 - c.expected);
    }
    form->Free();
  }
}

TEST(BatchA, MaskedEditTypesOnePositionAtATime) {
  BatchFormPtr f;
  TMaskEdit* edit = f->MaskEdit1;
  EXPECT_EQ(edit->EditText(), "30   ");
  EXPECT_EQ(edit->Text(), "30");
  edit->SetFocus();  // AutoSelect: all selected
  // The "5" replaces the selected text, "x" fits no digit place and is dropped, "1" and "2"
  // follow, and the backspace blanks the "2" again. That leaves "51" and three blanks.
  for (char ch : std::string("5x12\b")) edit->SendKey(VirtualKeyOfChar(ch), {}, ch);
  EXPECT_EQ(edit->EditText(), "51   ");
  EXPECT_EQ(edit->Text(), "51");
  EXPECT_TRUE(edit->Modified());

  // Escape takes back the changes made since the field was entered.
  edit->SendKey(VK_ESCAPE, {}, '\x1b');
  EXPECT_EQ(edit->Text(), "30");

  // A required position left blank keeps the focus in the field.
  edit->SelectAll();
  edit->SendKey(VK_DELETE);
  EXPECT_EQ(edit->Text(), "");
  // The first place of the mask needs a digit. Leaving is refused with an exception, and the focus
  // stays where it was.
  EXPECT_THROW(f->SpinEdit1->SetFocus(), EDBEditError);
  EXPECT_EQ(f.form->ActiveControl(), edit);
  // Restoring "30" also makes the field valid again, so that the cases below can take the focus
  // away from it.
  edit->SendKey(VK_ESCAPE, {}, '\x1b');
  EXPECT_EQ(edit->Text(), "30");

  struct Case {
    const char* mask;
    const char* typed;
    const char* editText;
    const char* text;
  };
  // After the first semicolon, 1 keeps the literals in Text() and 0 leaves them out; the last part
  // is the blank character. In the "55)12" row the ")" skips the third place, so Text() holds a
  // space there, "55 12", while the blanks at the end are dropped.
  const Case cases[] = {
      {"(999) 000-0000;1;_", "5551234567", "(555) 123-4567", "(555) 123-4567"},
      {"(999) 000-0000;0;_", "5551234567", "(555) 123-4567", "5551234567"},
      {"(999) 000-0000;0;_", "55)12", "(55_) 12_-____", "55 12"},  // a literal typed jumps to it
      {">LL-00;0", "ab12", "AB-12", "AB12"},
      {"", "abc", "abc", "abc"},  // no mask: a plain field
  };
  for (const Case& c : cases) {
    auto* e = new TMaskEdit(f.form);
    e->SetParent(f->TabSheet1);
    e->SetEditMask(c.mask);
    e->SetFocus();
    // Entering the field selects its text; this puts the caret at the first position instead.
    e->SetSelStart(0);
    for (const char* p = c.typed; *p; ++p) e->SendKey(VirtualKeyOfChar(*p), {}, *p);
    EXPECT_EQ(e->EditText(), c.editText) << c.mask;
    EXPECT_EQ(e->Text(), c.text) << c.mask;
    // Text() must be enough to rebuild the display. The inner space of "55 12" is what puts the 12
    // back after the bracket.
    e->SetText(c.text);
    EXPECT_EQ(e->EditText(), c.editText) << c.mask << " (set back)";
    // The field is freed while it still has the focus. Moving the focus out of one with blank
    // required places would raise, as shown above.
    e->Free();
  }
}

TEST(BatchA, ImageListKeepsPicturesOfOneSize) {
  BatchFormPtr f;
  TImageList* images = f->ImageList1;
  int changes = 0;
  {
    // The link lives in this block alone, so it is gone before the later changes to the list.
    TChangeLink link;
    link.OnChange = [&](TObject*) { ++changes; };
    images->RegisterChanges(&link);
    // A strip adds one picture per Width.
    QImage strip(48, 16, QImage::Format_ARGB32);
    strip.fill(qRgb(10, 20, 30));
    // The strip is 48 wide and gives three pictures of 16. The list held four, so the first new
    // index is 4 and the count becomes 7.
    EXPECT_EQ(images->Add(strip), 4);
    EXPECT_EQ(images->Count(), 7);
    // AddMasked: the key colour (clDefault: the bottom-left pixel) is clear.
    QImage keyed = batch_a::swatch(16, qRgb(255, 0, 255));
    // One pixel differs from the key colour. It must stay opaque blue while the area around it
    // turns transparent.
    keyed.setPixel(5, 5, qRgb(0, 0, 255));
    keyed.setPixel(0, 15, qRgb(255, 0, 255));
    int index = images->AddMasked(keyed, clFuchsia);
    QImage picture = images->GetImage(index);
    EXPECT_EQ(qAlpha(picture.pixel(8, 8)), 0);
    EXPECT_EQ(picture.pixel(5, 5), qRgb(0, 0, 255));
    // Two calls, two notices: the strip counts once although it added three pictures.
    EXPECT_EQ(changes, 2);
  }
  // Asking for a missing picture gives a null image, but deleting one is an error.
  EXPECT_TRUE(images->GetImage(99).isNull());
  EXPECT_THROW(images->Delete(99), EInvalidOperation);

  testing_support::TempDir dir;
  std::string file = (dir.path() / "states.png").string();
  ASSERT_TRUE(batch_a::swatch(16, qRgb(1, 2, 3)).save(QString::fromStdString(file)));
  // Seven pictures and the masked one make eight, so the file's picture gets index 8.
  EXPECT_EQ(images->AddFromFile(file), 8);
  try {
    images->AddFromFile(dir.str() + "/missing.png");
    ADD_FAILURE() << "no error for a missing file";
  } catch (const EInvalidOperation& e) {
    // The message has to name the file, or the user couldn't tell which picture failed to load.
    EXPECT_NE(std::string(e.what()).find("missing.png"), std::string::npos) << e.what();
  }

  QImage canvas(40, 20, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  {
    // The painter is closed with this block, before the canvas is drawn on again and its pixels
    // are read.
    QPainter painter(&canvas);
    images->Draw(painter, 0, 0, 0);
    images->Draw(painter, 0, 0, 99);  // nothing
  }
  images->Draw(canvas, 20, 0, 0, false);
  EXPECT_EQ(canvas.pixel(8, 8), qRgb(220, 40, 40));
  // The second copy is drawn 20 to the right, so x 28 is the same spot of the picture as x 8.
  // Equal channels prove it gray without fixing the shade.
  QRgb gray = canvas.pixel(28, 8);
  EXPECT_TRUE(qRed(gray) == qGreen(gray) && qGreen(gray) == qBlue(gray)) << std::hex << gray;

  // A new size empties the list; a freed list is forgotten by its users.
  images->SetWidth(32);
  EXPECT_EQ(images->Count(), 0);
  images->Free();
  // The form's own pointer is cleared by hand, while the combo has to drop its reference by
  // itself.
  f->ImageList1 = nullptr;
  EXPECT_EQ(f->ComboBoxEx1->Images(), nullptr);
}

}  // namespace
