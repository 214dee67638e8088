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

#include <pwd.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace peers {

// vsftpd with anonymous access: uploads go to "pub" (the root of an
// anonymous session may not be writable). The root lives under /tmp, since
// the session runs as the "ftp" user and must reach it.
class Vsftpd {
 public:
  Vsftpd() {
    char name[] = "/tmp/vantorel-vsftpd-XXXXXX";
    root_ = mkdtemp(name);
    ::chmod(root_.c_str(), 0755);
    std::filesystem::create_directory(root_ + "/pub");
    if (const passwd* ftp = getpwnam("ftp")) ::chown((root_ + "/pub").c_str(), ftp->pw_uid, ftp->pw_gid);
    const uint16_t port = freeLoopbackPort();
    std::ofstream(conf_.path() / "vsftpd.conf")
        << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port
        << "\nbackground=NO\nanonymous_enable=YES\nno_anon_password=YES\nanon_root=" << root_
        << "\nlocal_enable=NO\nwrite_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
           "anon_other_write_enable=YES\nanon_umask=022\nseccomp_sandbox=NO\n"
           "secure_chroot_dir=/var/run/vsftpd/empty\npasv_address=127.0.0.1\nconnect_from_port_20=NO\n"
           "xferlog_enable=NO\n";
    daemon_ = std::make_unique<Daemon>(
        std::vector<std::string>{"/usr/sbin/vsftpd", (conf_.path() / "vsftpd.conf").string()}, port);
  }
  ~Vsftpd() {
    daemon_.reset();
    std::filesystem::remove_all(root_);
  }
  uint16_t port() const { return daemon_->port(); }
  const std::string& root() const { return root_; }

 private:
  testing_support::TempDir conf_;
  std::string root_;
  std::unique_ptr<Daemon> daemon_;
};

}  // namespace peers
