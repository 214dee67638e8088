// What painting costs beside Qt's own widgets: repainting an 800 x 600 grid
// of text cells against a QTableWidget rendering the same cells, and one
// mini-HTML cell against QTextDocument drawing the same markup.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableWidget>
#include <QTextDocument>
#include <cstdlib>
#include <string>

#include "grid/mini_html.h"
#include "grid/smart_grid.h"
#include "platform/vcl/canvas.h"

namespace {

// Compares painting costs in two pairs: a whole grid of text cells against QTableWidget, and a
// single marked-up cell against QTextDocument. The grid is painted by calling Paint directly,
// while the Qt table is rendered into an image, so no event loop takes part in either. Images,
// canvas and widgets are set up before the timed loops; what is built inside them, such as the
// painters and the text document, counts towards the figure.
constexpr int kCols = 8;
constexpr int kRows = 40;

void ensureApplication() {
  static int argc = 1;
  static char name[] = "grid_paint_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  (void)app;
}

std::string cellText(int c, int r) { return "trap " + std::to_string(r) + "." + std::to_string(c); }

// The using declarations make Paint callable from the benchmark and take over the base
// constructors; nothing else changes.
struct PaintedGrid : grid::TSmartGrid {
  using grid::TSmartGrid::Paint;
  using grid::TSmartGrid::TSmartGrid;
};

void BM_SmartGridRepaint(benchmark::State& state) {
  ensureApplication();
  auto* g = new PaintedGrid(nullptr);
  g->SetBounds(0, 0, 800, 600);
  g->SetColCount(kCols);
  g->SetRowCount(kRows);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) g->SetCellEx(c, r, cellText(c, r));
  for (auto _ : state) g->Paint();
  g->Free();
}
BENCHMARK(BM_SmartGridRepaint)->Unit(benchmark::kMillisecond);

void BM_QTableWidgetRender(benchmark::State& state) {
  ensureApplication();
  QTableWidget w(kRows, kCols);
  w.resize(800, 600);
  // With sections of 64 by 24, the 8 columns take 512 of the 800 pixels, while the 40 rows would
  // need 960 of the 600, so only the upper rows are in view.
  w.horizontalHeader()->setDefaultSectionSize(64);
  w.verticalHeader()->setDefaultSectionSize(24);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      w.setItem(r, c, new QTableWidgetItem(QString::fromStdString(cellText(c, r))));
  QImage image(800, 600, QImage::Format_RGB32);
  for (auto _ : state) {
    // Made anew in each pass and ended at the close of the scope, so its setup is part of the
    // time.
    QPainter p(&image);
    w.render(&p);
  }
}
BENCHMARK(BM_QTableWidgetRender)->Unit(benchmark::kMillisecond);

const char* kMarkup =
    "<B>Trap</B> from <FONT COLOR=\"clred\">10.0.0.7</FONT>: link <A HREF=\"https://x\">down</A> "
    "on <I>eth0</I><BR>uptime <U>12 days</U>";

void BM_MiniHtmlCell(benchmark::State& state) {
  ensureApplication();
  // The canvas below draws into this image, so the image is declared first and destroyed last.
  QImage image(300, 60, QImage::Format_RGB32);
  vcl::TCanvas canvas(&image);
  canvas.Font()->SetName("Arial");
  canvas.Font()->SetSize(8);
  grid::THTMLDrawParams p;
  p.Text = kMarkup;
  p.Rect = vcl::Rect(0, 0, 300, 60);
  grid::THTMLDrawResult r;
  for (auto _ : state) grid::HTMLDrawEx(&canvas, p, r);
}
BENCHMARK(BM_MiniHtmlCell)->Unit(benchmark::kMicrosecond);

void BM_QTextDocumentCell(benchmark::State& state) {
  ensureApplication();
  QImage image(300, 60, QImage::Format_RGB32);
  // Shows the same words and styles as kMarkup; only the colour name differs, "red" being the one
  // Qt's HTML knows.
  const QString html = QStringLiteral(
      "<b>Trap</b> from <font color=\"red\">10.0.0.7</font>: link <a href=\"https://x\">down</a> "
      "on <i>eth0</i><br>uptime <u>12 days</u>");
  for (auto _ : state) {
    // Built per cell, as a cell's markup changes between paints.
    QTextDocument doc;
    doc.setHtml(html);
    // Sets the width at which lines wrap; without it the text would be laid out with no regard to
    // the cell's 300 pixels.
    doc.setTextWidth(300);
    QPainter p(&image);
    doc.drawContents(&p, QRectF(0, 0, 300, 60));
  }
}
BENCHMARK(BM_QTextDocumentCell)->Unit(benchmark::kMicrosecond);

}  // namespace
