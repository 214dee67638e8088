/*
 * Each constructor here does all the start-up: it picks a port, puts it in the proxy's
 * configuration file or command line, and hands that command and the same port to a Daemon. A test
 * then needs only port(), which reads the number back from the Daemon, and the proxy's lifetime is
 * tied to the object's.
 */
#pragma once
// Proxies as test peers on loopback: tinyproxy (forward proxy and CONNECT
// tunnel), microsocks (SOCKS5, optionally with a user and password) and
// dante (SOCKS4 and SOCKS5). Each gets a free port and its own
// configuration in a temporary folder.

#include <memory>
#include <string>

#include "tests/peers/daemon.h"
#include "tests/support/temp_dir.h"

namespace peers {

class Tinyproxy {
 public:
  Tinyproxy() {
    const uint16_t port = freeLoopbackPort();
    const auto conf = dir_.write("tinyproxy.conf", "Port " + std::to_string(port) +
                                                       "\nListen 127.0.0.1\nTimeout 30\n"
                                                       "Allow 127.0.0.1\nLogLevel Critical\n"
                                                       "MaxClients 50\nUser root\nGroup root\n");
    // With -d tinyproxy stays in the foreground, so the process started here is the proxy itself.
    daemon_ = std::make_unique<Daemon>(std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", conf}, port);
  }
  uint16_t port() const { return daemon_->port(); }

 private:
  // Declared before daemon_, so it is destroyed after it and the configuration outlives the
  // Daemon.
  testing_support::TempDir dir_;
  std::unique_ptr<Daemon> daemon_;
};

class Microsocks {
 public:
  explicit Microsocks(const std::string& user = {}, const std::string& password = {}) {
    const uint16_t port = freeLoopbackPort();
    std::vector<std::string> words{"/usr/bin/microsocks", "-i", "127.0.0.1", "-p", std::to_string(port)};
    // An empty user drops both options, even if a password was given.
    if (!user.empty()) words.insert(words.end(), {"-u", user, "-P", password});
    daemon_ = std::make_unique<Daemon>(words, port);
  }
  uint16_t port() const { return daemon_->port(); }

 private:
  std::unique_ptr<Daemon> daemon_;
};

class Dante {
 public:
  Dante() {
    const uint16_t port = freeLoopbackPort();
    const auto conf = dir_.write(
        "danted.conf", "logoutput: /dev/null\ninternal: 127.0.0.1 port = " + std::to_string(port) +
                           "\nexternal: 127.0.0.1\nclientmethod: none\nsocksmethod: none\n"
                           "user.privileged: root\nuser.unprivileged: root\n"
                           "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                           "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n");
    // The pid file goes into the object's own folder, so instances do not share one.
    daemon_ = std::make_unique<Daemon>(
        std::vector<std::string>{"/usr/sbin/danted", "-f", conf, "-N", "1", "-p", dir_.str() + "/danted.pid"},
        port);
  }
  uint16_t port() const { return daemon_->port(); }

 private:
  testing_support::TempDir dir_;
  std::unique_ptr<Daemon> daemon_;
};

}  // namespace peers
