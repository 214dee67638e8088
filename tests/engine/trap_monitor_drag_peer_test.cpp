// Traps sent with net-snmp's snmptrap reach the trap monitor's list; two of
// them, selected with the mouse, are dragged out of it to another program
// (the drag service of the test, which records the offer): their rows go
// as lines of TAB-separated fields ending in CR LF.

#include <gtest/gtest.h>

#include <QMimeData>
#include <string>

#include "grid/grid_drag_drop.h"
#include "platform/vcl/ole_drag.h"
#include "tests/engine/trap_listener_fixture.h"

namespace {

struct RecordingDragService : vcl::TOleDragService {
  std::string text;
  int okEffects = 0, calls = 0;
  int Exec(std::unique_ptr<QMimeData> data, int ok, QWidget*) override {
    ++calls;
    text = data->data(grid::kMimeText).toStdString();
    okEffects = ok;
    return vcl::DROPEFFECT_COPY;
  }
};

class TrapMonitorDrag : public engine_testing::TrapListenerProgram {
 protected:
  void SetUp() override {
    TrapListenerProgram::SetUp();
    startTrapMonitoring();
    vcl::SetOleDragService(&service);
  }
  void TearDown() override {
    vcl::SetOleDragService(nullptr);
    TrapListenerProgram::TearDown();
  }
  RecordingDragService service;
};

TEST_F(TrapMonitorDrag, TwoSelectedTrapsDraggedOutAsLinesOfFields) {
  ExpectModal([&](vcl::TCustomForm&) {
    engine::TForm28& m = *engine::Form28;
    grid::TSmartGrid& g = *m.SmartGrid1;
    g.DragDropSettings()->OleDropSource = true;
    m.Button1->Click();  // listening
    sendTrap("public", "1.3.6.1.4.1.9.9.41.7", "3");
    sendTrap("monitor", "1.3.6.1.4.1.2021.251", "12");
    ASSERT_TRUE(PumpUntil([&] { return g.RowCount() == 3 && !g.GetCellEx(4, 2).empty(); }));

    // Selected from the second trap's last field to the first trap's first.
    const vcl::TRect from = g.CellRect(4, 2), to = g.CellRect(0, 1);
    DragTo(g, from.Left + 5, from.Top + 5, to.Left + 5, to.Top + 5);
    ASSERT_EQ(g.Selection(), (vcl::TGridRect{0, 1, 4, 2}));
    // Pressed inside the selection and moved: the drag out.
    const vcl::TRect cell = g.CellRect(2, 1);
    PressAt(g, cell.Left + 5, cell.Top + 5);
    MoveTo(g, cell.Left + 20, cell.Top + 5, true);
    ReleaseAt(g, cell.Left + 20, cell.Top + 5);

    ASSERT_EQ(service.calls, 1);
    EXPECT_EQ(service.okEffects, vcl::DROPEFFECT_COPY | vcl::DROPEFFECT_MOVE);
    std::string expected;
    for (int r = 1; r <= 2; ++r)
      expected += g.GetCellEx(0, r) + "\t" + g.GetCellEx(1, r) + "\t" + g.GetCellEx(2, r) + "\t" +
                  g.GetCellEx(3, r) + "\t" + g.GetCellEx(4, r) + "\r\n";
    EXPECT_EQ(service.text, expected);
    const std::string tail1 = "\t127.0.0.1\tpublic\t1.3.6.1.4.1.9.9.41.7\t3\r\n";
    const std::string tail2 = "\t127.0.0.1\tmonitor\t1.3.6.1.4.1.2021.251\t12\r\n";
    EXPECT_NE(service.text.find(tail1), std::string::npos) << service.text;
    EXPECT_NE(service.text.find(tail2), std::string::npos) << service.text;
    // A copy leaves the traps in the list.
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.GetCellEx(2, 2), "monitor");
    m.Button2->Click();
  });
  engine::ShowTrapMonitor();
}

}  // namespace
