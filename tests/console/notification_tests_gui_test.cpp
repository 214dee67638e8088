// The notification manager's "Test" buttons other than SMTP mail, and its
// browse buttons: MAPI mail into the host model's maildir (a second test
// only to its own recipients, the body cut to 255), network messages into
// the model's inboxes, sounds in the sound layer's capture mode, the visual
// alert window of each choice, an external program waited for, and the
// file and folder choosers scripted.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/visual_alert_form.h"
#include "platform/winapi/sound.h"
#include "tests/console/notification_manager_fixture.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"
#include "winadmin/simple_mapi.h"

namespace {

namespace fs = std::filesystem;
using console::TForm10;
using testing_support::WinHostModel;
using Json = nlohmann::json;

std::string readFile(const fs::path& path) {
  // A file that cannot be opened gives an empty string rather than an error, so a missing file
  // shows up as a failed comparison in the test.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int journalled(const std::string& kind, const std::string& detailPart = "") {
  int n = 0;
  // The default detailPart is empty and is found in any string, so leaving it out counts every
  // entry of the kind.
  for (const Json& e : WinHostModel::journal())
    if (e["kind"] == kind && e["details"].get<std::string>().find(detailPart) != std::string::npos) ++n;
  return n;
}

class NotificationTestButtons : public console_testing::NotificationManagerTest {
 protected:
  // Declared first and so destroyed last: the directory is still there while model_, whose
  // document names paths in it, goes away.
  testing_support::TempDir dir_;
  WinHostModel model_;
};

TEST_F(NotificationTestButtons, MapiMailGoesOnlyToTheListOfItsOwnTestCutTo255) {
  const fs::path maildir = dir_.path() / "Maildir";
  model_.local()["mapi"] = Json{
      {"default_profile", "Monitor"},
      {"profiles", Json::array({Json{{"name", "Monitor"},
                                     {"address", "monitor@example.org"},
                                     {"transport", {{"kind", "maildir"}, {"path", maildir.string()}}}}})},
      {"address_book", Json::array()}};
  // Written before InitializeSMAPI, so that the profile is there when MAPI starts; the assertion
  // after it stops the test early if MAPI did not come up.
  model_.write();
  winadmin::InitializeSMAPI();
  ASSERT_TRUE(winadmin::MapiAvailable());

  TForm10& f = openDefault();
  f.RadioButton9->SetChecked(true);
  f.ListBox1->Items()->Add("ann@example.org");
  f.Edit1->SetText("First " + std::string(300, 's'));
  f.Memo1->SetText(std::string(300, 'x'));
  ExpectMessageBox("Finnished sending Test Email.", vcl::mrOk);
  f.Button2->Click();
  // Only the dialog's list is emptied. A recipient kept from the first send anywhere else would
  // turn up in the second mail, which the last check rules out.
  f.ListBox1->Clear();
  f.ListBox1->Items()->Add("bob@example.org");
  f.Edit1->SetText("Second");
  f.Memo1->SetText("two");
  ExpectMessageBox("Finnished sending Test Email.", vcl::mrOk);
  f.Button2->Click();
  winadmin::FinalizeSMAPI();

  std::vector<std::string> mails;
  for (const auto& e : fs::directory_iterator(maildir / "new")) mails.push_back(readFile(e.path()));
  ASSERT_EQ(mails.size(), 2u);
  std::sort(mails.begin(), mails.end(), [](const std::string& a, const std::string&) {
    return a.find("Subject: First") != std::string::npos;
  });
  EXPECT_NE(mails[0].find("ann@example.org"), std::string::npos);
  EXPECT_NE(mails[0].find(std::string(255, 'x')), std::string::npos);
  EXPECT_EQ(mails[0].find(std::string(256, 'x')), std::string::npos);
  // "First " takes 6 characters, so a subject cut to 255 has room for 249 of the letters and no
  // run of 250.
  EXPECT_EQ(mails[0].find(std::string(250, 's')), std::string::npos);
  EXPECT_NE(mails[1].find("Subject: Second"), std::string::npos);
  EXPECT_NE(mails[1].find("bob@example.org"), std::string::npos);
  EXPECT_EQ(mails[1].find("ann@example.org"), std::string::npos);
}

TEST_F(NotificationTestButtons, ANetworkMessageReachesEachName) {
  // Two ways to be reached: "alice" is a message name held by SRV, while OPS is addressed by its
  // host name.
  model_.addHost("SRV")["message_names"] = {"alice"};
  model_.addHost("OPS");
  model_.write();
  TForm10& f = openDefault();
  f.CheckBox9->SetChecked(true);
  f.ListBox2->Items()->Add("alice");
  f.ListBox2->Items()->Add("OPS");
  f.Edit14->SetText("Test message");
  f.Button4->Click();

  const Json doc = WinHostModel::read();
  for (const char* host : {"SRV", "OPS"}) {
    SCOPED_TRACE(host);
    // A host without an inbox counts as one with an empty inbox, so it fails the size check
    // instead of throwing.
    Json inbox = Json::array();
    for (const Json& h : doc["hosts"])
      if (h["name"] == host) inbox = h.value("inbox", Json::array());
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0]["text"], "Test message");
  }
}

class SoundTest : public NotificationTestButtons {
 protected:
  void SetUp() override {
    NotificationTestButtons::SetUp();
    model_.local()["sound"] = {{"mode", "capture"}, {"resources", dir_.str()}};
    model_.write();
    for (const char* name : {"a.wav", "beep.wav"}) {
      // A tone lasts 0.05 seconds, so that even three plays in a row, each run to its end, come to
      // only 0.15 seconds of sound.
      auto run = testing_support::runProgram(
          {"/usr/bin/sox", "-n", "-r", "8000", "-b", "16", (dir_.path() / name).string(), "synth",
           "0.05", "sine", "440"},
          testing_support::environmentWithout({}), std::chrono::seconds(30));
      ASSERT_EQ(run.status, 0) << run.output;
    }
  }
  void TearDown() override {
    // A null sound name stops whatever still plays, before the files are removed along with dir_.
    winapi::PlaySoundA(nullptr, nullptr, 0);
    NotificationTestButtons::TearDown();
  }
  TForm10& soundPage() {
    TForm10& f = openDefault();
    f.CheckBox10->SetChecked(true);
    f.Edit3->SetText((dir_.path() / "a.wav").string());
    return f;
  }
};

TEST_F(SoundTest, OncePlayAndItsCountPlayToTheEndAndTheSpeakerBeepsOnce) {
  TForm10& f = soundPage();
  struct Case {
    vcl::TRadioButton* mode;
    const char* count;
    int plays;
  };
  // The empty count still gives one play under RadioButton3 but none under RadioButton4, where "x"
  // gives none either.
  for (const Case& c : {Case{f.RadioButton3, "", 1}, Case{f.RadioButton4, "3", 3},
                        Case{f.RadioButton4, "x", 0}, Case{f.RadioButton4, "", 0}}) {
    SCOPED_TRACE(c.mode->Caption() + " " + c.count);
    c.mode->SetChecked(true);
    f.MaskEdit1->SetText(c.count);
    // The journal grows over the cases, so each is measured by difference: the second starts at 1
    // and ends at 4, which makes 3.
    const int before = journalled("sound.play", "a.wav");
    f.Button3->Click();
    EXPECT_EQ(journalled("sound.play", "a.wav") - before, c.plays);
    EXPECT_EQ(f.Button3->Caption(), "Test");
  }
  f.CheckBox1->SetChecked(true);
  f.Button3->Click();
  // RadioButton4 and its empty count are still set from the last case, so the speaker's one beep
  // does not depend on them.
  EXPECT_EQ(journalled("sound.play", "beep"), 1);
}

TEST_F(SoundTest, ALoopStopsWithStopOrWithTheDialog) {
  TForm10& f = soundPage();
  f.RadioButton5->SetChecked(true);
  f.Button3->Click();
  EXPECT_EQ(journalled("sound.loop"), 1);
  EXPECT_EQ(f.Button3->Caption(), "Stop");
  f.Button3->Click();
  EXPECT_EQ(journalled("sound.stop"), 1);
  EXPECT_EQ(f.Button3->Caption(), "Test");

  // This loop is left running: closing the manager has to stop it, which takes the stop count from
  // 1 to 2.
  f.Button3->Click();
  EXPECT_EQ(journalled("sound.loop"), 2);
  closeManager();
  EXPECT_EQ(console::Form10, nullptr);
  EXPECT_EQ(journalled("sound.stop"), 2);
}

TEST_F(SoundTest, AFileThatCannotBePlayedIsReported) {
  TForm10& f = soundPage();
  f.Edit3->SetText((dir_.path() / "missing.wav").string());
  ExpectMessageBox("Unable to play the sound file", vcl::mrOk);
  f.Button3->Click();
}

TEST_F(NotificationTestButtons, EachVisualChoiceOpensItsWindow) {
  TForm10& f = openDefault();
  struct Case {
    vcl::TRadioButton* choice;
    const char* name;
    const char* caption;
    vcl::TColor colour;
    bool redTimer, yellowTimer;
  };
  // The "none" case still opens a window, red but with neither timer on; the other two each run
  // only the timer of their colour.
  for (const Case& c : {Case{f.RadioButton14, "none", "Alert", vcl::clRed, false, false},
                        Case{f.RadioButton6, "alert", "Test Alert", vcl::clRed, true, false},
                        Case{f.RadioButton7, "warning", "Test Warning", vcl::clYellow, false, true}}) {
    SCOPED_TRACE(c.name);
    c.choice->SetChecked(true);
    // Form14 is compared with its earlier value so that a window left from the previous case is
    // not taken for a new one.
    engine::TForm14* before = engine::Form14;
    f.Button1->Click();
    engine::TForm14* window = engine::Form14;
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window, before);
    EXPECT_EQ(window->Panel1->Caption(), c.caption);
    EXPECT_EQ(window->Panel1->Font()->Color(), c.colour);
    EXPECT_EQ(window->Timer1->Enabled(), c.redTimer);
    EXPECT_EQ(window->Timer2->Enabled(), c.yellowTimer);
    EXPECT_EQ(window->Panel3->Caption(), "Server Name");
    RenderToPng(*window, std::string("notification-test-visual-") + c.name);
    window->Close();
    ProcessMessages();
  }
}

TEST_F(NotificationTestButtons, TheExternalProgramHasRunWhenTheClickReturns) {
  const fs::path ran = dir_.path() / "ran";
  TForm10& f = openDefault();
  f.CheckBox8->SetChecked(true);
  f.Edit15->SetText("/bin/sh");
  // The sleep delays the file, so a click that returned without waiting would find it missing and
  // read an empty text. The double quotes keep the script one argument for -c, the single ones
  // allow blanks in the path.
  f.Edit16->SetText("-c \"sleep 0.2; echo ran > '" + ran.string() + "'\"");
  f.Button5->Click();
  EXPECT_EQ(readFile(ran), "ran\n");

  f.Edit15->SetText((dir_.path() / "no-such-program").string());
  ExpectMessageBox("Unable to run", vcl::mrOk);
  f.Button5->Click();
}

TEST_F(NotificationTestButtons, BrowseButtonsFillTheirFieldsFromTheChoosers) {
  TForm10& f = openDefault();
  ExpectFileDialog("/sounds/siren.wav");
  f.SpeedButton4->Click();
  EXPECT_EQ(f.Edit3->Text(), "/sounds/siren.wav");
  ExpectFileDialog("");  // cancelled: the field stays
  f.SpeedButton4->Click();
  EXPECT_EQ(f.Edit3->Text(), "/sounds/siren.wav");

  ExpectFileDialog("/pages/status.htm");
  f.SpeedButton8->Click();
  EXPECT_EQ(f.Edit5->Text(), "/pages/status.htm");
  // CheckBox2 decides: while it is off Edit11 stays empty, and once it is on the chosen file's
  // name without its folder is copied there.
  EXPECT_EQ(f.Edit11->Text(), "");
  f.CheckBox2->SetChecked(true);
  ExpectFileDialog("/pages/alerts.html");
  f.SpeedButton8->Click();
  EXPECT_EQ(f.Edit5->Text(), "/pages/alerts.html");
  EXPECT_EQ(f.Edit11->Text(), "alerts.html");

  f.CheckBox8->SetChecked(true);
  ExpectFileDialog("/usr/bin/logger");
  f.SpeedButton10->Click();
  EXPECT_EQ(f.Edit15->Text(), "/usr/bin/logger");

  // Five choosers were opened, the cancelled one included, so entry 1 is the second siren chooser,
  // which starts from the field's text, and entry 4 the program's.
  const auto shown = ShownFileDialogs();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].Filter, "Wave files (*.wav)|*.wav|All files (*.*)|*.*");
  EXPECT_EQ(shown[1].FileName, "/sounds/siren.wav");
  EXPECT_EQ(shown[2].Filter, "HTML (*.html)|*.html|HTM (*.htm)|*.htm|All Files (*.*)|*.*");
  EXPECT_EQ(shown[4].Filter, "All files (*.*)|*.*");

  // The log folder: a missing one is made once the user agreed.
  const fs::path folder = dir_.path() / "alerts" / "log";
  f.PageControl1->SetActivePage(f.TabSheet7);
  f.CheckBox7->SetChecked(true);
  ExpectFolderDialog(folder.string());
  // Neither "alerts" nor "log" inside it exists yet, so the Yes has to create both levels.
  ExpectMessageBox("does not exist. Do you want to create it?", vcl::mrYes);
  f.SpeedButton9->Click();
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(f.Edit13->Text(), folder.string());
}

}  // namespace
