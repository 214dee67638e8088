// The trap monitor's list is read-only: with traps sent by net-snmp's
// snmptrap listed, typing, F2, Enter and a double click open no cell
// editor and change no cell, and the double click still opens the dialog
// that adds the trap to the database.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/add_trap_form.h"
#include "platform/vcl/keys.h"
#include "tests/engine/trap_listener_fixture.h"

namespace {

class TrapMonitorReadOnly : public engine_testing::TrapListenerProgram {
 protected:
  void SetUp() override {
    TrapListenerProgram::SetUp();
    startTrapMonitoring();
    ASSERT_NE(engine::Form30, nullptr);
  }
  static std::vector<std::string> cells(grid::TSmartGrid& g) {
    std::vector<std::string> all;
    for (int r = 0; r < g.RowCount(); ++r)
      for (int c = 0; c < g.ColCount(); ++c) all.push_back(g.GetCellEx(c, r));
    return all;
  }
};

TEST_F(TrapMonitorReadOnly, KeysAndDoubleClicksEditNothing) {
  ExpectModal([&](vcl::TCustomForm&) {
    engine::TForm28& m = *engine::Form28;
    grid::TSmartGrid& g = *m.SmartGrid1;
    m.Button1->Click();  // listening
    sendTrap("public", "1.3.6.1.4.1.9.9.41.1", "1");
    sendTrap("public", "1.3.6.1.4.1.9.9.41.2", "2");
    ASSERT_TRUE(PumpUntil([&] { return g.RowCount() == 3 && !g.GetCellEx(4, 2).empty(); }));
    const std::vector<std::string> before = cells(g);
    const vcl::TRect cell = g.CellRect(3, 1);
    ClickAt(g, cell.Left + 5, cell.Top + 5);
    g.SetFocus();
    TypeText(g, "xé1");
    PressKey(g, vcl::VK_F2);
    PressKey(g, vcl::VK_RETURN);
    EXPECT_FALSE(g.EditMode);
    EXPECT_FALSE(g.EditorMode());
    EXPECT_EQ(m.ActiveControl(), &g);
    bool dialog = false;
    ExpectModal([&](vcl::TCustomForm& f) {
      dialog = dynamic_cast<engine::TForm29*>(&f) != nullptr;
      f.SetModalResult(vcl::mrCancel);
    });
    DblClickAt(g, cell.Left + 5, cell.Top + 5);
    ProcessMessages();
    EXPECT_TRUE(dialog);
    EXPECT_FALSE(g.EditMode);
    EXPECT_EQ(cells(g), before);
    m.Button2->Click();
  });
  engine::ShowTrapMonitor();
}

}  // namespace
