// Costs of the message layer: a sent call's round trip between threads, the
// delay from a byte arriving on a loopback socket to its FD_READ handler, and
// how fast a thread waiting in wait steps notices a flag set elsewhere.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "platform/messages/async_select.h"
#include "platform/messages/send.h"
#include "platform/messages/wait.h"
#include "platform/messages/window.h"

namespace {

using namespace msg;

// A thread with one window, running its message loop.
class Worker {
 public:
  Worker() {
    auto ready = std::make_shared<std::promise<HWND>>();
    auto future = ready->get_future();
    thread_ = std::thread([ready] {
      Window w([](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
        return m == WM_USER ? static_cast<LRESULT>(wp) + 1 : 0;
      });
      ready->set_value(w.handle());
      runMessageLoop();
    });
    hwnd_ = future.get();
  }
  ~Worker() {
    postToThreadOf(hwnd_, [] { PostQuitMessage(0); });
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }

 private:
  std::thread thread_;
  HWND hwnd_;
};

void BM_SendMessageRoundTrip(benchmark::State& state) {
  Worker worker;
  WPARAM i = 0;
  for (auto _ : state) {
    LRESULT r = SendMessage(worker.hwnd(), WM_USER, i++, 0);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SendMessageRoundTrip)->UseRealTime();

void BM_RunOnThreadOfRoundTrip(benchmark::State& state) {
  Worker worker;
  int i = 0;
  for (auto _ : state) {
    int r = runOnThreadOf(worker.hwnd(), [&] { return i + 1; });
    i = r;
  }
}
BENCHMARK(BM_RunOnThreadOfRoundTrip)->UseRealTime();

// One byte from the peer until the FD_READ handler of the owner has read it.
void BM_FdReadLatencyLoopback(benchmark::State& state) {
  int l = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(l, 1);
  ::getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
  SOCKET ours = sock::socket(AF_INET, SOCK_STREAM, 0);
  sock::connect(ours, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int peer = ::accept(l, nullptr, nullptr);
  ::close(l);

  int received = 0;
  Window w([&](HWND, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_USER + 101 && WSAGETSELECTEVENT(lp) == FD_READ) {
      char buf[16];
      if (sock::recv(static_cast<SOCKET>(wp), buf, sizeof buf) > 0) ++received;
    }
    return 0;
  });
  asyncSelect(ours, w.handle(), WM_USER + 101, FD_READ);
  for (auto _ : state) {
    int before = received;
    ::send(peer, "x", 1, MSG_NOSIGNAL);
    while (received == before) waitStep(10);
  }
  sock::closesocket(ours);
  ::close(peer);
}
BENCHMARK(BM_FdReadLatencyLoopback)->UseRealTime();

// Two wake-ups per iteration: the helper notices the request, the caller
// notices the reply; both wait in wait steps of 25 ms.
void BM_WaitFlagWakeRoundTrip(benchmark::State& state) {
  WaitFlag request, reply;
  std::atomic<bool> stop{false};
  std::thread helper([&] {
    while (!stop) {
      while (!request.isSet() && !stop) waitStep(25);
      request.reset();
      reply.set();
    }
  });
  for (auto _ : state) {
    request.set();
    while (!reply.isSet()) waitStep(25);
    reply.reset();
  }
  stop = true;
  wakeWaiters();
  helper.join();
}
BENCHMARK(BM_WaitFlagWakeRoundTrip)->UseRealTime();

}  // namespace
