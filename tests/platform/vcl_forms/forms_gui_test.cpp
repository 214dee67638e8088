// Forms and controls with their widgets, on the offscreen platform.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/vcl/main_thread.h"
#include "platform/vcl/testing/gui_test.h"
#include "platform/vcl/vcl.h"
#include "tests/platform/vcl_forms/sample_form.h"

namespace {

using namespace vcl;
using sample::TSampleForm;

class FormsGui : public vcl_testing::GuiTest {
 protected:
  void TearDown() override {
    if (form) form->Free();
    GuiTest::TearDown();
  }
  TSampleForm* showSample() {
    form = new TSampleForm(Application);
    form->Show();
    return form;
  }
  TSampleForm* form = nullptr;
};

// A dialog of the console shows itself modally from its creation handler;
// the test drives it inside that loop.
TEST_F(FormsGui, ShowModalStartedFromTheConstructorIsDrivenByTheTest) {
  bool shownInside = false;
  ExpectModal([&](TCustomForm& modal) {
    auto& dialog = static_cast<TSampleForm&>(modal);
    shownInside = dialog.Visible() && dialog.View() && dialog.View()->isVisible();
    TypeText(*dialog.Edit4, "12x5");
    PressKey(*dialog.Edit4, VK_RETURN);  // the default button: OK
  });
  form = new TSampleForm(Application, true);
  EXPECT_TRUE(shownInside);
  EXPECT_EQ(form->modalResult, mrOk);
  EXPECT_EQ(form->Edit4->Text(), "125");
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(form->journal, std::vector<std::string>{"create"});
}

TEST_F(FormsGui, EscapeClicksTheCancelButtonOfAModalDialog) {
  form = new TSampleForm(Application);
  ExpectModal(
      [](TCustomForm& modal) { PressKey(*static_cast<TSampleForm&>(modal).Memo1, VK_ESCAPE); });
  EXPECT_EQ(form->ShowModal(), mrCancel);
}

// Timers tick, and a modal loop runs, inside another message's handler:
// the start-up timer of the engine opens dialogs that way.
TEST_F(FormsGui, AModalDialogRunsInsideATimerHandler) {
  showSample();
  TModalResult result = mrNone;
  form->Timer1->OnTimer = [&](TObject*) {
    form->Timer1->SetEnabled(false);
    auto* dialog = new TSampleForm(nullptr);  // (the application owns a SampleForm already)
    result = dialog->ShowModal();
    dialog->Release();
  };
  ExpectModal([](TCustomForm& modal) {
    // A timer of the dialog itself still ticks inside the nested loop.
    auto& dialog = static_cast<TSampleForm&>(modal);
    dialog.Timer1->OnTimer = [&dialog](TObject*) { dialog.Button1->Click(); };
    dialog.Timer1->SetEnabled(true);
  });
  form->Timer1->SetEnabled(true);
  EXPECT_TRUE(PumpUntil([&] { return result != mrNone; }));
  EXPECT_EQ(result, mrOk);
}

TEST_F(FormsGui, UnscriptedMessageBoxFailsTheTestInsteadOfBlocking) {
  static int answer = 0;
  EXPECT_NONFATAL_FAILURE(
      answer = MessageDlg("Are you sure you want to remove all Monitoring Items for this server?",
                          TMsgDlgType::mtWarning, mbYesNo),
      "Unexpected message box \"Warning\": Are you sure");
  EXPECT_EQ(answer, mrYes);  // answered with its default, not left open
}

TEST_F(FormsGui, MessageBoxOfAWorkerIsAnsweredOnTheMainThreadWhileTheWorkerWaits) {
  ExpectMessageBox("Cancel Alarm Sound?", IDNO);
  std::atomic<int> answer{0};
  std::thread worker([&] {
    answer = Application->MessageBox("Cancel Alarm Sound?", "Vantorel", MB_YESNO | MB_ICONQUESTION);
  });
  EXPECT_TRUE(PumpUntil([&] { return answer.load() != 0; }));
  worker.join();
  EXPECT_EQ(answer.load(), IDNO);
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].Caption, "Vantorel");
}

// The pass thread writes the console's labels while the main thread shows them.
TEST_F(FormsGui, LabelWrittenFromAWorkerShowsOnTheMainThreadAndReadsBackAtOnce) {
  showSample();
  auto* view = static_cast<QLabel*>(form->Label1->View());
  ASSERT_NE(view, nullptr);
  std::string readBack;
  bool checkedReadBack = false;
  bool clickOnMainThread = false;
  form->CheckBox5->OnClick = [&](TObject*) { clickOnMainThread = IsMainThread(); };
  std::thread worker([&] {
    form->Label1->SetCaption("Now Checking: \\\\SERVER1");
    readBack = form->Label1->Caption();
    form->CheckBox5->SetChecked(true);
    checkedReadBack = form->CheckBox5->Checked();
  });
  worker.join();
  EXPECT_EQ(readBack, "Now Checking: \\\\SERVER1");
  EXPECT_TRUE(checkedReadBack);
  EXPECT_EQ(view->text(), "Port Number:");  // the widget waits for the main thread
  // The widget shows the text, and AutoSize makes room for it.
  EXPECT_TRUE(PumpUntil([&] {
    return view->text() == "Now Checking: \\\\SERVER1" && form->Label1->Width() > 100 &&
           view->width() == form->Label1->Width();
  }));
  // The click that the worker's change raises runs on the main thread.
  EXPECT_TRUE(PumpUntil([&] { return clickOnMainThread; }));
}

TEST_F(FormsGui, TypingIntoTheWidgetRunsOnKeyPressWhichMaySwallowTheKey) {
  showSample();
  auto* view = static_cast<QLineEdit*>(form->Edit4->View());
  ASSERT_NE(view, nullptr);
  std::vector<std::string> changes;
  form->Edit4->OnChange = [&](TObject*) { changes.push_back(form->Edit4->Text()); };
  TypeText(*form->Edit4, "44a3");
  EXPECT_EQ(form->Edit4->Text(), "443");
  EXPECT_EQ(view->text(), "443");
  EXPECT_EQ(changes, (std::vector<std::string>{"4", "44", "443"}));
  PressKey(*form->Edit4, VK_BACK);
  EXPECT_EQ(form->Edit4->Text(), "44");
}

// Keys without a virtual key code of their own ("é", "±"): a field takes
// them whole; a key filter that passes digits alone still refuses them.
TEST_F(FormsGui, CharactersBeyondAsciiAreTypedAsTheKeyboardSendsThem) {
  showSample();
  struct Case {
    TEdit* edit;
    const char* typed;
    const char* text;
  };
  for (const Case& c : {Case{form->Edit2, "é±a€", "é±a€"}, Case{form->Edit4, "1é±2", "12"}}) {
    SCOPED_TRACE(c.edit->Name());
    c.edit->SetText("");
    TypeText(*c.edit, c.typed);
    EXPECT_EQ(c.edit->Text(), c.text);
    EXPECT_EQ(static_cast<QLineEdit*>(c.edit->View())->text().toStdString(), c.text);
  }
}

TEST_F(FormsGui, ExitRulesRunWhenTheFocusLeavesByTab) {
  showSample();
  form->Edit14->SetFocus();
  TypeText(*form->Edit14, "1");
  PressKey(*form->Edit14, VK_TAB);
  EXPECT_EQ(form->Edit14->Text(), "2");
  EXPECT_EQ(form->ActiveControl(), form->Edit2);
  EXPECT_EQ(static_cast<QLineEdit*>(form->Edit14->View())->text(), "2");
}

// The arrows pick a button of a group by the keys alone: the next or the
// previous one of the same parent takes the focus and is checked (its click
// runs), round the ends; a disabled one is passed over.
TEST_F(FormsGui, ArrowKeysCheckTheNextRadioButtonOfTheGroup) {
  showSample();
  form->RadioButton2->SetFocus();
  const struct {
    uint16_t key;
    TRadioButton* checked;
  } steps[] = {{VK_RIGHT, form->RadioButton3}, {VK_DOWN, form->RadioButton1},
               {VK_LEFT, form->RadioButton3},  {VK_UP, form->RadioButton2},
               {VK_UP, form->RadioButton1},    {VK_RIGHT, form->RadioButton3}};
  int clicks = 0;
  for (TRadioButton* r : {form->RadioButton1, form->RadioButton2, form->RadioButton3})
    r->OnClick = [&](TObject*) { ++clicks; };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    if (i == 5) form->RadioButton2->SetEnabled(false);
    PressKey(*form->ActiveControl(), steps[i].key);
    EXPECT_EQ(form->ActiveControl(), steps[i].checked);
    EXPECT_TRUE(steps[i].checked->Checked());
    EXPECT_TRUE(static_cast<QAbstractButton*>(steps[i].checked->View())->isChecked());
    EXPECT_EQ(clicks, static_cast<int>(i) + 1);
  }
  EXPECT_FALSE(form->RadioButton1->Checked());
}

// A control disabled while it has the focus has it again once enabled (on
// Windows the focus never left it), unless it went elsewhere meanwhile.
TEST_F(FormsGui, AButtonDisabledWithTheFocusHasItAgainWhenEnabled) {
  showSample();
  auto focused = [&] { return form->Button1->View()->window()->focusWidget(); };
  form->Button1->SetFocus();
  form->Button1->SetEnabled(false);
  ProcessMessages();
  EXPECT_NE(focused(), form->Button1->View());
  form->Button1->SetEnabled(true);
  ProcessMessages();
  EXPECT_EQ(focused(), form->Button1->View());

  form->Button1->SetEnabled(false);
  ProcessMessages();
  form->Edit2->SetFocus();
  form->Button1->SetEnabled(true);
  ProcessMessages();
  EXPECT_EQ(focused(), form->Edit2->View());
}

TEST_F(FormsGui, ClicksOnTheWidgetsGoThroughTheControls) {
  showSample();
  auto click = [](TControl* c) { static_cast<QAbstractButton*>(c->View())->click(); };
  click(form->CheckBox5);
  EXPECT_TRUE(form->CheckBox5->Checked());
  EXPECT_EQ(form->journal.back(), "click CheckBox5 on");
  click(form->CheckBox5);
  EXPECT_FALSE(form->Edit14->Enabled());

  click(form->RadioButton3);
  click(form->RadioButton3);  // a second click leaves it checked
  EXPECT_TRUE(form->RadioButton3->Checked());
  EXPECT_FALSE(form->RadioButton2->Checked());
  EXPECT_TRUE(static_cast<QAbstractButton*>(form->RadioButton3->View())->isChecked());
  EXPECT_FALSE(static_cast<QAbstractButton*>(form->RadioButton2->View())->isChecked());

  // A handler that raises reaches the application's handler, nothing else.
  std::string handled;
  Application->OnException = [&](TObject*, const std::exception& e) { handled = e.what(); };
  form->Button1->OnClick = [](TObject*) { throw std::runtime_error("Unable to open table"); };
  click(form->Button1);
  Application->OnException = nullptr;
  EXPECT_EQ(handled, "Unable to open table");
}

TEST_F(FormsGui, SampleFormRendersEveryControlKind) {
  form = new TSampleForm(Application);
  form->CheckBox5->SetChecked(true);
  std::filesystem::path file = RenderToPng(*form, "sample_form");
  ASSERT_TRUE(std::filesystem::exists(file));
  QImage image(QString::fromStdString(file.string()));
  ASSERT_EQ(image.width(), form->ClientWidth());
  ASSERT_EQ(image.height(), form->ClientHeight());
  // Colours are 0x00BBGGRR: the red panel is red, the form button-face.
  TRect red = form->Panel13->BoundsRect();
  EXPECT_EQ(image.pixelColor(red.Left + 5, red.Top + 5), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(2, 150), QColor(212, 208, 200));
}

}  // namespace

namespace {

// Two windows shown at once: activation moves between them once and the
// message loop stays free (the window system and the forms must not keep
// handing the activation back and forth).
TEST_F(FormsGui, TwoShownFormsLeaveTheMessageLoopFree) {
  showSample();
  auto* second = new TSampleForm(nullptr);  // unowned: the name is taken under Application
  second->Show();
  for (int i = 0; i < 20; ++i) Application->ProcessMessages();
  EXPECT_EQ(Screen->ActiveForm(), second);
  second->Free();
}

// A form with a thread of its own that writes a label until the form's end
// stops it, as a window with a clock does: freeing the form marks every
// component destroyed while that thread still writes (and so reads the
// label's state).
TEST_F(FormsGui, AFormFreedWhileItsThreadWritesALabel) {
  struct ClockForm : TSampleForm {
    using TSampleForm::TSampleForm;
    ~ClockForm() override {
      stop = true;
      writer.join();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::thread writer;
  };
  for (int round = 0; round < 20; ++round) {
    auto* form = new ClockForm(nullptr);
    form->writer = std::thread([form] {
      for (int i = 0; !form->stop; ++i) {
        form->Label1->SetCaption(std::to_string(i));
        ++form->writes;
      }
    });
    while (form->writes < 10) std::this_thread::yield();
    form->Free();
    ProcessMessages();
  }
}

}  // namespace
