#include "bench/support/bench_main.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>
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

// Whether a run ended in an error (SkipWithError, or the library's own);
// the library's later versions say it by a kind of skip.
template <class Run>
bool failed(const Run& run) {
  if constexpr (requires { run.error_occurred; })
    return run.error_occurred;
  else
    return run.skipped == std::remove_cvref_t<decltype(run.skipped)>::SkippedWithError;
}

// The display the flags ask for, counting the runs that ended in an error:
// a program whose cases measured nothing must not end as if they had.
class CountingErrors : public benchmark::BenchmarkReporter {
 public:
  CountingErrors() : display_(benchmark::CreateDefaultDisplayReporter()) {}
  bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) errors_ += failed(run);
    display_->ReportRuns(runs);
  }
  void Finalize() override { display_->Finalize(); }
  int errors() const { return errors_; }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> display_;
  int errors_ = 0;
};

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
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    status = 1;
  } else {
    bench_support::CountingErrors display;
    if (benchmark::RunSpecifiedBenchmarks(&display) == 0) {
      // The library has said why (no case matched the filter).
      status = 1;
    } else if (display.errors() > 0) {
      std::fprintf(stderr, "%d run(s) reported an error: nothing was measured there\n",
                   display.errors());
      status = 1;
    }
  }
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
