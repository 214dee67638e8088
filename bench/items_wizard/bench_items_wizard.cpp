// The monitoring items wizard's inspection:
//  - its port scan of 127.0.0.1 (nine well-known ports, refused unless
//    something here listens), beside nine plain blocking connects to the
//    same ports in the same run;
//  - the rest of an inspection (services, counters, processes, event logs)
//    of a model host with 300 services and 200 counters.
// The wizard runs headless on the benchmark's thread.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "console/items_wizard_catalogue.h"
#include "console/items_wizard_form.h"
#include "console/items_wizard_inspection.h"
#include "winadmin/api_binding.h"

namespace {

constexpr int kPorts[] = {21, 23, 25, 80, 110, 119, 7, 53, 70};

// A model network of one host, H300: 300 services, 200 counters in 20
// objects, a few processes and small event logs.
void writeModel() {
  static const bool once = [] {
    nlohmann::json services = nlohmann::json::array();
    for (int i = 0; i < 300; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "svc%03d", i);
      services.push_back({{"name", name}, {"display", name}, {"state", i % 3 ? 4 : 1}});
    }
    services.push_back({{"name", "Browser"}, {"display", "Computer Browser"}, {"state", 4}});
    nlohmann::json objects = nlohmann::json::array();
    for (int o = 0; o < 20; ++o) {
      nlohmann::json counters = nlohmann::json::array();
      for (int c = 0; c < 10; ++c)
        counters.push_back({{"name", "Counter " + std::to_string(c)}, {"value", c}});
      objects.push_back({{"name", o == 0 ? std::string("Memory") : "Object " + std::to_string(o)},
                         {"counters", counters},
                         {"instances", {{{"name", "0"}}, {{"name", "_Total"}}}}});
    }
    nlohmann::json records = nlohmann::json::array();
    for (int i = 0; i < 20; ++i) records.push_back({{"source", "Bench"}, {"event_id", i}});
    nlohmann::json doc{
        {"local", {{"name", "BENCHPC"}, {"backends", {{"*", "model"}}}}},
        {"hosts",
         {{{"name", "H300"},
           {"trust_current_user", "admin"},
           {"services", services},
           {"performance",
            {{"objects", objects}, {"processes", {{"svchost", 4}, {"WINLOGON", 1}}}}},
           {"eventlogs", {{"System", records}, {"Application", records}}}}}}};
    const auto folder =
        std::filesystem::temp_directory_path() / ("items-wizard-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "winhost.json") << doc.dump();
    setenv("VANTOREL_WINHOST", (folder / "winhost.json").c_str(), 1);
    setenv("VANTOREL_REGISTRY", (folder / "registry").c_str(), 1);
    winadmin::BindAll();
    return true;
  }();
  (void)once;
}

console::TForm36& wizard() {
  static console::TForm36* form = [] {
    writeModel();
    auto* f = new console::TForm36(nullptr);
    f->Label13->SetCaption("\\\\H300");
    return f;
  }();
  return *form;
}

void BM_WizardPortScan(benchmark::State& state) {
  console::ItemsWizardInspection scan(wizard());
  for (auto _ : state) scan.ScanPorts("127.0.0.1");
  int open = 0;
  for (const console::CatalogueEntry& e : console::ItemsWizardCatalogue())
    open += e.kind == console::ProbeKind::Port && wizard().Flags[e.flag];
  state.counters["open_ports"] = open;
}
BENCHMARK(BM_WizardPortScan)->Unit(benchmark::kMicrosecond);

void BM_NineBlockingConnects(benchmark::State& state) {
  for (auto _ : state) {
    for (int port : kPorts) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      benchmark::DoNotOptimize(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
      ::close(fd);
    }
  }
}
BENCHMARK(BM_NineBlockingConnects)->Unit(benchmark::kMicrosecond);

// Steps 8 to 11 on the model host of 300 services and 200 counters.
void BM_WizardModelHost(benchmark::State& state) {
  console::ItemsWizardInspection scan(wizard());
  for (auto _ : state) {
    scan.Services();
    scan.Counters();
    scan.Processes();
    scan.EventLogs();
  }
  state.counters["findings"] = static_cast<double>(wizard().Flags.CountSet());
}
BENCHMARK(BM_WizardModelHost)->Unit(benchmark::kMillisecond);

}  // namespace
