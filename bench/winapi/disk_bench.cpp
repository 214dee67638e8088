// Drive C read as the Disk check reads it (free space and volume
// information) beside the df program asked the same, and one enumeration of
// a host with 1,000 shares at level 2.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/runtime/paths.h"
#include "platform/winapi/disks.h"
#include "platform/winapi/netapi.h"
#include "platform/winapi/shares.h"

namespace {

void BM_ReadDriveC(benchmark::State& state) {
  // C: is mapped to the root directory, so both calls ask about the same file system as the df
  // benchmark below.
  rtl::setDriveMap({{'C', "/"}});
  for (auto _ : state) {
    winapi::DWORD spc, bps, fc, c, serial;
    char volume[256], fs[256];
    benchmark::DoNotOptimize(winapi::GetDiskFreeSpaceA("C:\\", &spc, &bps, &fc, &c));
    benchmark::DoNotOptimize(
        winapi::GetVolumeInformationA("C:\\", volume, 255, &serial, nullptr, nullptr, fs, 255));
  }
}
// The iteration count is fixed, here and for df, so both averages rest on 1,000 rounds.
BENCHMARK(BM_ReadDriveC)->Iterations(1000);

void BM_DfRoot(benchmark::State& state) {
  for (auto _ : state) {
    // popen goes through a shell, so each round pays for starting the shell and df as well as for
    // the answer.
    FILE* p = popen("df -B1 / 2>/dev/null", "r");
    char buf[1024];
    // Reading to the end of the pipe lets df finish its output before pclose waits for it. A null
    // p skips both the loop and the pclose.
    while (p && fread(buf, 1, sizeof buf, p) > 0) {
    }
    if (p) pclose(p);
  }
}
BENCHMARK(BM_DfRoot)->Iterations(1000);

// Writing the model comes before the loop and is not timed.
void BM_Enumerate1000Shares(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path folder = fs::temp_directory_path() / ("disk-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  fs::path model = folder / "winhost.json";
  setenv("VANTOREL_WINHOST", model.c_str(), 1);
  nlohmann::json doc;
  doc["local"] = {{"name", "BENCHPC"}, {"user", "bench"}, {"backends", {{"*", "model"}}}};
  nlohmann::json host = {{"name", "SRV"}, {"trust_current_user", "admin"}};
  for (int i = 0; i < 1000; ++i)
    host["shares"].push_back({{"name", "Share" + std::to_string(i)},
                              {"remark", "remark " + std::to_string(i)},
                              {"path", "D:\\s" + std::to_string(i)}});
  doc["hosts"] = {host};
  std::ofstream(model) << doc.dump();
  std::u16string server = u"SRV";
  for (auto _ : state) {
    winapi::LPBYTE buf = nullptr;
    // resume goes back to 0 in each round; a value kept from the round before would ask to
    // continue that enumeration instead of starting again.
    winapi::DWORD read = 0, total = 0, resume = 0;
    // The preferred length asks for all the entries in one buffer. The expected 1,003 is three
    // more than the 1,000 shares written above, so a change in what the enumeration adds to the
    // model's shares must be followed here.
    if (winapi::NetShareEnum(server.data(), 2, &buf, winapi::MAX_PREFERRED_LENGTH, &read, &total,
                             &resume) != 0 || read != 1003)
      state.SkipWithError("enumeration failed");
    // The enumeration allocates the buffer, and it has to be given back through NetApiBufferFree
    // in every round.
    winapi::NetApiBufferFree(buf);
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_Enumerate1000Shares);

}  // namespace
