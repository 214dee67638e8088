// The console main window's frame: its menus and shortcut map, the start-up
// tick, the saved layout, the view mode and styles, the layout toggles,
// show, hide, close and exit, and the controls the engine writes from its
// pass thread. The calls into parts written elsewhere are recorded through
// the window's seams; the views and the task pane have tests of their own
// (system_views_gui_test.cpp, task_pane_gui_test.cpp).

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/main_window.h"
#include "engine/database_module.h"
#include "platform/registry/tregistry.h"
#include "platform/runtime/exceptions.h"
#include "platform/vcl/application.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/testing/gui_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"

namespace {

namespace fs = std::filesystem;
using console::Form1;
using console::Seams;
using console::TForm1;
using vcl::TObject;

const std::string kSettingsKey = "\\SOFTWARE\\Ombrelec\\Vantorel\\Application";

void addRow(db::TTable& table, const std::vector<std::string>& values) {
  table.Append();
  for (size_t i = 0; i < values.size(); ++i)
    table.Fields[static_cast<int>(i) + 1].SetAsString(values[i]);
  table.Post();
}

class MainWindowTest : public vcl_testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    Seams = {};
    // Every test starts with nothing saved, also when several run in one
    // process.
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    registry.DeleteKey(kSettingsKey);
  }
  void TearDown() override {
    vcl::FreeAndNil(Form1);
    vcl::FreeAndNil(engine::Form20);
    Seams = {};
    GuiTest::TearDown();
  }

  // The window as the engine creates it; without its start-up tick unless
  // asked for.
  TForm1* make(bool withTick = false) {
    Form1 = new TForm1(vcl::Application);
    if (!withTick) Form1->timer1->SetEnabled(false);
    return Form1;
  }
  void remake(bool withTick = false) {
    vcl::FreeAndNil(Form1);
    make(withTick);
  }

  // A seam that notes its name in calls.
  void record(std::function<void()>& seam, const std::string& name) {
    seam = [this, name] { calls.push_back(name); };
  }
  // Every seam the commands reach, each noting its own name. The commands
  // on the selected system have tests of their own
  // (selected_system_commands_gui_test.cpp).
  void recordCommands() {
    auto& d = Seams.Dialogs;
    record(d.FindSystem, "FindSystem");
    record(d.ConnectAs, "ConnectAs");
    record(d.AlertHistory, "AlertHistory");
    record(d.GenericDeviceWizard, "GenericDeviceWizard");
    record(d.ClosingWindow, "ClosingWindow");
    record(d.SetupWizard, "SetupWizard");
  }

  std::vector<std::string> calls;
};

// The menu tree as text: name, caption, [x] for a check mark, (disabled),
// the shortcut.
std::string dump(const vcl::TMenuItem* item, int depth = 0) {
  std::string out;
  for (int i = 0; i < item->Count(); ++i) {
    const vcl::TMenuItem* c = item->Items(i);
    out +=
        std::string(static_cast<size_t>(depth) * 2, ' ') + c->Name() + " \"" + c->Caption() + "\"";
    if (c->Checked()) out += " [x]";
    if (!c->Enabled()) out += " (disabled)";
    if (c->ShortCut() != vcl::scNone) out += " " + vcl::ShortCutToText(c->ShortCut());
    out += "\n" + dump(c, depth + 1);
  }
  return out;
}

TEST_F(MainWindowTest, IsCreatedHiddenAndDisabledWithTheMenusOfItsDesign) {
  record(Seams.Engine.EnableManagerTrayItem, "EnableManagerTrayItem");
  Seams.Engine.SNMPDisabled = [] { return true; };
  make();

  EXPECT_FALSE(Form1->Visible());
  EXPECT_FALSE(Form1->Enabled());
  EXPECT_EQ(Form1->Caption(), "Vantorel Manager");
  EXPECT_EQ(Form1->ActiveView, "EntireNetwork");
  EXPECT_EQ(calls, std::vector<std::string>{"EnableManagerTrayItem"});
  EXPECT_TRUE(Form1->Panel9->Visible());
  EXPECT_FALSE(Form1->Panel2->Visible());
  EXPECT_EQ(Form1->Label23->Caption(), "Entire Network");
  EXPECT_EQ(Form1->Label24->Caption(), "Monitored Systems");
  EXPECT_FALSE(Form1->ToolButton9->Enabled());
  // First start: nothing saved, so both markers keep their design state.
  for (vcl::TCheckBox* box : {Form1->CheckBox1, Form1->CheckBox2}) {
    EXPECT_FALSE(box->Visible());
    EXPECT_TRUE(box->Checked());
  }
  EXPECT_EQ(Form1->CheckBox1->Caption(), "First Run");
  EXPECT_EQ(Form1->CheckBox2->Caption(), "Run Setup");
  // The preferences form's saver finds the settings storage by name.
  EXPECT_EQ(kits::psFindGlobalComponent("Form1.psStorage1", nullptr), Form1->psStorage1);
  EXPECT_EQ(Form1->StatusBar1->Panels()->Count(), 1);
  EXPECT_EQ(Form1->StatusBar1->Panels()->Items(0)->Width(), 200);
  EXPECT_EQ(Form1->ProgressBar1->Max(), 100);
  // The 66 state pictures, then the Preferences button's own (a settings
  // picture, never one of the state pictures).
  EXPECT_EQ(Form1->ImageList1->Count(), 67);
  EXPECT_EQ(Form1->ImageList2->Count(), 67);
  EXPECT_EQ(Form1->ToolButton8->ImageIndex(), 66);
  // The tool bar's hints are shown: its buttons take ShowHint from it.
  EXPECT_TRUE(Form1->ToolBar1->ShowHint());
  EXPECT_TRUE(Form1->ToolButton8->ParentShowHint());
  EXPECT_TRUE(Form1->ToolBar2->ParentShowHint());
  EXPECT_EQ(Form1->ToolButton8->Hint(), "Preferences");
  for (vcl::TListView* view : {Form1->serverview, Form1->MonitoredServerView}) {
    EXPECT_EQ(view->LargeImages(), Form1->ImageList1);
    EXPECT_EQ(view->SmallImages(), Form1->ImageList2);
    EXPECT_EQ(view->PopupMenu(), Form1->PopupMenu1);
    EXPECT_EQ(view->SortType(), vcl::TSortType::stText);
    EXPECT_FALSE(view->ShowColumnHeaders());
    ASSERT_EQ(view->Columns()->Count(), 4);
    EXPECT_EQ(view->Columns()->Items(3)->Width(), 150);
  }

  EXPECT_EQ(dump(Form1->MainMenu1->Items()),
            "File1 \"File\"\n"
            "  CloseVantorelManager1 \"Close Vantorel Manager \"\n"
            "  Exit1 \"Exit Vantorel\"\n"
            "View1 \"View\"\n"
            "  NetworkView1 \"Network View\"\n"
            "    EntireNetwork1 \"Entire Network\" [x]\n"
            "    MonitoredSystems1 \"Monitored Systems\"\n"
            "  Customise1 \"Customise\"\n"
            "    oolbar1 \"Toolbar\" [x]\n"
            "    HideTaskPane1 \"Task Pane\" [x]\n"
            "    ShowHideRespository1 \"Respository\"\n"
            "    ProgressBar2 \"Progress Bar\" [x]\n"
            "    StatusBar2 \"Status Bar\" [x]\n"
            "  FullScreen1 \"Full Screen\"\n"
            "  Find2 \"Find...\"\n"
            "Monitoring1 \"Monitoring\"\n"
            "  StartMonitoring1 \"Start Monitoring\"\n"
            "  StopMonitoring1 \"Stop Monitoring\"\n"
            "  MonitorNow1 \"Monitor Now\"\n"
            "Wizards1 \"Wizards\"\n"
            "  GenericDevice1 \"Generic Device...\"\n"
            "  MonitoringItems1 \"Monitoring Items...\"\n"
            "  Setup1 \"Setup...\"\n"
            "  SystemDiscovery1 \"System Discovery...\"\n"
            "Tools1 \"Tools\"\n"
            "  SNMPMonitor1 \"SNMP Monitor...\" (disabled)\n"
            "  Options1 \"Options...\"\n"
            "  DefaultNotifications1 \"Default Notifications...\"\n"
            "Help1 \"Help\"\n"
            "  About1 \"About...\"\n");
  EXPECT_EQ(dump(Form1->PopupMenu1->Items()),
            "AllTasks1 \"All Tasks\"\n"
            "  SystemTasks1 \"System Tasks\"\n"
            "    ConnectAs1 \"Connect As...\" Ctrl+C\n"
            "    MaintenanceMode1 \"Maintenance Mode\" F4\n"
            "    AlertHistory1 \"Alert History...\" Ctrl+H\n"
            "    MonitoringItemsWizard1 \"Monitoring Items Wizard...\" (disabled)\n"
            "    UpdateSystemInfo1 \"Update System Info\"\n"
            "    N1 \"-\"\n"
            "    DeleteAllMonitoringItems1 \"Remove All Monitoring Items\" F6\n"
            "    DeleteAllNotificationItems1 \"Remove All Notification Items\" F7\n"
            "    N2 \"-\"\n"
            "    Properties1 \"Monitoring Manager...\" F2\n"
            "    Notification1 \"Notification Manager...\" F3\n"
            "  GenericDeviceTasks1 \"Generic Device Tasks\"\n"
            "    AddGenericDevice1 \"Add Generic Device\" F8\n"
            "    DeleteGenericDevise1 \"Delete Generic Device\" (disabled) F9\n"
            "N3 \"-\"\n"
            "Find1 \"Find...\" Ctrl+F\n"
            "N4 \"-\"\n"
            "View2 \"View\"\n"
            "  LargeIcons1 \"Large Icons\" [x]\n"
            "  SmallIcons1 \"Small Icons\"\n"
            "  List1 \"List\"\n"
            "  Details1 \"Details\"\n"
            "N5 \"-\"\n"
            "Refresh1 \"Refresh\" F5\n");
  EXPECT_EQ(dump(Form1->PopupMenu3->Items()), "HideTaskPane2 \"Hide Task Pane\"\n");
}

// The start-monitoring preference as the window's creation finds it: only
// when it is already ticked does creation start monitoring.
TEST_F(MainWindowTest, CreationStartsMonitoringOnlyWhenThePreferenceIsAlreadyTicked) {
  for (bool ticked : {false, true}) {
    SCOPED_TRACE(ticked);
    calls.clear();
    Seams.Preferences.StartMonitoringAtStartUp = [ticked] { return ticked; };
    record(Seams.Engine.StartMonitoring, "StartMonitoring");
    Seams.Engine.SNMPDisabled = [] { return false; };
    remake();
    EXPECT_EQ(calls,
              ticked ? std::vector<std::string>{"StartMonitoring"} : std::vector<std::string>{});
    EXPECT_TRUE(Form1->SNMPMonitor1->Enabled());
  }
}

TEST_F(MainWindowTest, TheShortcutsOfEitherViewReachTheirHandlers) {
  recordCommands();
  make();
  Form1->SetEnabled(true);
  const struct {
    uint16_t key;
    vcl::TShiftState shift;
    const char* handler;
  } keys[] = {
      {vcl::VK_F8, {}, "GenericDeviceWizard"},
      {'H', {vcl::TShiftStateItem::ssCtrl}, "AlertHistory"},
      {'C', {vcl::TShiftStateItem::ssCtrl}, "ConnectAs"},
      {'F', {vcl::TShiftStateItem::ssCtrl}, "FindSystem"},
  };
  for (vcl::TListView* view : {Form1->serverview, Form1->MonitoredServerView}) {
    // Keys reach the view of the page on show.
    if (view == Form1->MonitoredServerView) Form1->MonitoredSystems1->Click();
    for (const auto& k : keys) {
      SCOPED_TRACE(view->Name() + " " + k.handler);
      calls.clear();
      PressKey(*view, k.key, k.shift);
      ProcessMessages();
      EXPECT_EQ(calls, std::vector<std::string>{k.handler});
    }
  }
  // Keys of a disabled item are used up without reaching anything.
  Form1->AddGenericDevice1->SetEnabled(false);
  calls.clear();
  PressKey(*Form1->serverview, vcl::VK_F8);
  ProcessMessages();
  EXPECT_TRUE(calls.empty());
}

// The commands that do not need a selected system, from every place that
// offers them.
TEST_F(MainWindowTest, CommandsReachTheirHandlersFromMenusButtonsAndTaskLinks) {
  recordCommands();
  record(Seams.Engine.StartMonitoring, "StartMonitoring");
  record(Seams.Engine.StopMonitoring, "StopMonitoring");
  record(Seams.Engine.MonitorNow, "MonitorNow");
  make();
  Form1->SetEnabled(true);
  const struct {
    std::function<void()> trigger;
    std::vector<std::string> expected;
  } cases[] = {
      {[] { Form1->StartMonitoring1->Click(); }, {"StartMonitoring"}},
      {[] { Form1->SpeedButton1->Click(); }, {"StartMonitoring"}},
      {[] { Form1->StopMonitoring1->Click(); }, {"StopMonitoring"}},
      {[] { Form1->SpeedButton4->Click(); }, {"StopMonitoring"}},
      {[] { Form1->MonitorNow1->Click(); }, {"MonitorNow"}},
      {[] { Form1->Find2->Click(); }, {"FindSystem"}},
      {[] { Form1->GenericDevice1->Click(); }, {"GenericDeviceWizard"}},
      {[] { Form1->Setup1->Click(); }, {"SetupWizard"}},
      {[] { Form1->Exit1->Click(); }, {"ClosingWindow"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.front());
    calls.clear();
    c.trigger();
    ProcessMessages();
    EXPECT_EQ(calls, c.expected);
  }

  // Default notifications: the window waits disabled for the manager, which
  // enables it again; with no manager to open it stays usable.
  Form1->DefaultNotifications1->Click();
  ProcessMessages();
  EXPECT_TRUE(Form1->DefaultNotification);
  EXPECT_TRUE(Form1->Enabled());
  Form1->DefaultNotification = false;
  bool enabledInManager = true;
  Seams.Dialogs.NotificationManager = [&] { enabledInManager = Form1->Enabled(); };
  Form1->DefaultNotifications1->Click();
  ProcessMessages();
  EXPECT_TRUE(Form1->DefaultNotification);
  EXPECT_FALSE(enabledInManager);
  EXPECT_FALSE(Form1->Enabled());
}

TEST_F(MainWindowTest, TheStartupTickRunsItsStepsInOrderOnceAndEnablesTheWindow) {
  testing_support::TempDir install;
  fs::create_directories(install.path() / "database");
  testing_support::WinHostModel model;
  model.doc()["network"]["providers"] = {{{"name", "Microsoft Windows Network"}}};
  model.write();
  engine::Form20 = new engine::TForm20(vcl::Application);
  std::string installPath = install.str() + "/";
  engine::Form20->EngineInstallPath = [installPath] { return installPath; };
  // A monitored system the refresh of the views lists.
  engine::Form20->Button1->Click();
  addRow(*engine::Form20->CurrentMonitoringItems,
         {"OFFICE\\\\ALPHA", "\\\\ALPHA", "OFFICE", "PING", "10.0.0.1", "500", "-", "-", "-"});
  addRow(*engine::Form20->SystemInfo,
         {"OFFICE\\\\ALPHA", "\\\\ALPHA", "OFFICE", "Server", "Windows 2000", ""});
  vcl::TNotifyEvent openAll = engine::Form20->Button1->OnClick;
  engine::Form20->Button1->OnClick = [&, openAll](TObject* sender) {
    calls.push_back("open the database");
    openAll(sender);
  };

  // Each step notes whether the window was still disabled when it ran.
  auto step = [this](const std::string& name) {
    calls.push_back(name + (Form1 && Form1->Enabled() ? " (enabled)" : ""));
  };
  bool preferencesLoaded = false;
  // A stored template the repository panel lists.
  addRow(*engine::Form20->MonitoringItemsRepository, {"Web servers", "IIS and ping"});
  // By the preferences' turn the network's top is browsed, the views are
  // refreshed and the repository is listed.
  Seams.Preferences.LoadValues = [&] {
    ASSERT_EQ(Form1->serverview->Items()->Count(), 1);
    EXPECT_EQ(Form1->serverview->Items()->Item(0)->Caption(), "Microsoft Windows Network");
    ASSERT_EQ(Form1->MonitoredServerView->Items()->Count(), 1);
    EXPECT_EQ(Form1->MonitoredServerView->Items()->Item(0)->ImageIndex(), 8);
    ASSERT_EQ(Form1->ListView1->Items()->Count(), 1);
    EXPECT_EQ(Form1->ListView1->Items()->Item(0)->Caption(), "Web servers");
    step("LoadValues");
    preferencesLoaded = true;
  };
  // The preference reads as saved only once the preferences are loaded.
  Seams.Preferences.StartMonitoringAtStartUp = [&] { return preferencesLoaded; };
  Seams.Engine.StartMonitoring = [&] { step("StartMonitoring"); };

  make(/*withTick=*/true);
  EXPECT_TRUE(calls.empty());
  ASSERT_TRUE(PumpUntil([] { return Form1->Enabled(); }));
  EXPECT_EQ(calls, (std::vector<std::string>{"open the database", "LoadValues", "StartMonitoring"}));
  EXPECT_TRUE(engine::Form20->CurrentMonitoringItems->Active());
  // One shot: the timer is gone once its handler has returned.
  EXPECT_EQ(Form1->timer1, nullptr);
  ProcessMessages();
  EXPECT_EQ(Form1->FindComponent("timer1"), nullptr);
}

// Without a database module, and with steps that raise, every later step
// still runs, each failure is logged, and the window is enabled.
TEST_F(MainWindowTest, AStartupStepThatRaisesDoesNotStopTheLaterOnes) {
  Seams.Preferences.LoadValues = [&] {
    calls.push_back("LoadValues");
    throw rtl::Exception("storage unreadable");
  };
  bool askedAfterLoad = false;
  Seams.Preferences.StartMonitoringAtStartUp = [&] {
    askedAfterLoad = !calls.empty();
    return askedAfterLoad;
  };
  record(Seams.Engine.StartMonitoring, "StartMonitoring");

  make();
  Form1->timer1->SetEnabled(true);
  ASSERT_TRUE(PumpUntil([] { return Form1->Enabled(); }));
  EXPECT_EQ(calls, (std::vector<std::string>{"LoadValues", "StartMonitoring"}));
  std::string log;
  for (const std::string& line : LogLines()) log += line + "\n";
  for (const char* failed : {"open the database", "browse the network", "refresh the system views",
                             "load the repository", "load the preferences"})
    EXPECT_NE(log.find(std::string("Console start-up: ") + failed), std::string::npos) << failed;
  EXPECT_NE(log.find("The database module does not exist"), std::string::npos);
  EXPECT_NE(log.find("storage unreadable"), std::string::npos);
}

// The layout is saved when the window is hidden and reaches the registry
// with the storage; the next start restores it, but always on the Entire
// Network view.
TEST_F(MainWindowTest, EveryStartOpensOnEntireNetworkWhateverLayoutWasSaved) {
  std::vector<bool> visible;
  Seams.Engine.SetForm1Visible = [&](bool v) { visible.push_back(v); };
  record(Seams.Dialogs.SetupWizard, "SetupWizard");
  make();
  Form1->SetEnabled(true);

  // First run: "Run Setup" is ticked, so showing opens the setup wizard.
  Form1->Show();
  ProcessMessages();
  EXPECT_EQ(calls, std::vector<std::string>{"SetupWizard"});
  EXPECT_EQ(visible, std::vector<bool>{true});

  Form1->MonitoredSystems1->Click();
  Form1->Details1->Click();
  Form1->HideTaskPane1->Click();
  ProcessMessages();
  EXPECT_EQ(Form1->ActiveView, "MonitoredOnly");
  // What the engine and the finished setup wizard do.
  Form1->CheckBox1->SetChecked(false);
  Form1->CheckBox2->SetChecked(false);
  Form1->CloseVantorelManager1->Click();
  ProcessMessages();
  EXPECT_FALSE(Form1->Visible());
  EXPECT_EQ(visible.back(), false);

  remake();  // the storage writes the registry as the window goes
  reg::TRegistry registry;
  registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(registry.OpenKeyReadOnly(kSettingsKey + "\\Form1.psPropSaver1"));
  EXPECT_EQ(registry.ReadString("MonitoredSystems1.Checked"), "True");
  EXPECT_EQ(registry.ReadString("serverview.ViewStyle"), "vsReport");
  EXPECT_EQ(registry.ReadString("CheckBox1.Checked"), "False");
  EXPECT_EQ(registry.ReadInteger("Panel3.Width"), 0);

  EXPECT_EQ(Form1->ActiveView, "EntireNetwork");
  EXPECT_TRUE(Form1->Panel9->Visible());
  EXPECT_FALSE(Form1->Panel2->Visible());
  EXPECT_FALSE(Form1->ToolButton9->Enabled());
  for (vcl::TListView* view : {Form1->serverview, Form1->MonitoredServerView})
    EXPECT_EQ(view->ViewStyle(), vcl::TViewStyle::vsReport);
  EXPECT_TRUE(Form1->Details1->Checked());
  EXPECT_FALSE(Form1->LargeIcons1->Checked());
  EXPECT_EQ(Form1->Panel3->Width(), 0);
  EXPECT_FALSE(Form1->HideTaskPane1->Checked());
  EXPECT_FALSE(Form1->CheckBox1->Checked());
  EXPECT_FALSE(Form1->CheckBox2->Checked());

  // Setup completed: no wizard on showing.
  calls.clear();
  Form1->Show();
  ProcessMessages();
  EXPECT_TRUE(calls.empty());
}

TEST_F(MainWindowTest, CloseOnlyHidesTheWindowAndExitOpensTheClosingWindow) {
  record(Seams.Dialogs.ClosingWindow, "ClosingWindow");
  make();
  Form1->SetEnabled(true);
  Form1->CheckBox2->SetChecked(false);
  Form1->Show();
  ProcessMessages();
  Form1->Close();
  ProcessMessages();
  ASSERT_NE(Form1, nullptr);
  EXPECT_FALSE(Form1->Visible());
  EXPECT_FALSE(vcl::Application->Terminated());
  Form1->Show();
  ProcessMessages();
  EXPECT_TRUE(Form1->Visible());
  Form1->Exit1->Click();
  ProcessMessages();
  EXPECT_EQ(calls, std::vector<std::string>{"ClosingWindow"});
}

TEST_F(MainWindowTest, SwitchViewTogglesTheViewModeAndTheGenericDeviceButton) {
  make();
  Form1->SetEnabled(true);
  auto expectMode = [](bool entire) {
    EXPECT_EQ(Form1->ActiveView, entire ? "EntireNetwork" : "MonitoredOnly");
    EXPECT_EQ(Form1->Panel9->Visible(), entire);
    EXPECT_EQ(Form1->Panel2->Visible(), !entire);
    EXPECT_EQ(Form1->EntireNetwork1->Checked(), entire);
    EXPECT_EQ(Form1->MonitoredSystems1->Checked(), !entire);
    EXPECT_EQ(Form1->ActiveListView(), entire ? Form1->serverview : Form1->MonitoredServerView);
  };
  Form1->SpeedButton8->Click();
  ProcessMessages();
  expectMode(false);
  EXPECT_TRUE(Form1->ToolButton9->Enabled());
  Form1->SpeedButton8->Click();
  ProcessMessages();
  expectMode(true);
  EXPECT_FALSE(Form1->ToolButton9->Enabled());
  // The menu items leave the Add Generic Device button as it is.
  Form1->MonitoredSystems1->Click();
  ProcessMessages();
  expectMode(false);
  EXPECT_FALSE(Form1->ToolButton9->Enabled());
  Form1->EntireNetwork1->Click();
  ProcessMessages();
  expectMode(true);
}

TEST_F(MainWindowTest, LayoutTogglesActOnlyFromTheirTwoStableStates) {
  make();
  Form1->SetEnabled(true);
  auto click = [](vcl::TComponent* c) {
    if (auto* item = dynamic_cast<vcl::TMenuItem*>(c))
      item->Click();
    else
      dynamic_cast<vcl::TControl*>(c)->Click();
    ProcessMessages();
  };

  // The two panels that toggle between a width and nothing, from each of
  // their triggers in turn.
  const struct {
    vcl::TPanel* panel;
    vcl::TMenuItem* item;
    int openWidth;
    std::vector<vcl::TComponent*> triggers;
  } panels[] = {
      {Form1->Panel3,
       Form1->HideTaskPane1,
       210,
       {Form1->HideTaskPane1, Form1->SpeedButton24, Form1->HideTaskPane2}},
      {Form1->Panel24,
       Form1->ShowHideRespository1,
       200,
       {Form1->ShowHideRespository1, Form1->SpeedButton19, Form1->SpeedButton23}},
  };
  for (const auto& p : panels) {
    SCOPED_TRACE(p.panel->Name());
    for (vcl::TComponent* trigger : p.triggers) {
      bool wasOpen = p.panel->Width() == p.openWidth;
      click(trigger);
      EXPECT_EQ(p.panel->Width(), wasOpen ? 0 : p.openWidth) << trigger->Name();
      EXPECT_EQ(p.item->Checked(), !wasOpen) << trigger->Name();
    }
    // Any other width: nothing happens.
    bool checked = p.item->Checked();
    p.panel->SetWidth(150);
    for (vcl::TComponent* trigger : p.triggers) {
      click(trigger);
      EXPECT_EQ(p.panel->Width(), 150);
      EXPECT_EQ(p.item->Checked(), checked);
    }
  }

  // The bars flip with their check marks.
  const std::pair<vcl::TMenuItem*, vcl::TControl*> bars[] = {
      {Form1->oolbar1, Form1->ToolBar1},
      {Form1->ProgressBar2, Form1->Panel28},
      {Form1->StatusBar2, Form1->StatusBar1},
  };
  for (auto [item, bar] : bars) {
    SCOPED_TRACE(item->Name());
    click(item);
    EXPECT_FALSE(item->Checked());
    EXPECT_FALSE(bar->Visible());
    click(item);
    EXPECT_TRUE(item->Checked());
    EXPECT_TRUE(bar->Visible());
  }

  // Full screen and back to the 800 x 600 window.
  Form1->SetBounds(10, 10, 640, 480);
  click(Form1->FullScreen1);
  EXPECT_TRUE(Form1->FullScreen1->Checked());
  EXPECT_EQ(Form1->WindowState(), vcl::TWindowState::wsMaximized);
  EXPECT_EQ(Form1->BorderStyle(), vcl::TFormBorderStyle::bsNone);
  click(Form1->FullScreen1);
  EXPECT_FALSE(Form1->FullScreen1->Checked());
  EXPECT_EQ(Form1->WindowState(), vcl::TWindowState::wsNormal);
  EXPECT_EQ(Form1->BorderStyle(), vcl::TFormBorderStyle::bsSizeable);
  EXPECT_EQ(Form1->Width(), 800);
  EXPECT_EQ(Form1->Height(), 600);
}

// Entries of every kind and state the views show, as the views' own code
// will fill them.
void fillViews() {
  const struct {
    const char* caption;
    int image;
    std::vector<std::string> details;
  } entries[] = {
      {"OFFICE", 3, {}},
      {"\\\\ALPHA", 10, {"OFFICE", "PDC", "Windows 2000", "Domain controller"}},
      {"\\\\MAILHOST", 6, {"OFFICE", "Server", "Windows 2000", "Mail relay"}},
      {"\\\\FILES", 23, {"OFFICE", "BDC", "Windows NT", ""}},
      {"\\\\DESK-07", 9, {"OFFICE", "Workstation", "Windows XP", ""}},
      {"\\\\DESK-12", 25, {"OFFICE", "Workstation", "Windows XP", ""}},
      {"\\\\NEWBOX", 62, {}},
      {"\\\\GONE", 0, {}},
      {"core-switch", 36, {"OFFICE", "Switch", "Generic Device"}},
      {"www.example.org", 48, {"OFFICE", "Web Site", "Generic Device"}},
      {"Microsoft Windows Network", 13, {}},
  };
  for (vcl::TListView* view : {Form1->serverview, Form1->MonitoredServerView}) {
    for (const auto& e : entries) {
      vcl::TListItem* item = view->Items()->Add();
      item->SetCaption(e.caption);
      item->SetImageIndex(e.image);
      for (const std::string& d : e.details) item->SubItems()->Add(d);
    }
  }
  Form1->serverview->Items()->Item(2)->SetSelected(true);
}

TEST_F(MainWindowTest, TheFourViewStylesApplyToBothViewsAndRender) {
  make();
  Form1->SetEnabled(true);
  fillViews();
  // The task pane's sections open, as a restored layout has them.
  for (auto [body, height] : {std::pair{Form1->Panel5, 140},
                              {Form1->Panel10, 160},
                              {Form1->Panel14, 160},
                              {Form1->Panel18, 110}})
    body->SetHeight(height);
  Form1->Domaintxt->SetCaption("OFFICE");
  Form1->Servertxt->SetCaption("\\\\MAILHOST");
  Form1->Label18->SetCaption("Server");
  Form1->Label22->SetCaption("Windows 2000");
  Form1->label19->SetCaption("OFFICE\\\\MAILHOST");
  Form1->Label12->SetCaption("Service");
  Form1->Memo1->SetText("Service \"SMTPSVC\" is not running");
  Form1->StatusBar1->Panels()->Items(0)->SetText("Now Checking: \\\\MAILHOST");
  Form1->ProgressBar1->SetPosition(40);

  const struct {
    vcl::TMenuItem* item;
    vcl::TViewStyle style;
    const char* name;
  } styles[] = {
      {Form1->SmallIcons1, vcl::TViewStyle::vsSmallIcon, "small_icons"},
      {Form1->List1, vcl::TViewStyle::vsList, "list"},
      {Form1->Details1, vcl::TViewStyle::vsReport, "details"},
      {Form1->LargeIcons1, vcl::TViewStyle::vsIcon, "large_icons"},
  };
  for (const auto& s : styles) {
    SCOPED_TRACE(s.name);
    s.item->Click();
    ProcessMessages();
    EXPECT_EQ(Form1->serverview->ViewStyle(), s.style);
    EXPECT_EQ(Form1->MonitoredServerView->ViewStyle(), s.style);
    for (vcl::TMenuItem* i :
         {Form1->LargeIcons1, Form1->SmallIcons1, Form1->List1, Form1->Details1})
      EXPECT_EQ(i->Checked(), i == s.item) << i->Name();
    fs::path png = RenderToPng(*Form1, std::string("console_main_window_") + s.name);
    EXPECT_TRUE(fs::exists(png));
  }
}

// The monitoring pass writes the status bar, the progress bar, the pass
// times and the Alert Details from its own thread, and the web console
// clicks "Monitor Now" from its connection threads.
TEST_F(MainWindowTest, TheEngineWritesLabelsAndTheProgressBarFromAWorkerThread) {
  std::thread::id monitorNowThread;
  Seams.Engine.MonitorNow = [&] { monitorNowThread = std::this_thread::get_id(); };
  make();
  Form1->SetEnabled(true);
  Form1->CheckBox2->SetChecked(false);
  for (vcl::TPanel* body : {Form1->Panel14, Form1->Panel18}) body->SetHeight(150);
  Form1->Show();
  ProcessMessages();

  std::thread pass([] {
    for (int i = 0; i <= 17; ++i) {
      Form1->ProgressBar1->SetMax(40);
      Form1->ProgressBar1->SetPosition(i);
      Form1->StatusBar1->Panels()->Items(0)->SetText("Now Checking: item " + std::to_string(i));
    }
    Form1->Label6->SetCaption("Mon,  Jun 3, 2024, 10:15:00");
    Form1->Label7->SetCaption("Mon,  Jun 3, 2024, 10:16:00");
    Form1->label19->SetCaption("OFFICE\\\\MAILHOST");
    Form1->label20->SetCaption("03/06/2024 10:15:02");
    Form1->Label12->SetCaption("PING");
    Form1->Memo1->SetText("Request timed out");
    Form1->Panel13->SetColor(vcl::clRed);
    Form1->Panel14->SetColor(vcl::clRed);
    Form1->CheckBox1->SetChecked(false);
    Form1->SpeedButton2->Click();
  });
  pass.join();

  EXPECT_EQ(Form1->ProgressBar1->Max(), 40);
  EXPECT_EQ(Form1->ProgressBar1->Position(), 17);
  EXPECT_EQ(Form1->StatusBar1->Panels()->Items(0)->Text(), "Now Checking: item 17");
  EXPECT_EQ(Form1->Label12->Caption(), "PING");
  EXPECT_EQ(Form1->Memo1->Text(), "Request timed out");
  EXPECT_EQ(Form1->Panel14->Color(), vcl::clRed);
  EXPECT_FALSE(Form1->CheckBox1->Checked());

  // The widgets follow on the main thread, and so does the click.
  auto* bar = qobject_cast<QProgressBar*>(Form1->ProgressBar1->View());
  auto* label6 = qobject_cast<QLabel*>(Form1->Label6->View());
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(label6, nullptr);
  EXPECT_TRUE(PumpUntil([&] {
    return bar->value() == 17 && bar->maximum() == 40 &&
           label6->text() == "Mon,  Jun 3, 2024, 10:15:00" &&
           monitorNowThread == std::this_thread::get_id();
  }));
  RenderToPng(*Form1, "console_main_window_pass_running");
}

}  // namespace
