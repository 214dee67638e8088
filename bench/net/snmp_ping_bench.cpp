// SNMP GETNEXT round trips against snmpd beside snmpwalk over the same
// subtree, and PingHost on 127.0.0.1 beside fping's round trip. Both peers
// run in the same program run; compare the per-request figures
// ("per_request", in seconds), not the wall times of whole iterations.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "net/ping.h"
#include "net/snmp.h"
#include "platform/messages/clock.h"
#include "platform/messages/wait.h"

extern char** environ;

namespace {

// The ip group: a few hundred objects that do not change from one walk to
// the next (host resources would re-read every process per request).
constexpr const char* kSubtree = "1.3.6.1.2.1.4";

// A child process with its output in a file; waited for by the caller.
pid_t spawn(std::vector<std::string> words, const std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int runToEnd(std::vector<std::string> words, const std::string& output) {
  const pid_t pid = spawn(std::move(words), output);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One snmpd for the whole run, on a port of 127.0.0.1, with its files in a
// folder of its own.
struct Snmpd {
  std::string dir;
  int port = 0;
  pid_t pid = -1;
  Snmpd() {
    char templ[] = "/tmp/vantorel-bench-snmpXXXXXX";
    dir = mkdtemp(templ);
    setenv("SNMP_PERSISTENT_DIR", dir.c_str(), 1);
    setenv("MIBS", "", 1);
    std::ofstream(dir + "/snmpd.conf") << "rocommunity mallow 127.0.0.1\n";
    port = 20000 + static_cast<int>(getpid() % 20000);
    pid = spawn({"/usr/sbin/snmpd", "-f", "-Lo", "-C", "-c", dir + "/snmpd.conf",
                 "udp:127.0.0.1:" + std::to_string(port)},
                dir + "/snmpd.log");
    for (int i = 0;
         i < 500 && slurp(dir + "/snmpd.log").find("NET-SNMP version") == std::string::npos; ++i)
      usleep(10000);
  }
  ~Snmpd() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove_all(dir);
  }
};

Snmpd& snmpd() {
  static Snmpd instance;
  return instance;
}

bool inSubtree(const std::string& oid) {
  return oid.rfind(std::string(kSubtree) + ".", 0) == 0;
}

std::vector<uint32_t> numbers(const std::string& oid) {
  std::vector<uint32_t> out;
  std::istringstream in(oid);
  std::string part;
  while (std::getline(in, part, '.'))
    if (!part.empty()) out.push_back(static_cast<uint32_t>(std::stoul(part)));
  return out;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Walks the subtree with GETNEXT requests, one round trip each.
void BM_GetNextWalk(benchmark::State& state) {
  Snmpd& d = snmpd();
  net::TinetSNMP s(nullptr);
  s.SetRemoteHost("127.0.0.1");
  s.SetRemotePort(static_cast<uint16_t>(d.port));
  bool answered = false;
  int status = 0;
  s.OnGetResponse = [&](vcl::TObject*, int, const std::string&, uint16_t errorStatus, uint16_t,
                        const std::string&, uint16_t) {
    answered = true;
    status = errorStatus;
  };
  int64_t requests = 0;
  for (auto _ : state) {
    std::string oid = kSubtree;
    while (true) {
      s.SetObjCount(1);
      s.SetObjId(1, oid);
      answered = false;
      s.SendGetNextRequest();
      ++requests;
      const int64_t end = msg::tickCount64() + 2000;
      while (!answered && msg::tickCount64() < end) msg::waitStep(5);
      if (!answered) {
        state.SkipWithError("snmpd did not answer");
        return;
      }
      // As snmpwalk: the end of the view, or an OID that does not grow.
      const std::string next = s.ObjId(1);
      if (status != 0 || !inSubtree(next) || numbers(next) <= numbers(oid)) break;
      oid = next;
    }
  }
  state.counters["requests"] = benchmark::Counter(static_cast<double>(requests));
  state.counters["per_request"] = benchmark::Counter(
      static_cast<double>(requests), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GetNextWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

// snmpwalk over the same subtree (v1 GETNEXT, one request per object plus
// the one that leaves the subtree). Its process start, measured on a walk
// of one object, is taken off, so per_request compares round trips.
void BM_Snmpwalk(benchmark::State& state) {
  Snmpd& d = snmpd();
  const std::string out = d.dir + "/walk.out";
  const std::string target = "127.0.0.1:" + std::to_string(d.port);
  auto walk = [&](const char* subtree) {
    return runToEnd({"/usr/bin/snmpwalk", "-v1", "-c", "mallow", "-m", "", "-On", target, subtree},
                    out) == 0;
  };
  constexpr int kStartRuns = 5;
  const auto startBegin = std::chrono::steady_clock::now();
  for (int i = 0; i < kStartRuns; ++i) walk("1.3.6.1.2.1.1.1");
  // One object and the request past it.
  const double startup = secondsSince(startBegin) / kStartRuns;
  int64_t requests = 0;
  double roundTrips = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    if (!walk(kSubtree)) {
      state.SkipWithError("snmpwalk failed");
      return;
    }
    roundTrips += secondsSince(begin) - startup;
    const std::string text = slurp(out);
    int64_t lines = 0;
    for (char c : text) lines += c == '\n';
    requests += lines - 1;  // the startup walk's two requests are taken off too
  }
  state.counters["requests"] = benchmark::Counter(static_cast<double>(requests));
  state.counters["per_request"] = requests > 0 ? roundTrips / static_cast<double>(requests) : 0;
  state.counters["startup"] = startup;
}
BENCHMARK(BM_Snmpwalk)->Unit(benchmark::kMillisecond)->UseRealTime();

// PingHost on 127.0.0.1: needs root or CAP_NET_RAW.
void BM_PingHost(benchmark::State& state) {
  if (geteuid() != 0) {
    state.SkipWithError("needs root");
    return;
  }
  net::TinetPing ping(nullptr);
  ping.SetTimeout(2);
  for (auto _ : state) ping.PingHost("127.0.0.1");
}
BENCHMARK(BM_PingHost)->Unit(benchmark::kMicrosecond)->UseRealTime();

// fping's own average round trip over 50 pings ("avg_us"), for PingHost
// beside it.
void BM_Fping(benchmark::State& state) {
  const std::string out = snmpd().dir + "/fping.out";
  double average = 0;
  for (auto _ : state) {
    runToEnd({"/usr/bin/fping", "-q", "-C", "50", "-p", "20", "127.0.0.1"}, out);
    // "127.0.0.1 : 0.03 0.02 ..." in milliseconds.
    std::istringstream in(slurp(out).substr(slurp(out).find(':') + 1));
    double ms = 0, sum = 0;
    int n = 0;
    while (in >> ms) {
      sum += ms;
      ++n;
    }
    average = n ? sum / n * 1000.0 : 0;
  }
  state.counters["avg_us"] = average;
}
BENCHMARK(BM_Fping)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
