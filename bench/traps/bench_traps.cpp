// 5,000 SNMPv1 traps over loopback in bursts of 100, each burst awaited:
// to the engine's trap listener (listed in its grid, as the pass reads
// them) and to snmptrapd printing one line per trap into a pipe, in the
// same run. Compare items_per_second.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/trap_listener_form.h"
#include "platform/messages/wait.h"
#include "tests/peers/v1_trap.h"

// Two receivers are driven through one closed loop: pick an unused UDP port, start the receiver on
// it, then send a burst and wait until its own count has grown by that much before sending the
// next. The form in this process is asked for its trap count directly, while the daemon is a child
// whose output lines are counted from a pipe. Waiting for each burst keeps unread traps to one
// burst at a time, so the rate reflects receiving rather than sending.
extern char** environ;

namespace {

// Should stay a multiple of kBurst: the loops step by whole bursts while kTraps is what gets
// reported. 5000 in bursts of 100 is 50 rounds; bursts of 300 would send 5100.
constexpr int kTraps = 5000;
constexpr int kBurst = 100;

// Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The socket is
// closed so that the receiver can bind the same number.
int freeUdpPort() {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  return ntohs(a.sin_port);
}

// Datagrams are built once, from 116000 to 116099, so the timed loops pay only for sendto and both
// receivers get the same bytes.
class Sender {
 public:
  explicit Sender(int port) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
    to_.sin_family = AF_INET;
    to_.sin_port = htons(static_cast<uint16_t>(port));
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < kBurst; ++i) burst_.push_back(peers::v1TrapDatagram(116000 + i));
  }
  ~Sender() { ::close(fd_); }
  void burst() {
    for (const std::string& d : burst_)
      ::sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
  }

 private:
  int fd_;
  sockaddr_in to_{};
  std::vector<std::string> burst_;
};

void BM_TrapListener(benchmark::State& state) {
  const int port = freeUdpPort();
  ::setenv("VANTOREL_SNMP_TRAP_PORT", std::to_string(port).c_str(), 1);
  auto* form = new engine::TForm30(nullptr);
  if (form->BindError() != 0) {
    state.SkipWithError(("cannot listen: " + form->BindErrorText()).c_str());
    form->Free();
    return;
  }
  // The listener's own receive buffer (TForm30::kReceiveBufferBytes) holds
  // a burst, as snmptrapd's default does.
  Sender sender(port);
  for (auto _ : state) {
    for (int sent = 0; sent < kTraps; sent += kBurst) {
      // Read before sending, because a trap that had already arrived would otherwise raise the
      // target beyond what can come. With 300 traps held, the wait is for 400.
      const std::size_t expected = form->TrapCount() + kBurst;
      sender.burst();
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (form->TrapCount() < expected && std::chrono::steady_clock::now() < end)
        msg::waitStep(10);
      if (form->TrapCount() < expected) {
        state.SkipWithError("traps lost");
        break;
      }
    }
    // What the pass does at its end.
    form->RemoveOldestTraps(form->TrapCount());
  }
  state.SetItemsProcessed(state.iterations() * kTraps);
  form->Free();
}

// snmptrapd with one output line per trap, read from its pipe.
void BM_Snmptrapd(benchmark::State& state) {
  const int port = freeUdpPort();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bench_traps_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string conf = (dir / "snmptrapd.conf").string();
  std::ofstream(conf) << "\n";
  int out[2];
  if (::pipe(out) != 0) {
    state.SkipWithError("pipe");
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> words{"/usr/sbin/snmptrapd",
                                 "-f",
                                 "-Lo",
                                 "-C",
                                 "-c",
                                 conf,
                                 "--disableAuthorization=yes",
                                 "-m",
                                 "",
                                 "-M",
                                 dir.string(),
                                 "-F",
                                 "T %q\n",
                                 "udp:127.0.0.1:" + std::to_string(port)};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // These entries precede the inherited ones because getenv returns the first match.
  std::vector<std::string> env{"SNMP_PERSISTENT_DIR=" + dir.string(), "MIBS="};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  // Pointers are taken only once env is complete; a later emplace_back could move the strings and
  // leave them dangling.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);

  // Lines of trap reports counted as they come ("T " at a line's start).
  std::string pending;
  long lines = 0;
  // `want` is a running total since the start, not an increment: with 300 lines read, the next
  // burst asks for 400.
  const auto readFor = [&](long want, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    char buffer[65536];
    while (lines < want && std::chrono::steady_clock::now() < end) {
      pollfd p{out[0], POLLIN, 0};
      // The short poll lets the deadline be checked again while the pipe is silent.
      if (::poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, static_cast<size_t>(n));
      std::size_t at;
      // A read may end in mid-line, so the tail stays in pending: "T 0\nT" counts one line and
      // keeps "T" for the next read.
      while ((at = pending.find('\n')) != std::string::npos) {
        if (pending.compare(0, 2, "T ") == 0) ++lines;
        pending.erase(0, at + 1);
      }
    }
    return lines >= want;
  };
  // Ready once a first trap comes through.
  Sender sender(port);
  bool ready = false;
  // Datagrams sent before the daemon listens are lost, hence the repeated bursts, for about 10 s
  // at most (50 tries of 200 ms).
  for (int i = 0; i < 50 && !ready; ++i) {
    sender.burst();
    ready = readFor(1, 200);
  }
  if (!ready) state.SkipWithError("snmptrapd does not answer");
  // The target is out of reach, so this drains for the full 300 ms; leftover warm-up lines would
  // otherwise count towards the first measured burst.
  readFor(1 << 30, 300);  // the rest of the warm-up
  for (auto _ : state) {
    if (!ready) break;
    for (int sent = 0; sent < kTraps; sent += kBurst) {
      const long expected = lines + kBurst;
      sender.burst();
      if (!readFor(expected, 10000)) {
        state.SkipWithError("traps lost");
        break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kTraps);
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  ::close(out[0]);
  std::filesystem::remove_all(dir);
}

}  // namespace

// Wall time is used because the daemon's work happens in another process, which this one's CPU
// time leaves out.
BENCHMARK(BM_TrapListener)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Snmptrapd)->Unit(benchmark::kMillisecond)->UseRealTime();
