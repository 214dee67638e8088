#pragma once
// Network namespaces for tests that need more than loopback: routers,
// unreachable or silent routes, time-outs. Everything a test builds here
// lives in namespaces of its own and disappears with the objects, so tests
// may run in parallel and nothing reaches the machine's real network.
// Needs root (CAP_SYS_ADMIN and CAP_NET_ADMIN): use it from *_root_test.cpp.
//
//   peers::RoutedClient net;            // client namespace behind a router
//   net.router().run({"ip", "route", "add", "blackhole", "10.214.0.0/24"});
//   peers::EnterNamespace inside(net.client());  // this thread's sockets
//   ... connect to 10.214.0.5: the SYN is dropped silently ...

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"

namespace peers {

// The full path of a system program (the runner does not search PATH).
inline std::string systemProgram(const std::string& name) {
  for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
    const std::string path = dir + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return name;
}

// Runs a command; throws with its output when it fails.
inline void runOrThrow(std::vector<std::string> words) {
  if (!words.empty() && words[0].find('/') == std::string::npos) words[0] = systemProgram(words[0]);
  std::string line;
  for (const auto& w : words) line += w + " ";
  const auto run = testing_support::runProgram(std::move(words), testing_support::environmentWithout({}),
                                               std::chrono::seconds(20));
  if (run.status != 0) throw std::runtime_error(line + "failed: " + run.output);
}

// A short name unique to this process and call (interface names are
// limited to 15 characters).
inline std::string uniqueName(const std::string& stem) {
  static std::atomic<int> counter{0};
  return stem + std::to_string(getpid() % 100000) + "x" + std::to_string(counter++);
}

// A named namespace (ip netns), deleted with the object.
class NetNamespace {
 public:
  explicit NetNamespace(const std::string& stem) : name_(uniqueName("vt" + stem)) {
    runOrThrow({"ip", "netns", "add", name_});
    run({"ip", "link", "set", "lo", "up"});
  }
  ~NetNamespace() {
    testing_support::runProgram({systemProgram("ip"), "netns", "delete", name_}, testing_support::environmentWithout({}),
                                std::chrono::seconds(20));
  }
  NetNamespace(const NetNamespace&) = delete;
  NetNamespace& operator=(const NetNamespace&) = delete;

  const std::string& name() const { return name_; }
  std::string path() const { return "/run/netns/" + name_; }
  // Runs a command inside the namespace.
  void run(std::vector<std::string> words) const {
    words.insert(words.begin(), {"ip", "netns", "exec", name_});
    runOrThrow(std::move(words));
  }

 private:
  std::string name_;
};

// Moves the calling thread into a namespace (the sockets it then creates
// belong there) and back when the object goes.
class EnterNamespace {
 public:
  explicit EnterNamespace(const NetNamespace& ns) {
    original_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = ::open(ns.path().c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = original_ >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
    if (target >= 0) ::close(target);
    if (!ok) throw std::runtime_error("cannot enter namespace " + ns.name());
  }
  ~EnterNamespace() {
    ::setns(original_, CLONE_NEWNET);
    ::close(original_);
  }
  EnterNamespace(const EnterNamespace&) = delete;
  EnterNamespace& operator=(const EnterNamespace&) = delete;

 private:
  int original_ = -1;
};

// A client namespace whose default route leads to a router namespace over a
// veth pair: client 10.213.0.2/24, router 10.213.0.1/24, forwarding on in
// the router. Routes added in the router decide what becomes of the
// client's traffic to other networks.
class RoutedClient {
 public:
  RoutedClient() : client_("c"), router_("r") {
    const std::string c = uniqueName("vc"), r = uniqueName("vr");
    runOrThrow({"ip", "link", "add", c, "type", "veth", "peer", "name", r});
    runOrThrow({"ip", "link", "set", c, "netns", client_.name()});
    runOrThrow({"ip", "link", "set", r, "netns", router_.name()});
    client_.run({"ip", "addr", "add", "10.213.0.2/24", "dev", c});
    client_.run({"ip", "link", "set", c, "up"});
    client_.run({"ip", "route", "add", "default", "via", "10.213.0.1"});
    router_.run({"ip", "addr", "add", "10.213.0.1/24", "dev", r});
    router_.run({"ip", "link", "set", r, "up"});
    router_.run({"sysctl", "-q", "-w", "net.ipv4.ip_forward=1"});
  }

  const NetNamespace& client() const { return client_; }
  const NetNamespace& router() const { return router_; }

 private:
  NetNamespace client_;
  NetNamespace router_;
};

}  // namespace peers
