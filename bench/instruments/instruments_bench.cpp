// What the instruments cost: 1,000 new values of the items manager's 37 x 79
// LED bar (each redraws the bar area only) beside 1,000 full paints of it,
// and one paint of a 290 x 104 history chart beside QPainter drawing the
// same grid and line into a QImage.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <vector>

#include "kits/instrument_bar.h"
#include "kits/trend_chart.h"

namespace {

// Measures the bar and the trend chart by driving them directly, without a window or event loop.
// The bar is timed in two ways from the same setup, once by changing its value and once by
// repainting it whole, so the two figures show what a value change saves. The chart is timed
// against a hand-written QPainter drawing fed with the same history() values. Each benchmark makes
// sure the one QGuiApplication exists before it creates an instrument or paints.
void ensureApplication() {
  static int argc = 1;
  static char name[] = "instruments_bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

// Opens Paint to the benchmarks, which call it themselves, and takes over the base constructors.
struct Bar : kits::TIvBar {
  using kits::TIvBar::Paint;
  using kits::TIvBar::TIvBar;
};

struct Trend : kits::TDravikTrend {
  using kits::TDravikTrend::Paint;
  using kits::TDravikTrend::TDravikTrend;
};

// The items manager's CPU bar, painted once.
Bar* itemsManagerBar() {
  auto* bar = new Bar(nullptr);
  bar->SetBounds(0, 0, 37, 79);
  kits::TBarSettings* s = bar->BarSettings();
  s->SetStyle(kits::TBarStyle::bsLED_Bar);
  s->SetOptions({});
  for (kits::TIvSBevel* bevel : {bar->BevelOuter(), s->Bevel()}) {
    bevel->SetStyle(kits::TBevelStyle::bsLowered);
    bevel->SetWidth(0);
    bevel->SetSpacing(0);
  }
  s->SetminWidth(25);
  s->SetminHeight(12);
  s->SetBkColor(vcl::clBlack);
  bar->SetHintOptions({});
  // Done before any timing, so the first timed SetValue meets a bar that has already been drawn.
  bar->Paint();
  return bar;
}

void BM_BarThousandValues(benchmark::State& state) {
  ensureApplication();
  Bar* bar = itemsManagerBar();
  // Runs on across iterations, cycling through 0 to 100, so each value differs from the one set
  // before it.
  int v = 0;
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) bar->SetValue(static_cast<float>(v++ % 101));
  bar->Free();
}
BENCHMARK(BM_BarThousandValues)->Unit(benchmark::kMillisecond);

void BM_BarThousandFullPaints(benchmark::State& state) {
  ensureApplication();
  Bar* bar = itemsManagerBar();
  bar->SetValue(50);
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) bar->Paint();
  bar->Free();
}
BENCHMARK(BM_BarThousandFullPaints)->Unit(benchmark::kMillisecond);

std::vector<int> history() {
  std::vector<int> values;
  // Gives 20, 57, 34 and so on, all between 20 and 79, jumping up and down so that the line is not
  // flat.
  for (int i = 0; i < 40; ++i) values.push_back(20 + (i * 37) % 60);
  return values;
}

void BM_TrendPaint(benchmark::State& state) {
  ensureApplication();
  auto* trend = new Trend(nullptr);
  trend->SetBounds(0, 0, 290, 104);
  // One division for each of the 40 values, as in the step of the QPainter version.
  trend->SetDivisions(40);
  trend->SetStyle(kits::TTrendStyle::tsLine);
  trend->SetColor(vcl::clLime);
  trend->SetBackGroundColor(vcl::clBlack);
  trend->SetGridColor(vcl::clGreen);
  for (int v : history()) trend->Add(v);
  for (auto _ : state) trend->Paint();
  trend->Free();
}
BENCHMARK(BM_TrendPaint)->Unit(benchmark::kMicrosecond);

// The same grid (every 10 pixels from the right, every 10 percent) and line.
void BM_QPainterTrend(benchmark::State& state) {
  ensureApplication();
  const int w = 290, h = 104;
  const std::vector<int> values = history();
  // The 284 pixels left after a 6-pixel margin, over 40 values: 7.1 pixels each.
  const double step = (w - 6.0) / 40;
  QImage image(w, h, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::black);
    QPainter p(&image);
    p.setPen(QColor(0, 128, 0));
    // Draws 28 lines, from x = 280 down to x = 10.
    for (int e = 10; e < w; e += 10) p.drawLine(w - e, 0, w - e, h - 2);
    for (int v = 10; v < 100; v += 10) {
      // Measured from the bottom and rounded: 10 percent is 10.4 pixels, rounded to 10, so y is
      // 94.
      const int y = h - static_cast<int>(v * h / 100.0 + 0.5);
      p.drawLine(0, y, w - 2, y);
    }
    QPolygon line;
    // The first value, 20, lands at x = 7 and y = 82: 20 * 98 / 100 is 19 in whole numbers, plus
    // 3, taken from 104.
    for (int i = 0; i < 40; ++i)
      line << QPoint(static_cast<int>(3 + i * step + 4 + 0.5), h - (values[i] * (h - 6) / 100 + 3));
    p.setPen(QColor(0, 255, 0));
    p.drawPolyline(line);
    // Finishes the painting before the image's pixels are asked for.
    p.end();
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_QPainterTrend)->Unit(benchmark::kMicrosecond);

}  // namespace
