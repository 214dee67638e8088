// The grid's rich text control: a shown one draws its runs (bold, the
// colour table's red) and follows the user's edits; the grid's hidden one
// carries cells in and out (CellToRich, RichToCell) and measures them.

#include <gtest/gtest.h>

#include <QImage>
#include <QTextCursor>
#include <QTextEdit>

#include "grid/smart_rich_edit.h"
#include "tests/grid/grid_form_fixture.h"

namespace {

using grid_test::GridOnForm;
using SmartRichEdit = GridOnForm;

constexpr const char* kRich =
    "{\\rtf1{\\fonttbl{\\f0 Tahoma;}}{\\colortbl;\\red255\\green0\\blue0;}"
    "\\f0\\fs20 plain {\\b bold} {\\cf1 red}\\par second line}";

TEST_F(SmartRichEdit, ShownControlDrawsRunsAndFollowsEdits) {
  auto* edit = new grid::TSmartRichEdit(form);
  edit->SetParent(form);
  edit->SetBounds(10, 296, 300, 60);
  g->SetHeight(290);
  edit->LoadRichText(kRich);
  ProcessMessages();
  EXPECT_EQ(edit->PlainText(), "plain bold red\r\nsecond line");
  EXPECT_GT(edit->ReqWidth(), 0);
  EXPECT_GT(edit->ReqHeight(), 0);

  const auto png = RenderToPng(*form, "smart_rich_edit");
  ASSERT_FALSE(png.empty());
  const QImage shot(QString::fromStdString(png.string()));
  int red = 0;
  for (int y = 296; y < 356; ++y)
    for (int x = 10; x < 310; ++x) {
      const QColor c = shot.pixelColor(x, y);
      red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
    }
  EXPECT_GT(red, 10);

  // The user's typing reaches the content, runs and all.
  auto* view = qobject_cast<QTextEdit*>(edit->View());
  ASSERT_NE(view, nullptr);
  QTextCursor cursor(view->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QStringLiteral(" é"));
  EXPECT_EQ(edit->PlainText(), "plain bold red\r\nsecond line é");
  const grid::rtf::TRichDocument back = grid::rtf::ReadRTF(edit->RichText());
  ASSERT_EQ(back.Paragraphs.size(), 2u);
  bool boldRun = false;
  for (const auto& run : back.Paragraphs[0].Runs) boldRun |= run.Bold && run.Text == "bold";
  EXPECT_TRUE(boldRun);
}

TEST_F(SmartRichEdit, HiddenControlCarriesAndMeasuresCells) {
  grid::TSmartRichEdit* hidden = g->RichEdit();
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->Visible());
  EXPECT_EQ(hidden->Grid(), g);

  g->SetCellEx(1, 1, kRich);
  g->CellToRich(1, 1, hidden);
  EXPECT_EQ(hidden->PlainText(), "plain bold red\r\nsecond line");
  g->RichToCell(2, 1, hidden);
  EXPECT_EQ(grid::rtf::RTFToPlainText(g->GetCellEx(2, 1)), "plain bold red\r\nsecond line");
  EXPECT_EQ(grid::rtf::WriteRTF(grid::rtf::ReadRTF(g->GetCellEx(2, 1))),
            grid::rtf::WriteRTF(grid::rtf::ReadRTF(kRich)));

  // A plain cell loads as its lines, an empty one empties the control.
  g->SetCellEx(3, 1, "one\r\ntwo");
  g->CellToRich(3, 1, hidden);
  EXPECT_EQ(hidden->PlainText(), "one\r\ntwo");
  g->SetCellEx(3, 2, "");
  g->CellToRich(3, 2, hidden);
  EXPECT_EQ(hidden->PlainText(), "");

  // The grid measures a rich cell by the size the hidden control asks for.
  const vcl::TSize size = g->GetCellTextSize(1, 1);
  EXPECT_EQ(size.cx, hidden->ReqWidth());
  EXPECT_EQ(size.cy, hidden->ReqHeight());
  g->SetCellEx(1, 2, "{\\rtf1\\fs20 plain bold red}");
  EXPECT_GT(size.cy, g->GetCellTextSize(1, 2).cy);
  // Locked, it asks for nothing new.
  const int before = hidden->ReqHeight();
  hidden->Lock();
  hidden->LoadRichText("{\\rtf1\\fs96 huge}");
  EXPECT_EQ(hidden->ReqHeight(), before);
  hidden->Unlock();
}

}  // namespace
