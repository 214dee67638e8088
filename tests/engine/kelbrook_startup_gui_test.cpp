// The engine window: the deferred start-up and its order, the first run,
// the tray icon's state and menu, and exit with and without a running
// monitoring pass.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/about_form.h"
#include "engine/splash_form.h"
#include "platform/runtime/exceptions.h"
#include "platform/vcl/main_thread.h"
#include "tests/engine/engine_program_fixture.h"

namespace {

using engine::Engine;
using engine::Form20;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Adds two readers to the base fixture, one for the log and one for the registry. The tests call
// the engine's handlers directly and judge the outcome by log positions, saved values and the
// state of the global forms.
class EngineStartUp : public engine_testing::EngineProgram {
 protected:
  // The position of the first log text containing part; -1 when none.
  int logIndex(const std::string& part) const {
    auto texts = LogTexts();
    // A text logged twice is placed by its earliest entry, so the order checks compare first
    // occurrences.
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i].find(part) != std::string::npos) return static_cast<int>(i);
    return -1;
  }

  std::string savedFirstRunMark() {
    // A new registry object reads the stored value, not the check box in memory. The two bracketed
    // results keep a missing key apart from a missing value, so a failed comparison says which it
    // was.
    reg::TRegistry registry(reg::KEY_READ);
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    if (!registry.OpenKeyReadOnly(
            "\\SOFTWARE\\Ombrelec\\Vantorel\\Application\\Form1.psPropSaver1"))
      return "(no key)";
    if (!registry.ValueExists("CheckBox1.Checked")) return "(no value)";
    return registry.ReadString("CheckBox1.Checked");
  }
};

TEST_F(EngineStartUp, TheDeferredStartUpRunsItsStepsInOrder) {
  std::vector<std::string> calls;
  // The seams stand in for the real steps and run inside Timer1Timer, so the expectations in them
  // see the state at that very moment. A failing ASSERT here leaves only the lambda; the test body
  // goes on.
  engine::Seams.CheckSNMPTrapService = [&] {
    calls.push_back("trap receiver check");
    // The database is open, the console and the preferences exist, and the
    // open alerts have been loaded (the console's alert panel reset).
    EXPECT_TRUE(Form20->CurrentMonitoringItems->Active());
    ASSERT_NE(console::Form9, nullptr);
    ASSERT_NE(console::Form1, nullptr);
    EXPECT_EQ(console::Form1->label19->Caption(), "-");
    EXPECT_FALSE(console::Form31->Visible());
    EXPECT_FALSE(tray().Visible());
  };
  engine::Seams.CreateTrapListener = [&] {
    calls.push_back("trap listener");
    // The icon and the engine are both still off at this step. The checks after Timer1Timer find
    // them on, which places the switch after the listener.
    EXPECT_FALSE(tray().Visible());
    EXPECT_FALSE(Engine->Enabled());
  };
  // The first-run mark is on the disk before the filler starts.
  std::string markWhenMibfillStarted;
  // Runs just before the launch is tried: the icon is already there but the welcome balloon is
  // not. The mark is copied now because a read after the start-up could not tell whether it was
  // written before or after the launch.
  Engine->sfAppExec1->BeforeExecute = [&](vcl::TObject*) {
    calls.push_back("Mibfill");
    EXPECT_TRUE(tray().Visible());
    EXPECT_TRUE(tray().Balloons().empty());
    markWhenMibfillStarted = savedFirstRunMark();
  };

  Engine->Timer1Timer();

  // ElementsAre also fails on a repeated or additional call, so each step is shown to run exactly
  // once.
  EXPECT_THAT(calls, ElementsAre("trap receiver check", "trap listener", "Mibfill"));
  EXPECT_EQ(markWhenMibfillStarted, "False");
  EXPECT_FALSE(console::Form1->CheckBox1->Checked());
  EXPECT_TRUE(Engine->Enabled());
  EXPECT_TRUE(Engine->HaskaneManager1->Enabled());
  // Mibfill is not beside this test program: its failure is logged and the
  // start-up goes on.
  EXPECT_EQ(Engine->sfAppExec1->ResultCode(), 2);
  auto balloons = tray().Balloons();
  ASSERT_EQ(balloons.size(), 1u);
  EXPECT_EQ(balloons[0].Title, "Welcome to Vantorel from Ombrelec");
  EXPECT_EQ(balloons[0].Text, "Please right click the icon to begin.");
  EXPECT_EQ(balloons[0].Icon, vcl::TTrayBalloonIcon::Info);
  EXPECT_EQ(balloons[0].TimeoutMs, 10000);

  const char* steps[] = {"Start-up: opening the database",
                         "Start-up: creating the preferences and the console",
                         "Start-up: loading the open alerts",
                         "Start-up: checking for another SNMP trap receiver",
                         "Start-up: showing the tray icon",
                         "First run: starting Mibfill",
                         "First run: Mibfill could not be started (error 2)",
                         "Start-up complete"};
  // Starting at -1 lets the first step stand at index 0. A missing step gives -1, which is never
  // greater than previous, so it fails under its own name; the next step is then compared with -1
  // and does not fail merely because of the gap.
  int previous = -1;
  for (const char* step : steps) {
    int at = logIndex(step);
    EXPECT_GT(at, previous) << step;
    previous = at;
  }
}

TEST_F(EngineStartUp, ASecondStartRunsNoFillerAndAnotherTrapReceiverMeansNoListener) {
  // A console saved by an earlier run, first run done.
  {
    // The block ends the registry object's life before the start-up reads the key. The true passed
    // to OpenKey creates the key when it is absent, and "False" is the same mark a first run
    // leaves.
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(
        registry.OpenKey("\\SOFTWARE\\Ombrelec\\Vantorel\\Application\\Form1.psPropSaver1", true));
    ASSERT_TRUE(registry.WriteString("CheckBox1.Checked", "False"));
  }
  bool listener = false;
  // Setting SNMPDisabled from within the check plays the part of a found receiver; the start-up
  // must then pass over CreateTrapListener and still reach its end.
  engine::Seams.CheckSNMPTrapService = [] { Engine->SNMPDisabled = true; };
  engine::Seams.CreateTrapListener = [&] { listener = true; };
  bool mibfill = false;
  Engine->sfAppExec1->BeforeExecute = [&](vcl::TObject*) { mibfill = true; };

  Engine->Timer1Timer();

  EXPECT_FALSE(listener);
  EXPECT_FALSE(mibfill);
  EXPECT_TRUE(tray().Visible());
  EXPECT_EQ(tray().Balloons().size(), 1u);
  EXPECT_GE(logIndex("Start-up complete"), 0);
  EXPECT_GE(logIndex("Another SNMP trap receiver holds port 162"), 0);
}

TEST_F(EngineStartUp, ADatabaseThatWillNotOpenEndsTheStartUpBeforeTheFirstRun) {
  // Files cannot be created under /proc, so opening the database there fails. The answer to the
  // message box has to be registered before Timer1Timer, which shows the box while it runs.
  Engine->InstallPath = "/proc/";
  bool mibfill = false;
  Engine->sfAppExec1->BeforeExecute = [&](vcl::TObject*) { mibfill = true; };
  ExpectMessageBox(engine::kDatabaseOpenFailed, vcl::mrOk);

  Engine->Timer1Timer();

  EXPECT_TRUE(vcl::Application->Terminated());
  EXPECT_FALSE(mibfill);
  EXPECT_EQ(console::Form1, nullptr);
  EXPECT_FALSE(tray().Visible());
  // With no mark written, the next start still counts as a first run.
  EXPECT_EQ(savedFirstRunMark(), "(no key)");
}

TEST_F(EngineStartUp, TheTrayIconFollowsTheAlertsAndTheScheduler) {
  Form20->Button1Click();
  db::TTable& items = *Form20->CurrentMonitoringItems;
  // One monitored item gives the overview a row for the server, which is looked up below by the
  // same ServerDomainName. Without it Locate would find nothing in any of the cases.
  items.Append();
  items.Fields[1].SetAsString("DOM\\\\SRV1");
  items.Fields[2].SetAsString("\\\\SRV1");
  items.Fields[3].SetAsString("DOM");
  items.Fields[4].SetAsString("PING");
  items.Post();

  // The icon cycles when there is an open alert or monitoring is on; the image list depends on the
  // alerts alone. So {"True", "False"} while stopped expects the alert icons and cycling, while no
  // alert with monitoring expects the plain icons and cycling.
  struct Case {
    const char* name;
    std::vector<std::string> accepted;  // one alert row per entry
    bool monitoring;
    bool alertIcons;
    bool cycling;
  } cases[] = {
      {"no alert, stopped", {}, false, false, false},
      {"no alert, monitoring", {}, true, false, true},
      {"only accepted alerts", {"True", "true", "Yes", "T"}, false, false, false},
      {"an open alert, stopped", {"True", "False"}, false, true, true},
      {"an open alert, monitoring", {"False"}, true, true, true},
      {"a blank mark reads as open", {""}, false, true, true},
  };
  // Counts on across the cases, so no two alert rows share a reference.
  int ref = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Form20->AlertingServers->EmptyTable();
    Form20->AlertingServers->Open();
    for (const std::string& accepted : c.accepted)
      addAlert("SRV1", "no reply", accepted, std::to_string(++ref), false);
    Engine->Timer3->SetEnabled(c.monitoring);
    // A state left over from the case before.
    Engine->BalloonTrayIcon1->SetIconList(c.alertIcons ? Engine->ImageList1 : Engine->ImageList2);
    // The list and the cycling start as the opposite of what is expected, and the index at 2
    // rather than 0, so the checks pass only if RefreshTrayIcon really sets them.
    Engine->BalloonTrayIcon1->SetCycleIcons(!c.cycling);
    Engine->BalloonTrayIcon1->SetIconIndex(2);

    Engine->RefreshTrayIcon();

    EXPECT_EQ(Engine->BalloonTrayIcon1->IconList(),
              c.alertIcons ? Engine->ImageList2 : Engine->ImageList1);
    EXPECT_EQ(Engine->BalloonTrayIcon1->CycleIcons(), c.cycling);
    // The index is checked only for an icon at rest, which must be back on its first image; a
    // cycling icon has no fixed one.
    if (!c.cycling) {
      EXPECT_EQ(Engine->BalloonTrayIcon1->IconIndex(), 0);
    }
    // The overview was rebuilt on the way.
    ASSERT_TRUE(Form20->OverView->Locate("ServerDomainName", "DOM\\\\SRV1"));
    // The overview counts the alerts marked "False" as open.
    const bool open = std::count(c.accepted.begin(), c.accepted.end(), "False") > 0;
    // The tray and the overview differ on a blank mark: for {""} the tray shows the alert icons
    // while the overview says "OK".
    EXPECT_EQ(Form20->OverView->Fields[4].AsString(), open ? "Alert" : "OK");
  }
}

TEST_F(EngineStartUp, TheTrayMenuHasItsItemsInOrderAndTheirEffects) {
  vcl::TMenuItem* root = Engine->PopupMenu1->Items();
  std::vector<std::string> captions;
  std::vector<int> images;
  for (int i = 0; i < root->Count(); ++i) {
    captions.push_back(root->Items(i)->Caption());
    images.push_back(root->Items(i)->ImageIndex());
  }
  EXPECT_THAT(captions,
              ElementsAre("Vantorel Manager...", "Show Alerting System Details...", "-",
                          "Start Monitoring", "Stop Monitoring", "-", "About...", "Exit Vantorel"));
  // Separators count as items, so index 3 is "Start Monitoring" and index 4 "Stop Monitoring".
  EXPECT_EQ(images[0], 8);
  EXPECT_EQ(images[3], 0);
  EXPECT_EQ(images[4], 1);
  EXPECT_EQ(Engine->PopupMenu1->Images(), Engine->imlTree);
  EXPECT_EQ(Engine->BalloonTrayIcon1->PopupMenu(), Engine->PopupMenu1);
  EXPECT_EQ(Engine->BalloonTrayIcon1->CycleInterval(), 175);
  EXPECT_TRUE(Engine->BalloonTrayIcon1->MinimizeToTray());
  // Nothing to show before the console exists.
  EXPECT_FALSE(Engine->HaskaneManager1->Enabled());

  Engine->Timer1Timer();
  ASSERT_NE(console::Form1, nullptr);
  // Minimised first, so that the click has to restore the window as well as show it.
  console::Form1->SetWindowState(vcl::TWindowState::wsMinimized);
  Engine->HaskaneManager1->Click();
  EXPECT_TRUE(console::Form1->Visible());
  EXPECT_EQ(console::Form1->WindowState(), vcl::TWindowState::wsNormal);

  Engine->ShowAlertDetails1->Click();
  EXPECT_TRUE(console::Form31->Visible());

  Engine->StartScanning1->Click();
  EXPECT_TRUE(Engine->Timer3->Enabled());
  EXPECT_TRUE(Engine->BalloonTrayIcon1->CycleIcons());
  Engine->StopScanning1->Click();
  EXPECT_FALSE(Engine->Timer3->Enabled());
  EXPECT_FALSE(Engine->BalloonTrayIcon1->CycleIcons());

  // "About..." twice opens two About boxes.
  Engine->About1->Click();
  Engine->About1->Click();
  std::vector<engine::TForm27*> abouts;
  for (int i = 0; i < vcl::Screen->FormCount(); ++i)
    if (auto* about = dynamic_cast<engine::TForm27*>(vcl::Screen->Forms(i)))
      abouts.push_back(about);
  ASSERT_EQ(abouts.size(), 2u);
  EXPECT_TRUE(abouts[0]->Visible());
  EXPECT_EQ(abouts[0]->Caption(), "About Vantorel");
  // A dialog border: a dialog window, without minimise or maximise boxes.
  ASSERT_NE(abouts[0]->View(), nullptr);
  // Qt's window types share bits: Qt::Dialog includes the bit of Qt::Window. The type is therefore
  // masked out and compared whole, as a plain bit test would also match an ordinary window.
  const Qt::WindowFlags flags = abouts[0]->View()->windowFlags();
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  RenderToPng(*abouts[0], "about");
  abouts[0]->Button1->Click();
  // The closed box goes only once the loop has run, so the count is pumped for. After that
  // abouts[0] no longer points to a live form and must not be used.
  ASSERT_TRUE(PumpUntil([] {
    int left = 0;
    for (int i = 0; i < vcl::Screen->FormCount(); ++i)
      if (dynamic_cast<engine::TForm27*>(vcl::Screen->Forms(i))) ++left;
    return left == 1;
  }));
  abouts[1]->Free();
}

TEST_F(EngineStartUp, AnExceptionInAnEventHandlerIsLoggedAndNeverShown) {
  Engine->Button4->OnClick = [](vcl::TObject*) { throw rtl::Exception("the pass broke"); };
  // Posted, so that the throw happens while the loop is dispatching, as it would for a real click.
  vcl::PostToMainLoop([] { Engine->Button4->Click(); });
  ProcessMessages();
  // An unexpected message box would have failed the test.
  EXPECT_TRUE(ShownBoxes().empty());
  EXPECT_GE(logIndex("the pass broke"), 0);
}

TEST_F(EngineStartUp, TheSplashShowsTheVersionAndGoesByItself) {
  engine::Form24 = new engine::TForm24(vcl::Application);
  EXPECT_TRUE(engine::Form24->Visible());
  EXPECT_EQ(engine::Form24->BorderStyle(), vcl::TFormBorderStyle::bsNone);
  EXPECT_EQ(engine::Form24->FormStyle(), vcl::TFormStyle::fsStayOnTop);
  EXPECT_EQ(engine::Form24->Label1->Caption(), "Version 1.5 .1.1");
  EXPECT_EQ(engine::Form24->Timer1->Interval(), 8000);
  RenderToPng(*engine::Form24, "splash");
  // The handler is called at once to spare the test the 8000 ms interval. The form's going is seen
  // by the global Form24 turning null.
  engine::Form24->Timer1->OnTimer(engine::Form24->Timer1);
  ASSERT_TRUE(PumpUntil([] { return engine::Form24 == nullptr; }));
}

TEST_F(EngineStartUp, ExitWaitsForARunningPassAndThenClosesEveryTable) {
  Form20->Button1Click();
  ASSERT_TRUE(Form20->AlertingServers1->Active());
  std::atomic<int> walks{0};
  std::atomic<bool> tablesClosedUnderThePass{false};
  // Set before the thread starts and cleared as the pass's last act, so the exit sees a pass in
  // progress for the whole time the tables are walked.
  Engine->CurrentlyMonitoring = true;
  std::thread pass([&] {
    std::lock_guard walking(console::PassTablesLock());
    auto walk = [&] {
      if (!Form20->AlertingServers1->Active()) tablesClosedUnderThePass = true;
      for (Form20->AlertingServers1->First(); !Form20->AlertingServers1->Eof();
           Form20->AlertingServers1->Next()) {
      }
      ++walks;
    };
    while (!Engine->StopRequest) {
      walk();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The remaining items are walked unchecked, then the pass ends.
    for (int i = 0; i < 20; ++i) walk();
    Engine->CurrentlyMonitoring = false;
  });
  // The exit is asked for only after a full walk, so it meets a pass truly at work.
  ASSERT_TRUE(PumpUntil([&] { return walks > 0; }));

  // The item posts the exit: it runs from the loop, once the click's
  // handler has returned.
  Engine->CloseHaskane1->Click();
  ASSERT_TRUE(PumpUntil([] { return engine::Form33 != nullptr; }));
  // Joined before the results are read, and before the locals the thread holds by reference go out
  // of scope.
  pass.join();

  EXPECT_FALSE(tablesClosedUnderThePass);
  ASSERT_NE(engine::Form33, nullptr);
  EXPECT_EQ(engine::Form33->ProgressBar1->Position(), engine::kClosingSteps);
  RenderToPng(*engine::Form33, "closing");
  // Goes through the components themselves, so a table added to Form20 later is checked too.
  for (int i = 0; i < Form20->ComponentCount(); ++i) {
    if (auto* table = dynamic_cast<db::TTable*>(Form20->Components(i))) {
      EXPECT_FALSE(table->Active()) << table->Name();
    }
  }
  EXPECT_TRUE(vcl::Application->Terminated());
  EXPECT_LT(logIndex("Exit: waiting for the monitoring pass to stop"),
            logIndex("Exit: database closed"));
  // A second exit asks for nothing more.
  engine::TForm33* closing = engine::Form33;
  Engine->Exit();
  EXPECT_EQ(engine::Form33, closing);
}

TEST_F(EngineStartUp, APassThatNeverStopsKeepsItsTables) {
  Form20->Button1Click();
  // No thread stands behind this flag, so nothing clears it and the wait has to give up at its
  // limit of 100. The stop request stays set and the tables stay open, since a pass might still be
  // using them.
  Engine->CurrentlyMonitoring = true;
  EXPECT_FALSE(Engine->StopPassBeforeExit(100));
  EXPECT_TRUE(Engine->StopRequest);
  EXPECT_TRUE(Form20->AlertingServers1->Active());
  Engine->CurrentlyMonitoring = false;
  // With the flag cleared the same call succeeds, and only then are the tables released.
  EXPECT_TRUE(Engine->StopPassBeforeExit(100));
  Engine->ReleaseTablesAfterExit();
}

}  // namespace
