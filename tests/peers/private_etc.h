#pragma once
// Runs a body in a child process whose /etc/hosts, /etc/nsswitch.conf
// ("hosts: files") and /etc/resolv.conf are private files of the test's
// folder, so a name missing from them fails at once and no query leaves the
// machine. The child inherits the calling thread's network namespace.
// Returns what the body returned (or why the set-up failed). Root only.

#include <sched.h>
#include <sys/mount.h>

#include <string>

#include "tests/peers/in_child.h"
#include "tests/support/temp_dir.h"

namespace peers {

template <class Body>
std::string inPrivateEtc(testing_support::TempDir& dir, Body body,
                         const std::string& hosts = "127.0.0.1 localhost\n") {
  dir.write("hosts", hosts);
  dir.write("nsswitch.conf", "hosts: files\n");
  dir.write("resolv.conf", "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n");
  return inChild([&]() -> std::string {
    auto bind = [&](const char* file, const char* target) {
      return ::mount((dir.str() + "/" + file).c_str(), target, nullptr, MS_BIND, nullptr) == 0;
    };
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        !bind("hosts", "/etc/hosts") || !bind("nsswitch.conf", "/etc/nsswitch.conf") ||
        !bind("resolv.conf", "/etc/resolv.conf"))
      return "private /etc set-up failed";
    return body();
  });
}

}  // namespace peers
