// The items manager against what a server, a log or a command may send it:
// "Retrive" from a server whose answer's head never ends, the External
// Tests tab running `yes` and a command that never ends its line (2 s
// limit), the Log File tab showing 64 MiB of line ends and 2 MiB of random
// bytes, and that view read back line by line. For each case, a probe
// thread posts to the window's message loop again and again and notes how
// long each post waited: max_loop_delay_ms is
// the longest the main thread went without coming back to its loop. The
// process's peak memory above its size before the case is peak_growth_mb.
// The window runs headless on the benchmark's thread.

#include <QApplication>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "console/items_manager_form.h"
#include "console/items_manager_network.h"
#include "platform/messages/wait.h"
#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/main_thread.h"
#include "tests/peers/flooding_server.h"
#include "tests/support/resident_memory.h"
#include "winadmin/api_binding.h"
#include "winadmin/console_command.h"

namespace {

using Clock = std::chrono::steady_clock;

void startWindowing() {
  static const bool once = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("hostile-peers-bench-" + std::to_string(getpid()) + ".json");
    std::ofstream(path) << "{}";
    setenv("VANTOREL_WINHOST", path.c_str(), 1);
    winadmin::BindAll();
    static int argc = 1;
    static char name[] = "bench_hostile_peers";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(argc, argv);
    vcl::Application->Initialize();
    vcl::Application->SetHeadless(true);
    rtl::log::setQuiet(true);
    return true;
  }();
  (void)once;
}

// Posts to the main loop, waits until the post has run, and again; the
// longest wait is the longest time the loop was kept from its messages.
class LoopProbe {
 public:
  LoopProbe() : shared_(std::make_shared<Shared>()) {
    thread_ = std::thread([shared = shared_] {
      while (!shared->stop) {
        const Clock::time_point posted = Clock::now();
        auto ran = std::make_shared<std::atomic<bool>>(false);
        vcl::PostToMainLoop([shared, posted, ran] {
          shared->note(Clock::now() - posted);
          ran->store(true);
        });
        while (!ran->load() && !shared->stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A post still waiting at the end counts for as long as it waited.
        if (!ran->load()) shared->note(Clock::now() - posted);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ~LoopProbe() {
    shared_->stop = true;
    thread_.join();
  }
  double MaxDelayMs() const { return static_cast<double>(shared_->longestUs.load()) / 1000.0; }

 private:
  struct Shared {
    std::atomic<bool> stop{false};
    std::atomic<long long> longestUs{0};
    void note(Clock::duration waited) {
      const long long us = std::chrono::duration_cast<std::chrono::microseconds>(waited).count();
      long long seen = longestUs.load();
      while (us > seen && !longestUs.compare_exchange_weak(seen, us)) {
      }
    }
  };
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

// Runs one case with the probe and the memory watch; the figures become
// the benchmark's counters.
template <class Case>
void measure(benchmark::State& state, Case&& body) {
  startWindowing();
  auto* manager = new console::TForm2(nullptr, "", "");
  double delay = 0;
  long long growth = 0;
  for (auto _ : state) {
    msg::waitStep(0);
    const long long idle = testing_support::residentBytes();
    testing_support::resetPeakResident();
    {
      LoopProbe probe;
      body(*manager);
      // The loop runs a moment more, so late work shows too.
      const auto until = Clock::now() + std::chrono::milliseconds(300);
      while (Clock::now() < until) msg::waitStep(5);
      delay = std::max(delay, probe.MaxDelayMs());
    }
    growth = std::max(growth, testing_support::peakResidentBytes() - idle);
  }
  manager->Free();
  state.counters["max_loop_delay_ms"] = delay;
  state.counters["peak_growth_mb"] = static_cast<double>(growth) / (1 << 20);
}

void waitForTestEnd(console::TForm2& manager) {
  const auto giveUp = Clock::now() + std::chrono::seconds(60);
  while (!manager.Button17->Enabled() && Clock::now() < giveUp) msg::waitStep(5);
}

void BM_RetriveEndlessResponseHead(benchmark::State& state) {
  measure(state, [](console::TForm2& manager) {
    testing_support::FloodingServer flood({{"\r\n\r\n", "HTTP/1.1 200 OK\r\nX-Long: "}},
                                          std::string(65536, 'a'), std::size_t{1} << 40);
    console::networkTabLimits().fetchTimeoutSeconds = 10;
    manager.txtURL->SetText("127.0.0.1:" + std::to_string(flood.port()) + "/");
    manager.Button3Click();
  });
}
BENCHMARK(BM_RetriveEndlessResponseHead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ExternalTestYes(benchmark::State& state) {
  measure(state, [](console::TForm2& manager) {
    manager.Edit2->SetText("/bin/sh -c yes");
    manager.Edit4->SetText("2");
    manager.Button17Click();
    waitForTestEnd(manager);
  });
}
BENCHMARK(BM_ExternalTestYes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ExternalTestEndlessLine(benchmark::State& state) {
  measure(state, [](console::TForm2& manager) {
    manager.Edit2->SetText("/bin/sh -c \"tr '\\0' x < /dev/zero\"");
    manager.Edit4->SetText("2");
    manager.Button17Click();
    waitForTestEnd(manager);
  });
}
BENCHMARK(BM_ExternalTestEndlessLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

std::string logFile(const char* name, const std::string& bytes) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("hostile-peers-bench-" + std::to_string(getpid()) + "-" + name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

void BM_LogFile64MiBOfLineEnds(benchmark::State& state) {
  const std::string path = logFile("ends.log", std::string(std::size_t{64} << 20, '\n'));
  measure(state, [&](console::TForm2& manager) { manager.LoadLogFile(path); });
  std::filesystem::remove(path);
}
BENCHMARK(BM_LogFile64MiBOfLineEnds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_LogFile2MiBOfRandomBytes(benchmark::State& state) {
  std::string bytes(std::size_t{2} << 20, '\0');
  unsigned seed = 12345;
  for (char& c : bytes) {
    seed = seed * 1103515245 + 12345;
    c = static_cast<char>(seed >> 16);
  }
  const std::string path = logFile("noise.log", bytes);
  measure(state, [&](console::TForm2& manager) { manager.LoadLogFile(path); });
  std::filesystem::remove(path);
}
BENCHMARK(BM_LogFile2MiBOfRandomBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The log view of the 2 MiB of random bytes read back line by line through
// the memo's lines (Count and Get, as a caller walking them does), beside
// splitting the same text once at its line breaks: the floor.
std::string noiseLogFile() {
  std::string bytes(std::size_t{2} << 20, '\0');
  unsigned seed = 12345;
  for (char& c : bytes) {
    seed = seed * 1103515245 + 12345;
    c = static_cast<char>(seed >> 16);
  }
  return logFile("noise-lines.log", bytes);
}

void BM_LogViewReadLineByLine(benchmark::State& state, bool throughTheMemo) {
  startWindowing();
  const std::string path = noiseLogFile();
  auto* manager = new console::TForm2(nullptr, "", "");
  manager->LoadLogFile(path);
  vcl::TStrings* lines = manager->FileContainsTxt->Lines();
  const std::string text = manager->FileContainsTxt->Text();
  std::size_t count = 0;
  for (auto _ : state) {
    std::size_t bytes = 0;
    count = 0;
    if (throughTheMemo) {
      for (int i = 0; i < lines->Count(); ++i, ++count) bytes += lines->Get(i).size();
    } else {
      for (std::size_t at = 0; at < text.size(); ++count) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        bytes += std::string(text, at, end - at).size();
        at = end + 2;
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["lines"] = static_cast<double>(count);
  manager->Free();
  std::filesystem::remove(path);
}
BENCHMARK_CAPTURE(BM_LogViewReadLineByLine, memo, true)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK_CAPTURE(BM_LogViewReadLineByLine, split, false)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
