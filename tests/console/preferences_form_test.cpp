// The preferences form without widgets: first-start defaults, the saved
// settings through the registry into a new process, the load order with the
// boxes' side effects, the boxes' rules, hiding saves, and emptying tables
// on a real database.

#include "console/preferences_form.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/database_module.h"
#include "kits/autorun.h"
#include "kits/registry_storage.h"
#include "platform/db/change_signal.h"
#include "platform/registry/tregistry.h"
#include "tests/kits/kits_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using console::Form9;
using console::TForm9;
using kits_test::inChild;

// The key below which everything the tests store lies. The storage takes it as its root path and
// readRaw joins it with kSection by hand, so both ways in reach the same values; changing one
// without the other would make the raw checks read an absent key.
const std::string kRoot = "SOFTWARE\\Ombrelec\\Vantorel\\Application";
const std::string kSection = "Form9.psPropSaver1";

// The console's storage: a registry back end below the application's key.
struct Settings {
  kits::TpsStorage storage{nullptr};
  kits::TpsRegData data{nullptr};
  // The storage is tied to its back end but left inactive. Each test calls SetActive(true) itself,
  // because the moment of activation matters: one test binds the form both before and after it.
  Settings() {
    data.SetRootPath(kRoot);
    storage.SetStorageData(&data);
  }
  // A value of the preferences' section, as a load would find it.
  void put(const std::string& key, const std::string& value) {
    // The leading backslash makes the path start at the root path set above, so put("Edit4.Text",
    // "9000") lands in the section under the name "Edit4.Text", which is the name the form's saver
    // looks for when it loads.
    storage.WriteString("\\" + kSection + "\\" + key, value);
  }
  std::string get(const std::string& key) {
    // The fallback text tells a value that was never stored from one stored as an empty string;
    // the test for emptied edits depends on that difference.
    return storage.ReadString("\\" + kSection + "\\" + key, "<missing>");
  }
};

// Message boxes answered from a script; every box is recorded.
class ScriptedBoxes : public vcl::TMessageBoxService {
 public:
  // Answers are used up from the front, one for each box. Once the queue is empty a box gets its
  // own default button, so a test that expects no box still runs to its end and can check what was
  // shown.
  std::deque<int> answers;
  std::vector<vcl::TMessageBoxRequest> shown;
  int Show(const vcl::TMessageBoxRequest& request) override {
    // Recorded before an answer is chosen, so a box counts even when the script has nothing left
    // for it.
    shown.push_back(request);
    if (answers.empty()) return request.DefaultButton;
    int answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

struct RawValue {
  // This value stays when the key or the name cannot be read, so a test can show that a setting
  // was not saved by comparing the type with 0xffff.
  reg::DWORD type = 0xffff;
  std::string data;
};

// Reads through the registry class and not through the storage, so scrambled values arrive as they
// are held. For texts the data includes the terminating zero byte, which the comparisons have to
// count.
RawValue readRaw(const std::string& name) {
  reg::TRegistry r(reg::KEY_READ);
  r.SetRootKey(reg::HKEY_LOCAL_MACHINE);
  RawValue v;
  if (r.OpenKeyReadOnly(kRoot + "\\" + kSection)) r.ReadValue(name, v.type, v.data);
  return v;
}

// Gives each test a registry directory and message boxes of its own and puts the earlier ones back
// afterwards. The form under test is the global Form9, so there can be one at a time, and whatever
// a test leaves there is freed here.
class Preferences : public testing::Test {
 protected:
  Preferences() { setenv("VANTOREL_REGISTRY", registry_.str().c_str(), 1); }
  ~Preferences() override {
    // The form goes first, while the test's registry and scripted boxes are still in force, so
    // anything it does on its way out stays inside the fixture. After freeForm the pointer is
    // already null and this is skipped.
    if (Form9) Form9->Free();
    Form9 = nullptr;
    vcl::SetMessageBoxService(previousBoxes_);
    setenv("VANTOREL_REGISTRY", saved_.c_str(), 1);
  }

  // With a null storage the form stays unbound, for tests that bind one later or need no saved
  // settings. The form is put in the global Form9 as well as returned, since timerLoad and the
  // destructor reach it there.
  TForm9* makeForm(kits::TpsStorage* storage) {
    Form9 = new TForm9(nullptr);
    if (storage) Form9->BindStorage(storage);
    return Form9;
  }
  void freeForm() {
    Form9->Free();
    Form9 = nullptr;
  }
  // The load the form's timer makes two seconds after creation.
  static void timerLoad() { Form9->Timer1->OnTimer(Form9->Timer1); }

  testing_support::TempDir registry_;
  std::shared_ptr<ScriptedBoxes> boxes_ = std::make_shared<ScriptedBoxes>();

 private:
  // Member initializers run before the constructor's body, so this reads the variable before
  // setenv replaces it. For the same reason boxes_ has to be declared above previousBoxes_, whose
  // initializer already installs it.
  std::string saved_ = getenv("VANTOREL_REGISTRY");
  std::shared_ptr<vcl::TMessageBoxService> previousBoxes_ = vcl::SetMessageBoxService(boxes_);
};

TEST_F(Preferences, AFirstStartGivesEveryDefault) {
  Settings s;
  s.storage.SetActive(true);
  TForm9* f = makeForm(&s.storage);
  EXPECT_TRUE(f->Timer1->Enabled());
  EXPECT_EQ(f->Timer1->Interval(), 2000);
  timerLoad();
  // The load switches its own timer off, so it happens once and does not come back every 2000 ms
  // over what the user has changed since.
  EXPECT_FALSE(f->Timer1->Enabled());
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(f->Caption(), "Preferences");

  for (vcl::TEdit* e : {f->Edit7, f->Edit8, f->Edit9, f->Edit10, f->Edit11, f->Edit12})
    EXPECT_EQ(e->Text(), "1") << e->Name();
  EXPECT_EQ(f->Edit4->Text(), "8080");
  EXPECT_EQ(f->SpinEdit1->Text(), "60");
  EXPECT_EQ(f->Edit14->Text(), "2");
  // Entry 0 is "C:", so index 21 is the letter 21 places after C, which is "X:", and the 24
  // entries run from C to Z.
  EXPECT_EQ(f->ComboBox1->ItemIndex(), 21);
  EXPECT_EQ(f->ComboBox1->Text(), "X:");
  EXPECT_EQ(f->ComboBox1->Items()->Count(), 24);
  EXPECT_EQ(f->ComboBox1->Items()->Get(0), "C:");
  EXPECT_TRUE(f->RadioButton2->Checked());
  for (vcl::TRadioButton* r : {f->RadioButton1, f->RadioButton3, f->RadioButton4})
    EXPECT_FALSE(r->Checked()) << r->Name();
  EXPECT_TRUE(f->CheckBox3->Checked());
  EXPECT_TRUE(f->CheckBox4->Checked());
  for (vcl::TCheckBox* b :
       {f->CheckBox1, f->CheckBox2, f->CheckBox5, f->CheckBox6, f->CheckBox7, f->CheckBox8,
        f->CheckBox9, f->CheckBox10, f->CheckBox11, f->CheckBox12, f->CheckBox13, f->CheckBox15,
        f->CheckBox16, f->CheckBox17, f->CheckBox18, f->CheckBox19, f->CheckBox20, f->CheckBox21})
    EXPECT_FALSE(b->Checked()) << b->Name();
  for (vcl::TEdit* e :
       {f->Edit1, f->Edit2, f->Edit3, f->Edit5, f->Edit6, f->Edit15, f->Edit16, f->Edit17})
    EXPECT_EQ(e->Text(), "") << e->Name();

  // The controls that the unticked boxes switch off, and the hidden group.
  EXPECT_FALSE(f->Edit14->Enabled());
  EXPECT_FALSE(f->CheckBox21->Enabled());
  // The port edit works the other way round from the three login edits below: it is locked while
  // its box is ticked and open while the box is clear, which is the state at a first start.
  EXPECT_FALSE(f->Edit4->ReadOnly());
  for (vcl::TEdit* e : {f->Edit15, f->Edit16, f->Edit17}) {
    EXPECT_TRUE(e->ReadOnly()) << e->Name();
    EXPECT_EQ(e->Color(), vcl::clBtnFace) << e->Name();
  }
  EXPECT_FALSE(f->GroupBox3->Visible());
  EXPECT_EQ(f->Edit2->PasswordChar(), '*');
  EXPECT_EQ(f->Edit3->PasswordChar(), '*');

  // Captions are compared character for character, including the blank at the end of "Drive ".
  const char* pages[] = {"Security", "Web Server", "SMTP", "Checking", "Drive ", "Database"};
  ASSERT_EQ(f->PageControl1->PageCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f->PageControl1->Pages(i)->Caption(), pages[i]);
  // Group captions as given, without blanks around them.
  EXPECT_EQ(f->GroupBox7->Caption(), "Monitoring Thread Priority");
  EXPECT_EQ(f->GroupBox12->Caption(), "Database Status");
}

// Every saved setting is written by one process and read back by a new one
// (the storage bound before or after it has loaded): the scrambled interval
// too, which the registry holds only scrambled; the passwords sit in plain
// text in a hive only its owner can read.
TEST_F(Preferences, SavedSettingsLoadInANewProcess) {
  // The first half runs in a child process, so nothing set here survives in this process's memory.
  // What the second half finds can only have come through the registry directory, whose path the
  // child inherits in the environment.
  int rc = inChild([this] {
    Settings s;
    s.storage.SetActive(true);
    TForm9* f = makeForm(&s.storage);
    f->Edit1->SetText("CORP\\monitor");
    f->Edit2->SetText("s3cret");
    f->Edit3->SetText("s3cret");
    f->CheckBox19->SetChecked(true);
    f->Edit4->SetText("9090");
    f->CheckBox7->SetChecked(true);
    f->SpinEdit1->SetText("30");
    f->CheckBox20->SetChecked(true);
    f->Edit15->SetText("web");
    f->Edit16->SetText("pw");
    f->Edit17->SetText("pw");
    f->Edit5->SetText("mail1.example.com");
    f->Edit6->SetText("mail2.example.com");
    const char* intervals[] = {"5", "0", "15", "20", "25", "45"};
    vcl::TEdit* bands[] = {f->Edit7, f->Edit8, f->Edit9, f->Edit10, f->Edit11, f->Edit12};
    for (int i = 0; i < 6; ++i) bands[i]->SetText(intervals[i]);
    f->RadioButton4->SetChecked(true);
    f->CheckBox5->SetChecked(true);
    f->Edit14->SetText("4");
    f->CheckBox2->SetChecked(true);
    f->CheckBox6->SetChecked(true);
    // This box is enabled only while CheckBox6 is ticked, hence the order. It is ticked here to
    // show that the tick is not kept: no value is written for it, and it is clear again after the
    // next load.
    f->CheckBox21->SetChecked(true);
    f->ComboBox1->SetItemIndex(3);
    f->CheckBox3->SetChecked(false);
    f->CheckBox4->SetChecked(false);
    // The form starts out hidden, so it is shown first to give Hide something to change.
    f->Show();
    f->Hide();  // every hide saves
    s.storage.Close();
    return true;
  });
  ASSERT_EQ(rc, 0);

  RawValue scrambled = readRaw("Edit12.Text");
  EXPECT_EQ(scrambled.type, reg::REG_SZ);
  // Not the plain text (a scrambled text may hold "45" by chance).
  EXPECT_NE(std::string(scrambled.data.c_str()), "45");
  // The length 7 is the six letters plus the terminating zero; in the same way "True" takes 5
  // bytes and "False" 6.
  EXPECT_EQ(readRaw("Edit2.Text").data, std::string("s3cret", 7));
  EXPECT_EQ(readRaw("CheckBox19.Checked").data, std::string("True", 5));
  EXPECT_EQ(readRaw("RadioButton2.Checked").data, std::string("False", 6));
  EXPECT_EQ(readRaw("ComboBox1.ItemIndex").type, reg::REG_DWORD);
  EXPECT_EQ(readRaw("CheckBox21.Checked").type, 0xffffu);  // not a saved setting
  // Counts the files below the registry directory that contain the password. It has to be exactly
  // one: zero would mean the permission check never ran, two that a second copy lies about.
  int hives = 0;
  for (const auto& entry : fs::recursive_directory_iterator(registry_.path())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("s3cret") == std::string::npos) continue;
    ++hives;
    struct stat st {};
    ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
    // The mask keeps the nine permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
  }
  EXPECT_EQ(hives, 1);

  for (bool bindFirst : {true, false}) {
    SCOPED_TRACE(bindFirst ? "bound before loading" : "bound after loading");
    Settings s;
    int created = 0;
    std::string portAtCreation;
    TForm9* f = makeForm(nullptr);
    // The form asks this before it makes a web console, so it answers from the counter: no before
    // the first creation, yes after it. A fixed "no" would allow a second one.
    f->WebConsoleExists = [&] { return created > 0; };
    f->CreateWebConsole = [&] {
      ++created;
      // Taken at the moment of creation, not after the load. "9090" here proves that the port was
      // already loaded when the web console started; with a later port line it would still be the
      // default "8080".
      portAtCreation = f->Edit4->Text();
    };
    if (bindFirst) f->BindStorage(&s.storage);
    s.storage.SetActive(true);
    if (!bindFirst) f->BindStorage(&s.storage);
    timerLoad();

    EXPECT_EQ(f->Edit12->Text(), "45");
    EXPECT_EQ(f->Edit1->Text(), "CORP\\monitor");
    EXPECT_EQ(f->Edit2->Text(), "s3cret");
    EXPECT_EQ(f->Edit3->Text(), "s3cret");
    EXPECT_TRUE(f->CheckBox19->Checked());
    EXPECT_EQ(created, 1);
    EXPECT_EQ(portAtCreation, "9090");
    EXPECT_EQ(f->Edit4->Text(), "9090");
    EXPECT_TRUE(f->CheckBox7->Checked());
    EXPECT_EQ(f->SpinEdit1->Text(), "30");
    EXPECT_TRUE(f->CheckBox20->Checked());
    EXPECT_FALSE(f->Edit16->ReadOnly());
    EXPECT_EQ(f->Edit15->Text(), "web");
    EXPECT_EQ(f->Edit16->Text(), "pw");
    EXPECT_EQ(f->Edit17->Text(), "pw");
    EXPECT_EQ(f->Edit5->Text(), "mail1.example.com");
    EXPECT_EQ(f->Edit6->Text(), "mail2.example.com");
    const char* intervals[] = {"5", "0", "15", "20", "25", "45"};
    vcl::TEdit* bands[] = {f->Edit7, f->Edit8, f->Edit9, f->Edit10, f->Edit11, f->Edit12};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(bands[i]->Text(), intervals[i]) << bands[i]->Name();
    EXPECT_TRUE(f->RadioButton4->Checked());
    EXPECT_FALSE(f->RadioButton2->Checked());
    EXPECT_TRUE(f->CheckBox5->Checked());
    EXPECT_TRUE(f->Edit14->Enabled());
    EXPECT_EQ(f->Edit14->Text(), "4");
    EXPECT_TRUE(f->CheckBox2->Checked());
    EXPECT_TRUE(f->CheckBox6->Checked());
    EXPECT_TRUE(f->CheckBox21->Enabled());
    EXPECT_FALSE(f->CheckBox21->Checked());  // unticked at every start
    EXPECT_EQ(f->ComboBox1->Text(), "F:");
    EXPECT_FALSE(f->CheckBox3->Checked());
    EXPECT_FALSE(f->CheckBox4->Checked());
    // Each round needs a form of its own, so this one is freed before makeForm overwrites Form9 in
    // the next round.
    freeForm();
    s.storage.SetOptions({});  // leave the registry as the first process wrote it
  }
}

// Lines load in their order and a box changed by a load acts as a click:
// the start-at-login entry is written, HTTPS (after the port line) forces
// port 443, and the web console starts once everything it reads is loaded.
// The exit rules never run on load. A second load changes nothing.
TEST_F(Preferences, LoadAppliesTheLinesInOrderWithTheBoxesSideEffects) {
  testing_support::TempDir programs;
  kits::TkitAutoRun autoRun(nullptr);
  autoRun.SetFileName((programs.path() / "Kelbrook").string());

  Settings s;
  s.storage.SetActive(true);
  // This port is meant to lose: the HTTPS value below is applied after it and turns 9000 into 443,
  // which is what the web console must see when it is created.
  s.put("Edit4.Text", "9000");
  s.put("CheckBox18.Checked", "True");
  s.put("CheckBox20.Checked", "True");
  s.put("Edit15.Text", "admin");
  s.put("CheckBox19.Checked", "True");
  s.put("CheckBox1.Checked", "True");
  s.put("CheckBox5.Checked", "True");
  s.put("CheckBox6.Checked", "True");
  // These three values probe the rules that run when a user leaves an edit. They are expected back
  // unchanged after the load.
  s.put("Edit7.Text", "0");
  s.put("Edit14.Text", "1");
  s.put("SpinEdit1.Text", "5");

  struct Snapshot {
    std::string port;
    bool https, auth;
    std::string user;
  };
  std::vector<Snapshot> created;
  TForm9* f = makeForm(&s.storage);
  f->EngineAutoRun = [&] { return &autoRun; };
  f->WebConsoleExists = [&] { return !created.empty(); };
  f->CreateWebConsole = [&] {
    // Copies the controls' state as it is during the call, so the checks below see what the web
    // console would have read and not what the form holds once the load is over.
    created.push_back(
        {f->Edit4->Text(), f->CheckBox18->Checked(), f->CheckBox20->Checked(), f->Edit15->Text()});
  };
  timerLoad();

  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].port, "443");
  EXPECT_TRUE(created[0].https);
  EXPECT_TRUE(created[0].auth);
  EXPECT_EQ(created[0].user, "admin");
  EXPECT_TRUE(f->Edit4->ReadOnly());
  EXPECT_TRUE(autoRun.AutoRun());
  EXPECT_TRUE(fs::exists(kits::AutostartEntryPath(autoRun.FileName())));
  EXPECT_TRUE(f->Edit14->Enabled());
  EXPECT_EQ(f->Edit14->Color(), vcl::clWindow);
  EXPECT_TRUE(f->CheckBox21->Enabled());
  EXPECT_EQ(f->Edit7->Text(), "0");
  EXPECT_EQ(f->Edit14->Text(), "1");
  EXPECT_EQ(f->SpinEdit1->Text(), "5");

  f->psPropSaver1->LoadValues();  // the console's start-up load, same values
  EXPECT_EQ(created.size(), 1u);
  EXPECT_TRUE(autoRun.AutoRun());

  // Clearing the saved value and loading again has to act as a click too: the entry file written
  // by the first load must be gone afterwards.
  s.put("CheckBox1.Checked", "False");
  f->psPropSaver1->LoadValues();
  EXPECT_FALSE(autoRun.AutoRun());
  EXPECT_FALSE(fs::exists(kits::AutostartEntryPath(autoRun.FileName())));
}

// Only one web console at a time: clearing the box stops and frees it, a
// tick while one still exists makes no second one.
TEST_F(Preferences, TheWebServerBoxKeepsAtMostOneWebConsole) {
  TForm9* f = makeForm(nullptr);
  int live = 0, made = 0, freed = 0;
  bool freeFails = false;
  f->WebConsoleExists = [&] { return live > 0; };
  f->CreateWebConsole = [&] { ++live, ++made; };
  // Attempts to free are counted apart from the number alive, so a web console that outlasts its
  // freeing can be played out. Tick, clear, tick gives made 2, freed 1, live 1; with freeFails
  // set, a clear leaves live at 1.
  f->FreeWebConsole = [&] {
    ++freed;
    if (!freeFails) --live;
  };
  f->CheckBox19->SetChecked(true);
  f->CheckBox19->SetChecked(false);
  f->CheckBox19->SetChecked(true);
  EXPECT_EQ(made, 2);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(live, 1);

  freeFails = true;  // one that is still there when the box is ticked again
  f->CheckBox19->SetChecked(false);
  f->CheckBox19->SetChecked(true);
  EXPECT_EQ(made, 2);
  EXPECT_EQ(live, 1);
}

TEST_F(Preferences, BoxesSwitchTheControlsTheyGovern) {
  TForm9* f = makeForm(nullptr);
  // HTTPS always gives 443 or 8080, never the port that was there.
  f->Edit4->SetText("1234");
  f->CheckBox18->SetChecked(true);
  EXPECT_EQ(f->Edit4->Text(), "443");
  EXPECT_TRUE(f->Edit4->ReadOnly());
  EXPECT_EQ(f->Edit4->Color(), vcl::clBtnFace);
  f->CheckBox18->SetChecked(false);
  EXPECT_EQ(f->Edit4->Text(), "8080");
  EXPECT_FALSE(f->Edit4->ReadOnly());
  EXPECT_EQ(f->Edit4->Color(), vcl::clWindow);

  f->CheckBox6->SetChecked(true);
  EXPECT_TRUE(f->CheckBox21->Enabled());
  f->CheckBox21->SetChecked(true);
  // Clearing the governing box also clears the dependent one, and ticking it again only enables
  // it; the earlier tick does not return.
  f->CheckBox6->SetChecked(false);
  EXPECT_FALSE(f->CheckBox21->Enabled());
  EXPECT_FALSE(f->CheckBox21->Checked());
  f->CheckBox6->SetChecked(true);
  EXPECT_TRUE(f->CheckBox21->Enabled());
  EXPECT_FALSE(f->CheckBox21->Checked());

  f->CheckBox5->SetChecked(true);
  EXPECT_TRUE(f->Edit14->Enabled());
  f->CheckBox5->SetChecked(false);
  EXPECT_FALSE(f->Edit14->Enabled());
  EXPECT_EQ(f->Edit14->Color(), vcl::clBtnFace);

  f->CheckBox20->SetChecked(true);
  for (vcl::TEdit* e : {f->Edit15, f->Edit16, f->Edit17}) {
    EXPECT_FALSE(e->ReadOnly()) << e->Name();
    EXPECT_EQ(e->Color(), vcl::clWindow) << e->Name();
  }
  f->CheckBox20->SetChecked(false);
  for (vcl::TEdit* e : {f->Edit15, f->Edit16, f->Edit17}) EXPECT_TRUE(e->ReadOnly()) << e->Name();
}

// Cancel undoes nothing: the edits stay in force and hiding saves them, as
// OK does; empty texts are not stored.
TEST_F(Preferences, OkAndCancelHideAndSaveTheEdits) {
  Settings s;
  s.storage.SetActive(true);
  TForm9* f = makeForm(&s.storage);
  for (vcl::TButton* button : {f->Button2, f->Button1}) {
    // The same form serves both buttons, and the click of the first round has hidden it, so it is
    // shown again here.
    f->Show();
    f->Edit5->SetText("smtp-" + button->Name());
    // This edit starts with "1". Emptied, it must leave no stored value at all, while the
    // untouched Edit7 is stored as "1" in the same save, which shows that the save did run.
    f->Edit9->SetText("");
    button->Click();
    EXPECT_FALSE(f->Visible()) << button->Name();
    EXPECT_EQ(f->Edit5->Text(), "smtp-" + button->Name());
    EXPECT_EQ(s.get("Edit5.Text"), "smtp-" + button->Name());
    EXPECT_EQ(s.get("Edit9.Text"), "<missing>");
    EXPECT_EQ(s.get("Edit7.Text"), "1");
  }
  EXPECT_TRUE(boxes_->shown.empty());
}

// A form "Form1" with a storage "psStorage1" is found by the first load
// after it exists, as the saver's storage reference names it.
TEST_F(Preferences, TheConsoleWindowsStorageIsFoundWhenItExists) {
  TForm9* f = makeForm(nullptr);
  // With no such form in existence the load has to come back without a storage and without harm;
  // the later load then looks for it again.
  f->psPropSaver1->LoadValues();
  EXPECT_EQ(f->psPropSaver1->Storage(), nullptr);

  // The form owns both the back end and the storage, so freeing it at the end takes them along.
  // The saver's reference must then be null and not point at a freed storage.
  auto* console = new vcl::TForm(nullptr);
  console->SetName("Form1");
  auto* data = new kits::TpsRegData(console);
  data->SetRootPath(kRoot);
  auto* storage = new kits::TpsStorage(console);
  storage->SetName("psStorage1");
  storage->SetStorageData(data);
  storage->SetActive(true);
  storage->WriteString("\\" + kSection + "\\Edit5.Text", "mail.example.com");

  f->psPropSaver1->LoadValues();
  EXPECT_EQ(f->psPropSaver1->Storage(), storage);
  EXPECT_EQ(f->Edit5->Text(), "mail.example.com");
  // Finding the storage also has to enter the scrambled setting's path in its list of encrypted
  // keys; IndexOf is negative when the path is absent.
  EXPECT_GE(storage->EncryptKeys()->IndexOf(f->ScrambledKeyPath()), 0);
  console->Free();
  EXPECT_EQ(f->psPropSaver1->Storage(), nullptr);
}

// ---- emptying tables -----------------------------------------------------------------

void sql(const std::string& file, const std::string& statement) {
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &handle), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(handle, statement.c_str(), nullptr, nullptr, &error);
  // The text is copied before sqlite3_free releases it, and the handle is closed before the
  // assertion, which returns from the function when it fails.
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(handle);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

int rows(const std::string& file, const std::string& table) {
  sqlite3* handle = nullptr;
  sqlite3_open(file.c_str(), &handle);
  sqlite3_stmt* st = nullptr;
  // Stays -1 when the count cannot be made, so a database or table that cannot be read is never
  // taken for an empty one.
  int n = -1;
  if (sqlite3_prepare_v2(handle, ("SELECT COUNT(*) FROM \"" + table + "\"").c_str(), -1, &st,
                         nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(handle);
  return n;
}

// Sixteen tables, of which the boxes can empty eleven. The other five, such as GenericDevice, are
// filled and watched as well, so emptying one too many is noticed.
const std::vector<std::string> kTables = {"CurrentMonitoringItems",
                                          "AlertingServers",
                                          "AlertingMonitors",
                                          "DoubleKnock",
                                          "EventLogChecked",
                                          "MaintenanceMode",
                                          "OverView",
                                          "ConnectAs",
                                          "SystemInfo",
                                          "GenericDevice",
                                          "Notifications",
                                          "MonitoringItemsRepository",
                                          "MonitoringItemsRepositoryItems",
                                          "NotificationItemsRepository",
                                          "NotificationItemsRepositoryItems",
                                          "SNMPData"};

class EmptyTables : public Preferences {
 protected:
  void SetUp() override {
    fs::create_directories(install_.path() / "database");
    engine::Form20 = new engine::TForm20(nullptr);
    // The install path is set before the click on Button1, because the database is opened below
    // it; only then is its file name read. The path ends in a slash.
    engine::Form20->EngineInstallPath = [this] { return install_.str() + "/"; };
    engine::Form20->Button1->Click();
    file_ = engine::Form20->Database1->FileName();
    for (const std::string& t : kTables) sql(file_, "INSERT INTO \"" + t + "\" DEFAULT VALUES");
    makeForm(nullptr);
    // Which tables were emptied, in order, and what the status said then.
    for (const std::string& t : kTables)
      watches_.push_back(db::subscribeTableChanges(file_, t, [this](const std::string& name) {
        emptied_.push_back(name);
        statusWhileEmptying_.push_back(Form9->Label49->Caption());
      }));
  }
  void TearDown() override {
    // The subscriptions end first, since their callbacks write to this fixture and read Form9,
    // which the base class's destructor frees only after TearDown.
    watches_.clear();
    vcl::FreeAndNil(engine::Form20);
  }

  void tick(const std::vector<vcl::TCheckBox*>& boxes) {
    for (vcl::TCheckBox* b : boxes) b->SetChecked(true);
  }
  bool everythingOpen() const {
    for (const std::string& t : kTables)
      if (!dynamic_cast<db::TTable*>(engine::Form20->FindComponent(t))->Active()) return false;
    return engine::Form20->Database1->Connected();
  }

  testing_support::TempDir install_;
  std::string file_;
  std::vector<db::TChangeSubscription> watches_;
  std::vector<std::string> emptied_;
  std::vector<std::string> statusWhileEmptying_;
};

// Each case ticks boxes through pointers to members and names the tables expected, in order. The
// second lists CheckBox16 before CheckBox8 yet expects AlertingServers first: the order is the
// form's own, not that of the ticks. CheckBox12 alone stands for two tables.
TEST_F(EmptyTables, EmptiesTheTickedTablesInTheirOrderAndReopens) {
  struct Case {
    std::vector<vcl::TCheckBox * TForm9::*> boxes;
    std::vector<std::string> emptied;
  } cases[] = {
      {{}, {}},
      {{&TForm9::CheckBox16, &TForm9::CheckBox8}, {"AlertingServers", "Notifications"}},
      {{&TForm9::CheckBox12}, {"MonitoringItemsRepository", "MonitoringItemsRepositoryItems"}},
      {{&TForm9::CheckBox8, &TForm9::CheckBox9, &TForm9::CheckBox10, &TForm9::CheckBox11,
        &TForm9::CheckBox12, &TForm9::CheckBox13, &TForm9::CheckBox15, &TForm9::CheckBox16,
        &TForm9::CheckBox17},
       {"AlertingServers", "CurrentMonitoringItems", "ConnectAs", "MaintenanceMode", "SNMPData",
        "SystemInfo", "MonitoringItemsRepository", "MonitoringItemsRepositoryItems",
        "NotificationItemsRepository", "NotificationItemsRepositoryItems", "Notifications"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.emptied.size()) + " tables");
    // Tops up every table with a row for the next case. Tables that were not emptied gather more
    // rows from case to case, so the check below asks for zero or not zero and never for an exact
    // count.
    for (const std::string& t : kTables) sql(file_, "INSERT INTO \"" + t + "\" DEFAULT VALUES");
    // Cleared after the inserts, so only changes made by the click are compared.
    emptied_.clear();
    statusWhileEmptying_.clear();
    for (vcl::TCheckBox* TForm9::*box : c.boxes) (Form9->*box)->SetChecked(true);
    boxes_->answers = {vcl::mrYes};
    Form9->SpeedButton4->Click();

    EXPECT_EQ(emptied_, c.emptied);
    for (const std::string& status : statusWhileEmptying_) EXPECT_EQ(status, "Emptying Tables...");
    for (const std::string& t : kTables) {
      bool chosen = std::find(c.emptied.begin(), c.emptied.end(), t) != c.emptied.end();
      EXPECT_EQ(rows(file_, t) == 0, chosen) << t;
    }
    EXPECT_TRUE(everythingOpen());
    EXPECT_EQ(Form9->Label49->Caption(), "Database open. Tables Emptied.");
    // The boxes keep their ticks after the emptying, so they are cleared here or the next case
    // would empty these tables too.
    for (vcl::TCheckBox* TForm9::*box : c.boxes) (Form9->*box)->SetChecked(false);
  }
  // One confirmation for each of the four cases, the one without a ticked box included.
  ASSERT_EQ(boxes_->shown.size(), 4u);
  EXPECT_EQ(boxes_->shown[0].Text,
            "Are you sure you want to Empty the selected tables. All data within the tables will "
            "be lost.");
  EXPECT_EQ(boxes_->shown[0].Type, vcl::TMsgDlgType::mtWarning);
}

TEST_F(EmptyTables, AnythingButYesLeavesTheDatabaseAlone) {
  tick({Form9->CheckBox8});
  // A known text to start from, so that any change of the status after a refusal shows up.
  Form9->Label49->SetCaption("Connected.");
  boxes_->answers = {vcl::mrNo};
  Form9->SpeedButton4->Click();
  EXPECT_TRUE(emptied_.empty());
  EXPECT_EQ(rows(file_, "AlertingServers"), 1);
  EXPECT_EQ(Form9->Label49->Caption(), "Connected.");
  EXPECT_TRUE(everythingOpen());
}

// A table that cannot be emptied stops the emptying there, but the
// database is opened again and the failure is reported.
TEST_F(EmptyTables, AFailedStepStillReopensTheDatabaseAndSaysSo) {
  sql(file_,
      "CREATE TRIGGER keep BEFORE DELETE ON ConnectAs BEGIN SELECT RAISE(ABORT, 'kept'); END");
  tick({Form9->CheckBox8, Form9->CheckBox10, Form9->CheckBox11});
  // The first answer confirms the emptying, the second closes the error box.
  boxes_->answers = {vcl::mrYes, vcl::mrOk};
  Form9->SpeedButton4->Click();

  // The three tables show where it stopped: the first was emptied and stays so, the trigger kept
  // the row of the second, and the third was never reached.
  EXPECT_EQ(rows(file_, "AlertingServers"), 0);
  EXPECT_EQ(rows(file_, "ConnectAs"), 1);
  EXPECT_EQ(rows(file_, "MaintenanceMode"), 1);
  EXPECT_TRUE(everythingOpen());
  EXPECT_EQ(Form9->Label49->Caption(), "Database open. Tables not emptied.");
  ASSERT_EQ(boxes_->shown.size(), 2u);
  EXPECT_EQ(boxes_->shown[1].Type, vcl::TMsgDlgType::mtError);
  EXPECT_NE(boxes_->shown[1].Text.find("ConnectAs"), std::string::npos) << boxes_->shown[1].Text;
}

// A pass walking the tables holds the lock: the database stays open until
// its walk is over, and the tables are emptied after it.
TEST_F(EmptyTables, WaitsForARunningPassToFinishItsWalk) {
  tick({Form9->CheckBox8});
  std::atomic<bool> held{false};
  std::atomic<bool> sawClosing{false}, openWhileHeld{false};
  std::atomic<int> rowsWhileHeld{-1};
  std::thread pass([&] {
    // Held until the lambda ends, so the caption, the connection and the row count are all read
    // while the click is kept waiting on the other thread.
    std::lock_guard walk(console::PassTablesLock());
    held = true;
    // The limit ends the wait after roughly 100 seconds or a little more if the status never
    // comes; the thread then lets go of the lock and the test fails on sawClosing instead of
    // hanging.
    for (int i = 0; i < 100000 && Form9->Label49->Caption() != "Closing database."; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sawClosing = Form9->Label49->Caption() == "Closing database.";
    openWhileHeld = engine::Form20->Database1->Connected();
    rowsWhileHeld = rows(file_, "AlertingServers");
  });
  while (!held) std::this_thread::yield();
  // The click comes only after the pass has reported that it holds the lock; otherwise the
  // emptying could be through before the pass began.
  boxes_->answers = {vcl::mrYes};
  Form9->SpeedButton4->Click();
  pass.join();

  EXPECT_TRUE(sawClosing);
  EXPECT_TRUE(openWhileHeld);
  EXPECT_EQ(rowsWhileHeld, 1);
  EXPECT_EQ(rows(file_, "AlertingServers"), 0);
  EXPECT_TRUE(everythingOpen());
  // And the lock is free again for the next pass.
  EXPECT_TRUE(console::PassTablesLock().try_lock());
  // A successful try_lock has taken the lock, so it is given back for whatever runs next in this
  // process.
  console::PassTablesLock().unlock();
}

TEST_F(EmptyTables, ThePageShowsWhetherTheDatabaseIsConnected) {
  Form9->Show();
  Form9->PageControl1->SetActivePage(Form9->TabSheet6);
  EXPECT_EQ(Form9->Label49->Caption(), "Connected.");
  // Another page is chosen in between so that returning is a real change of page, which is when
  // the status is worked out again.
  Form9->PageControl1->SetActivePage(Form9->TabSheet1);
  engine::Form20->Database1->Close();
  Form9->PageControl1->SetActivePage(Form9->TabSheet6);
  EXPECT_EQ(Form9->Label49->Caption(), "Not Connected.");
}

}  // namespace
