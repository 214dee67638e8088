// Host lookups of names that are not in this machine's /etc/hosts. They run
// in a child process with a private mount namespace, whose /etc/hosts,
// /etc/nsswitch.conf ("hosts: files") and resolver file are the test's own,
// so no query can leave the machine.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "net/host_lookup.h"
#include "tests/net/loopback.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs body in a child whose /etc files are the given ones; returns what
// the child wrote to its pipe.
template <class Body>
std::string inPrivateEtc(const testing_support::TempDir& dir, Body body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(fds[0]);
    auto bind = [&](const char* file, const char* target) {
      return ::mount((dir.str() + "/" + file).c_str(), target, nullptr, MS_BIND, nullptr) == 0;
    };
    std::string out;
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        !bind("hosts", "/etc/hosts") || !bind("nsswitch.conf", "/etc/nsswitch.conf") ||
        !bind("resolv.conf", "/etc/resolv.conf")) {
      out = "namespace set-up failed";
    } else {
      out = body();
    }
    (void)!::write(fds[1], out.data(), out.size());
    _exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

TEST(HostLookupRootTest, AliasesAndFurtherAddressesAndAMissingName) {
  testing_support::TempDir dir;
  dir.write("hosts",
            "127.0.0.1 localhost\n"
            "10.1.1.1 multi.vantorel.test alias-one alias-two\n"
            "10.1.1.2 multi.vantorel.test\n"
            "10.1.1.3 multi.vantorel.test\n");
  dir.write("nsswitch.conf", "hosts: files\nservices: files\n");
  dir.write("resolv.conf", "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n");

  const std::string out = inPrivateEtc(dir, [] {
    net::TinetIPInfo info(nullptr);
    std::string log;
    int done = 0;
    info.OnRequestComplete = [&](vcl::TObject*, int, int status, const std::string& text) {
      log += std::to_string(status) + " " + text + "\n";
      ++done;
    };
    info.SetHostName("multi.vantorel.test");
    net_test::pumpUntil([&] { return done == 1; });
    log += info.HostName() + "|" + info.HostAddress() + "|" + info.HostAliases() + "|" +
           info.OtherAddresses() + "\n";
    info.SetHostName("absent.vantorel.test");
    net_test::pumpUntil([&] { return done == 2; });
    log += info.HostAddress() + "\n";
    return log;
  });
  EXPECT_EQ(out,
            "0 OK\n"
            "multi.vantorel.test|10.1.1.1|alias-one alias-two|10.1.1.2 10.1.1.3\n"
            "11001 [11001] Host not found\n"
            "0.0.0.0\n");
}

}  // namespace
