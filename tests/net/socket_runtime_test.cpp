// The socket runtime: error texts, the emulated library, the wait step and
// host text resolution.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>

#include "net/socket_object.h"
#include "net/winsock.h"
#include "net/winsock_errors.h"
#include "platform/messages/clock.h"
#include "platform/messages/wait.h"
#include "platform/messages/window.h"

namespace {

TEST(WinsockErrorsTest, TextsOfKnownAndUnknownCodes) {
  EXPECT_EQ(net::WinsockErrorText(10061), "[10061] Connection refused");
  EXPECT_EQ(net::WinsockErrorText(10), "[10] (no description available)");
  EXPECT_EQ(net::WinsockErrorText(10066), "[10066] Directory not empt");
  EXPECT_EQ(net::WinsockErrorText(118), "[118] (no description available)");
  char buffer[net::kWinsockErrorTextSize];
  EXPECT_EQ(net::WinsockErrorText(11002, buffer), 0);
  EXPECT_STREQ(buffer, "[11002] Non-authoritative 'Host not found' (try again or check DNS setup)");
  EXPECT_EQ(net::WinsockErrorText(10, buffer), 1);
  // Codes are looked up as 16-bit values and printed in full.
  EXPECT_EQ(net::WinsockErrorText(10061 + 65536), "[75597] Connection refused");
}

TEST(WinsockStateTest, OnlyWsock32LoadsAndAMissingLibraryNeverRaises) {
  net::WinsockState kind;
  kind.SetPath("missing.dll");
  net::SocketObject object(kind, nullptr, nullptr, true);
  EXPECT_FALSE(object.WinsockLoaded());
  EXPECT_STREQ(object.WinsockInfo(), "Could not load Winsock DLL.");
  EXPECT_STREQ(object.WinsockStatus(), "Down");
  // Every call meets a stub.
  EXPECT_EQ(kind.socket(AF_INET, SOCK_STREAM, 0), msg::INVALID_SOCKET);
  EXPECT_EQ(kind.WSAGetLastError(), 10093);

  kind.SetPath("");
  EXPECT_EQ(kind.Path(), "WSOCK32.DLL");
  kind.SetPath("c:\\windows\\system\\wsock32.dll");
  object.SetWinsockLoaded(true);
  EXPECT_TRUE(object.WinsockLoaded());
  EXPECT_STREQ(object.WinsockStatus(), "Running");
  EXPECT_GT(object.WinsockMaxSockets(), 0);
}

TEST(WinsockStateTest, ObjectsOfOneKindShareOneStartCount) {
  net::WinsockState kind;
  auto* first = new net::SocketObject(kind, nullptr, nullptr, true);
  net::SocketObject second(kind, nullptr, nullptr, true);
  EXPECT_EQ(kind.StartCount(), 2);
  delete first;
  EXPECT_TRUE(kind.Bound());
  const net::SOCKET s = kind.socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_NE(s, msg::INVALID_SOCKET);
  kind.closesocket(s);
  second.SetWinsockLoaded(false);
  EXPECT_EQ(kind.StartCount(), 0);
  EXPECT_STREQ(second.WinsockStatus(), "Down");
  EXPECT_EQ(kind.socket(AF_INET, SOCK_STREAM, 0), msg::INVALID_SOCKET);
  EXPECT_EQ(kind.WSAGetLastError(), 10093);
}

TEST(ResolveIPv4Test, DottedEmptyAndHostsFileNames) {
  net::WinsockState kind;
  net::SocketObject object(kind, nullptr, nullptr, true);
  uint32_t address = 1;
  EXPECT_EQ(net::ResolveIPv4(kind, "", address), 0);
  EXPECT_EQ(address, 0u);
  EXPECT_EQ(net::ResolveIPv4(kind, "10.1.2.3", address), 0);
  EXPECT_EQ(net::DottedAddress(address), "10.1.2.3");
  EXPECT_EQ(net::ResolveIPv4(kind, "localhost", address), 0);
  EXPECT_EQ(net::DottedAddress(address), "127.0.0.1");
  // A name that is no name at all fails without asking any server.
  EXPECT_EQ(net::ResolveIPv4(kind, "bad name..", address), 11001);
  EXPECT_EQ(address, 0u);

  // Without a start nothing resolves, and nothing fails.
  object.SetWinsockLoaded(false);
  EXPECT_EQ(net::ResolveIPv4(kind, "10.1.2.3", address), 0);
  EXPECT_EQ(address, 0u);
}

TEST(WaitStepTest, TimeoutReadsBackAndZeroArmsNoDeadline) {
  net::WinsockState kind;
  net::SocketObject object(kind, nullptr, nullptr, false);
  object.SetTimeout(5);
  EXPECT_EQ(object.Timeout(), 5);
  object.ArmDeadline();
  EXPECT_GT(object.Deadline(), msg::tickCount64());
  // A limit set back to 0 means no limit, not an old deadline that has passed.
  object.SetTimeout(0);
  object.ArmDeadline();
  EXPECT_EQ(object.Deadline(), 0);
  EXPECT_EQ(object.Wait(0), 1);
  // The multiplication is 64-bit.
  object.SetTimeout(3000000);
  EXPECT_EQ(object.Timeout(), 3000000);
}

TEST(WaitStepTest, StopsForDeadlineInterruptAndQuitLeavingQuitQueued) {
  net::WinsockState kind;
  net::SocketObject object(kind, nullptr, nullptr, false);
  object.SetTimeout(1);
  object.ArmDeadline();
  int steps = 0;
  while (object.Wait(20) == 1) ++steps;
  EXPECT_STREQ(object.GetLastError(), "Timeout.");
  EXPECT_GT(steps, 10);

  object.SetTimeout(0);
  object.ArmDeadline();
  object.Interrupt();
  EXPECT_EQ(object.Wait(20), 0);
  EXPECT_TRUE(object.Interrupted());

  msg::PostQuitMessage(7);
  EXPECT_EQ(object.Wait(20), 0);
  msg::MSG m;
  ASSERT_TRUE(msg::PeekMessage(m));
  EXPECT_EQ(m.message, msg::WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
}

TEST(WaitStepTest, StopsWhenAHandlerDestroysTheObjectsWindow) {
  net::WinsockState kind;
  net::SocketObject object(kind, nullptr, nullptr, false);
  msg::PostMessage(object.Window(), msg::WM_CLOSE, 0, 0);
  EXPECT_EQ(object.Wait(20), 0);
  EXPECT_FALSE(msg::IsWindow(object.Window()));
  EXPECT_EQ(object.Wait(0), 0);
}

}  // namespace
