// The reply-line layer against scripted loopback servers.

#include "net/reply_lines.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "net/ip_port.h"
#include "tests/net/loopback.h"

namespace {

using net_test::LoopbackServer;
using net_test::sendAll;

// Reads from fd until text has arrived (or the peer closes); returns all.
std::string readUntil(int fd, const std::string& text) {
  std::string got;
  char buf[65536];
  // Searches everything received so far, so text split between two receives is still found.
  while (got.find(text) == std::string::npos) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// Gives the tests both hooks: Progress counts its calls and returns 0 to let the send go on, and
// ReplyWaitCheck hands back checkResult, whose nonzero value ends a wait for a reply with that
// code.
struct Core : net::IPPMsg {
  Core() : IPPMsg(net::IPPortWinsock(), nullptr, nullptr) {}
  size_t progressCalls = 0;
  size_t lastProgress = 0;
  int checkResult = 0;
  int Progress(size_t sent) override {
    ++progressCalls;
    lastProgress = sent;
    return 0;
  }
  int ReplyWaitCheck() override { return checkResult; }
  int connectTo(uint16_t port) {
    SetRemoteHost("127.0.0.1");
    SetRemotePort(port);
    SetTimeout(5);
    ArmDeadline();
    return ConnectAndWait();
  }
};

TEST(ReplyLinesTest, GreetingCommandsAndRepliesOneLineAtATime) {
  LoopbackServer server;
  std::string received;
  std::thread peer([&] {
    const int fd = server.accept();
    sendAll(fd, "220 hello\r\n");
    received = readUntil(fd, "USER bob\r\n");
    // Two replies in one packet, then a line longer than the line buffer.
    sendAll(fd, "250 one\r\n250 two\r\n" + std::string(100, 'x') + "\r\n");
    received += readUntil(fd, "QUIT\r\n");
    ::close(fd);
  });
  Core c;
  // The 100-character line cannot fit in 16 bytes, so ReadReply has to join the pieces into one
  // reply.
  c.Lines().SetCapacity(16);
  c.SetEol("\r\n", 2);
  ASSERT_EQ(c.connectTo(server.port()), 0);
  EXPECT_EQ(c.ConnectAndWait(), 0);  // already connected
  // Null verb and argument send nothing and only wait for a reply, as the greeting needs; stray
  // bytes would show up in received.
  ASSERT_EQ(c.SendCommand(nullptr, nullptr), 0);
  EXPECT_STREQ(c.LastReply(), "220 hello");
  ASSERT_EQ(c.SendCommand("USER", "bob"), 0);
  EXPECT_STREQ(c.LastReply(), "250 one");
  // "250 two" came along with the first reply and was kept, so no command is needed to get it.
  ASSERT_EQ(c.ReadReply(), 0);
  EXPECT_STREQ(c.LastReply(), "250 two");
  ASSERT_EQ(c.ReadReply(), 0);
  EXPECT_EQ(std::string(c.LastReply()), std::string(100, 'x'));
  // Empty argument: the verb and the line end only. The server has closed.
  EXPECT_EQ(c.SendCommand("QUIT", ""), 301);
  peer.join();
  EXPECT_EQ(received, "USER bob\r\nQUIT\r\n");
}

TEST(ReplyLinesTest, ServerClosingWhileAReplyIsAwaitedEnds301) {
  LoopbackServer server;
  std::thread peer([&] {
    const int fd = server.accept();
    readUntil(fd, "\r\n");
    ::close(fd);
  });
  Core c;
  ASSERT_EQ(c.connectTo(server.port()), 0);
  EXPECT_EQ(c.SendCommand("STAT", nullptr), 301);
  EXPECT_FALSE(c.IsConnected());
  peer.join();
}

TEST(ReplyLinesTest, TheCheckHookAndTheDeadlineEndTheWait) {
  LoopbackServer server;
  std::thread peer([&] {
    const int fd = server.accept();
    // The client does not send this text, so the peer stays silent until the client closes.
    readUntil(fd, "never");
    ::close(fd);
  });
  Core c;
  ASSERT_EQ(c.connectTo(server.port()), 0);
  c.checkResult = 144;
  EXPECT_EQ(c.ReadReply(), 144);
  // Cleared, or the hook would end the next wait before the deadline could.
  c.checkResult = 0;
  c.SetTimeout(1);
  // Replaces the deadline that connectTo armed, so the shorter timeout applies to the next wait.
  c.ArmDeadline();
  EXPECT_EQ(c.ReadReply(), 301);
  EXPECT_STREQ(c.GetLastError(), "Timeout.");
  EXPECT_EQ(c.WaitForDisconnect(), 0);
  EXPECT_EQ(c.SocketHandle(), msg::INVALID_SOCKET);
  peer.join();
}

TEST(ReplyLinesTest, ARefusedConnectReturnsItsStatusAndLeavesNoSocket) {
  Core c;
  // 10061 is the Winsock number for a refused connection.
  EXPECT_EQ(c.connectTo(net_test::closedPort()), 10061);
  EXPECT_EQ(c.SocketHandle(), msg::INVALID_SOCKET);
  // The host stays set from connectTo, so port 0 alone causes the 116.
  c.SetRemotePort(0);
  EXPECT_EQ(c.ConnectAndWait(), 116);
}

TEST(ReplyLinesTest, SendDataWaitsWhileTheSocketWouldBlockAndReportsProgress) {
  LoopbackServer server;
  const std::string data(1 << 20, 'd');
  size_t got = 0;
  std::thread peer([&] {
    const int fd = server.accept();
    // The late start lets the socket buffers fill up, so SendData has to wait and calls Progress.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char buf[65536];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) got += static_cast<size_t>(n);
    ::close(fd);
  });
  Core c;
  ASSERT_EQ(c.connectTo(server.port()), 0);
  ASSERT_EQ(c.SendData(data.data(), data.size()), 0);
  EXPECT_GT(c.progressCalls, 0u);
  // The last call comes while data is still waiting to go, so it stays below the full 1048576
  // bytes.
  EXPECT_LT(c.lastProgress, data.size());
  c.Close(0);
  peer.join();
  // All bytes must arrive although Close follows SendData at once. The peer thread writes got, so
  // it is read after join.
  EXPECT_EQ(got, data.size());
}

}  // namespace
