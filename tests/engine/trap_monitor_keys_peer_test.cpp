// Traps sent with net-snmp's snmptrap fill the trap monitor's list, which
// the user then works with keys and header clicks. As the form builds it,
// the list neither sorts nor searches nor copies (its sort and clipboard
// shortcuts are off), while the arrows and End move the selection; with
// the sort shown and the shortcuts allowed, a header click sorts the
// traps and Ctrl+C copies the selected ones as lines ending in CR LF.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/clipboard.h"
#include "platform/vcl/keys.h"
#include "tests/engine/trap_listener_fixture.h"

namespace {

class TrapMonitorKeys : public engine_testing::TrapListenerProgram {
 protected:
  void SetUp() override {
    TrapListenerProgram::SetUp();
    startTrapMonitoring();
    ASSERT_NE(engine::Form30, nullptr);
  }

  static std::vector<std::string> column(grid::TSmartGrid& g, int col) {
    std::vector<std::string> texts;
    for (int r = 1; r < g.RowCount(); ++r) texts.push_back(g.GetCellEx(col, r));
    return texts;
  }
  static void clickHeader(grid::TSmartGrid& g, int col) {
    const vcl::TRect header = g.CellRect(col, 0);
    ClickAt(g, (header.Left + header.Right) / 2, header.Top + 5);
  }
  static void clickCell(grid::TSmartGrid& g, int col, int row, vcl::TShiftState shift = {}) {
    const vcl::TRect cell = g.CellRect(col, row);
    ClickAt(g, cell.Left + 5, cell.Top + 5, shift);
  }
};

const vcl::TShiftState kCtrl{vcl::TShiftStateItem::ssCtrl};

TEST_F(TrapMonitorKeys, SortingAndCopyingOnlyWhenTheListAllowsThem) {
  const std::vector<std::string> oids = {"1.3.6.1.4.1.9.9.41.3", "1.3.6.1.4.1.9.9.41.1",
                                         "1.3.6.1.4.1.9.9.41.4", "1.3.6.1.4.1.9.9.41.2"};
  ExpectModal([&](vcl::TCustomForm&) {
    engine::TForm28& m = *engine::Form28;
    grid::TSmartGrid& g = *m.SmartGrid1;
    m.Button1->Click();  // listening
    for (size_t i = 0; i < oids.size(); ++i) sendTrap("public", oids[i], std::to_string(i + 1));
    ASSERT_TRUE(PumpUntil([&] { return g.RowCount() == 5 && !g.GetCellEx(4, 4).empty(); }));
    ASSERT_EQ(column(g, 3), oids);
    vcl::TClipboard& clipboard = *vcl::Clipboard();
    clipboard.SetAsText("before");

    // The form's own settings: no sort, no search, no copy.
    const std::vector<std::vector<std::string>> rows = {column(g, 0), column(g, 1), column(g, 3),
                                                        column(g, 4)};
    clickHeader(g, 3);
    clickCell(g, 0, 1);
    ASSERT_EQ(g.Row(), 1);
    TypeText(g, "1.3.6");
    PressKey(g, 'C', kCtrl);
    ProcessMessages();
    EXPECT_EQ(column(g, 3), oids);
    EXPECT_EQ((std::vector<std::vector<std::string>>{column(g, 0), column(g, 1), column(g, 3),
                                                     column(g, 4)}),
              rows);
    EXPECT_EQ(clipboard.AsText(), "before");

    // The keys that move the selection still do.
    clickCell(g, 0, 1);
    PressKey(g, vcl::VK_DOWN);
    EXPECT_EQ(g.Row(), 2);
    PressKey(g, vcl::VK_END);
    EXPECT_EQ(g.Col(), 4);
    EXPECT_EQ(g.Row(), 2);
    PressKey(g, vcl::VK_END, kCtrl);
    EXPECT_EQ(g.Row(), 4);
    PressKey(g, vcl::VK_UP);
    EXPECT_EQ(g.Row(), 3);

    // Sort shown and shortcuts allowed.
    g.SortSettings()->Show = true;
    g.Navigation()->AllowClipboardShortCuts = true;
    clickHeader(g, 3);
    ASSERT_EQ(column(g, 3), (std::vector<std::string>{oids[1], oids[3], oids[0], oids[2]}));
    // Each trap's cells went with it: the trap numbers follow the OIDs.
    EXPECT_EQ(column(g, 4)[0], rows[3][1]);
    EXPECT_EQ(column(g, 4)[3], rows[3][2]);

    clickCell(g, 0, 2);
    clickCell(g, 4, 3, vcl::TShiftState{vcl::TShiftStateItem::ssShift});
    PressKey(g, 'C', kCtrl);
    std::string expected;
    for (int r = 2; r <= 3; ++r) {
      for (int c = 0; c < 5; ++c) expected += (c ? "\t" : "") + g.GetCellEx(c, r);
      expected += "\r\n";
    }
    EXPECT_EQ(clipboard.AsText(), expected);
    EXPECT_NE(expected.find(oids[3]), std::string::npos);
    EXPECT_NE(expected.find(oids[0]), std::string::npos);
    m.Button2->Click();
  });
  engine::ShowTrapMonitor();
}

}  // namespace
