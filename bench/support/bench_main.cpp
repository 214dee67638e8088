#include "bench/support/bench_main.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace bench_support {
namespace {

std::vector<std::function<void()>>& endWork() {
  static std::vector<std::function<void()>> work;
  return work;
}

// The run's scratch folder; never freed, it is removed at the very end.
const std::filesystem::path* scratch = nullptr;

// Registered before any case runs, so it runs after the destructors of
// what the cases made for the whole run (function statics that stop a
// peer, which may still write into the folder as it ends).
void removeScratch() {
  std::error_code ec;
  std::filesystem::remove_all(*scratch, ec);
}

}  // namespace

void atEnd(std::function<void()> work) {
  endWork().push_back(std::move(work));
}

}  // namespace bench_support

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "vantorel-bench-run-XXXXXX").string();
  if (ec || !mkdtemp(pattern.data())) {
    std::perror("cannot make the benchmark's scratch folder");
    return 1;
  }
  bench_support::scratch = new fs::path(pattern);
  const fs::path& scratch = *bench_support::scratch;
  std::atexit(bench_support::removeScratch);
  setenv("TMPDIR", scratch.c_str(), 1);
  if (!getenv("XDG_RUNTIME_DIR")) {
    fs::create_directory(scratch / "run", ec);
    fs::permissions(scratch / "run", fs::perms::owner_all, fs::perm_options::replace, ec);
    setenv("XDG_RUNTIME_DIR", (scratch / "run").c_str(), 1);
  }

  int status = 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    status = 1;
  else
    benchmark::RunSpecifiedBenchmarks();
  auto& work = bench_support::endWork();
  while (!work.empty()) {
    const std::function<void()> next = std::move(work.back());
    work.pop_back();
    try {
      next();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ending the benchmark: %s\n", e.what());
      status = 1;
    }
  }
  benchmark::Shutdown();
  return status;
}
