#pragma once
// pyftpdlib as an FTP server on loopback: a user with a password and write
// rights in a temporary folder.

#include <memory>
#include <string>

#include "tests/peers/daemon.h"
#include "tests/support/temp_dir.h"

namespace peers {

class PyFtpServer {
 public:
  PyFtpServer() {
    const uint16_t port = freeLoopbackPort();
    daemon_ = std::make_unique<Daemon>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p",
                                 std::to_string(port), "-w", "-d", dir_.str(), "-u", "user", "-P", "secret"},
        port);
  }
  uint16_t port() const { return daemon_->port(); }
  const testing_support::TempDir& dir() const { return dir_; }
  std::string url(const std::string& path) const {
    return "ftp://user:secret@127.0.0.1:" + std::to_string(port()) + path;
  }

 private:
  testing_support::TempDir dir_;
  std::unique_ptr<Daemon> daemon_;
};

}  // namespace peers
