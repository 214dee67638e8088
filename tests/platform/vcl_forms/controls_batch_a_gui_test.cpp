// Lists, combos, pages, bars, masked and spin edits, speed buttons and
// splitters with their widgets, on the offscreen platform.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTabBar>
#include <QToolButton>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/vcl/main_thread.h"
#include "platform/vcl/testing/gui_test.h"
#include "platform/vcl/view.h"
#include "tests/platform/vcl_forms/controls_batch_a_form.h"

namespace {

using namespace vcl;
using batch_a::TBatchForm;
using Journal = std::vector<std::string>;

// Holds the form of the running test. A test either calls show() or assigns form itself; in both
// cases TearDown frees it, so a test must not free the form.
class BatchAGui : public vcl_testing::GuiTest {
 protected:
  // The form goes first, while the base fixture is still set up. The pointer is null when a test
  // ended before creating one.
  void TearDown() override {
    if (form) form->Free();
    GuiTest::TearDown();
  }
  // Pending messages are handled before the journal is cleared, so events caused by showing the
  // form do not leak into the first comparison of a test.
  TBatchForm* show() {
    form = new TBatchForm(Application);
    form->Show();
    ProcessMessages();
    form->journal.clear();  // (the first page's OnShow)
    return form;
  }
  // Swapping empties the journal, so each call returns only what was logged since the one before.
  // An expected empty result thus proves that no handler that logs has run in between.
  Journal take() {
    Journal out;
    out.swap(form->journal);
    return out;
  }
  // Sends the event straight to w and returns once it is handled. There is no hit test, so the
  // point, in coordinates of w, may lie outside the widget, as the release and drag tests need.
  static void mouse(QWidget* w, QEvent::Type type, QPoint at) {
    // Qt reports the buttons still held after the event: none on a release, the left one during a
    // press or a move.
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, held,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }
  static void click(QWidget* w, QPoint at) {
    mouse(w, QEvent::MouseButtonPress, at);
    mouse(w, QEvent::MouseButtonRelease, at);
  }
  TBatchForm* form = nullptr;
};

// The monitoring pass writes the progress bar and panel 0 of the status
// bar from its own thread.
TEST_F(BatchAGui, BarsWrittenFromAWorkerReadBackAtOnceAndShowOnTheMainThread) {
  show();
  auto* bar = static_cast<QProgressBar*>(form->ProgressBar1->View());
  ASSERT_NE(bar, nullptr);
  QImage before = form->StatusBar1->View()->grab().toImage();
  int readBack = -1;
  std::string textBack;
  // The main thread sits in join() and handles no messages meanwhile, so the values read back
  // inside the worker must come from the controls and not from the widgets.
  std::thread worker([&] {
    form->ProgressBar1->SetMax(40);
    form->ProgressBar1->SetPosition(25);
    form->StatusBar1->Panels()->Items(0)->SetText("Now Checking: \\\\SERVER1");
    readBack = form->ProgressBar1->Position();
    textBack = form->StatusBar1->Panels()->Items(0)->Text();
  });
  worker.join();
  EXPECT_EQ(readBack, 25);
  EXPECT_EQ(textBack, "Now Checking: \\\\SERVER1");
  EXPECT_EQ(bar->value(), 0);  // the widget waits for the main thread
  // Waits for both values, as the maximum and the position are set by separate calls.
  EXPECT_TRUE(PumpUntil([&] { return bar->value() == 25 && bar->maximum() == 40; }));
  EXPECT_NE(form->StatusBar1->View()->grab().toImage(), before);
}

TEST_F(BatchAGui, ComboWidgetsReportTheUsersChoiceAndTyping) {
  show();
  auto* list = static_cast<QComboBox*>(form->ComboBox1->View());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 24);
  EXPECT_EQ(list->currentText(), "X:");
  EXPECT_FALSE(list->isEditable());
  // One step down from "X:" (index 21) is "Y:". The journal shows OnClick before OnChange, and the
  // text is already the new one when OnChange runs.
  PressKey(*form->ComboBox1, VK_DOWN);
  EXPECT_EQ(form->ComboBox1->Text(), "Y:");
  EXPECT_EQ(take(), (Journal{"click ComboBox1", "change ComboBox1 Y:"}));
  form->ComboBox1->SetItemIndex(0);  // code: the widget follows, no event
  EXPECT_EQ(list->currentText(), "C:");
  EXPECT_TRUE(take().empty());

  auto* edit = static_cast<QComboBox*>(form->ComboBoxEx1->View());
  ASSERT_TRUE(edit->isEditable());
  // "Error" was added second but is first in the sorted list, and its icon has to move along with
  // it.
  EXPECT_EQ(edit->itemText(0), "Error");
  EXPECT_FALSE(edit->itemIcon(0).isNull());
  int changes = 0;
  form->ComboBoxEx1->OnChange = [&](TObject*) { ++changes; };
  form->ComboBoxEx1->SetFocus();
  // The box holds "Error"; with all of it selected, the first typed letter replaces it instead of
  // adding to it.
  form->ComboBoxEx1->SelectAll();
  TypeText(*form->ComboBoxEx1, "Information");
  EXPECT_EQ(form->ComboBoxEx1->Text(), "Information");
  // The finished text matches an entry, so the index follows it: "Information" is second in the
  // sorted list. The word has 11 letters, and each key gives one OnChange.
  EXPECT_EQ(form->ComboBoxEx1->ItemIndex(), 1);
  EXPECT_EQ(changes, 11);
  EXPECT_EQ(edit->lineEdit()->text(), "Information");
}

TEST_F(BatchAGui, ListWidgetsReportSelectionAndChecks) {
  show();
  form->PageControl1->SetActivePage(form->TabSheet2);
  // Throws away whatever the change of page has logged.
  take();
  auto* list = static_cast<QListWidget*>(form->ListBox1->View());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 3);
  // Getting the focus with nothing selected moves the current row without
  // selecting it (as Qt does on focus): no choice of the user.
  form->ListBox1->SetItemIndex(-1);
  // NoUpdate moves the current row but leaves the selection alone, so the control must keep -1 and
  // stay silent.
  list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                          QItemSelectionModel::NoUpdate);
  EXPECT_EQ(form->ListBox1->ItemIndex(), -1);
  EXPECT_TRUE(take().empty());
  list->setCurrentRow(2);  // as a click on the line
  EXPECT_EQ(form->ListBox1->ItemIndex(), 2);
  EXPECT_EQ(take(), (Journal{"click ListBox1 2"}));

  auto* checks = static_cast<QListWidget*>(form->CheckListBox1->View());
  EXPECT_EQ(checks->item(0)->checkState(), Qt::Checked);
  checks->item(1)->setCheckState(Qt::Checked);  // as a click on the box
  EXPECT_TRUE(form->CheckListBox1->Checked(1));
  EXPECT_EQ(take(), (Journal{"check CheckListBox1"}));
  // A tick set by code reaches the widget but must not come back as an OnClickCheck event.
  form->CheckListBox1->SetChecked(0, false);
  EXPECT_EQ(checks->item(0)->checkState(), Qt::Unchecked);
  EXPECT_TRUE(take().empty());

  // An external test's output lines arrive from its reader thread.
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) form->ListBox1->Items()->Add("output " + std::to_string(i));
  });
  worker.join();
  // The control has the lines as soon as the worker is done, 3 + 50 = 53, while the widget gets
  // them when messages are pumped. The last row is 52, which holds "output 49" because the output
  // starts at row 3.
  EXPECT_EQ(form->ListBox1->ItemCount(), 53);
  EXPECT_TRUE(PumpUntil([&] { return list->count() == 53; }));
  EXPECT_EQ(list->item(52)->text(), "output 49");
}

// By the keys: the space bar ticks the line the list marks as current
// (the first, once the list has the focus), which then is the chosen line,
// so the arrows go on from it.
TEST_F(BatchAGui, TheSpaceBarTicksTheCurrentLineAndTheArrowsGoOnFromIt) {
  show();
  form->PageControl1->SetActivePage(form->TabSheet2);
  auto* checks = static_cast<QListWidget*>(form->CheckListBox1->View());
  ASSERT_NE(checks, nullptr);
  form->CheckListBox1->SetItemIndex(-1);
  form->CheckListBox1->SetFocus();
  checks->selectionModel()->setCurrentIndex(checks->model()->index(0, 0),
                                            QItemSelectionModel::NoUpdate);
  take();
  const struct {
    uint16_t key;
    int index;
    bool first, third;  // ticks after the key
  } steps[] = {{VK_SPACE, 0, false, true},
               {VK_DOWN, 1, false, true},
               {VK_DOWN, 2, false, true},
               {VK_SPACE, 2, false, false}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    PressKey(*form->CheckListBox1, steps[i].key);
    EXPECT_EQ(form->CheckListBox1->ItemIndex(), steps[i].index);
    EXPECT_EQ(checks->currentRow(), steps[i].index);
    EXPECT_EQ(form->CheckListBox1->Checked(0), steps[i].first);
    EXPECT_EQ(form->CheckListBox1->Checked(2), steps[i].third);
  }
  // Two entries for four keys: only the two presses of the space bar change a tick.
  EXPECT_EQ(take(), (Journal{"check CheckListBox1", "check CheckListBox1"}));
}

// The list widget redoes only the lines from the first one changed: after
// each kind of change, from the main thread or a worker, it shows exactly
// the control's lines.
TEST_F(BatchAGui, ListWidgetFollowsEveryKindOfChange) {
  show();
  form->PageControl1->SetActivePage(form->TabSheet2);
  TListBox& box = *form->ListBox1;
  auto* list = static_cast<QListWidget*>(box.View());
  ASSERT_NE(list, nullptr);
  // Reads the rows from the widget afresh on each call, as strings that compare directly with the
  // control's own lines.
  auto shown = [&] {
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i) rows.push_back(FromQString(list->item(i)->text()));
    return rows;
  };
  const struct {
    const char* name;
    // The cases build on each other, since the list is not reset between them. The first one
    // leaves b, d, a, and the indexes used later rely on enough lines being there, so keep the
    // order in mind when adding a case.
    std::function<void(TStrings&)> change;
  } cases[] = {
      {"cleared and filled", [](TStrings& l) { l.Clear(); for (const char* t : {"b", "d", "a"}) l.Add(t); }},
      {"appended", [](TStrings& l) { l.Add("e"); }},
      {"last replaced", [](TStrings& l) { l.Put(l.Count() - 1, "e2"); }},
      {"middle replaced", [](TStrings& l) { l.Put(1, "d2"); }},
      {"inserted first", [](TStrings& l) { l.Insert(0, "z"); }},
      {"first deleted", [](TStrings& l) { l.Delete(0); }},
      {"middle deleted", [](TStrings& l) { l.Delete(1); }},
      {"in an update", [](TStrings& l) {
         // Three changes at different places are grouped into one update; the lowest line touched
         // is 0, so the widget has to redo the list from the top.
         l.BeginUpdate();
         l.Delete(0);
         l.Add("f");
         l.Put(0, "a2");
         l.EndUpdate();
       }},
      {"set as text", [](TStrings& l) { l.SetText("x\r\ny\r\n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each change runs twice, here and then in the worker. Inserting "z" first, for example,
    // leaves two of them, and the next case deletes both again.
    c.change(*box.Items());
    ProcessMessages();
    EXPECT_EQ(shown(), box.Items()->ToVector());
    std::thread worker([&] { c.change(*box.Items()); });
    // Joined before pumping, so the lines are not read while the worker is still changing them.
    worker.join();
    EXPECT_TRUE(PumpUntil([&] { return shown() == box.Items()->ToVector(); }));
  }
  box.SetSorted(true);
  ProcessMessages();
  EXPECT_EQ(shown(), box.Items()->ToVector());
  box.SetSorted(false);
}

TEST_F(BatchAGui, TabsShowTheVisiblePagesAndAskBeforeChanging) {
  show();
  QTabBar* tabs = form->PageControl1->View()->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 3);  // the Event Log tab is hidden
  EXPECT_EQ(tabs->tabText(2), "Database");

  bool allow = false;
  // The handler holds allow by reference, so setting the variable later changes its answer without
  // attaching it again.
  form->PageControl1->OnChanging = [&](TObject*, bool& allowChange) { allowChange = allow; };
  tabs->setCurrentIndex(2);  // as a click on the tab
  EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheet1);
  // The tab bar had already moved to 2 by itself; after the refusal it has to be put back on the
  // tab of the page still active.
  EXPECT_EQ(tabs->currentIndex(), 0);
  allow = true;
  tabs->setCurrentIndex(2);
  EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheet4);
  // The journal was not emptied after the refused attempt, so these three lines also prove that
  // the refusal logged nothing. The new page is shown before the old one is hidden, and OnChange
  // comes last.
  EXPECT_EQ(take(), (Journal{"show TabSheet4", "hide TabSheet1", "change PageControl1"}));
  EXPECT_TRUE(form->TabSheet4->View()->isVisible());
  EXPECT_FALSE(form->TabSheet1->View()->isVisible());
  TRect display = form->PageControl1->DisplayRect();
  EXPECT_EQ(form->TabSheet4->View()->geometry(),
            QRect(display.Left, display.Top, display.Width(), display.Height()));

  // Hiding the tab of the active page forces another choice. TabSheet3 next to it has no tab
  // either, so TabSheet2 becomes active, now the last of two tabs.
  form->TabSheet4->SetTabVisible(false);
  EXPECT_EQ(tabs->count(), 2);
  EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheet2);
  EXPECT_EQ(tabs->currentIndex(), 1);
}

TEST_F(BatchAGui, SpeedButtonsClickedWithTheMouseLatchAndWorkerClicksArePosted) {
  show();
  QWidget* b2 = form->SpeedButton2->View();
  ASSERT_NE(b2, nullptr);
  click(b2, QPoint(10, 10));
  EXPECT_TRUE(form->SpeedButton2->Down());
  // Nothing releases SpeedButton1 directly; it comes up because both buttons are in group 1.
  EXPECT_FALSE(form->SpeedButton1->Down());
  // A press released outside the button is no click.
  mouse(b2, QEvent::MouseButtonPress, QPoint(10, 10));
  // The button is 110 wide, so x = 200 is well outside. The journal must still hold just the one
  // click from before.
  mouse(b2, QEvent::MouseButtonRelease, QPoint(200, 10));
  EXPECT_EQ(take(), (Journal{"click SpeedButton2"}));

  // The web console's connection thread clicks "Monitor Now".
  bool onMainThread = false;
  // Replaces the handler that writes to the journal. The flag turns true only if the handler runs
  // on the main thread; run directly in the worker it would stay false and the wait below would
  // fail.
  form->SpeedButton4->OnClick = [&](TObject*) { onMainThread = IsMainThread(); };
  std::thread worker([&] { form->SpeedButton4->Click(); });
  worker.join();
  EXPECT_TRUE(PumpUntil([&] { return onMainThread; }));
}

TEST_F(BatchAGui, DraggingTheSplitterResizesTheTaskPane) {
  show();
  QWidget* bar = form->Splitter3->View();
  ASSERT_NE(bar, nullptr);
  int moved = 0;
  form->Splitter3->OnMoved = [&](TObject*) { ++moved; };
  // Both points are relative to the splitter, which stays in place until the release, so the drag
  // is 41 - 1 = 40 pixels.
  mouse(bar, QEvent::MouseButtonPress, QPoint(1, 50));
  mouse(bar, QEvent::MouseMove, QPoint(41, 50));
  EXPECT_EQ(form->Panel3->Width(), 130);  // the default style resizes on release
  mouse(bar, QEvent::MouseButtonRelease, QPoint(41, 50));
  // 130 + 40 = 170 is the new width of the pane and the new position of the splitter; its 4 pixels
  // put the pages at 174.
  EXPECT_EQ(form->Panel3->Width(), 170);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(form->Panel3->View()->width(), 170);
  EXPECT_EQ(form->PageControl1->Left(), 174);
  EXPECT_EQ(bar->x(), 170);
}

TEST_F(BatchAGui, MaskedAndSpinEditsTypeThroughTheirRules) {
  show();
  auto* mask = static_cast<QLineEdit*>(form->MaskEdit1->View());
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->text(), "30   ");
  // The mask takes digits only, so the "a" is dropped and "45" remains. The widget pads it to five
  // places with blanks, which the control's Text leaves out.
  TypeText(*form->MaskEdit1, "4a5");  // AutoSelect: typing starts afresh
  EXPECT_EQ(form->MaskEdit1->Text(), "45");
  EXPECT_EQ(mask->text(), "45   ");

  auto* up = form->SpinEdit1->View()->findChild<QToolButton*>("up");
  ASSERT_NE(up, nullptr);
  form->SpinEdit1->SetMaxValue(61);
  form->SpinEdit1->SetMinValue(10);
  // Starting from 60, the first click gives 61; the second would give 62 and is held at the
  // maximum.
  up->click();
  up->click();
  EXPECT_EQ(form->SpinEdit1->Text(), "61");
  EXPECT_EQ(static_cast<QLineEdit*>(form->SpinEdit1->View())->text(), "61");
}

TEST_F(BatchAGui, SampleFormRendersEveryKind) {
  // Skips show(), because the form is rendered to files and never needs a visible window.
  // Assigning the member still lets TearDown free it.
  form = new TBatchForm(Application);
  form->StatusBar1->Panels()->Items(0)->SetText("Now Checking: \\\\SERVER1");
  form->ProgressBar1->SetPosition(60);
  std::filesystem::path settings = RenderToPng(*form, "batch_a_settings");
  form->PageControl1->SetActivePage(form->TabSheet2);
  form->ListBox1->SetItemIndex(1);
  std::filesystem::path lists = RenderToPng(*form, "batch_a_lists");
  for (const auto& file : {settings, lists}) {
    ASSERT_TRUE(std::filesystem::exists(file));
    // Loaded back from disk, so a file that is not a readable picture fails too: its image would
    // have a width of 0.
    QImage image(QString::fromStdString(file.string()));
    EXPECT_EQ(image.width(), form->ClientWidth());
    EXPECT_EQ(image.height(), form->ClientHeight());
  }
  // The latched speed button is lighter than the face around it.
  QImage image(QString::fromStdString(settings.string()));
  // These bounds are relative to Panel3, which sits at the form's top left corner, so they serve
  // as picture coordinates too. The button starts at (8, 8) and is sampled at (11, 11), inside its
  // edge; (2, 150) is bare pane, left of the buttons and below the last one, which ends at 114.
  TRect down = form->SpeedButton1->BoundsRect();
  EXPECT_GT(image.pixelColor(down.Left + 3, down.Top + 3).lightness(),
            image.pixelColor(2, 150).lightness());
}

}  // namespace
