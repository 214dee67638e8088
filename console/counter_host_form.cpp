#include "console/counter_host_form.h"

#include <optional>

#include "console/items_manager_form.h"
#include "grid/smart_grid.h"
#include "kits/instrument_bar.h"
#include "kits/trend_chart.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/log.h"

namespace console {

TForm40* Form40 = nullptr;

namespace {

// The page file's progress cell.
constexpr vcl::TColor kPageFileBar = 0xFF0000;
constexpr vcl::TColor kPageFileBack = 0xFFFFFF;

}  // namespace

TForm40::TForm40(vcl::TComponent* owner, TForm2& manager,
                 std::unique_ptr<winapi::perf::CounterQuery> query)
    : vcl::TForm(owner), manager_(manager) {
  Form40 = this;
  vcl::TFormLoader loading(*this);
  SetName("");
  SetCaption("Form40");
  OnClose = [this](vcl::TObject*, vcl::TCloseAction& action) { FormClose(action); };
  SystemMonitor1 = new winadmin::TSystemMonitor(this, std::move(query));
  SystemMonitor1->SetName("SystemMonitor1");
  SystemMonitor1->SetManualUpdate(true);
  SystemMonitor1->OnSampleCollected = [this](winadmin::TSystemMonitor*) {
    SystemMonitor1SampleCollected();
  };
  manager_.bPerMon_form40 = true;
  loading.Finish();
}

TForm40::~TForm40() {
  // Only the host in use speaks for the manager: one closed earlier may be
  // freed after the next was made, or with the manager itself.
  if (Form40 != this) return;
  Form40 = nullptr;
  manager_.bPerMon_form40 = false;
}

void TForm40::FormClose(vcl::TCloseAction& action) {
  manager_.bPerMon_form40 = false;
  if (Form40 == this) Form40 = nullptr;
  // A hidden host would never be used again: free it.
  action = vcl::TCloseAction::caFree;
}

void TForm40::AddCounters(const std::string& system) {
  for (const char* suffix : kGaugeCounters) {
    try {
      // The page file's total is there only while this system swaps.
      SystemMonitor1->AddCounter(system + suffix, true);
    } catch (const winadmin::ESystemMonitorError& e) {
      rtl::log::warning(std::string("Items manager gauges: ") + e.what());
    }
  }
}

void TForm40::SystemMonitor1SampleCollected() {
  TForm2& m = manager_;
  const std::string system = m.Label24->Caption();
  // The value of the row's counter, found by its exact path; nothing while
  // the counter is missing or has no value yet.
  auto valueOf = [&](const char* suffix) -> std::optional<std::int64_t> {
    const std::string path = system + suffix;
    for (int i = 1; i <= SystemMonitor1->CounterCount(); ++i) {
      if (SystemMonitor1->CounterPath(i) != path) continue;
      if (std::optional<double> v = SystemMonitor1->CounterValue(i)) return rtl::Round(*v);
      return std::nullopt;
    }
    return std::nullopt;
  };
  auto text = [](std::int64_t v) { return rtl::IntToStr(v); };
  if (auto v = valueOf(kGaugeCounters[0])) {
    m.DravikTrend1->Add(static_cast<std::int32_t>(*v));
    m.Label14->SetCaption(text(*v));
    m.IvBar1->SetValue(static_cast<float>(*v));
  }
  if (auto v = valueOf(kGaugeCounters[1])) {
    m.DravikTrend2->Add(static_cast<std::int32_t>(*v));
    m.IvBar2->SetValue(static_cast<float>(*v));
  }
  if (auto v = valueOf(kGaugeCounters[2])) {
    m.Label44->SetCaption(text(*v / 1024) + "K");
    m.Label60->SetCaption(text(*v / 1024));
  }
  if (auto v = valueOf(kGaugeCounters[3])) m.Label48->SetCaption(text(*v));
  if (auto v = valueOf(kGaugeCounters[4])) m.Label53->SetCaption(text(*v));
  if (auto v = valueOf(kGaugeCounters[5])) m.Label54->SetCaption(text(*v));
  if (auto v = valueOf(kGaugeCounters[6])) m.Label52->SetCaption(text(*v));
  if (auto v = valueOf(kGaugeCounters[7])) m.Label61->SetCaption(text(*v / 1024));
  // The page file: the free share, from the used share as sampled.
  const std::string path = system + kGaugeCounters[8];
  for (int i = 1; i <= SystemMonitor1->CounterCount(); ++i) {
    if (SystemMonitor1->CounterPath(i) != path) continue;
    if (std::optional<double> used = SystemMonitor1->CounterValue(i)) {
      grid::TSmartGrid& g = *m.SmartGrid12;
      const int row = g.RowCount() - 1;
      g.SetCells(1, row, "% Page File Free");
      g.SetCells(2, row, text(rtl::Round(100.0 - *used)));
      g.AddProgress(2, row, kPageFileBar, kPageFileBack);
    }
    break;
  }
}

}  // namespace console
