// Forms, the application object and message boxes in a headless run: no Qt
// application, no widgets, the calling thread's own message loop.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/messages/send.h"
#include "platform/messages/wait.h"
#include "platform/runtime/log.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/vcl.h"
#include "tests/platform/vcl_forms/sample_form.h"
#include "tests/support/log_capture.h"

namespace {

using namespace vcl;
using sample::TSampleForm;

// A form that records the order of its events.
class TJournalForm : public TForm {
 public:
  // The handlers are assigned before SetName, yet the first journal line reads "create
  // JournalForm": OnCreate waits for loading.Finish(), by which time the name and Edit1 are in
  // place.
  TJournalForm(TComponent* owner, std::vector<std::string>& journal, bool visible)
      : TForm(owner), journal_(journal) {
    // While this loader is open, SetVisible(true) only notes the wish. The form shows after
    // OnCreate, which is why the journal has "create" before "show".
    TFormLoader loading(*this);
    OnCreate = [this](TObject*) { log("create " + Name()); };
    OnShow = [this](TObject*) { log("show"); };
    OnActivate = [this](TObject*) { log("activate"); };
    OnHide = [this](TObject*) { log("hide"); };
    OnDestroy = [this](TObject*) { log("destroy " + Name()); };
    SetName("JournalForm");
    SetVisible(visible);
    // The form owns the edit, so nothing here deletes it. As the form's one control it takes the
    // focus on showing, which puts "enter Edit1" between "show" and "activate".
    Edit1 = new TEdit(this);
    Edit1->SetParent(this);
    Edit1->OnEnter = [this](TObject*) { log("enter Edit1"); };
    loading.Finish();
  }
  TEdit* Edit1;

 private:
  void log(const std::string& line) { journal_.push_back(line); }
  // Held by reference: the vector must outlive the form, because OnDestroy still writes to it
  // while the form is being freed.
  std::vector<std::string>& journal_;
};

TEST(Forms, CreationRunsOnCreateAfterLoadingThenShowsAFormMadeVisible) {
  std::vector<std::string> journal;
  auto* form = new TJournalForm(nullptr, journal, true);
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(form->Active());
  EXPECT_TRUE(form->HandleAllocated());
  EXPECT_EQ(form->View(), nullptr);  // headless: no widget
  // Freed before the comparison so that the destroy entry is part of the expected journal. No
  // "hide" appears, although the form was visible when it was freed.
  form->Free();
  EXPECT_EQ(journal, (std::vector<std::string>{"create JournalForm", "show", "enter Edit1",
                                               "activate", "destroy JournalForm"}));
}

TEST(Forms, CloseFollowsTheActionOfOnClose) {
  // One row per way a close can end. visibleAfter is checked straight after Close(), freedAfter
  // only once the message loop has run, so the "free" row expects true for both.
  struct Case {
    const char* name;
    bool allowClose;
    TCloseAction action;
    bool visibleAfter;
    bool freedAfter;
  };
  for (const Case& c : {Case{"hide", true, TCloseAction::caHide, false, false},
                        Case{"none", true, TCloseAction::caNone, true, false},
                        Case{"query refuses", false, TCloseAction::caHide, true, false},
                        Case{"free", true, TCloseAction::caFree, true, true}}) {
    std::vector<std::string> journal;
    auto* form = new TJournalForm(nullptr, journal, true);
    bool closeAsked = false;
    // A refusal here stops the close before OnClose runs, which is why closeAsked has to equal
    // allowClose.
    form->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = c.allowClose; };
    form->OnClose = [&](TObject*, TCloseAction& action) {
      closeAsked = true;
      action = c.action;
    };
    form->Close();
    EXPECT_EQ(closeAsked, c.allowClose) << c.name;
    // A released form goes (visible until then) once control is back in the
    // message loop.
    bool destroyed = journal.back() == "destroy JournalForm";
    EXPECT_FALSE(destroyed) << c.name;
    EXPECT_EQ(form->Visible(), c.visibleAfter) << c.name;
    Application->ProcessMessages();
    // Under caFree the form may be gone by now, so the question goes to the journal, which
    // outlives it, and not to the form pointer.
    destroyed = journal.back() == "destroy JournalForm";
    EXPECT_EQ(destroyed, c.freedAfter) << c.name;
    // A form released through caFree has already been deleted; freeing it again would be a double
    // free.
    if (!destroyed) form->Free();
  }
}

TEST(Forms, ShowModalRunsItsOwnLoopAndDisablesTheOtherForms) {
  std::vector<std::string> journal;
  auto* owner = new TJournalForm(nullptr, journal, true);
  auto* dialog = new TSampleForm(nullptr);
  // Starts as true, so the check after the dialog fails if the hook never ran.
  bool ownerEnabledInside = true;
  int queries = 0;
  // The first query makes queries 1, and 1 > 1 refuses; the second makes it 2 and accepts. Hence
  // the final count of exactly 2.
  dialog->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries > 1; };
  // The hook runs inside ShowModal and stands in for the user. The second click is posted so that
  // it arrives through the modal loop itself, after the first was refused and the dialog stayed
  // open.
  Application->ModalStartHook = [&](TCustomForm& form) {
    ownerEnabledInside = owner->Enabled();
    auto& d = static_cast<TSampleForm&>(form);
    d.Button1->Click();                            // refused by the first OnCloseQuery...
    PostToMainLoop([&d] { d.Button1->Click(); });  // ...accepted by the second
  };
  TModalResult result = dialog->ShowModal();
  // Application outlives this test and the hook refers to its locals, so it must be cleared before
  // they go.
  Application->ModalStartHook = nullptr;
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(queries, 2);
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_TRUE(owner->Enabled());
  EXPECT_FALSE(dialog->Visible());
  EXPECT_THROW(owner->ShowModal(), EInvalidOperation);  // already visible
  dialog->Free();
  owner->Free();
}

// A dialog that shows itself modally from its OnCreate, as the console's do.
struct TModalSample : TSampleForm {
  explicit TModalSample(TComponent* owner) : TSampleForm(owner, true) {}
};
TModalSample* ModalSample = nullptr;

TEST(Forms, CreateFormSetsTheGlobalBeforeTheConstructorRuns) {
  TCustomForm* seenInside = nullptr;
  Application->ModalStartHook = [&](TCustomForm& form) {
    // Read while CreateForm is still constructing the form. If the global were assigned only after
    // the constructor returned, this would store null and the comparison below would fail.
    seenInside = ModalSample;
    form.SetModalResult(mrCancel);
  };
  Application->CreateForm(ModalSample);
  Application->ModalStartHook = nullptr;
  EXPECT_EQ(seenInside, ModalSample);
  EXPECT_EQ(ModalSample->modalResult, mrCancel);
  EXPECT_EQ(Application->MainForm(), ModalSample);
  EXPECT_TRUE(Screen->HasForm(ModalSample));
  // FreeAndNil clears ModalSample, so the address is kept to ask Screen about the form afterwards.
  TCustomForm* freed = ModalSample;
  FreeAndNil(ModalSample);
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_FALSE(Screen->HasForm(freed));
}

using testing_support::LogCapture;

TEST(MessageBoxes, HeadlessBoxesAreLoggedAndTakeTheDefaultButton) {
  LogCapture log;
  EXPECT_EQ(MessageDlg("Are you sure you wish to accept all Alerts?", TMsgDlgType::mtConfirmation,
                       mbYesNo),
            mrYes);
  EXPECT_TRUE(log.contains("Message box \"Confirm\": Are you sure you wish to accept all Alerts?"));
  EXPECT_EQ(MessageDlg("Retry?", TMsgDlgType::mtWarning, mbAbortRetryIgnore), mrRetry);
  ShowMessage("New database created.");
  EXPECT_TRUE(log.contains("New database created."));

  struct Case {
    int flags;
    std::vector<int> buttons;
    int defaultButton;
    int cancelButton;
    TMsgDlgType type;
  };
  // The flags choose the buttons, the default and the type. MB_DEFBUTTON3 with only two buttons
  // falls back to the first, IDOK. Yes/No has no cancel button, so mrNone; a lone OK is its own
  // cancel button. Without an icon flag the type is mtCustom.
  for (const Case& c : {
           Case{MB_OK | MB_ICONERROR, {IDOK}, IDOK, IDOK, TMsgDlgType::mtError},
           Case{MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, mrNone, TMsgDlgType::mtCustom},
           Case{MB_YESNOCANCEL | MB_ICONQUESTION,
                {IDYES, IDNO, IDCANCEL},
                IDYES,
                IDCANCEL,
                TMsgDlgType::mtConfirmation},
           Case{MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON3,
                {IDOK, IDCANCEL},
                IDOK,
                IDCANCEL,
                TMsgDlgType::mtWarning},
       }) {
    TMessageBoxRequest r = MessageBoxRequest("text", "Vantorel", c.flags);
    EXPECT_EQ(r.Buttons, c.buttons) << c.flags;
    EXPECT_EQ(r.DefaultButton, c.defaultButton) << c.flags;
    EXPECT_EQ(r.CancelButton, c.cancelButton) << c.flags;
    EXPECT_EQ(r.Type, c.type) << c.flags;
  }
  // Nobody can answer in a headless run, so the default is returned: MB_DEFBUTTON2 makes that the
  // second button, No.
  EXPECT_EQ(Application->MessageBox("Cancel Alarm Sound?", "Vantorel", MB_YESNO | MB_DEFBUTTON2),
            IDNO);
}

// Records the boxes instead of showing them.
class RecordingBoxes : public TMessageBoxService {
 public:
  // Answers with the default button, so the calling code carries on without waiting for a user.
  int Show(const TMessageBoxRequest& r) override {
    shown.push_back(r);
    return r.DefaultButton;
  }
  std::vector<TMessageBoxRequest> shown;
};

TEST(Application, UncaughtExceptionsReachTheApplicationsHandler) {
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMessageBoxService(boxes);
  LogCapture log;
  auto* form = new TSampleForm(nullptr);
  form->Timer1->OnTimer = [form](TObject*) {
    // Switched off before the throw: this ends the wait loop below and keeps a second tick from
    // adding another box.
    form->Timer1->SetEnabled(false);
    throw std::runtime_error("Unable to publish file");
  };
  form->Timer1->SetEnabled(true);
  // Bounded to 200 steps, so a timer that never fires fails the size check below instead of
  // hanging the run.
  for (int i = 0; i < 200 && form->Timer1->Enabled(); ++i) msg::waitStep(50);

  // No handler assigned: the standard error box, its text ending in a stop.
  ASSERT_EQ(boxes->shown.size(), 1u);
  EXPECT_EQ(boxes->shown[0].Text, "Unable to publish file.");
  EXPECT_EQ(boxes->shown[0].Type, TMsgDlgType::mtError);
  EXPECT_TRUE(log.contains("Unable to publish file"));

  // With a handler (the engine's discards everything): no box.
  std::string handled;
  Application->OnException = [&](TObject*, const std::exception& e) { handled = e.what(); };
  form->Edit4->OnChange = [](TObject*) { throw std::runtime_error("bad port"); };
  // Posted rather than called directly, so that the exception leaves a message handler and reaches
  // the application, not the test body.
  PostToMainLoop([form] { form->Edit4->SetText("1"); });
  Application->ProcessMessages();
  // The handler writes to the local string handled, so it is removed before that goes out of
  // scope.
  Application->OnException = nullptr;
  EXPECT_EQ(handled, "bad port");
  // Still the one box from the timer: an assigned handler takes the place of the standard box.
  EXPECT_EQ(boxes->shown.size(), 1u);
  form->Free();
  // The service is shared by the whole program, so the recorder is taken out again for the tests
  // that follow.
  SetMessageBoxService(nullptr);
}

}  // namespace
