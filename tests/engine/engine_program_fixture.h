#pragma once
// The program's forms built as Kelbrook builds them, on a fresh
// installation folder named by the registry: the engine window, the
// database module and the all-alerts window, tied together; the deferred
// start-up is left for the test to run. Offscreen Qt, scripted message
// boxes, the tray icon recorded.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/all_alerts_form.h"
#include "console/main_window.h"
#include "console/preferences_form.h"
#include "console/setup_wizard_form.h"
#include "engine/closing_form.h"
#include "engine/database_module.h"
#include "engine/engine_seams.h"
#include "engine/engine_window.h"
#include "engine/install_folder.h"
#include "engine/monitor_thread.h"
#include "engine/program_wiring.h"
#include "kits/thread_component.h"
#include "platform/registry/tregistry.h"
#include "platform/vcl/application.h"
#include "platform/vcl/testing/gui_test.h"
#include "platform/vcl/tray_backend.h"
#include "tests/support/temp_dir.h"

namespace engine_testing {

class EngineProgram : public vcl_testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    std::filesystem::create_directories(install_.path() / "database");
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(engine::kVantorelKey, true));
    ASSERT_TRUE(registry.WriteString(engine::kInstallPathValue, installPath()));

    // As the program makes them (new, not CreateForm: a test process may
    // run several tests, and the main form must not outlive one).
    engine::Engine = new engine::TEngine(vcl::Application);
    engine::Form20 = new engine::TForm20(vcl::Application);
    console::Form31 = new console::TForm31(vcl::Application);
    engine::connectProgramForms();
    // The test runs the start-up itself, when it wants.
    engine::Engine->Timer1->SetEnabled(false);
  }

  void TearDown() override {
    // A pass thread still ending uses the forms and tables: they are freed
    // after it. Its last calls may need this thread, which serves them.
    EXPECT_TRUE(PumpUntil([] { return engine::MonitorThread::WaitAllEnded(0); }, 120000))
        << "a monitoring pass did not end";
    vcl::FreeAndNil(engine::Form33);
    // Showing the console on a first start opened the setup wizard.
    vcl::FreeAndNil(console::Form12);
    vcl::FreeAndNil(console::Form1);
    vcl::FreeAndNil(console::Form9);
    vcl::FreeAndNil(console::Form31);
    vcl::FreeAndNil(engine::Form20);
    vcl::FreeAndNil(engine::Engine);
    engine::Seams = {};
    vcl::Application->OnException = nullptr;
    kits::setThreadExceptionReporter({});
    GuiTest::TearDown();
  }

  std::string installPath() const { return install_.str() + "/"; }

  vcl::TRecordingTrayIconBackend& tray() {
    return dynamic_cast<vcl::TRecordingTrayIconBackend&>(
        engine::Engine->BalloonTrayIcon1->Backend());
  }

  // The texts of the log lines of the test, without time, process and level.
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> texts;
    for (const std::string& line : LogLines()) {
      size_t at = 0;
      for (int field = 0; field < 4 && at != std::string::npos; ++field) {
        at = line.find(' ', at);
        if (at != std::string::npos) ++at;
      }
      texts.push_back(at == std::string::npos ? line : line.substr(at));
    }
    return texts;
  }

  // Appends an alert of system DOM\\<system> (Accepted as given) and, for
  // an open one, its item's alert mark.
  void addAlert(const std::string& system, const std::string& text, const std::string& accepted,
                const std::string& itemRef, bool withMark = true) {
    db::TTable& alerts = *engine::Form20->AlertingServers;
    alerts.Append();
    const std::vector<std::string> values = {
        "DOM\\\\" + system, "\\\\" + system, "DOM", "10:00:00", "12/12/2026", "PING", text,
        accepted,           itemRef};
    for (size_t i = 0; i < values.size(); ++i)
      alerts.Fields[static_cast<int>(i) + 1].SetAsString(values[i]);
    alerts.Post();
    if (withMark) {
      db::TTable& marks = *engine::Form20->AlertingMonitors;
      marks.Append();
      marks.Fields[1].SetAsString(itemRef);
      marks.Post();
    }
  }

  testing_support::TempDir install_;
};

}  // namespace engine_testing
