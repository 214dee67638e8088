// Cells through the clipboard: the copied text, rich text of one cell,
// pasting with growth, the smart paste's fills and series, and the paste
// faults (sizes, LF-only texts, what counts as rich text).

#include <gtest/gtest.h>

#include "platform/runtime/convert.h"
#include "platform/vcl/clipboard.h"
#include "tests/grid/grid_test_support.h"

namespace {

using namespace grid;
using grid_test::column;
using grid_test::GridPtr;
using Texts = std::vector<std::string>;

void option(TSmartGrid& g, vcl::TGridOption o, bool on) {
  vcl::TGridOptions options = g.Options();
  if (on)
    options.Include(o);
  else
    options.Exclude(o);
  g.SetOptions(options);
}

// Three columns, one header row, rows "r<row>c<col>"; editing on.
void editable(TSmartGrid& g, int rows = 4, int cols = 3) {
  g.SetColCount(cols);
  g.SetRowCount(rows);
  g.SetFixedRows(1);
  g.SetFixedCols(0);
  option(g, vcl::TGridOption::goEditing, true);
  for (int r = 1; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      g.SetCellEx(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
}

void select(TSmartGrid& g, int left, int top, int right, int bottom) {
  g.SetSelection(vcl::TGridRect{left, top, right, bottom});
}

TEST(GridClipboard, CopiedText) {
  GridPtr g;
  editable(*g);
  g->CopyFunc(vcl::TGridRect{0, 1, 1, 2});
  EXPECT_EQ(vcl::Clipboard()->AsText(), "r1c0\tr1c1\r\nr2c0\tr2c1\r\n");
  g->CopyFunc(vcl::TGridRect{0, 1, 1, 1});
  EXPECT_EQ(vcl::Clipboard()->AsText(), "r1c0\tr1c1");
  // Tags stay unless CopyHTMLTagsToClipboard is cleared.
  g->SetCellEx(0, 1, "<b>x</b>");
  g->CopyFunc(vcl::TGridRect{0, 1, 0, 1});
  EXPECT_EQ(vcl::Clipboard()->AsText(), "<b>x</b>");
  g->Navigation()->CopyHTMLTagsToClipboard = false;
  g->CopyFunc(vcl::TGridRect{0, 1, 0, 1});
  EXPECT_EQ(vcl::Clipboard()->AsText(), "x");
  // Disjunct rows: only the marked ones.
  g->MouseActions()->DisjunctRowSelect = true;
  g->SetRowSelect(3, true);
  select(*g, 0, 1, 2, 1);
  g->CopySelectionToClipboard();
  EXPECT_EQ(vcl::Clipboard()->AsText(), "r3c0\tr3c1\tr3c2\r\n");
  EXPECT_EQ(g->SelectedText(), "r3c0\tr3c1\tr3c2\r\n");
}

TEST(GridClipboard, MultiLineCellsQuotedForSpreadsheetsRoundTrip) {
  GridPtr g;
  editable(*g);
  g->Multilinecells = true;
  g->ExcelClipboardFormat = true;
  g->SetCellEx(0, 1, "one\r\ntwo");
  g->CopyFunc(vcl::TGridRect{0, 1, 1, 1});
  EXPECT_EQ(vcl::Clipboard()->AsText(), "\"one\ntwo\"\tr1c1");
  g->PasteFunc(0, 2);
  EXPECT_EQ(g->GetCellEx(0, 2), "one\r\ntwo");
  EXPECT_EQ(g->GetCellEx(1, 2), "r1c1");
  // The quoted field alone, as a single copied cell gives it.
  g->PasteText(2, 3, "\"a\nb\"");
  EXPECT_EQ(g->GetCellEx(2, 3), "a\r\nb");
}

TEST(GridClipboard, PasteGrowsAsAllowed) {
  for (bool grow : {true, false}) {
    GridPtr g;
    editable(*g);
    g->Navigation()->AllowClipboardRowGrow = grow;
    g->Navigation()->AllowClipboardColGrow = grow;
    const int count = g->PasteText(2, 3, "a\tx\r\nb\r\nc\r\n");
    EXPECT_EQ(count, 5);  // four fields and the empty rest
    EXPECT_EQ(g->RowCount(), grow ? 6 : 4);
    EXPECT_EQ(g->ColCount(), grow ? 4 : 3);
    EXPECT_EQ(g->GetCellEx(2, 3), "a");
    if (grow) {
      EXPECT_EQ(g->GetCellEx(3, 3), "x");
      EXPECT_EQ(column(*g, 2).back(), "c");
    }
  }
  GridPtr g;
  editable(*g);
  option(*g, vcl::TGridOption::goEditing, false);
  EXPECT_EQ(g->PasteText(0, 1, "z"), 0);
  EXPECT_EQ(g->GetCellEx(0, 1), "r1c0");
  g->Navigation()->AllowClipboardAlways = true;
  EXPECT_EQ(g->PasteText(0, 1, "z"), 1);
  EXPECT_EQ(g->GetCellEx(0, 1), "z");
  EXPECT_EQ(g->PasteText(-1, 1, "z"), 0);
}

// Other programs end lines with LF alone: each LF ends a line, except
// inside a quoted spreadsheet field.
TEST(GridClipboard, LineFeedOnlyTextsEndLinesAtEachLineFeed) {
  GridPtr g;
  editable(*g);
  g->PasteText(0, 1, "x\ty\nz\tw\n");
  EXPECT_EQ(g->GetCellEx(0, 1), "x");
  EXPECT_EQ(g->GetCellEx(1, 1), "y");
  EXPECT_EQ(g->GetCellEx(0, 2), "z");
  EXPECT_EQ(g->GetCellEx(1, 2), "w");
  EXPECT_EQ(g->PasteSize("x\ty\nz\tw\n"), (vcl::TPoint{2, 2}));
  g->ExcelClipboardFormat = true;
  g->PasteText(0, 1, "\"p\nq\"\tr\ns\n");
  EXPECT_EQ(g->GetCellEx(0, 1), "p\r\nq");
  EXPECT_EQ(g->GetCellEx(1, 1), "r");
  EXPECT_EQ(g->GetCellEx(0, 2), "s");
}

TEST(GridClipboard, PasteSizes) {
  struct Case {
    std::string text;
    vcl::TPoint size;
  };
  const Case cases[] = {
      {"a\tb\r\nc", {2, 1}}, {"7", {1, 1}},         {"7\r\n", {1, 1}},
      {"1\r\n3\r\n", {1, 2}}, {"1\t3\r\n", {2, 1}}, {"a\tb\tc", {3, 1}},
  };
  GridPtr g;
  for (const Case& c : cases) EXPECT_EQ(g->PasteSize(c.text), c.size) << c.text;
}

TEST(GridClipboard, SmartPasteFillsAndSeries) {
  rtl::TFormatSettings saved = rtl::FormatSettings;
  struct Case {
    std::string clip;
    vcl::TGridRect selection;
    Texts column0;  // rows 1..5 of column 0 afterwards
  };
  const Case cases[] = {
      {"7\r\n", {0, 1, 1, 3}, {"7", "7", "7", "r4c0", "r5c0"}},
      {"1\r\n3\r\n", {0, 1, 0, 5}, {"1", "3", "5", "7", "9"}},
      {"1.5\r\n2\r\n", {0, 1, 0, 4}, {"1.50", "2.00", "2.50", "3.00", "r5c0"}},
      {"31/01/2003\r\n28/02/2003\r\n", {0, 1, 0, 3},
       {"31/01/2003", "28/02/2003", "28/03/2003", "r4c0", "r5c0"}},
      {"15/01/2003\r\n15/02/2003\r\n", {0, 1, 0, 3},
       {"15/01/2003", "15/02/2003", "15/03/2003", "r4c0", "r5c0"}},
      // Three cells of a row from this grid: pasted, no series.
      {"1\t3\t9", {0, 1, 0, 3}, {"1", "r2c0", "r3c0", "r4c0", "r5c0"}},
      // Two values of a row into a column: no series either.
      {"1\t3", {0, 1, 0, 3}, {"1", "r2c0", "r3c0", "r4c0", "r5c0"}},
  };
  for (const Case& c : cases) {
    GridPtr g;
    editable(*g, 6, 3);
    g->Navigation()->AllowSmartClipboard = true;
    option(*g, vcl::TGridOption::goRangeSelect, true);
    vcl::Clipboard()->SetAsText(c.clip);
    select(*g, c.selection.Left, c.selection.Top, c.selection.Right, c.selection.Bottom);
    g->PasteSelectionFromClipboard();
    Texts got = column(*g, 0);
    EXPECT_EQ(Texts(got.begin() + 1, got.end()), c.column0) << c.clip;
    if (c.clip == "7\r\n") {
      EXPECT_EQ(g->GetCellEx(1, 3), "7");
    }
  }
  // Along a single row.
  GridPtr g;
  editable(*g, 3, 4);
  g->Navigation()->AllowSmartClipboard = true;
  vcl::Clipboard()->SetAsText("10\t20");
  select(*g, 0, 1, 3, 1);
  g->PasteSelectionFromClipboard();
  EXPECT_EQ(g->GetCellEx(3, 1), "40");
  rtl::FormatSettings = saved;
}

// Rich text goes with a single rich cell only, and only a text of the
// rich-text type is read as one.
TEST(GridClipboard, RichTextOfOneCellOnly) {
  GridPtr g;
  editable(*g);
  g->Navigation()->AllowRTFClipboard = true;
  const std::string rtf = "{\\rtf1\\ansi {\\b bold}}";
  g->SetCellEx(0, 1, rtf);
  g->SetCellEx(1, 1, "x {\\y}");
  int converted = 0;
  g->RichTextToPlain = [&](const std::string&) {
    ++converted;
    return std::string("bold");
  };
  g->CopyFunc(vcl::TGridRect{0, 1, 1, 1});
  EXPECT_FALSE(vcl::Clipboard()->HasRichText());
  EXPECT_EQ(vcl::Clipboard()->AsText(), "bold\tx {\\y}");
  EXPECT_EQ(converted, 1);
  g->CopyFunc(vcl::TGridRect{0, 1, 0, 1});
  EXPECT_EQ(vcl::Clipboard()->AsRichText(), rtf);
  g->CopyFunc(vcl::TGridRect{1, 1, 1, 1});
  EXPECT_FALSE(vcl::Clipboard()->HasRichText());
  // A paste prefers rich text and puts it into the one cell.
  vcl::Clipboard()->SetFormats({{"text/plain", "a\tb"}, {"application/rtf", rtf}});
  select(*g, 0, 2, 0, 2);
  g->PasteSelectionFromClipboard();
  EXPECT_EQ(g->GetCellEx(0, 2), rtf);
  EXPECT_EQ(g->GetCellEx(1, 2), "r2c1");
  g->Navigation()->AllowRTFClipboard = false;
  g->PasteSelectionFromClipboard();
  EXPECT_EQ(g->GetCellEx(1, 2), "b");
}

TEST(GridClipboard, CutEmptiesEditableCells) {
  GridPtr g;
  editable(*g);
  g->OnCanEditCell = [](vcl::TObject*, int row, int col, bool& canEdit) {
    canEdit = !(row == 1 && col == 1);
  };
  select(*g, 0, 1, 1, 1);
  g->CutSelectionToClipboard();
  EXPECT_EQ(vcl::Clipboard()->AsText(), "r1c0\tr1c1");
  EXPECT_EQ(g->GetCellEx(0, 1), "");
  EXPECT_EQ(g->GetCellEx(1, 1), "r1c1");
}

}  // namespace
