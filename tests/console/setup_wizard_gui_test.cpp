// The setup wizard in the console as Kelbrook builds it: opened through the
// console's seam, its pages and checks, and "Finish" writing the answers
// into the preferences (with their side effects: the autostart entry, the
// web console) and into the registry's hive file at once.

#include <sys/wait.h>

#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>

#include "console/setup_wizard_form.h"
#include "engine/engine_window.h"
#include "engine/web/web_console_form.h"
#include "kits/autorun.h"
#include "platform/registry/registry.h"
#include "platform/registry/tregistry.h"
#include "tests/console/console_program_fixture.h"
#include "tests/peers/peer_process.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using console::Form1;
using console::Form12;
using console::Form9;
using console::TForm12;

// The lines of a key's section of the hive file.
std::string hiveSection(const std::string& key) {
  const std::string text =
      testing_support::readFile(fs::path(reg::registryFolder()) / "HKEY_LOCAL_MACHINE.reg");
  const std::string header = "\n[HKEY_LOCAL_MACHINE\\" + key + "]\n";
  size_t at = text.find(header);
  if (at == std::string::npos) return "";
  at += header.size();
  return text.substr(at, text.find("\n[", at) - at);
}

const char* kSettings = "Software\\Ombrelec\\Vantorel\\Application\\Form9.psPropSaver1";
const char* kConsole = "Software\\Ombrelec\\Vantorel\\Application\\Form1.psPropSaver1";

std::pair<int, std::string> validate(const fs::path& entry) {
  FILE* pipe = popen(("desktop-file-validate '" + entry.string() + "' 2>&1").c_str(), "r");
  if (!pipe) return {-1, "cannot run desktop-file-validate"};
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class SetupWizard : public console_testing::ConsoleProgram {
 protected:
  void SetUp() override {
    forgetSettings();  // nothing saved: the first start's wizard
    ConsoleProgram::SetUp();
    engine::connectPreferencesForm(*Form9);
    savedXdg_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", (config_.path() / "config").c_str(), 1);
  }
  void TearDown() override {
    if (Form12) Form12->Free();
    if (Form9) {
      Form9->CheckBox19->SetChecked(false);  // stops a web console the test started
      Form9->CheckBox1->SetChecked(false);   // and an autostart entry
    }
    setenv("XDG_CONFIG_HOME", savedXdg_.c_str(), 1);
    ConsoleProgram::TearDown();
    forgetSettings();
  }

  // The tests of one process share a registry.
  static void forgetSettings() {
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    registry.DeleteKey("\\SOFTWARE\\Ombrelec\\Vantorel\\Application");
  }

  // As the console opens it: when shown with "Run Setup" ticked.
  TForm12& open() {
    EXPECT_TRUE(Form1->CheckBox2->Checked());
    Form1->Show();
    if (!Form12) throw std::runtime_error("no setup wizard opened");
    return *Form12;
  }

  // Welcome -> User Account -> Options, with the account given.
  static void toOptions(TForm12& w, const std::string& user, const std::string& password) {
    w.Button1->Click();
    w.Edit1->SetText(user);
    w.Edit2->SetText(password);
    w.Edit3->SetText(password);
    w.Button1->Click();
    ASSERT_EQ(w.PageControl1->ActivePage(), w.TabSheet3);
  }

  testing_support::TempDir config_;
  std::string savedXdg_;
};

TEST_F(SetupWizard, ThePagesStepBothWaysAndTheConsoleWaits) {
  TForm12& w = open();
  EXPECT_EQ(w.Caption(), "Setup Wizard");
  EXPECT_EQ(w.FormStyle(), vcl::TFormStyle::fsStayOnTop);
  EXPECT_TRUE(w.Visible());
  EXPECT_FALSE(Form1->Enabled());
  for (vcl::TTabSheet* s : {w.TabSheet1, w.TabSheet2, w.TabSheet3, w.TabSheet4})
    EXPECT_FALSE(s->TabVisible());
  // A second showing of the console brings the same wizard.
  Form1->Hide();
  Form1->Show();
  EXPECT_EQ(Form12, &w);

  struct Step {
    vcl::TTabSheet* page;
    vcl::TLabel* bold;
    const char* next;
    bool previous;
  };
  const Step steps[] = {{w.TabSheet1, w.Label1, "Start >>", false},
                        {w.TabSheet2, w.Label2, "Next >>", true},
                        {w.TabSheet3, w.Label3, "Next >>", true},
                        {w.TabSheet4, w.Label4, "Finish", true}};
  const char* names[] = {"setup_wizard_welcome", "setup_wizard_account", "setup_wizard_options",
                         "setup_wizard_finish"};
  auto expectStep = [&](int i) {
    const Step& s = steps[i];
    EXPECT_EQ(w.PageControl1->ActivePage(), s.page) << i;
    for (vcl::TLabel* l : {w.Label1, w.Label2, w.Label3, w.Label4})
      EXPECT_EQ(bold(l), l == s.bold) << i << " " << l->Caption();
    EXPECT_EQ(w.Button1->Caption(), s.next) << i;
    EXPECT_EQ(w.Button2->Enabled(), s.previous) << i;
    EXPECT_EQ(w.Button2->Caption(), "<< Previous");
  };
  expectStep(0);
  for (int i = 1; i < 4; ++i) {
    if (i == 3) {
      w.CheckBox1->SetChecked(true);
      w.CheckBox3->SetChecked(true);
    }
    RenderToPng(w, names[i - 1]);
    w.Button1->Click();
    expectStep(i);
  }
  RenderToPng(w, names[3]);
  for (int i = 2; i >= 0; --i) {
    w.Button2->Click();
    expectStep(i);
  }

  // The close box copies nothing and saves nothing; the console is usable
  // and the wizard comes back at its next showing.
  const std::string user = Form9->Edit1->Text();
  const std::string hive = hiveSection(kSettings);
  w.Edit1->SetText("DOM\\admin");
  w.Close();
  ProcessMessages();
  EXPECT_EQ(Form12, nullptr);
  EXPECT_TRUE(Form1->Enabled());
  EXPECT_EQ(Form9->Edit1->Text(), user);
  EXPECT_TRUE(Form1->CheckBox2->Checked());
  EXPECT_EQ(hiveSection(kSettings), hive);
  Form1->Hide();
  Form1->Show();
  EXPECT_NE(Form12, nullptr);
}

TEST_F(SetupWizard, PasswordsThatDifferKeepTheAccountPage) {
  TForm12& w = open();
  w.Button1->Click();
  w.Edit1->SetText("DOM\\admin");
  w.Edit2->SetText("secret");
  w.Edit3->SetText("Secret");
  w.Button1->Click();
  EXPECT_EQ(w.PageControl1->ActivePage(), w.TabSheet2);
  EXPECT_TRUE(w.Label21->Visible());
  EXPECT_EQ(w.Label21->Font()->Color(), vcl::clRed);
  EXPECT_EQ(w.Edit2->Text(), "");
  EXPECT_EQ(w.Edit3->Text(), "");
  EXPECT_EQ(w.Edit1->Text(), "DOM\\admin");
  EXPECT_EQ(w.Edit2->PasswordChar(), '*');
  EXPECT_EQ(w.Edit3->PasswordChar(), '*');
  RenderToPng(w, "setup_wizard_passwords_differ");
  EXPECT_TRUE(ShownBoxes().empty());

  // Equal (even empty) passwords go on; back from Options, the red text
  // is gone.
  w.Button1->Click();
  EXPECT_EQ(w.PageControl1->ActivePage(), w.TabSheet3);
  w.Button2->Click();
  EXPECT_EQ(w.PageControl1->ActivePage(), w.TabSheet2);
  EXPECT_FALSE(w.Label21->Visible());
}

TEST_F(SetupWizard, TheOptionBoxesGovernTheirFields) {
  TForm12& w = open();
  toOptions(w, "", "");
  EXPECT_TRUE(w.CheckBox2->Checked());
  EXPECT_EQ(w.Edit4->Text(), "8080");
  EXPECT_FALSE(w.Edit4->Enabled());
  EXPECT_EQ(w.Edit4->Color(), vcl::clBtnFace);
  w.CheckBox1->SetChecked(true);
  EXPECT_TRUE(w.Edit4->Enabled());
  EXPECT_EQ(w.Edit4->Color(), vcl::clWindow);
  w.Edit4->SetText("");
  TypeText(*w.Edit4, "8a0 9-1");
  EXPECT_EQ(w.Edit4->Text(), "8091");
  PressKey(*w.Edit4, vcl::VK_BACK);
  EXPECT_EQ(w.Edit4->Text(), "809");
  w.CheckBox1->SetChecked(false);
  EXPECT_FALSE(w.Edit4->Enabled());
  EXPECT_EQ(w.Edit4->Color(), vcl::clBtnFace);

  EXPECT_FALSE(w.CheckBox4->Enabled());
  w.CheckBox3->SetChecked(true);
  EXPECT_TRUE(w.CheckBox4->Enabled());
  w.CheckBox4->SetChecked(true);
  w.CheckBox3->SetChecked(false);
  EXPECT_FALSE(w.CheckBox4->Enabled());
  EXPECT_TRUE(w.CheckBox4->Checked());  // its state is kept

  // ... and "Finish" ticks MonitorAlertingItems while MonitorAlertingSystems
  // is not (it lasts the run: the preferences never save it).
  w.Button1->Click();
  w.Button1->Click();
  EXPECT_FALSE(Form9->CheckBox6->Checked());
  EXPECT_TRUE(Form9->CheckBox21->Checked());
  EXPECT_EQ(Form9->Edit4->Text(), "8080");  // the box unticked: the port left as it was
}

// "Finish" copies the answers in the table's order with the preferences'
// side effects, and the hive file holds them (and "Run Setup" off) at once;
// the next start loads them and brings no wizard.
TEST_F(SetupWizard, FinishWritesThePreferencesAndTheHiveAtOnce) {
  // The web console listens on every address.
  const int port = testing_support::freeUdpPort();
  TForm12& w = open();
  toOptions(w, "DOM\\admin", "pa\"ss");
  w.CheckBox2->SetChecked(false);
  w.CheckBox1->SetChecked(true);
  w.Edit4->SetText(std::to_string(port));
  w.CheckBox3->SetChecked(true);
  w.CheckBox4->SetChecked(true);
  w.CheckBox5->SetChecked(true);
  w.CheckBox6->SetChecked(true);
  Form9->Edit3->SetText("old confirmation");
  w.Button1->Click();
  w.Button1->Click();  // "Finish"
  ProcessMessages();
  EXPECT_EQ(Form12, nullptr);
  EXPECT_TRUE(Form1->Enabled());
  EXPECT_FALSE(Form1->CheckBox2->Checked());

  EXPECT_EQ(Form9->Edit1->Text(), "DOM\\admin");
  EXPECT_EQ(Form9->Edit2->Text(), "pa\"ss");
  EXPECT_EQ(Form9->Edit3->Text(), "pa\"ss");
  EXPECT_FALSE(Form9->CheckBox5->Checked());
  EXPECT_FALSE(Form9->Edit14->Enabled());  // the double knock's threshold follows
  EXPECT_TRUE(Form9->CheckBox6->Checked());
  EXPECT_TRUE(Form9->CheckBox21->Checked());
  EXPECT_TRUE(Form9->CheckBox1->Checked());
  EXPECT_TRUE(Form9->CheckBox2->Checked());
  EXPECT_TRUE(Form9->CheckBox19->Checked());
  EXPECT_EQ(Form9->Edit4->Text(), std::to_string(port));

  // The web console was started on the wizard's port.
  ASSERT_NE(engine::fmHTTPServerMain, nullptr);
  EXPECT_EQ(engine::fmHTTPServerMain->ListeningPort(), port);
  auto reply = std::async(std::launch::async, [port] {
    return testing_support::runProgram(
        {"/usr/bin/curl", "-sS", "--noproxy", "*", "--max-time", "20", "-o", "/dev/null", "-w",
         "%{http_code}", "http://127.0.0.1:" + std::to_string(port) + "/"},
        testing_support::environmentWithout({}), std::chrono::seconds(30));
  });
  ASSERT_TRUE(PumpUntil(
      [&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 40000));
  const testing_support::ProgramRun fetched = reply.get();
  EXPECT_EQ(fetched.status, 0) << fetched.output;
  EXPECT_EQ(fetched.output, "200");

  // The autostart entry, which the desktop accepts.
  const fs::path entry = kits::AutostartEntryPath(engine::Engine->kitAutoRun1->FileName());
  EXPECT_EQ(fs::path(entry).parent_path(), config_.path() / "config" / "autostart");
  ASSERT_TRUE(fs::exists(entry));
  const auto [status, said] = validate(entry);
  EXPECT_EQ(status, 0) << said;

  // The hive file, before the program ends.
  const std::string settings = hiveSection(kSettings);
  EXPECT_THAT(settings, ::testing::HasSubstr("\"Edit1.Text\"=sz:\"DOM\\admin\""));
  EXPECT_THAT(settings, ::testing::HasSubstr("\"CheckBox19.Checked\"=sz:\"True\""));
  EXPECT_THAT(settings, ::testing::HasSubstr("\"Edit4.Text\"=sz:\"" + std::to_string(port)));
  EXPECT_THAT(hiveSection(kConsole), ::testing::HasSubstr("\"CheckBox2.Checked\"=sz:\"False\""));

  // The next start: a new console and preferences load them, and showing
  // the console brings no wizard.
  Form9->CheckBox19->SetChecked(false);
  vcl::FreeAndNil(Form1);
  vcl::FreeAndNil(Form9);
  Form9 = new console::TForm9(vcl::Application);
  Form1 = new console::TForm1(vcl::Application);
  Form1->timer1->SetEnabled(false);
  Form9->psPropSaver1->LoadValues();
  EXPECT_EQ(Form9->Edit1->Text(), "DOM\\admin");
  EXPECT_TRUE(Form9->CheckBox6->Checked());
  EXPECT_FALSE(Form1->CheckBox2->Checked());
  Form1->Show();
  EXPECT_EQ(Form12, nullptr);
}

}  // namespace
