// Traps sent with net-snmp's snmptrap reach the real listener and the trap
// monitor's list, which the user then works with the mouse: a double click
// on a header border fits that column to the longest trap text (and opens
// no dialog), a header dragged moves its column with its cells, and one
// wheel notch moves the selection by four rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/engine/trap_listener_fixture.h"

namespace {

class TrapMonitorMouse : public engine_testing::TrapListenerProgram {
 protected:
  void SetUp() override {
    TrapListenerProgram::SetUp();
    startTrapMonitoring();
    ASSERT_NE(engine::Form30, nullptr);
  }
};

TEST_F(TrapMonitorMouse, FittingMovingAndWheelingTheTrapList) {
  const std::string longest = "1.3.6.1.4.1.311.1.1.3.1.1.2.3.4.5.6.7.8.9.10.11.12";
  ExpectModal([&](vcl::TCustomForm&) {
    engine::TForm28& m = *engine::Form28;
    grid::TSmartGrid& g = *m.SmartGrid1;
    m.Button1->Click();  // listening
    for (int i = 0; i < 8; ++i)
      sendTrap("public", i == 3 ? longest : "1.3.6.1.4.1.9.9.41." + std::to_string(i),
               std::to_string(i + 1));
    ASSERT_TRUE(PumpUntil([&] { return g.RowCount() == 9 && !g.GetCellEx(4, 8).empty(); }));
    EXPECT_EQ(g.GetCellEx(3, 4), longest);

    // The border between "Enterpirse OID" and "Trap".
    int widest = 0;
    for (int r = 0; r < g.RowCount(); ++r) widest = std::max(widest, g.GetCellTextSize(3, r).cx);
    const vcl::TRect header = g.CellRect(3, 0);
    DblClickAt(g, header.Right, header.Top + 5);
    EXPECT_EQ(g.ColWidths(3), widest + 2 * g.GridLineWidth() + 4);
    EXPECT_GT(g.ColWidths(3), 144);

    // "Source Addr." dragged onto "Enterpirse OID": its traps' sources go
    // with it, and the widths stay where they were.
    const std::vector<int> widths = {g.ColWidths(0), g.ColWidths(1), g.ColWidths(2), g.ColWidths(3),
                                     g.ColWidths(4)};
    const vcl::TRect from = g.CellRect(1, 0), to = g.CellRect(3, 0);
    DragTo(g, (from.Left + from.Right) / 2, from.Top + 5, (to.Left + to.Right) / 2, to.Top + 5);
    EXPECT_EQ(g.GetCellEx(3, 0), "Source Addr.");
    EXPECT_EQ(g.GetCellEx(1, 0), "Community");
    EXPECT_EQ(g.GetCellEx(2, 0), "Enterpirse OID");
    EXPECT_EQ(g.GetCellEx(3, 5), "127.0.0.1");
    EXPECT_EQ(g.GetCellEx(2, 4), longest);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(g.ColWidths(c), widths[c]) << c;

    // One notch toward the user from the first trap: three rows and one.
    const vcl::TRect first = g.CellRect(0, 1);
    ClickAt(g, first.Left + 5, first.Top + 5);
    ASSERT_EQ(g.Row(), 1);
    WheelAt(g, first.Left + 5, first.Top + 5, -120);
    EXPECT_EQ(g.Row(), 5);
    m.Button2->Click();
  });
  engine::ShowTrapMonitor();
}

}  // namespace
