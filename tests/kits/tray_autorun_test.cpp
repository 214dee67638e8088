// The kit's tray icon (recording back end, no desktop) and start at login:
// the registry value and the XDG autostart entry beside it, checked with
// the desktop's own validator.

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kits/autorun.h"
#include "kits/tray_icon.h"
#include "platform/messages/send.h"
#include "platform/messages/wait.h"
#include "platform/registry/tregistry.h"
#include "platform/runtime/paths.h"
#include "platform/vcl/application.h"
#include "platform/vcl/core/component_loader.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/menus.h"
#include "tests/kits/kits_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kits::TkitAutoExecKind;
using kits::TkitAutoRun;
using kits::TkitTrayIcon;
using kits_test::pumpUntil;

// Used under both HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER. The run-once and services keys are
// reached by appending "Once" or "Services" to it.
const std::string kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// A file that cannot be opened gives an empty string, so a missing entry shows up as a failed
// comparison and not as an exception.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Value name -> data under a key; empty when the key is missing.
std::vector<std::pair<std::string, std::string>> valuesOf(reg::HKEY root, const std::string& key) {
  reg::TRegistry registry;
  registry.SetRootKey(root);
  std::vector<std::pair<std::string, std::string>> values;
  // A missing key and a key without values both come back as an empty vector. A test that has to
  // tell them apart asks keyExists as well.
  if (!registry.OpenKeyReadOnly(key)) return values;
  for (const std::string& name : registry.GetValueNames())
    values.emplace_back(name, registry.ReadString(name));
  return values;
}

bool keyExists(reg::HKEY root, const std::string& key) {
  reg::TRegistry registry;
  registry.SetRootKey(root);
  return registry.KeyExists(key);
}

// desktop-file-validate's verdict: its exit status and what it said.
std::pair<int, std::string> validate(const fs::path& entry) {
  // The path goes through a shell, so it is wrapped in single quotes. A quote inside it closes the
  // string, adds an escaped quote and opens the string again: it's becomes 'it'\''s'. Without
  // this, an entry such as "Vantorel Monitor.desktop" would reach the validator as two arguments.
  std::string quoted = "'";
  for (char c : entry.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  // The error stream is folded into the output, so whatever the validator says on either stream
  // ends up in the returned text.
  FILE* pipe = popen(("desktop-file-validate " + quoted + " 2>&1").c_str(), "r");
  if (!pipe) return {-1, "cannot run desktop-file-validate"};
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // pclose waits for the command and gives a wait status, which holds an exit code only if the
  // command ended by itself; otherwise -1 is returned. A validator that is not installed does not
  // make popen fail: the shell exits with 127 and its message lands in the output.
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Returns what follows "Exec=" on the first line that begins with it. The search is anchored at
// position 0, so a key such as TryExec does not match. Text without such a line gives an empty
// string.
std::string execLine(const std::string& entryText) {
  std::istringstream lines(entryText);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Exec=", 0) == 0) return line.substr(5);
  return {};
}

// Points both places a record is written to, the registry and the autostart folder, into one
// temporary directory. GoogleTest builds a new fixture object for each test, so records left by
// one test are not seen by the next.
class AutoRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never the real session's autostart folder; a registry of each test's own.
    setenv("XDG_CONFIG_HOME", (config_.path() / "config").c_str(), 1);
    // getenv gives null for an unset variable, and a std::string must not be built from null, so
    // that case is saved as an empty string.
    savedRegistry_ = std::getenv("VANTOREL_REGISTRY") ? std::getenv("VANTOREL_REGISTRY") : "";
    setenv("VANTOREL_REGISTRY", (config_.path() / "registry").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    setenv("VANTOREL_REGISTRY", savedRegistry_.c_str(), 1);
  }

  fs::path autostart() const { return config_.path() / "config" / "autostart"; }

  // Being a member, the directory exists before SetUp points the variables at it and goes only
  // after TearDown has changed them back.
  testing_support::TempDir config_;
  std::string savedRegistry_;
};

TEST_F(AutoRunTest, AutoRunWritesTheValueAndAnEntryTheDesktopAcceptsAndOffRemovesBoth) {
  TkitAutoRun autoRun(nullptr);
  // No file name is set in this test: the component is expected to start out with the path of the
  // running executable, which this link resolves to.
  std::string exe = fs::read_symlink("/proc/self/exe").string();
  ASSERT_EQ(autoRun.FileName(), exe);
  std::string name = fs::path(exe).filename().string();
  fs::path entry = autostart() / (name + ".desktop");

  autoRun.SetAutoRun(true);
  // Comparing the whole list also proves that nothing else was written under the key.
  EXPECT_EQ(valuesOf(reg::HKEY_LOCAL_MACHINE, kRunKey),
            (std::vector<std::pair<std::string, std::string>>{{name, exe}}));
  ASSERT_TRUE(fs::exists(entry));
  EXPECT_EQ(kits::AutostartEntryPath(exe), entry.string());
  auto [status, said] = validate(entry);
  EXPECT_EQ(status, 0) << said;
  // The validator can print hints or warnings and still exit with 0, so silence is asked for
  // separately.
  EXPECT_EQ(said, "");
  std::string text = readFile(entry);
  EXPECT_EQ(execLine(text), kits::DesktopExecValue(exe));
  // The newlines on both sides make this match a whole line, so neither GenericName nor a longer
  // name would pass.
  EXPECT_NE(text.find("\nName=" + name + "\n"), std::string::npos) << text;

  autoRun.SetAutoRun(false);
  EXPECT_TRUE(valuesOf(reg::HKEY_LOCAL_MACHINE, kRunKey).empty());
  EXPECT_FALSE(fs::exists(entry));
}

TEST_F(AutoRunTest, ExecNamesTheProgramByTheDesktopEntryQuotingRules) {
  struct Case {
    std::string program;
    std::string exec;
  };
  for (const Case& c : {
           Case{"/usr/bin/kelbrook", "/usr/bin/kelbrook"},
           Case{"/opt/My Programs/Kelbrook", R"("/opt/My Programs/Kelbrook")"},
           Case{"/opt/a$b", R"("/opt/a\\$b")"},
           Case{"/opt/it's", R"("/opt/it's")"},
           Case{"/opt/say \"hi\"", R"("/opt/say \\"hi\\"")"},
           Case{"/opt/back\\slash", R"("/opt/back\\\\slash")"},
           Case{"/opt/100%/k", "/opt/100%%/k"},
           Case{"/opt/a b/100%", R"("/opt/a b/100%%")"},
       })
    EXPECT_EQ(kits::DesktopExecValue(c.program), c.exec) << c.program;
  // These have no valid form and must throw: no program at all, an equals sign in the program's
  // path, a newline that would end the Exec line early, and a byte that cannot occur in UTF-8.
  for (const std::string& bad :
       {std::string(), std::string("/opt/a=b"), std::string("/opt/a\nb"), std::string("/opt/\xFF")})
    EXPECT_THROW(kits::DesktopExecValue(bad), kits::EAutostartError) << bad;
}

TEST_F(AutoRunTest, APathWithSpacesIsQuotedAndValid) {
  const std::string program = "/opt/My Programs/Vantorel Monitor.exe";
  TkitAutoRun autoRun(nullptr);
  autoRun.SetFileName(program);
  autoRun.SetAutoRun(true);
  // The entry's name drops the .exe ending, while the registry value checked below keeps it.
  fs::path entry = autostart() / "Vantorel Monitor.desktop";
  ASSERT_TRUE(fs::exists(entry));
  EXPECT_EQ(execLine(readFile(entry)), R"("/opt/My Programs/Vantorel Monitor.exe")");
  auto [status, said] = validate(entry);
  EXPECT_EQ(status, 0) << said;
  EXPECT_EQ(valuesOf(reg::HKEY_LOCAL_MACHINE, kRunKey),
            (std::vector<std::pair<std::string, std::string>>{{"Vantorel Monitor.exe", program}}));
}

TEST_F(AutoRunTest, OurProgramStartsFromBesideTheRunningExecutable) {
  // What the engine stores on closing: the installation folder and the
  // program's Windows name.
  const std::string stored = "C:\\Program Files\\Ombrelec\\Vantorel\\Kelbrook.exe";
  ASSERT_TRUE(kits::kitRegisterAutoExec(TkitAutoExecKind::aekMachineRun, stored));
  EXPECT_EQ(valuesOf(reg::HKEY_LOCAL_MACHINE, kRunKey),
            (std::vector<std::pair<std::string, std::string>>{{"Kelbrook.exe", stored}}));
  std::string exec = execLine(readFile(autostart() / "Kelbrook.desktop"));
  // The registry keeps the Windows path as given, but Exec cannot use it: it names Kelbrook,
  // without .exe, in the folder of the running executable. Compare the test above, where another
  // program's path goes into Exec unchanged.
  EXPECT_EQ(exec, kits::DesktopExecValue(rtl::executableFolder() + "/Kelbrook"));
  EXPECT_TRUE(kits::kitUnregisterAutoExec(TkitAutoExecKind::aekMachineRun, stored));
  EXPECT_FALSE(fs::exists(autostart() / "Kelbrook.desktop"));
}

TEST_F(AutoRunTest, LoadingWithAutoRunOffRemovesWhatAnEarlierRunLeft) {
  const std::string program = "/opt/vantorel/Kelbrook.exe";
  // Without the key, loading has nothing to remove and creates nothing.
  {
    vcl::TComponent form(nullptr);
    vcl::TComponentLoader loading(form);
    auto* autoRun = new TkitAutoRun(&form);
    autoRun->SetFileName(program);
    loading.Finish();
  }
  // Asked with keyExists because valuesOf would be just as empty if loading had created the key.
  EXPECT_FALSE(keyExists(reg::HKEY_LOCAL_MACHINE, kRunKey));

  ASSERT_TRUE(kits::kitRegisterAutoExec(TkitAutoExecKind::aekMachineRun, program));
  ASSERT_TRUE(fs::exists(autostart() / "Kelbrook.desktop"));
  {
    // AutoRun is never set here, so it is still off when Finish ends the loading, and that is the
    // moment the old record is removed. The file name has to be set before Finish, since it
    // decides which record that is.
    vcl::TComponent form(nullptr);
    vcl::TComponentLoader loading(form);
    auto* autoRun = new TkitAutoRun(&form);
    autoRun->SetName("kitAutoRun1");
    autoRun->SetFileName(program);
    loading.Finish();
    EXPECT_FALSE(autoRun->AutoRun());
  }
  EXPECT_TRUE(valuesOf(reg::HKEY_LOCAL_MACHINE, kRunKey).empty());
  EXPECT_FALSE(fs::exists(autostart() / "Kelbrook.desktop"));
}

TEST_F(AutoRunTest, ChangingFileNameOrKindMovesTheRecord) {
  TkitAutoRun autoRun(nullptr);
  autoRun.SetFileName("/opt/old/Kelbrook.exe");
  autoRun.SetAutoRun(true);
  autoRun.SetFileName("/opt/new/Monitor.exe");
  // The list holds only the new value, so the one for Kelbrook.exe was removed and not merely
  // joined by a second.
  EXPECT_EQ(
      valuesOf(reg::HKEY_LOCAL_MACHINE, kRunKey),
      (std::vector<std::pair<std::string, std::string>>{{"Monitor.exe", "/opt/new/Monitor.exe"}}));
  EXPECT_FALSE(fs::exists(autostart() / "Kelbrook.desktop"));
  EXPECT_TRUE(fs::exists(autostart() / "Monitor.desktop"));

  // The same file name elsewhere is the same value.
  autoRun.SetFileName("D:\\elsewhere\\Monitor.exe");
  // The value is named after the last part of the path, with backslashes as separators too, so the
  // new path replaces the data of Monitor.exe and the list still has one element.
  EXPECT_EQ(valuesOf(reg::HKEY_LOCAL_MACHINE, kRunKey),
            (std::vector<std::pair<std::string, std::string>>{
                {"Monitor.exe", "D:\\elsewhere\\Monitor.exe"}}));

  autoRun.SetFileName("/opt/new/Monitor.exe");
  // The value moves from the machine's root to the user's, while the autostart entry stays at the
  // same path for both kinds.
  autoRun.SetKind(TkitAutoExecKind::aekUserRun);
  EXPECT_TRUE(valuesOf(reg::HKEY_LOCAL_MACHINE, kRunKey).empty());
  EXPECT_EQ(
      valuesOf(reg::HKEY_CURRENT_USER, kRunKey),
      (std::vector<std::pair<std::string, std::string>>{{"Monitor.exe", "/opt/new/Monitor.exe"}}));
  EXPECT_TRUE(fs::exists(autostart() / "Monitor.desktop"));

  // Run-once has no autostart counterpart; services do nothing at all.
  autoRun.SetKind(TkitAutoExecKind::aekUserRunOnce);
  EXPECT_EQ(valuesOf(reg::HKEY_CURRENT_USER, kRunKey + "Once").size(), 1u);
  EXPECT_FALSE(fs::exists(autostart() / "Monitor.desktop"));
  autoRun.SetKind(TkitAutoExecKind::aekServiceRun);
  // Changing to the service kind still clears the run-once value, although nothing is written in
  // its place.
  EXPECT_TRUE(valuesOf(reg::HKEY_CURRENT_USER, kRunKey + "Once").empty());
  EXPECT_FALSE(keyExists(reg::HKEY_LOCAL_MACHINE, kRunKey + "Services"));
  EXPECT_FALSE(kits::kitRegisterAutoExec(TkitAutoExecKind::aekServiceRun, "/opt/x.exe"));
}

// ---- the kit's tray icon ----------------------------------------------------

vcl::TRecordingTrayIconBackend& recording(const TkitTrayIcon& icon) {
  // The cast to a reference throws std::bad_cast if the icon has any other back end, so a test
  // cannot go on against a real tray.
  return dynamic_cast<vcl::TRecordingTrayIconBackend&>(icon.Backend());
}

class KitTrayIconTest : public ::testing::Test {
 protected:
  void SetUp() override { msg::setGuiThread(); }
};

TEST_F(KitTrayIconTest, HintIsCutTo63AndShownOnlyWithShowHint) {
  TkitTrayIcon icon(nullptr);
  // The lengths are the limit, one past it and far past it. Each has its own letter (l, m and s),
  // because 63 and 64 are both cut to 63 characters and a hint left from the round before would
  // otherwise pass.
  for (std::size_t length : {63u, 64u, 200u}) {
    icon.SetHint(std::string(length, 'a' + length % 26));
    EXPECT_EQ(icon.Hint(), std::string(std::min<std::size_t>(length, 63), 'a' + length % 26));
    EXPECT_EQ(recording(icon).ToolTip(), icon.Hint());
  }
  icon.SetShowHint(false);
  EXPECT_EQ(recording(icon).ToolTip(), "");
}

TEST_F(KitTrayIconTest, CyclingAdvancesTheImageIndexAndReportsEveryTick) {
  vcl::TComponent owner(nullptr);
  auto* icon = new TkitTrayIcon(&owner);
  EXPECT_FALSE(icon->CycleIcons());
  EXPECT_EQ(icon->CycleInterval(), 200u);
  std::vector<int> indexes;
  // Records the index at each tick, or -1 while there is no image list. The fourth call turns
  // cycling off from inside the event, so the count stops at exactly 4 and the waits below can
  // test for equality.
  icon->OnCycleIcons = [&](vcl::TObject*) {
    indexes.push_back(icon->ImageList() ? icon->ImageIndex() : -1);
    if (indexes.size() == 4) icon->SetCycleIcons(false);
  };
  icon->SetCycleInterval(10);
  icon->SetCycleIcons(true);
  ASSERT_TRUE(pumpUntil([&] { return indexes.size() == 4; }));
  EXPECT_EQ(indexes, (std::vector<int>{-1, -1, -1, -1})) << "without a list only the event";

  auto* list = new vcl::TImageList(&owner);
  for (QColor c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(c);
    list->Add(image);
  }
  icon->SetImageList(list);
  indexes.clear();
  icon->SetCycleIcons(true);
  ASSERT_TRUE(pumpUntil([&] { return indexes.size() == 4; }));
  // The index moves on before the event is raised, so the first report is already 1. After 2, the
  // last of three images, it wraps to 0, and the fourth tick ends on 1, the image the back end
  // shows.
  EXPECT_EQ(indexes, (std::vector<int>{1, 2, 0, 1}));
  EXPECT_EQ(recording(*icon).Icon(), list->GetImage(1));

  // A change to the list reaches the icon shown.
  QImage white(16, 16, QImage::Format_ARGB32);
  white.fill(Qt::white);
  list->Replace(1, white);
  // GetImage(1) is now the white picture, so this holds only if the icon was refreshed without
  // another tick.
  EXPECT_EQ(recording(*icon).Icon(), list->GetImage(1));
  list->Free();
  // The icon has to let go of a list that is freed before it, or it would keep a dangling pointer.
  EXPECT_EQ(icon->ImageList(), nullptr);
}

// What the next TKitForm sets on its tray icon while it loads.
std::function<void(TkitTrayIcon*)> nextSetUp;

// A form that builds its menu and tray icon while loading, as a form read from a resource would.
// Settings that matter at start-up must be in place before Finish, and a test passes them in
// through nextSetUp.
class TKitForm : public vcl::TForm {
 public:
  explicit TKitForm(vcl::TComponent* owner) : vcl::TForm(owner) {
    vcl::TFormLoader loading(*this);
    SetName("KitForm");
    Menu = new vcl::TPopupMenu(this);
    Tray = new TkitTrayIcon(this);
    Tray->SetName("kitTrayIcon1");
    // The hook is emptied before it runs, so it serves one form only and its references to a
    // test's locals are not used again by a later form.
    if (auto setUp = std::exchange(nextSetUp, nullptr)) setUp(Tray);
    loading.Finish();
  }
  vcl::TPopupMenu* Menu;
  TkitTrayIcon* Tray;
};

TEST_F(KitTrayIconTest, MouseReportsBecomeButtonEventsClicksAndTheMenu) {
  auto* form = new TKitForm(nullptr);
  TkitTrayIcon& icon = *form->Tray;
  icon.SetPopupMenu(form->Menu);
  std::vector<std::string> events;
  auto button = [](vcl::TMouseButton b) { return std::to_string(static_cast<int>(b)); };
  icon.OnMouseDown = [&](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, int, int) {
    events.push_back("down " + button(b));
  };
  icon.OnMouseUp = [&](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, int, int) {
    events.push_back("up " + button(b));
  };
  icon.OnClick = [&](vcl::TObject*) { events.push_back("click"); };
  icon.OnPopupMenu = [&](vcl::TObject*) { events.push_back("menu"); };

  recording(icon).Activate(vcl::TTrayActivation::Click);
  recording(icon).Activate(vcl::TTrayActivation::Context);
  // The numbers are the button's enum values. A plain click ends in the click event, while a
  // context click opens the menu and raises no click.
  EXPECT_EQ(events,
            (std::vector<std::string>{"down 0", "up 0", "click", "down 1", "up 1", "menu"}));
  // The menu remembers which component opened it.
  EXPECT_EQ(form->Menu->PopupComponent(), &icon);

  events.clear();
  icon.SetPopupByLeft(true);
  recording(icon).Activate(vcl::TTrayActivation::Click);
  // With PopupByLeft the menu comes in addition to the click event, and after it.
  EXPECT_EQ(events, (std::vector<std::string>{"down 0", "up 0", "click", "menu"}));

  events.clear();
  icon.SetEnabled(false);
  recording(icon).Activate(vcl::TTrayActivation::Click);
  EXPECT_TRUE(events.empty());
  form->Free();
}

TEST_F(KitTrayIconTest, DoubleClickChoosesTheDefaultItemOrTogglesTheMainForm) {
  TKitForm* main = nullptr;
  // The form is created through Application so that it becomes the main form, the one the icon
  // hides and shows.
  vcl::Application->CreateForm(main);
  main->Show();
  TkitTrayIcon& icon = *main->Tray;
  auto* item = new vcl::TMenuItem(main);
  main->Menu->Items()->Add(item);
  int itemClicks = 0;
  int dblClicks = 0;
  item->OnClick = [&](vcl::TObject*) { ++itemClicks; };
  icon.OnDblClick = [&](vcl::TObject*) { ++dblClicks; };
  icon.SetPopupMenu(main->Menu);
  icon.SetMinimizeToTray(true);

  item->SetDefault(true);
  recording(icon).Activate(vcl::TTrayActivation::DoubleClick);
  EXPECT_EQ(itemClicks, 1);
  EXPECT_EQ(dblClicks, 1);
  EXPECT_TRUE(main->Visible()) << "the default item decides, not the icon";

  // With no default item left, each double click toggles the main form: shown, hidden, shown
  // again. The item's count stays at 1.
  item->SetDefault(false);
  recording(icon).Activate(vcl::TTrayActivation::DoubleClick);
  EXPECT_EQ(dblClicks, 2);
  EXPECT_FALSE(main->Visible());
  recording(icon).Activate(vcl::TTrayActivation::DoubleClick);
  EXPECT_TRUE(main->Visible());
  EXPECT_EQ(itemClicks, 1);
  main->Free();
}

TEST_F(KitTrayIconTest, MinimizeOnStartHidesTheMainFormIntoTheTrayAndHideBringsItBack) {
  // Application is shared by the tests in this program and starting minimized turns this setting
  // off, so it is set to true before the test and again at its end.
  vcl::Application->SetShowMainForm(true);
  std::vector<std::string> events;
  // CreateForm does not return until loading is over, so the settings and handlers have to be
  // handed in beforehand to take part in the start.
  nextSetUp = [&](TkitTrayIcon* tray) {
    tray->SetMinimizeOnStart(true);
    tray->SetMinimizeToTray(true);
    tray->OnMinimize = [&](vcl::TObject*) { events.push_back("minimize"); };
    tray->OnShow = [&](vcl::TObject*) { events.push_back("show"); };
    tray->OnHide = [&](vcl::TObject*) { events.push_back("hide"); };
  };
  TKitForm* main = nullptr;
  vcl::Application->CreateForm(main);
  EXPECT_FALSE(main->Visible());
  EXPECT_FALSE(vcl::Application->ShowMainForm());
  EXPECT_TRUE(main->Tray->Visible());
  EXPECT_TRUE(recording(*main->Tray).Visible());
  // The icon appears before the form is minimized, so the program is never without both.
  EXPECT_EQ(events, (std::vector<std::string>{"show", "minimize"}));

  // Taking the icon away brings back the main form.
  main->Tray->SetVisible(false);
  EXPECT_FALSE(recording(*main->Tray).Visible());
  EXPECT_TRUE(main->Visible());
  EXPECT_EQ(events.back(), "hide");
  main->Free();
  vcl::Application->SetShowMainForm(true);
}

}  // namespace
