// The Details tab's gauges and their counter host: per-sample values of a
// model server, the conversions of each counter, the switch-off, and this
// computer's own counters against the system tools.

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>

#include "grid/smart_grid.h"
#include "kits/instrument_bar.h"
#include "kits/trend_chart.h"
#include "platform/winapi/counter_query.h"
#include "tests/console/items_manager_fixture.h"

namespace console_testing {
namespace {

using console::Form40;
using console::TForm2;
using Json = testing_support::WinHostModel::Json;

// The output of a shell command.
std::string shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

class ItemsManagerGauges : public ItemsManagerProgram {
 protected:
  void SetUp() override {
    ItemsManagerProgram::SetUp();
    // Per sample: the first is taken when the counters are added.
    Json& srv = model.host("SRV1");
    srv["remote_registry"] = true;
    srv["performance"] = {
        {"objects",
         {{{"name", "Processor"},
           {"counters", {{{"name", "% Processor Time"}, {"value", 0}}}},
           {"instances",
            {{{"name", "_Total"}, {"values", {{"% Processor Time", {0, 42, 57}}}}}}}},
          {{"name", "Memory"},
           {"counters",
            {{{"name", "% Committed Bytes In Use"}, {"values", {0, 30, 35}}},
             {{"name", "Committed Bytes"}, {"values", {0, 1048575, 1048576}}},
             {{"name", "Available KBytes"}, {"values", {0, 2048, 4096}}},
             {{"name", "Commit Limit"}, {"values", {0, 4194303, 4194304}}}}}},
          {{"name", "Process"},
           {"counters", {{{"name", "Handle Count"}, {"value", 0}}, {{"name", "Thread Count"}, {"value", 0}}}},
           {"instances",
            {{{"name", "_Total"},
              {"values", {{"Handle Count", {0, 900, 901}}, {"Thread Count", {0, 120, 121}}}}}}}},
          // No "System" object: its path is refused and its label keeps "-".
          {{"name", "Paging File"},
           {"counters", {{{"name", "% Usage"}, {"value", 0}}}},
           {"instances", {{{"name", "_Total"}, {"values", {{"% Usage", {0, 37, 40}}}}}}}}}}};
    model.write();
  }

  static std::vector<int> trend(const kits::TDravikTrend& t) {
    std::vector<int> v;
    for (int i = 0; i < t.Divisions(); ++i) v.push_back(t.Vals(i));
    return v;
  }
};

TEST_F(ItemsManagerGauges, PerSampleValuesThenSwitchedOff) {
  TForm2& f = openSystem();
  f.CheckBox5->SetChecked(true);
  ASSERT_NE(Form40, nullptr);
  EXPECT_TRUE(f.bPerMon_form40);
  EXPECT_TRUE(Form40->SystemMonitor1->ManualUpdate());
  EXPECT_TRUE(f.Timer2->Enabled());
  EXPECT_EQ(Form40->SystemMonitor1->CounterCount(), 8);  // all but the System object's
  EXPECT_EQ(f.SmartGrid12->RowCount(), 2);
  EXPECT_THAT(LogTexts(), ::testing::Contains(::testing::HasSubstr(
                              "Unable to add the counter \\\\SRV1\\System\\Processes")));

  f.Timer2->SetEnabled(false);  // the test ticks it
  f.Timer2Timer();
  EXPECT_EQ(f.Label14->Caption(), "42");
  EXPECT_EQ(f.IvBar1->Value(), 42.0f);
  EXPECT_EQ(f.IvBar2->Value(), 30.0f);
  EXPECT_EQ(f.Label44->Caption(), "1023K");
  EXPECT_EQ(f.Label60->Caption(), "1023");
  EXPECT_EQ(f.Label48->Caption(), "900");
  EXPECT_EQ(f.Label53->Caption(), "120");
  EXPECT_EQ(f.Label54->Caption(), "-");  // never resolved
  EXPECT_EQ(f.Label52->Caption(), "2048");
  EXPECT_EQ(f.Label61->Caption(), "4095");
  EXPECT_EQ(f.SmartGrid12->Cells(1, 1), "% Page File Free");
  EXPECT_EQ(f.SmartGrid12->Cells(2, 1), "63");
  f.Timer2Timer();
  EXPECT_EQ(f.Label14->Caption(), "57");
  EXPECT_EQ(f.Label44->Caption(), "1024K");
  EXPECT_EQ(f.Label60->Caption(), "1024");
  EXPECT_EQ(f.Label61->Caption(), "4096");
  EXPECT_EQ(f.SmartGrid12->Cells(2, 1), "60");
  std::vector<int> cpu = trend(*f.DravikTrend1);
  EXPECT_EQ(cpu.back(), 57);
  EXPECT_EQ(cpu[cpu.size() - 2], 42);
  EXPECT_EQ(trend(*f.DravikTrend2).back(), 35);
  RenderToPng(f, "items_manager_gauges");

  f.CheckBox5->SetChecked(false);
  ProcessMessages();
  EXPECT_EQ(Form40, nullptr);  // freed, not hidden
  EXPECT_FALSE(f.bPerMon_form40);
  EXPECT_FALSE(f.Timer2->Enabled());
  EXPECT_EQ(f.IvBar1->Value(), 0.0f);
  EXPECT_EQ(f.IvBar2->Value(), 0.0f);
  for (vcl::TLabel* l : {f.Label14, f.Label44, f.Label48, f.Label53, f.Label54, f.Label60,
                         f.Label61, f.Label52})
    EXPECT_EQ(l->Caption(), "-") << l->Name();
  EXPECT_EQ(trend(*f.DravikTrend1), std::vector<int>(40, 0));
  EXPECT_EQ(trend(*f.DravikTrend2), std::vector<int>(40, 0));
  EXPECT_EQ(f.SmartGrid12->RowCount(), 1);
  for (int col = 0; col < 3; ++col) EXPECT_EQ(f.SmartGrid12->Cells(col, 0), "");

  // Switched on again: a new host, from "-".
  f.CheckBox5->SetChecked(true);
  ASSERT_NE(Form40, nullptr);
  EXPECT_EQ(f.SmartGrid12->RowCount(), 2);
}

// Values as the control reads them, not only whole raw counts.
TEST_F(ItemsManagerGauges, ConversionsOfTheSampledValues) {
  TForm2& f = openSystem();
  using namespace winapi::perf;
  Sample sample;
  sample.system = "SRV1";
  Object memory{"Memory", "", {{"Committed Bytes", "", kLargeRawCount}}, {}, {1048575}, false};
  Object paging{"Paging File",
                "",
                {{"% Usage", "", kLargeRawFraction}, {"% Usage Base", "", kLargeRawBase}},
                {},
                {}};
  sample.objects = {memory, paging};
  auto query = std::make_unique<CounterQuery>(
      CounterQuery::Clock{}, [](std::chrono::milliseconds) {},
      [&sample](const std::string&, Sample& out) {
        out = sample;
        return winapi::ERROR_SUCCESS;
      });
  f.SmartGrid12->SetRowCount(2);
  auto* host = new console::TForm40(&f, f, std::move(query));
  host->AddCounters("\\\\SRV1");
  EXPECT_EQ(host->SystemMonitor1->CounterCount(), 2);
  // The page file's total has no value while the system does not swap:
  // its row stays empty.
  host->SystemMonitor1->CollectSample();
  EXPECT_EQ(f.Label44->Caption(), "1023K");
  EXPECT_EQ(f.Label60->Caption(), "1023");
  EXPECT_EQ(f.SmartGrid12->Cells(1, 1), "");
  EXPECT_EQ(f.SmartGrid12->Cells(2, 1), "");
  sample.objects[1].instances = {{"_Total", "", 0, {376, 1000}}};
  host->SystemMonitor1->CollectSample();
  EXPECT_EQ(f.SmartGrid12->Cells(1, 1), "% Page File Free");
  EXPECT_EQ(f.SmartGrid12->Cells(2, 1), "62");  // 100 - 37.6
  EXPECT_EQ(f.Label14->Caption(), "-");
  host->Close();
  ProcessMessages();
  EXPECT_FALSE(f.bPerMon_form40);
}

// This computer, its counters from /proc, beside the system tools.
TEST_F(ItemsManagerGauges, ThisComputerAgreesWithTheSystemTools) {
  model.local()["backends"]["performance"] = "linux";
  model.write();
  TForm2& f = openSystem("\\\\TESTPC", "");
  f.CheckBox5->SetChecked(true);
  f.Timer2->SetEnabled(false);
  // The figures move while the machine works: the tools read them just
  // before and just after the tick.
  auto processes = [] { return std::stoll(shell("ps -e --no-headers | wc -l")); };
  auto availableKb = [] { return std::stod(shell("awk '/^MemAvailable:/ {print $2}' /proc/meminfo")); };
  const long long processesBefore = processes();
  const double availableBefore = availableKb();
  f.Timer2Timer();
  const long long processesAfter = processes();
  const double availableAfter = availableKb();
  const long long limitKb = std::stoll(shell("awk '/^CommitLimit:/ {print $2}' /proc/meminfo"));
  EXPECT_EQ(f.Label61->Caption(), std::to_string(limitKb));
  const double available = std::stod(f.Label52->Caption());
  EXPECT_GE(available, std::min(availableBefore, availableAfter) * 0.95);
  EXPECT_LE(available, std::max(availableBefore, availableAfter) * 1.05);
  // Tests beside this one start and end programs all the while: a tenth
  // either way (a count of threads, or of nothing, is far outside).
  const long long shown = std::stoll(f.Label54->Caption());
  const long long margin = std::max(5LL, std::max(processesBefore, processesAfter) / 10);
  EXPECT_GE(shown, std::min(processesBefore, processesAfter) - margin);
  EXPECT_LE(shown, std::max(processesBefore, processesAfter) + margin);
  EXPECT_NE(f.Label14->Caption(), "-");
  EXPECT_NE(f.Label48->Caption(), "-");
  EXPECT_NE(f.Label53->Caption(), "-");
  RenderToPng(f, "items_manager_this_computer");
}

}  // namespace
}  // namespace console_testing
