// 10,000 records of a store read newest first, as the event-log check reads
// them (through the layer, and through the component the check uses),
// beside evtexport (libevt-utils) exporting the same store.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/winapi/event_log.h"
#include "platform/winapi/event_log_format.h"
#include "winadmin/api_binding.h"
#include "winadmin/event_log.h"

namespace {

namespace fs = std::filesystem;
using namespace winapi;

// The writer and both reading benchmarks use this count, so the checks for missing records follow
// when it changes.
constexpr int kRecords = 10000;

// The store, written once for every benchmark of the run.
const std::string& storeFile() {
  static const std::string path = [] {
    fs::path folder = fs::temp_directory_path() / ("evt-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    setenv("VANTOREL_WINHOST", (folder / "winhost.json").c_str(), 1);
    std::ofstream(folder / "winhost.json") << R"({"local": {"name": "BENCHPC", "user": "bench"}})";
    evt::Header h;
    std::string body;
    // Numbers run from 1 and the times rise with them, so newest first means from record 10,000
    // down to record 1.
    for (int i = 1; i <= kRecords; ++i) {
      evt::Record r;
      r.number = static_cast<DWORD>(i);
      r.timeGenerated = r.timeWritten = 1700000000 + static_cast<DWORD>(i);
      // The IDs cycle through 7000 to 7049, which gives each of them 200 records.
      r.eventId = 7000 + static_cast<DWORD>(i % 50);
      r.type = 4;
      r.source = "Service Control Manager";
      r.computer = "BENCHPC";
      r.strings = {"Spooler", "running", "record " + std::to_string(i)};
      r.data = std::string(8, '\x01');
      body += evt::encodeStoreRecord(r);
    }
    // The header has to agree with the body. The current number is the one the next record would
    // get, so 10,001 minus the oldest, 1, gives the 10,000 records held. The end offset is where
    // the closing record starts, straight after the body, and the maximum size is that offset plus
    // the closing record, leaving no spare room.
    h.oldestRecordNumber = 1;
    h.currentRecordNumber = kRecords + 1;
    h.endOffset = static_cast<DWORD>(evt::kHeaderSize + body.size());
    h.maxSize = h.endOffset + static_cast<DWORD>(evt::kEofSize);
    std::string file = (folder / "System.evt").string();
    std::ofstream(file, std::ios::binary) << evt::encodeHeader(h) << body << evt::encodeEof(h);
    return file;
  }();
  return path;
}

void BM_ReadEventLogNewestFirst(benchmark::State& state) {
  const std::string& file = storeFile();
  // One buffer serves all the calls; each call fills it with as many whole records as fit.
  std::vector<std::uint8_t> buffer(16384);
  for (auto _ : state) {
    HANDLE log = OpenBackupEventLogA(nullptr, file.c_str());
    int seen = 0;
    DWORD read = 0, needed = 0;
    // A sequential read goes on where the last call on this handle stopped. The loop ends on the
    // first call that fails, be it at the end of the log or on an error, and the count after the
    // loop tells the two apart.
    while (ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(),
                         static_cast<DWORD>(buffer.size()), &read, &needed)) {
      for (DWORD at = 0; at < read;) {
        evt::Record r;
        evt::decodeAnsiRecord(buffer.data() + at, read - at, r);
        benchmark::DoNotOptimize(r);
        DWORD length;
        // A record starts with its own length in four bytes, and that length leads to the next
        // record. They are copied out because the byte buffer promises no alignment for a DWORD.
        std::memcpy(&length, buffer.data() + at, 4);
        at += length;
        ++seen;
      }
    }
    CloseEventLog(log);
    if (seen != kRecords) state.SkipWithError("not every record was read");
  }
}
BENCHMARK(BM_ReadEventLogNewestFirst)->Unit(benchmark::kMillisecond);

void BM_NTEventLogNewestFirst(benchmark::State& state) {
  const std::string& file = storeFile();
  winadmin::BindAll();
  for (auto _ : state) {
    winadmin::TNTEventLog log(nullptr);
    // The file and source are set before the log is made active, since activation is the step that
    // needs them. A new component in each round puts opening and closing into the time.
    log.SetBackupFileName(file);
    log.SetSourceName("System");
    log.SetActive(true);
    int count = log.Count();
    // Index 9,999 comes first and 0 last.
    for (int i = count - 1; i >= 0; --i) benchmark::DoNotOptimize(log.Objects(i));
    if (count != kRecords) state.SkipWithError("not every record was read");
  }
}
BENCHMARK(BM_NTEventLogNewestFirst)->Unit(benchmark::kMillisecond);

void BM_EvtexportSameStore(benchmark::State& state) {
  // The shell discards the export, so no terminal or disk output is timed, but the start of the
  // shell and the tool is.
  std::string command = "evtexport " + storeFile() + " > /dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("evtexport failed");
  }
}
BENCHMARK(BM_EvtexportSameStore)->Unit(benchmark::kMillisecond);

}  // namespace
