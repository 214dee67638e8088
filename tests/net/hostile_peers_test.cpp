// The internet components against hostile servers on loopback: a reply line
// or a response head that never ends costs a bounded amount of memory, a
// redirect to another port or scheme gets no credentials, an FTP upload
// whose data connection never carried the file is no upload, and a lost
// connection names its cause.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/ftp_client.h"
#include "net/http_client.h"
#include "tests/net/net_test_support.h"
#include "tests/peers/flooding_server.h"
#include "tests/peers/scripted_ftp_server.h"
#include "tests/support/resident_memory.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::FloodingServer;
using testing_support::ScriptedFtpServer;

// Far past every bound: before the bounds this much was kept.
constexpr size_t kFlood = size_t{64} << 20;
constexpr long long kFewMegabytes = 8 << 20;

// How far the process's memory rose above its level at the start of call.
long long peakGrowth(const std::function<void()>& call) {
  testing_support::resetPeakResident();
  const long long before = testing_support::residentBytes();
  call();
  return testing_support::peakResidentBytes() - before;
}

net_test::Raised ftpLogon(uint16_t port) {
  net::TinetFTP ftp(nullptr);
  ftp.SetRemoteHost("127.0.0.1");
  ftp.SetRemotePort(port);
  ftp.SetUser("u");
  ftp.SetTimeout(20);
  return net_test::raised([&] { ftp.Logon(); });
}

net_test::Raised httpGet(uint16_t port) {
  net::TinetHTTP http(nullptr);
  http.SetTimeout(20);
  return net_test::raised([&] { http.Get("http://127.0.0.1:" + std::to_string(port) + "/"); });
}

TEST(HostilePeers, ALineOrHeadThatNeverEndsCostsABoundedAmountOfMemory) {
  using Script = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    Script script;
    std::string filler;
    std::function<net_test::Raised(uint16_t)> client;
  };
  const std::string bytes(65536, 'A');
  const Case cases[] = {
      {"an FTP greeting", {}, bytes, ftpLogon},
      {"an FTP reply", {{"", "220 Ready\r\n"}, {"USER", "331-"}}, bytes, ftpLogon},
      {"an HTTP status line", {{"\r\n\r\n", "HTTP/1.0 200 "}}, bytes, httpGet},
      {"an HTTP header line", {{"\r\n\r\n", "HTTP/1.0 200 OK\r\nX-Long: "}}, bytes, httpGet},
      {"an HTTP head of short lines", {{"\r\n\r\n", "HTTP/1.0 200 OK\r\n"}}, "X-Many: yes\r\n",
       httpGet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FloodingServer server(c.script, c.filler, kFlood);
    net_test::Raised failure;
    const long long growth = peakGrowth([&] { failure = c.client(server.port()); });
    EXPECT_EQ(failure.code, 120) << failure.message;
    EXPECT_NE(failure.message.find("connection closed"), std::string::npos) << failure.message;
    EXPECT_LT(growth, kFewMegabytes);
    EXPECT_LT(server.Flooded(), kFlood);
  }
}

// Credentials were given for one server: a redirect to another port of the
// same host is another server and must not get them.
TEST(HostilePeers, ARedirectToAnotherPortGetsNoCredentials) {
  FloodingServer target({{"\r\n\r\n", "HTTP/1.0 200 OK\r\n\r\ntaken"}}, "", 0);
  FloodingServer redirecting(
      {{"\r\n\r\n", "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:" +
                        std::to_string(target.port()) + "/next\r\n\r\n"}},
      "", 0);
  net::TinetHTTP http(nullptr);
  http.SetTimeout(10);
  http.SetFollowRedirects(net::TinethttpFollowRedirects::frAlways);
  http.Get("http://joe:secret@127.0.0.1:" + std::to_string(redirecting.port()) + "/");
  EXPECT_EQ(http.TransferredData(), "taken");
  EXPECT_NE(redirecting.Received().find("Authorization: Basic am9lOnNlY3JldA=="),
            std::string::npos);
  EXPECT_EQ(target.Received().find("Authorization"), std::string::npos) << target.Received();
  EXPECT_EQ(http.User(), "");
  EXPECT_EQ(http.Authorization(), "");
}

// An upload is done only when its data connection carried the whole file
// and the server then confirmed it.
TEST(HostilePeers, AnFtpUploadWhoseDataConnectionCarriedNothingFails) {
  testing_support::TempDir dir;
  const std::string file = dir.write("page.htm", std::string(10000, 'p')).string();
  struct Case {
    const char* name;
    bool passive;
    ScriptedFtpServer::Script script;
  };
  const uint16_t closed = net_test::closedPort();
  const Case cases[] = {
      {"150 and 226 without a connection, active", false,
       [](ScriptedFtpServer&, const std::string& c) -> std::optional<std::string> {
         if (c.rfind("STOR", 0) == 0) return "150 Opening\r\n226 Transfer complete\r\n";
         return std::nullopt;
       }},
      {"a data connection from another address, active", false,
       [](ScriptedFtpServer& s, const std::string& c) -> std::optional<std::string> {
         if (c.rfind("STOR", 0) != 0) return std::nullopt;
         const int intruder = ScriptedFtpServer::ConnectFrom("127.0.0.2", s.ActivePort());
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
         ::close(intruder);
         return "150 Opening\r\n226 Transfer complete\r\n";
       }},
      {"150 and 226 after a PASV to a closed port", true,
       [closed](ScriptedFtpServer&, const std::string& c) -> std::optional<std::string> {
         if (c == "PASV")
           return "227 Entering Passive Mode (127,0,0,1," + std::to_string(closed >> 8) + "," +
                  std::to_string(closed & 0xFF) + ")\r\n";
         if (c.rfind("STOR", 0) == 0) return "150 Opening\r\n226 Transfer complete\r\n";
         return std::nullopt;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedFtpServer server(c.script);
    net::TinetFTP ftp(nullptr);
    ftp.SetRemoteHost("127.0.0.1");
    ftp.SetRemotePort(server.port());
    ftp.SetTimeout(10);
    ftp.SetPassive(c.passive);
    ftp.SetLocalFile(file);
    ftp.SetRemoteFile("page.htm");
    const net_test::Raised failure = net_test::raised([&] { ftp.Upload(); });
    EXPECT_EQ(failure.code, net::FtpCore::kUploadNotCarried) << failure.message;
    EXPECT_EQ(failure.message,
              "147: Upload failed: the data connection did not carry the whole file.");
    ftp.Logoff();
  }
}

// A failure says what ended it: the reset's text, the server's close, the
// time-out; never an empty reason.
TEST(HostilePeers, AnFtpSessionThatEndsSaysHow) {
  struct Case {
    const char* name;
    const char* answerToUser;
    int timeout;
    const char* message;
  };
  const Case cases[] = {
      {"reset", ScriptedFtpServer::kReset, 10, "301: [10054] Connection reset by peer"},
      {"silence", ScriptedFtpServer::kSilent, 1, "301: Timeout."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string answer = c.answerToUser;
    ScriptedFtpServer server([answer](ScriptedFtpServer&, const std::string& command)
                                 -> std::optional<std::string> {
      if (command.rfind("USER", 0) == 0) return answer;
      return std::nullopt;
    });
    net::TinetFTP ftp(nullptr);
    ftp.SetRemoteHost("127.0.0.1");
    ftp.SetRemotePort(server.port());
    ftp.SetUser("u");
    ftp.SetTimeout(c.timeout);
    EXPECT_EQ(net_test::raised([&] { ftp.Logon(); }).message, c.message);
    ftp.Logoff();
  }
}

}  // namespace
