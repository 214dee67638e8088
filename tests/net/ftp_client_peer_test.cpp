// TinetFTP against pyftpdlib on loopback, active and passive; files are
// checked on the server's disk and with curl.

#include "net/ftp_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/peers/ftp_server.h"
#include "tests/peers/proxies.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::readFile;

struct Client {
  net::TinetFTP ftp{nullptr};
  std::vector<std::string> trail, names, errors;
  std::string received;
  int ends = 0;
  Client(uint16_t port, bool passive) {
    ftp.SetRemoteHost("127.0.0.1");
    ftp.SetRemotePort(port);
    ftp.SetUser("user");
    ftp.SetPassword("secret");
    ftp.SetPassive(passive);
    ftp.SetTimeout(10);
    ftp.OnPITrail = [this](vcl::TObject*, int dir, const std::string& m) {
      trail.push_back(std::to_string(dir) + " " + m);
    };
    ftp.OnDirList = [this](vcl::TObject*, const std::string&, const std::string& name, bool dir, int size,
                           const std::string&) {
      names.push_back(name + (dir ? "/" : "") + (size ? ":" + std::to_string(size) : ""));
    };
    ftp.OnTransfer = [this](vcl::TObject*, int, std::string_view text) { received += text; };
    ftp.OnEndTransfer = [this](vcl::TObject*) { ++ends; };
    ftp.OnError = [this](vcl::TObject*, int code, const std::string& text) {
      errors.push_back(std::to_string(code) + " " + text);
    };
  }
};

std::string curlGet(const std::string& url) {
  auto run = testing_support::runProgram({"/usr/bin/curl", "-s", "--noproxy", "*", url},
                                         testing_support::environmentWithout({}), std::chrono::seconds(20));
  return run.output;
}

void session(bool passive) {
  peers::PyFtpServer server;
  testing_support::TempDir local;
  const std::string content = [] {
    std::string s;
    for (int i = 0; i < 30000; ++i) s += static_cast<char>('a' + i % 26);
    return s;
  }();
  const std::string upload = local.write("up.bin", content).string();
  Client c(server.port(), passive);
  c.ftp.SetTransferMode(net::TinetftpTransferModes::tmBinary);  // applied after the logon
  c.ftp.Logon();
  EXPECT_TRUE(c.ftp.Connected());
  ASSERT_GE(c.trail.size(), 2u);
  EXPECT_EQ(c.trail[0], "2 Connecting to FTP server.");

  c.ftp.SetLocalFile(upload);
  c.ftp.SetRemoteFile("up.bin");
  c.ftp.Upload();
  EXPECT_EQ(readFile(server.dir().path() / "up.bin"), content);
  c.ftp.SetLocalFile(local.write("tail.txt", "TAIL").string());
  c.ftp.Append();
  EXPECT_EQ(curlGet(server.url("/up.bin")), content + "TAIL");
  c.ftp.SetRemoteFile("");
  c.ftp.StoreUnique();

  // Download to a file, from an offset, and to events.
  c.ftp.SetLocalFile(local.str() + "/down.bin");
  c.ftp.SetRemoteFile("up.bin");
  c.ftp.Download();
  EXPECT_EQ(readFile(local.path() / "down.bin"), content + "TAIL");
  c.ftp.SetStartByte("29998");
  c.ftp.SetLocalFile("");
  c.received.clear();
  c.ftp.Download();
  EXPECT_EQ(c.received, content.substr(29998) + "TAIL");
  c.ftp.SetStartByte("");

  // Directories and listings.
  c.ftp.SetRemoteFile("sub dir");
  c.ftp.MakeDirectory();
  c.ftp.SetRemotePath("sub dir");
  EXPECT_EQ(c.ftp.RemotePath(), "/sub dir");
  c.ftp.SetRemotePath("..");
  EXPECT_EQ(c.ftp.RemotePath(), "/");
  c.ftp.SetRemoteFile("");
  c.names.clear();
  c.ftp.ListDirectoryLong();
  EXPECT_NE(std::find_if(c.names.begin(), c.names.end(),
                         [](const std::string& n) { return n.rfind("sub dir/", 0) == 0; }),
            c.names.end());
  EXPECT_NE(std::find(c.names.begin(), c.names.end(), "up.bin:30004"), c.names.end());
  c.names.clear();
  c.ftp.ListDirectory();
  EXPECT_NE(std::find(c.names.begin(), c.names.end(), "up.bin"), c.names.end());
  c.ftp.SetRemoteFile("sub dir");
  c.ftp.RemoveDirectory();
  c.ftp.SetRemoteFile("up.bin");
  c.ftp.SetAltFile("renamed.bin");
  c.ftp.RenameFile();
  c.ftp.SetRemoteFile("renamed.bin");
  c.ftp.DeleteFile();
  EXPECT_FALSE(std::filesystem::exists(server.dir().path() / "renamed.bin"));

  // A failure reply is 141 with its text.
  c.ftp.SetRemoteFile("missing.bin");
  try {
    c.ftp.Download();
    ADD_FAILURE() << "no error";
  } catch (const net::EinetFTP& e) {
    EXPECT_EQ(e.Code, 141);
    EXPECT_EQ(std::string(e.Message()).substr(0, 9), "141: 550 ");
  }
  c.ftp.SetRemoteFile("");
  EXPECT_THROW(c.ftp.Upload(), net::EinetFTP);
  c.ftp.Logoff();
  EXPECT_FALSE(c.ftp.Connected());
}

TEST(FtpClientPeerTest, PassiveSession) { session(true); }
TEST(FtpClientPeerTest, ActiveSession) { session(false); }

TEST(FtpClientPeerTest, AbortDuringADownloadAndTheControlConnectionThroughATunnel) {
  peers::PyFtpServer server;
  const std::string big(8 << 20, 'x');
  server.dir().write("big.bin", big);
  Client c(server.port(), true);
  bool aborted = false;
  c.ftp.OnTransfer = [&](vcl::TObject*, int, std::string_view) {
    if (!aborted) {
      aborted = true;
      c.ftp.Abort();
    }
  };
  c.ftp.SetRemoteFile("big.bin");
  c.ftp.Download();
  EXPECT_TRUE(aborted);
  EXPECT_NE(std::find(c.trail.begin(), c.trail.end(), "0 ABOR"), c.trail.end());
  c.ftp.Logoff();

  peers::Tinyproxy proxy;
  Client t(server.port(), true);
  t.ftp.SetFirewallType(net::TinetftpFirewallTypes::fwTunnel);
  t.ftp.SetFirewallHost("127.0.0.1");
  t.ftp.SetFirewallPort(proxy.port());
  t.ftp.Logon();
  t.names.clear();
  t.ftp.ListDirectory();
  EXPECT_EQ(t.names, (std::vector<std::string>{"big.bin"}));
  t.ftp.Logoff();
}

}  // namespace

namespace {

TEST(FtpClientPeerTest, VsftpdActiveAndPassive) {
  peers::Vsftpd server;
  testing_support::TempDir local;
  const std::string file = local.write("v.txt", std::string(7000, 'v')).string();
  for (bool passive : {false, true}) {
    Client c(server.port(), passive);
    c.ftp.SetUser("anonymous");
    c.ftp.SetPassword("");
    c.ftp.Logon();
    c.ftp.SetRemotePath("pub");
    c.ftp.SetLocalFile(file);
    c.ftp.SetRemoteFile(passive ? "p.txt" : "a.txt");
    c.ftp.Upload();
    c.ftp.SetLocalFile("");
    c.received.clear();
    c.ftp.Download();
    EXPECT_EQ(c.received, std::string(7000, 'v'));
    // vsftpd lists numeric owner and group: the size follows the group.
    c.names.clear();
    c.ftp.SetRemoteFile("");
    c.ftp.ListDirectoryLong();
    EXPECT_NE(std::find(c.names.begin(), c.names.end(), std::string(passive ? "p.txt" : "a.txt") + ":7000"),
              c.names.end());
    c.ftp.Logoff();
  }
}

}  // namespace
