// A user-level call on one host of a 1,000-host model: with the model file
// unchanged (a stat and a lookup), and just after the file changed (the
// whole model read again first).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/winapi/accounts.h"
#include "platform/winapi/host_model.h"

namespace {

namespace fs = std::filesystem;

// Both texts are built once in the constructor, so switching versions later costs one file write
// and no JSON work. The constructor also points the environment variable at the model and installs
// version 0, which makes a lookup possible as soon as the object exists.
struct ModelFiles {
  fs::path folder;
  fs::path model;
  std::string text[2];  // two versions that differ in one host's comment

  ModelFiles() {
    folder = fs::temp_directory_path() / ("winapi-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    model = folder / "winhost.json";
    setenv("VANTOREL_WINHOST", model.c_str(), 1);
    for (int version = 0; version < 2; ++version) {
      nlohmann::json doc;
      doc["local"] = {{"name", "BENCHPC"}, {"user", "bench"}, {"backends", {{"*", "model"}}}};
      doc["network"]["domains"] = {{{"name", "CORP"}, {"pdc", "H0"}}};
      for (int i = 0; i < 1000; ++i) {
        nlohmann::json h = {
            {"name", "H" + std::to_string(i)},
            {"domain", "CORP"},
            {"domain_sid", "S-1-5-21-1-2-" + std::to_string(i)},
            {"trust_current_user", "user"},
            {"comment", version ? "changed" : "original"},
            {"accounts",
             {{{"name", "Administrator"}, {"password", "x"}, {"admin", true}},
              {{"name", "user"}, {"password", "y"}, {"admin", false}}}},
            {"shares", {{{"name", "Data"}}, {{"name", "Logs"}}}},
            {"registry",
             {{"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters",
               {{"Hostname", "h" + std::to_string(i)}, {"Domain", "corp.example"}}}}}};
        doc["hosts"].push_back(h);
      }
      text[version] = doc.dump(2);
    }
    install(0);
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor that runs at
  // program exit.
  ~ModelFiles() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  // The text goes to a second file in the same folder, which the end of the statement closes, and
  // the rename then replaces the model in one step. A reader sees the old text or the new one, not
  // half of either.
  void install(int version) const {
    fs::path tmp = folder / "next.json";
    std::ofstream(tmp) << text[version];
    fs::rename(tmp, model);
  }
};

// Built on first use, so a benchmark must call this before its first lookup, or the variable would
// not yet name the model.
ModelFiles& files() {
  static ModelFiles f;
  return f;
}

bool lookup() {
  std::uint8_t sid[80];
  char domain[64];
  // The sizes are both input and output: they give the room available and are overwritten by the
  // call, so they are set afresh for every lookup.
  winapi::DWORD sidSize = sizeof sid, domainSize = sizeof domain;
  winapi::SID_NAME_USE use{};
  return winapi::LookupAccountNameA("\\\\H500", "H500\\user", sid, &sidSize, domain, &domainSize,
                                    &use);
}

void BM_UserLevelCall_ModelUnchanged(benchmark::State& state) {
  files().install(0);
  // This untimed lookup takes in the file just installed, leaving the loop with an unchanged
  // model. It also shows that the account is found at all.
  if (!lookup()) state.SkipWithError("lookup failed");
  for (auto _ : state) benchmark::DoNotOptimize(lookup());
}
BENCHMARK(BM_UserLevelCall_ModelUnchanged);

void BM_UserLevelCall_AfterAChange(benchmark::State& state) {
  int version = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The version flips between 1 and 0, so consecutive rounds install different texts. Writing
    // the file happens while the clock is paused; reading it again falls into the timed lookup.
    version ^= 1;
    files().install(version);
    state.ResumeTiming();
    benchmark::DoNotOptimize(lookup());
  }
  state.counters["model_bytes"] = static_cast<double>(files().text[0].size());
}
BENCHMARK(BM_UserLevelCall_AfterAChange)->Unit(benchmark::kMillisecond);

}  // namespace
