#pragma once
// The console's end-to-end tests: the engine program on a model network of
// the test's, started as an installation whose setup is done (no filler,
// no wizard), with no trap listener on this machine's ports.
#include <gtest/gtest.h>

#include <string>

#include "platform/registry/tregistry.h"
#include "platform/vcl/list_view.h"
#include "platform/winapi/wnet.h"
#include "tests/engine/engine_program_fixture.h"
#include "winadmin/api_binding.h"

namespace console_testing {

class ConsoleEndToEnd : public engine_testing::EngineProgram {
 protected:
  void SetUp() override {
    EngineProgram::SetUp();
    winapi::wnet::resetForTests();
  }
  // Once the test's model is written: the administration calls go to it,
  // setup counts as done and traps stay off.
  static void StartAsSetUp() {
    winadmin::BindAll();
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(
        registry.OpenKey("\\Software\\Ombrelec\\Vantorel\\Application\\Form1.psPropSaver1", true));
    ASSERT_TRUE(registry.WriteString("CheckBox1.Checked", "False"));
    ASSERT_TRUE(registry.WriteString("CheckBox2.Checked", "False"));
    engine::Seams.CheckSNMPTrapService = [] {};
    engine::Seams.CreateTrapListener = [] {};
  }
  void TearDown() override {
    if (engine::Engine) PumpUntil([] { return !engine::Engine->CurrentlyMonitoring; });
    winadmin::ReleaseAll();
    EngineProgram::TearDown();
    winapi::wnet::resetForTests();
  }
  static vcl::TListItem* entry(vcl::TListView* view, const std::string& caption) {
    for (int i = 0; i < view->Items()->Count(); ++i)
      if (view->Items()->Item(i)->Caption() == caption) return view->Items()->Item(i);
    return nullptr;
  }
};

}  // namespace console_testing
