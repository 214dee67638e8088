// One Down-arrow step with its repaint in grids of 10,000, 100,000 and
// 500,000 rows, as the user's key reaches the widget (a key event, then the
// paint Qt asks for), against a QTableView of the same rows and size: the GUI
// thread's CPU time of each step. The steps go down from the top, so most of
// them move the current cell within the view and some scroll it. A step
// should cost what the rows in view cost, whatever the grid holds.

#include <benchmark/benchmark.h>

#include <time.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <cstdlib>
#include <string>

#include "grid/smart_grid.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"

namespace {

constexpr int kCols = 6;

void ensureApplication() {
  static int argc = 1;
  static char name[] = "grid_arrow_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto* a = new QApplication(argc, argv);
    vcl::Application->Initialize();
    return a;
  }();
  (void)app;
}

// The rows of each case; the CPU time of 2000 steps each.
void rowCounts(benchmark::internal::Benchmark* b) {
  b->Arg(10000)->Arg(100000)->Arg(500000)->UseManualTime()->Iterations(2000);
  b->Unit(benchmark::kMillisecond);
}

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A Down key through the widget, then the repaint it asked for; the CPU
// seconds the GUI thread spent.
double step(QWidget* view) {
  const double start = threadSeconds();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(view, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(view, &release);
  QApplication::processEvents();
  return threadSeconds() - start;
}

void BM_SmartGridArrowStep(benchmark::State& state) {
  ensureApplication();
  const int rows = static_cast<int>(state.range(0));
  auto* form = new vcl::TForm(vcl::Application);
  form->SetBounds(0, 0, 660, 480);
  auto* g = new grid::TSmartGrid(form);
  g->SetParent(form);
  g->SetAlign(vcl::TAlign::alClient);
  g->BeginUpdate();
  g->SetColCount(kCols);
  g->SetRowCount(rows + 1);
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c < kCols; ++c)
      g->SetCellEx(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
  g->EndUpdate();
  form->Show();
  g->SetFocus();
  QApplication::processEvents();
  QWidget* view = g->View();
  for (auto _ : state) state.SetIterationTime(step(view));
  state.counters["Row"] = g->Row();
  form->Free();
  QApplication::processEvents();
}
BENCHMARK(BM_SmartGridArrowStep)->Apply(rowCounts);

class Rows : public QAbstractTableModel {
 public:
  explicit Rows(int rows) : rows_(rows) {}
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : kCols;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return QString("r%1c%2").arg(index.row() + 1).arg(index.column());
  }

 private:
  int rows_;
};

void BM_QTableViewArrowStep(benchmark::State& state) {
  ensureApplication();
  Rows model(static_cast<int>(state.range(0)));
  QTableView view;
  view.setModel(&model);
  view.resize(660, 480);
  view.horizontalHeader()->setDefaultSectionSize(64);
  view.verticalHeader()->setDefaultSectionSize(24);
  view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view.show();
  view.setFocus();
  view.setCurrentIndex(model.index(0, 1));
  QApplication::processEvents();
  for (auto _ : state) state.SetIterationTime(step(&view));
  state.counters["Row"] = view.currentIndex().row();
}
BENCHMARK(BM_QTableViewArrowStep)->Apply(rowCounts);

}  // namespace
