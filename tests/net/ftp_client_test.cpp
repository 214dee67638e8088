// TinetFTP against a scripted FTP server: continuation lines, passive and
// active data connections, and an active data connection from a host that
// is not the server.

#include "net/ftp_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/net/loopback.h"
#include "tests/peers/scripted_ftp_server.h"

namespace {

using net_test::LoopbackServer;
using net_test::sendAll;

std::string readLine(int fd) {
  std::string line;
  char c;
  while (::recv(fd, &c, 1, 0) == 1) {
    if (c == '\n') break;
    if (c != '\r') line += c;
  }
  return line;
}

using testing_support::ScriptedFtpServer;

// Serves one session; data connections as the client asks for them.
void serve(LoopbackServer& server, std::vector<std::string>& commands) {
  const int fd = server.accept();
  sendAll(fd, "220-Welcome\r\nfree text\r\n220 Ready\r\n");
  LoopbackServer passive;
  uint16_t activePort = 0;
  for (;;) {
    const std::string line = readLine(fd);
    if (line.empty()) break;
    commands.push_back(line);
    const std::string verb = line.substr(0, 4);
    if (verb == "USER") sendAll(fd, "331 Password\r\n");
    else if (verb == "PASS") sendAll(fd, "230-Hello\r\n more\r\n230 Logged in\r\n");
    else if (verb == "PASV")
      sendAll(fd, "227 Entering Passive Mode (127,0,0,1," + std::to_string(passive.port() >> 8) + "," +
                      std::to_string(passive.port() & 0xFF) + ").\r\n");
    else if (verb == "PORT") {
      int h[6];
      std::sscanf(line.c_str() + 5, "%d,%d,%d,%d,%d,%d", &h[0], &h[1], &h[2], &h[3], &h[4], &h[5]);
      activePort = static_cast<uint16_t>(h[4] * 256 + h[5]);
      sendAll(fd, "200 Ok\r\n");
    } else if (verb == "RETR") {
      int data;
      if (activePort) {
        // Another host is first at the listener.
        const int intruder = ScriptedFtpServer::ConnectFrom("127.0.0.2", activePort);
        sendAll(intruder, "EVIL");
        data = ScriptedFtpServer::ConnectFrom("127.0.0.1", activePort);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::close(intruder);
      } else {
        data = passive.accept();
      }
      sendAll(fd, "150 Opening\r\n");
      sendAll(data, "GOOD");
      ::close(data);
      sendAll(fd, "226 Done\r\n");
      activePort = 0;
    } else if (verb == "QUIT") {
      sendAll(fd, "221 Bye\r\n");
      break;
    } else {
      sendAll(fd, "502 Not implemented\r\n");
    }
  }
  ::close(fd);
}

TEST(FtpClientTest, PassiveAndActiveDownloadsAndAnIntruderAtTheListener) {
  for (bool passive : {true, false}) {
    LoopbackServer server;
    std::vector<std::string> commands;
    std::thread peer([&] { serve(server, commands); });
    net::TinetFTP ftp(nullptr);
    std::vector<std::string> trail;
    std::string received;
    ftp.OnPITrail = [&](vcl::TObject*, int dir, const std::string& m) { trail.push_back(std::to_string(dir) + m); };
    ftp.OnTransfer = [&](vcl::TObject*, int, std::string_view text) { received += text; };
    ftp.SetRemoteHost("127.0.0.1");
    ftp.SetRemotePort(server.port());
    ftp.SetUser("u");
    ftp.SetPassword("p");
    ftp.SetPassive(passive);
    ftp.SetTimeout(5);
    ftp.SetRemoteFile("f");
    ftp.Download();  // logs on first
    EXPECT_EQ(received, "GOOD") << passive;
    EXPECT_EQ(ftp.LastReply(), "226 Done");
    // The inner lines of a continuation reply are only in the trail.
    EXPECT_NE(std::find(trail.begin(), trail.end(), "1 more"), trail.end());
    try {
      ftp.SetCommand("SITE X");
      ADD_FAILURE();
    } catch (const net::EinetFTP& e) {
      EXPECT_EQ(std::string(e.Message()), "141: 502 Not implemented");
    }
    ftp.Logoff();
    peer.join();
    EXPECT_EQ(commands.front(), "USER u");
  }
}

}  // namespace
