// What the registry costs: a read of an unchanged hive (a stat and a lookup),
// what re-reading the file at every call would cost instead, a single write
// (lock, fsync, rename), and the property storage's save as one batch.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/registry/hive.h"
#include "platform/registry/registry.h"

namespace {

using namespace reg;

// A registry folder of its own, holding the settings of a typical console.
struct Setup {
  // Names the fresh folder in VANTOREL_REGISTRY before the first registry call, so that the hive
  // file lands there, then creates the key and stores forty values under it. setup() builds this
  // once and keeps it until exit, so the benchmarks share one open key handle.
  Setup() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantorel-bench-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    setenv("VANTOREL_REGISTRY", folder.c_str(), 1);
    RegCreateKeyEx(HKEY_LOCAL_MACHINE,
                   "SOFTWARE\\Ombrelec\\Vantorel\\Application\\Form9.psPropSaver1", 0, nullptr, 0,
                   KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // The batch is committed before the constructor ends, because BM_ReadAndParseHiveFile opens
    // the hive file directly and needs the values in it.
    Batch batch(HKEY_LOCAL_MACHINE);
    save(0);
    batch.Commit();
  }
  ~Setup() {
    RegCloseKey(key);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  void save(int round) {
    for (int i = 0; i < 40; ++i) {
      std::string name = "Edit" + std::to_string(i) + ".Text";
      // The stored size of a REG_SZ value includes its end mark: "value 0" and the NUL make 8
      // bytes. The round number makes each save store a text unlike the last.
      std::string text = "value " + std::to_string(round) + '\0';
      RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                    static_cast<DWORD>(text.size()));
    }
  }
  std::string folder;
  HKEY key = nullptr;
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_QueryValueOfUnchangedHive(benchmark::State& state) {
  HKEY key = setup().key;
  BYTE buf[64];
  for (auto _ : state) {
    // The call overwrites size with the length of the value, so it is set back to the full 64
    // bytes before each read.
    DWORD size = sizeof buf;
    benchmark::DoNotOptimize(RegQueryValueEx(key, "Edit20.Text", nullptr, nullptr, buf, &size));
  }
}
BENCHMARK(BM_QueryValueOfUnchangedHive);

void BM_ParseHive(benchmark::State& state) {
  detail::Key root;
  detail::Key* key = &root.addChild("SOFTWARE");
  for (const char* name : {"Ombrelec", "Vantorel", "Application", "Form9.psPropSaver1"})
    key = &key->addChild(name);
  for (int i = 0; i < 40; ++i)
    key->setValue("Edit" + std::to_string(i) + ".Text", REG_SZ, std::string("value\0", 6));
  // The text is made once, outside the loop, from a tree shaped like the one in Setup; the loop
  // parses from memory and touches no file.
  const std::string text = detail::formatHive(root, "HKEY_LOCAL_MACHINE");
  for (auto _ : state) benchmark::DoNotOptimize(detail::parseHive(text, "HKEY_LOCAL_MACHINE"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseHive);

// What re-reading the hive at every call would cost.
void BM_ReadAndParseHiveFile(benchmark::State& state) {
  const std::string file = setup().folder + "/HKEY_LOCAL_MACHINE.reg";
  for (auto _ : state) {
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first argument keep this from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(detail::parseHive(text, "HKEY_LOCAL_MACHINE"));
  }
}
BENCHMARK(BM_ReadAndParseHiveFile);

void BM_SetValue(benchmark::State& state) {
  HKEY key = setup().key;
  int round = 0;
  for (auto _ : state) {
    // Counting up gives each pass a new text to write.
    std::string text = std::to_string(++round) + '\0';
    RegSetValueEx(key, "SpinEdit1.Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                  static_cast<DWORD>(text.size()));
  }
}
BENCHMARK(BM_SetValue);

void BM_SaveFortyValuesAsOneBatch(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) {
    // Each pass opens its own batch, so its time holds forty value writes and one commit, to set
    // against the single write in BM_SetValue.
    Batch batch(HKEY_LOCAL_MACHINE);
    setup().save(++round);
    batch.Commit();
  }
}
BENCHMARK(BM_SaveFortyValuesAsOneBatch);

}  // namespace
