#pragma once
// Network namespaces for the tests that need root: a namespace of the
// test's own (lo up), links and routes set with iproute2, and the calling
// thread moved into a namespace and back. Names carry the process id, so
// parallel test processes never meet; the namespace is deleted with the
// object.

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"

namespace testing_support {

// Runs a command to its end; its output when it fails, "" when it succeeds.
inline std::string runCommand(const std::vector<std::string>& words) {
  const ProgramRun run = runProgram(words, environmentWithout({}), std::chrono::seconds(20));
  return run.status == 0 ? std::string() : "[" + std::to_string(run.status) + "] " + run.output;
}

class NetNamespace {
 public:
  explicit NetNamespace(const std::string& tag) : name_("vt" + std::to_string(getpid()) + "-" + tag) {
    runCommand({"/usr/sbin/ip", "netns", "del", name_});  // a leftover of a crashed run
    if (std::string failure = runCommand({"/usr/sbin/ip", "netns", "add", name_}); !failure.empty())
      throw std::runtime_error("ip netns add " + name_ + ": " + failure);
    ip({"link", "set", "lo", "up"});
  }
  ~NetNamespace() { runCommand({"/usr/sbin/ip", "netns", "del", name_}); }
  NetNamespace(const NetNamespace&) = delete;
  NetNamespace& operator=(const NetNamespace&) = delete;

  const std::string& name() const { return name_; }

  // "ip -n NAME args..."; "" or the failure.
  std::string ip(const std::vector<std::string>& args) const {
    std::vector<std::string> words{"/usr/sbin/ip", "-n", name_};
    words.insert(words.end(), args.begin(), args.end());
    return runCommand(words);
  }
  // A sysctl of the namespace ("net.ipv4.ip_forward=1").
  std::string sysctl(const std::string& setting) const { return runCommand(exec({"/usr/sbin/sysctl", "-qw", setting})); }
  // A command line that runs words inside the namespace.
  std::vector<std::string> exec(const std::vector<std::string>& words) const {
    std::vector<std::string> out{"/usr/sbin/ip", "netns", "exec", name_};
    out.insert(out.end(), words.begin(), words.end());
    return out;
  }

 private:
  std::string name_;
};

// Moves the calling thread into a namespace until the object goes; the
// sockets it creates meanwhile stay in that namespace.
class EnterNamespace {
 public:
  explicit EnterNamespace(const NetNamespace& ns) {
    previous_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int fd = ::open(("/var/run/netns/" + ns.name()).c_str(), O_RDONLY | O_CLOEXEC);
    entered_ = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0) ::close(fd);
  }
  ~EnterNamespace() {
    if (entered_) ::setns(previous_, CLONE_NEWNET);
    if (previous_ >= 0) ::close(previous_);
  }
  EnterNamespace(const EnterNamespace&) = delete;
  EnterNamespace& operator=(const EnterNamespace&) = delete;
  bool entered() const { return entered_; }

 private:
  int previous_ = -1;
  bool entered_ = false;
};

}  // namespace testing_support
