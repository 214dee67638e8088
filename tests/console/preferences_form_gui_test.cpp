// The preferences form with widgets: typing through the key filters, the
// exit rules when the focus leaves a field, the password checks, the
// two-second reload, reads from a worker thread while the user changes the
// controls, and a picture of every page.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/preferences_form.h"
#include "kits/registry_storage.h"
#include "platform/vcl/testing/gui_test.h"

namespace {

using console::Form9;
using console::TForm9;

const std::string kSection = "\\Form9.psPropSaver1\\";

class PreferencesGui : public vcl_testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    data_.SetRootPath("SOFTWARE\\Ombrelec\\Vantorel\\Application");
    storage_.SetStorageData(&data_);
    storage_.SetOptions({});  // nothing written to the registry
    storage_.SetActive(true);
  }
  void TearDown() override {
    if (Form9) Form9->Free();
    Form9 = nullptr;
    GuiTest::TearDown();
  }
  TForm9* makeForm() {
    Form9 = new TForm9(nullptr);
    Form9->BindStorage(&storage_);
    Form9->Show();
    return Form9;
  }

  kits::TpsStorage storage_{nullptr};
  kits::TpsRegData data_{nullptr};
};

TEST_F(PreferencesGui, NumberFieldsTakeDigitsOnly) {
  TForm9* f = makeForm();
  f->PageControl1->SetActivePage(f->TabSheet2);
  f->Edit4->SetText("");
  TypeText(*f->Edit4, "8a0 8-1");
  EXPECT_EQ(f->Edit4->Text(), "8081");
  f->PageControl1->SetActivePage(f->TabSheet4);
  f->Edit9->SetText("");
  TypeText(*f->Edit9, "1x5");
  PressKey(*f->Edit9, vcl::VK_BACK);
  EXPECT_EQ(f->Edit9->Text(), "1");
  // Fields without the filter take anything.
  f->PageControl1->SetActivePage(f->TabSheet3);
  TypeText(*f->Edit5, "mail-1.example.com");
  EXPECT_EQ(f->Edit5->Text(), "mail-1.example.com");
}

// The rules run when the focus leaves the field (here by Tab).
TEST_F(PreferencesGui, ExitRulesRunWhenTheFocusLeavesAField) {
  TForm9* f = makeForm();
  f->CheckBox5->SetChecked(true);  // the threshold field is enabled with it
  struct Case {
    vcl::TTabSheet* TForm9::*page;
    vcl::TEdit* TForm9::*field;
    const char* typed;
    const char* result;
  } cases[] = {
      {&TForm9::TabSheet4, &TForm9::Edit7, "", "1"},
      {&TForm9::TabSheet4, &TForm9::Edit7, "0", "1"},
      {&TForm9::TabSheet4, &TForm9::Edit7, "5", "5"},
      {&TForm9::TabSheet4, &TForm9::Edit8, "", "1"},
      {&TForm9::TabSheet4, &TForm9::Edit8, "0", "0"},
      {&TForm9::TabSheet4, &TForm9::Edit12, "", "1"},
      {&TForm9::TabSheet4, &TForm9::Edit12, "30", "30"},
      {&TForm9::TabSheet4, &TForm9::Edit14, "", "2"},
      {&TForm9::TabSheet4, &TForm9::Edit14, "0", "2"},
      {&TForm9::TabSheet4, &TForm9::Edit14, "1", "2"},
      {&TForm9::TabSheet4, &TForm9::Edit14, "7", "7"},
      {&TForm9::TabSheet2, &TForm9::SpinEdit1, "", "60"},
      {&TForm9::TabSheet2, &TForm9::SpinEdit1, "0", "60"},
      {&TForm9::TabSheet2, &TForm9::SpinEdit1, "5", "10"},
      {&TForm9::TabSheet2, &TForm9::SpinEdit1, "30", "30"},
      {&TForm9::TabSheet2, &TForm9::Edit4, "", ""},  // the port has no rule
  };
  for (const Case& c : cases) {
    vcl::TEdit* field = f->*c.field;
    SCOPED_TRACE(field->Name() + " \"" + c.typed + "\"");
    f->PageControl1->SetActivePage(f->*c.page);
    field->SetText("");
    field->SetFocus();
    TypeText(*field, c.typed);
    EXPECT_EQ(field->Text(), c.typed);
    PressKey(*field, vcl::VK_TAB);
    EXPECT_FALSE(field->Focused());
    EXPECT_EQ(field->Text(), c.result);
  }
}

// A pasted text that is no number: the rule's failure goes to the
// application's handler, which the engine makes discard it; the text stays.
TEST_F(PreferencesGui, AnExitRuleOnATextThatIsNoNumberLeavesIt) {
  TForm9* f = makeForm();
  std::vector<std::string> errors;
  auto previous = vcl::Application->OnException;
  vcl::Application->OnException = [&](vcl::TObject*, const std::exception& e) {
    errors.push_back(e.what());
  };
  f->PageControl1->SetActivePage(f->TabSheet4);
  f->Edit7->SetText("abc");
  f->Edit7->SetFocus();
  PressKey(*f->Edit7, vcl::VK_TAB);
  vcl::Application->OnException = previous;
  EXPECT_EQ(f->Edit7->Text(), "abc");
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(PreferencesGui, WebServerStartsOnlyOnAPortItCanListenOn) {
  TForm9* f = makeForm();
  int started = 0;
  f->WebConsoleExists = [&] { return started > 0; };
  f->CreateWebConsole = [&] { ++started; };
  f->PageControl1->SetActivePage(f->TabSheet2);
  f->Edit4->SetText("8012700180");
  ExpectMessageBox("The port number must be between 1 and 65535.", vcl::mrOk);
  ClickAt(*f->CheckBox19, 8, 8);
  EXPECT_EQ(started, 0);
  EXPECT_FALSE(f->CheckBox19->Checked());
  EXPECT_TRUE(f->Edit4->Focused());
  EXPECT_EQ(ShownBoxes().size(), 1u);

  f->Edit4->SetText("8012");
  ClickAt(*f->CheckBox19, 8, 8);
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(f->CheckBox19->Checked());
}

TEST_F(PreferencesGui, OkRefusesLogonPasswordsThatDiffer) {
  TForm9* f = makeForm();
  f->PageControl1->SetActivePage(f->TabSheet4);
  f->Edit2->SetText("secret");
  f->Edit3->SetText("Secret");
  ExpectMessageBox("Logon passwords do not match.", vcl::mrOk);
  f->Button1->Click();
  EXPECT_TRUE(f->Visible());
  EXPECT_EQ(f->PageControl1->ActivePage(), f->TabSheet1);
  EXPECT_EQ(f->Edit2->Text(), "");
  EXPECT_EQ(f->Edit3->Text(), "");
  EXPECT_TRUE(f->Edit2->Focused());
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].Type, vcl::TMsgDlgType::mtWarning);

  TypeText(*f->Edit2, "secret");
  TypeText(*f->Edit3, "secret");
  PressKey(*f->Edit3, vcl::VK_RETURN);  // OK is the default button
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(storage_.ReadString(kSection + "Edit2.Text", ""), "secret");
  EXPECT_EQ(storage_.ReadString(kSection + "Edit3.Text", ""), "secret");
}

// The web logon confirmation is checked when it is left (its group is never
// shown to users; shown here to reach it).
TEST_F(PreferencesGui, LeavingADifferentWebPasswordConfirmationWarns) {
  TForm9* f = makeForm();
  f->PageControl1->SetActivePage(f->TabSheet2);
  f->GroupBox3->SetVisible(true);
  f->CheckBox20->SetChecked(true);
  f->Edit16->SetText("pw1");
  TypeText(*f->Edit17, "pw2");
  ExpectMessageBox("Web Logon passwords do not match.", vcl::mrOk);
  PressKey(*f->Edit17, vcl::VK_TAB);
  EXPECT_TRUE(f->Edit16->Focused());
  EXPECT_EQ(f->Edit16->Text(), "pw1");
  EXPECT_EQ(f->Edit17->Text(), "pw2");

  f->Edit17->SetText("pw1");
  f->Edit17->SetFocus();
  PressKey(*f->Edit17, vcl::VK_TAB);  // equal: no box
  EXPECT_EQ(ShownBoxes().size(), 1u);
}

// The form's own timer loads the settings once, two seconds after creation.
TEST_F(PreferencesGui, TheTimerLoadsTheSettingsOnce) {
  storage_.WriteString(kSection + "Edit5.Text", "mail.example.com");
  Form9 = new TForm9(nullptr);
  EXPECT_EQ(Form9->Edit5->Text(), "");
  Form9->BindStorage(&storage_);
  ASSERT_TRUE(PumpUntil([] { return !Form9->Timer1->Enabled(); }));
  EXPECT_EQ(Form9->Edit5->Text(), "mail.example.com");
}

// The engine's threads read the settings while the user changes them: every
// read gives a whole value that was set, never a torn or stale-forever one.
TEST_F(PreferencesGui, WorkerThreadsReadTheSettingsWhileTheyChange) {
  TForm9* f = makeForm();
  const std::set<std::string> intervals = {"1", "5", "60", "1440"};
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, bad{0}, sawTicked{0};
  std::thread pass([&] {
    while (!done) {
      std::string text = f->Edit7->Text();
      if (!intervals.count(text)) ++bad;
      if (f->CheckBox6->Checked()) ++sawTicked;
      ++reads;
    }
  });
  const char* values[] = {"5", "60", "1440", "1"};
  for (int i = 0; i < 2000; ++i) {
    f->Edit7->SetText(values[i % 4]);
    f->CheckBox6->SetChecked(i % 2 == 0);
    if (i % 100 == 0) ProcessMessages();
  }
  f->CheckBox6->SetChecked(true);
  ASSERT_TRUE(PumpUntil([&] { return sawTicked > 0 && reads > 100; }));
  done = true;
  pass.join();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(f->Edit7->Text(), "1");
}

TEST_F(PreferencesGui, EveryPageRenders) {
  TForm9* f = makeForm();
  f->CheckBox5->SetChecked(true);
  f->CheckBox6->SetChecked(true);
  const char* names[] = {"security", "web_server", "smtp", "checking", "drive", "database"};
  for (int i = 0; i < f->PageControl1->PageCount(); ++i) {
    f->PageControl1->SetActivePageIndex(i);
    ProcessMessages();
    auto png = RenderToPng(*f, std::string("preferences_") + names[i]);
    EXPECT_TRUE(std::filesystem::exists(png)) << png;
  }
}

}  // namespace
