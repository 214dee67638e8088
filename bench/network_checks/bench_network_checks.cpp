// The network checks in the real pass over a real database of 10,000
// items, beside plain work of the same kind in the same run:
//  - TCP/IP items against loopback listeners, beside plain blocking
//    connects to the same listeners;
//  - PING items to 127.0.0.1 (root only), beside fping's round trip.
// Compare the "per_item_us" counters (and fping's "avg_us").

#include <arpa/inet.h>
#include <spawn.h>
#include <sys/wait.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/check_dispatch.h"
#include "engine/monitoring_pass.h"
#include "tests/engine/monitoring_test_host.h"
#include "tests/peers/daemon.h"

namespace {

constexpr int kItems = 10000;
// Spread over several addresses, so that the closed connections' TIME_WAIT
// states never exhaust the ephemeral ports of one destination.
constexpr int kListeners = 8;

// Listeners on 127.0.0.1..127.0.0.8, each accepting and closing at once.
class Listeners {
 public:
  Listeners() {
    for (int i = 0; i < kListeners; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      const int one = 1;
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK + static_cast<unsigned>(i));
      ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      ::listen(fd, 4096);
      socklen_t len = sizeof a;
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
      fds_.push_back(fd);
      addresses_.push_back(a);
    }
    thread_ = std::thread([this] {
      std::vector<pollfd> polls;
      for (int fd : fds_) polls.push_back({fd, POLLIN, 0});
      while (!stop_) {
        if (::poll(polls.data(), polls.size(), 50) <= 0) continue;
        for (const pollfd& p : polls)
          if (p.revents & POLLIN)
            for (int c; (c = ::accept4(p.fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) ::close(c);
      }
    });
  }
  ~Listeners() {
    stop_ = true;
    thread_.join();
    for (int fd : fds_) ::close(fd);
  }
  const sockaddr_in& address(int i) const { return addresses_[static_cast<std::size_t>(i % kListeners)]; }
  static std::string text(const sockaddr_in& a) {
    char buffer[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, &a.sin_addr, buffer, sizeof buffer);
    return buffer;
  }

 private:
  std::vector<int> fds_;
  std::vector<sockaddr_in> addresses_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

Listeners& listeners() {
  static Listeners l;
  return l;
}

// A database in a fresh folder, removed afterwards, with the program's
// network checks.
class Fixture {
 public:
  Fixture() {
    char name[] = "/tmp/vantorel-bench-XXXXXX";
    folder_ = ::mkdtemp(name);
    std::filesystem::create_directories(folder_ / "database");
    host = std::make_unique<monitoring_testing::TestHost>(folder_.string());
    for (const char* type : {"PING", "TCP/IP", "URL", "SNMP"})
      if (const engine::CheckRoutine* routine = engine::CheckRoutines().Find(type))
        host->checks.Register(type, *routine);
    host->refreshMonitoring = true;
  }
  ~Fixture() {
    host.reset();
    std::filesystem::remove_all(folder_);
  }
  void add(int i, const std::string& type, const std::string& def1, const std::string& def2,
           const std::string& def3) {
    monitoring_testing::TestHost::addRow(
        *host->module->CurrentMonitoringItems,
        {"DOM\\\\S" + std::to_string(i), "\\\\S" + std::to_string(i), "DOM", type, def1, def2,
         def3, "-", "-"});
  }
  std::unique_ptr<monitoring_testing::TestHost> host;

 private:
  std::filesystem::path folder_;
};

double perItemUs(std::chrono::steady_clock::time_point start, const benchmark::State& state) {
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / (static_cast<double>(state.iterations()) * kItems);
}

void runPasses(benchmark::State& state, Fixture& f) {
  std::size_t alerts = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const std::size_t before = f.host->details.size();
    engine::RunMonitoringPass(*f.host);
    f.host->refreshMonitoring = true;
    alerts += f.host->details.size() - before;
  }
  state.counters["per_item_us"] = perItemUs(start, state);
  state.counters["alerts"] = static_cast<double>(alerts);
}

void BM_TcpCheckPass(benchmark::State& state) {
  Fixture f;
  for (int i = 0; i < kItems; ++i) {
    const sockaddr_in& a = listeners().address(i);
    f.add(i, "TCP/IP", Listeners::text(a), "x", std::to_string(ntohs(a.sin_port)));
  }
  runPasses(state, f);
}
BENCHMARK(BM_TcpCheckPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The same connections, each a blocking connect and close.
void BM_BlockingConnects(benchmark::State& state) {
  listeners();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int i = 0; i < kItems; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const sockaddr_in& a = listeners().address(i);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        state.SkipWithError("connect failed");
      ::close(fd);
    }
  }
  state.counters["per_item_us"] = perItemUs(start, state);
}
BENCHMARK(BM_BlockingConnects)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_PingCheckPass(benchmark::State& state) {
  if (::geteuid() != 0) {
    state.SkipWithError("raw ICMP sockets need root");
    return;
  }
  Fixture f;
  for (int i = 0; i < kItems; ++i) f.add(i, "PING", "127.0.0.1", "2", "-");
  runPasses(state, f);
}
BENCHMARK(BM_PingCheckPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// fping's own average round trip to 127.0.0.1 over 200 pings ("avg_us").
void BM_Fping(benchmark::State& state) {
  double average = 0;
  for (auto _ : state) {
    // fping -q -C prints "127.0.0.1 : 0.03 0.02 ..." (milliseconds) on stderr.
    FILE* out = ::popen("/usr/bin/fping -q -C 200 -p 10 127.0.0.1 2>&1", "r");
    if (!out) {
      state.SkipWithError("fping cannot start");
      return;
    }
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
    ::pclose(out);
    const auto colon = text.find(':');
    std::istringstream in(colon == std::string::npos ? "" : text.substr(colon + 1));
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
BENCHMARK(BM_Fping)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

namespace {

// URL: passes of kUrlItems items against a local nginx (a 10 KB page whose
// end holds the text), beside curl -0 fetching as many URLs in one process.
constexpr int kUrlItems = 1000;

struct Nginx {
  std::filesystem::path dir;
  std::unique_ptr<peers::Daemon> daemon;
  Nginx() {
    char name[] = "/tmp/vantorel-bench-XXXXXX";
    dir = ::mkdtemp(name);
    std::ofstream(dir / "page.html") << std::string(10230, 'n') << "Nominal";
    const std::uint16_t port = peers::freeLoopbackPort();
    const std::string d = dir.string();
    std::ofstream(dir / "nginx.conf")
        << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << d
        << "/nginx.pid;\nerror_log " << d
        << "/error.log;\nevents { worker_connections 1024; }\nhttp {\n access_log off;\n"
        << " client_body_temp_path " << d << ";\n proxy_temp_path " << d << ";\n fastcgi_temp_path "
        << d << ";\n uwsgi_temp_path " << d << ";\n scgi_temp_path " << d
        << ";\n server { listen 127.0.0.1:" << port << "; root " << d << "; }\n}\n";
    daemon = std::make_unique<peers::Daemon>(
        std::vector<std::string>{"/usr/sbin/nginx", "-c", d + "/nginx.conf", "-p", d}, port);
  }
  ~Nginx() {
    daemon.reset();
    std::filesystem::remove_all(dir);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(daemon->port()) + "/page.html"; }
};

Nginx& nginx() {
  static Nginx server;
  return server;
}

void BM_UrlCheckPass(benchmark::State& state) {
  Fixture f;
  for (int i = 0; i < kUrlItems; ++i) f.add(i, "URL", nginx().address(), "Nominal", "-");
  std::size_t alerts = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const std::size_t before = f.host->details.size();
    engine::RunMonitoringPass(*f.host);
    f.host->refreshMonitoring = true;
    alerts += f.host->details.size() - before;
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  state.counters["per_item_us"] = spent.count() / (static_cast<double>(state.iterations()) * kUrlItems);
  state.counters["alerts"] = static_cast<double>(alerts);
}
BENCHMARK(BM_UrlCheckPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_CurlGets(benchmark::State& state) {
  std::vector<std::string> words{"/usr/bin/curl", "-0", "-s", "--noproxy", "*"};
  for (int i = 0; i < kUrlItems; ++i)
    words.insert(words.end(), {"-o", "/dev/null", "http://" + nginx().address()});
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    pid_t pid;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("curl cannot start");
      return;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  state.counters["per_item_us"] = spent.count() / (static_cast<double>(state.iterations()) * kUrlItems);
}
BENCHMARK(BM_CurlGets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
