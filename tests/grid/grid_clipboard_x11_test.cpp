// The grid's clipboard on a desktop of the test's own (Qt's xcb platform,
// the keys typed through the X server) against xclip: what Ctrl+C offers
// other programs, and what Ctrl+V takes from them (LF-only text, rich text).

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <string>

#include "tests/grid/grid_on_x.h"

namespace {

class ClipboardOnX : public grid_test::GridOnX {
 protected:
  void SetUp() override {
    GridOnX::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    g->SetRowCount(3);
    g->SetColCount(3);
    vcl::TGridOptions options = g->Options();
    options.Include(vcl::TGridOption::goRowSelect);
    options.Include(vcl::TGridOption::goRangeSelect);
    g->SetOptions(options);
    g->Navigation()->AllowClipboardShortCuts = true;
    g->Navigation()->AllowClipboardAlways = true;
  }

  // xclip with these arguments (and input), the main loop running so that
  // this program can answer for the selection it owns; its output.
  std::string xclip(const QStringList& args, const std::string& input = {}) {
    QProcess p;
    p.start("/usr/bin/xclip", args);
    if (!p.waitForStarted(5000)) return "<no xclip>";
    if (!input.empty()) p.write(input.data(), static_cast<qint64>(input.size()));
    p.closeWriteChannel();
    PumpUntil([&] { return p.state() == QProcess::NotRunning || p.waitForFinished(10); }, 10000);
    return p.readAllStandardOutput().toStdString();
  }
  std::string read(const char* target) {
    return xclip({"-o", "-selection", "clipboard", "-t", target});
  }
  void offer(const char* target, const std::string& data) {
    xclip({"-i", "-selection", "clipboard", "-t", target}, data);
    // xclip stays behind as the owner; Qt learns of the new owner by event.
    PumpUntil([] { return false; }, 300);
  }
  // One cell selected by a click (rows are no longer selected whole).
  void selectCell(int col, int row) {
    vcl::TGridOptions options = g->Options();
    options.Exclude(vcl::TGridOption::goRowSelect);
    g->SetOptions(options);
    click(col, row);
  }
};

TEST_F(ClipboardOnX, CopiedCellsReachOtherProgramsAsCrLfText) {
  click(2, 2);
  key("ctrl+a");
  key("ctrl+c");
  EXPECT_EQ(read("text/plain"), "r1c1\tr1c2\r\nr2c1\tr2c2\r\n");
  EXPECT_EQ(read("TARGETS").find("text/rtf"), std::string::npos);

  // One rich cell offers its rich text too.
  g->Navigation()->AllowRTFClipboard = true;
  g->SetCellEx(1, 1, "{\\rtf1 {\\b bold}}");
  selectCell(1, 1);
  key("ctrl+c");
  EXPECT_NE(read("TARGETS").find("text/rtf"), std::string::npos);
  EXPECT_EQ(read("text/rtf"), "{\\rtf1 {\\b bold}}");
  EXPECT_EQ(read("text/plain"), "bold");
}

TEST_F(ClipboardOnX, PastedTextOfOtherProgramsFillsRows) {
  offer("UTF8_STRING", "x\ty\nz\tw\n");
  selectCell(1, 1);
  key("ctrl+v");
  EXPECT_EQ(g->GetCellEx(1, 1), "x");
  EXPECT_EQ(g->GetCellEx(2, 1), "y");
  EXPECT_EQ(g->GetCellEx(1, 2), "z");
  EXPECT_EQ(g->GetCellEx(2, 2), "w");
  EXPECT_EQ(g->RowCount(), 3);
}

TEST_F(ClipboardOnX, PastedRichTextLandsInTheCell) {
  const std::string rtf = "{\\rtf1\\ansi {\\b bold} caf\\'e9}";
  offer("text/rtf", rtf);
  g->Navigation()->AllowRTFClipboard = true;
  selectCell(2, 2);
  key("ctrl+v");
  EXPECT_EQ(g->GetCellEx(2, 2), rtf);
  EXPECT_EQ(g->GetCellEx(1, 2), "r2c1");
}

}  // namespace
