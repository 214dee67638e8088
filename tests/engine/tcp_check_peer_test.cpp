// The TCP/IP check in the real pass against loopback: an open port (socat)
// raises nothing, a closed one alerts at once, and a port number out of
// range or not a number is refused without a connect.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "tests/engine/network_check_fixture.h"
#include "tests/peers/socat.h"
#include "tests/support/log_capture.h"

namespace {

using ::testing::ElementsAre;

class TcpCheck : public ::testing::Test, protected monitoring_testing::NetworkCheckFixture {};

TEST_F(TcpCheck, AnOpenPortRaisesNothingAClosedOneAlertsAtOnce) {
  peers::SocatServer open("PIPE");
  // A port that was free a moment ago and has no listener.
  const std::string closed = [] {
    peers::SocatServer gone("PIPE", false);
    return std::to_string(gone.port());
  }();
  add("OPEN", "TCP/IP", {"127.0.0.1", "localhost", std::to_string(open.port())});
  add("CLOSED", "TCP/IP", {"127.0.0.1", "localhost", closed});
  add("BYNAME", "TCP/IP", {"localhost", "localhost", std::to_string(open.port())});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THAT(pass(), ElementsAre("TCP/IP: Failed to Connect to Port: " + closed));
  // A refusal ends the wait; it does not run out the ten ticks.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_THAT(host->statusTexts, ::testing::Contains("Now Checking: DOM\\\\OPEN - TCP/IP - Port " +
                                                     std::to_string(open.port())));
  // The next pass, with a probe set of its own, finds the same.
  EXPECT_THAT(pass(), ElementsAre("TCP/IP: Failed to Connect to Port: " + closed));
}

TEST_F(TcpCheck, APortOutOfRangeIsRefusedNotTruncated) {
  peers::SocatServer open("PIPE");
  testing_support::LogCapture log;
  // 65536 + the open port would reach the open port if cut to 16 bits.
  for (const std::string& port : {std::to_string(65536 + open.port()), std::string("0"),
                                  std::string("-1"), std::string("http")})
    add("BAD", "TCP/IP", {"127.0.0.1", "localhost", port});
  // Never connected to another port: each item alerts with its setting's
  // fault.
  EXPECT_THAT(pass(),
              ElementsAre("TCP/IP: \"" + std::to_string(65536 + open.port()) +
                              "\" is not a port number (1-65535)",
                          "TCP/IP: \"0\" is not a port number (1-65535)",
                          "TCP/IP: \"-1\" is not a port number (1-65535)",
                          "TCP/IP: 'http' is not a valid integer value"));
  int refused = 0;
  for (const std::string& line : log.lines())
    if (line.find("the TCP/IP check failed") != std::string::npos) ++refused;
  EXPECT_EQ(refused, 4) << log.joined();
}

}  // namespace
