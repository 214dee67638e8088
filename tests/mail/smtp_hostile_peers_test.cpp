// TinetSMTP against hostile mail servers on loopback: a greeting or an
// EHLO reply that never ends its line costs a bounded amount of memory and
// fails the session with a clear error, and a close names itself.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mail/smtp_component.h"
#include "tests/peers/flooding_server.h"
#include "tests/support/resident_memory.h"

namespace {

using testing_support::FloodingServer;

std::pair<int, std::string> connectTo(uint16_t port) {
  mail::TinetSMTP smtp(nullptr);
  smtp.SetMailServer("127.0.0.1");
  smtp.SetMailPort(port);
  smtp.SetTimeout(20);
  smtp.SetHello("client.test");
  try {
    smtp.Connect();
  } catch (const mail::EinetSMTP& e) {
    return {e.Code, e.what()};
  }
  return {0, ""};
}

TEST(SmtpHostilePeers, AReplyLineThatNeverEndsCostsABoundedAmountOfMemory) {
  constexpr size_t kFlood = size_t{64} << 20;
  const std::vector<std::pair<const char*, std::vector<std::pair<std::string, std::string>>>>
      cases = {
          {"the greeting", {}},
          {"the EHLO reply", {{"", "220 ready\r\n"}, {"EHLO", "250-"}}},
      };
  for (const auto& [name, script] : cases) {
    SCOPED_TRACE(name);
    FloodingServer server(script, std::string(65536, 'A'), kFlood);
    testing_support::resetPeakResident();
    const long long before = testing_support::residentBytes();
    const auto [code, message] = connectTo(server.port());
    EXPECT_LT(testing_support::peakResidentBytes() - before, 8 << 20);
    EXPECT_EQ(code, 120) << message;
    EXPECT_EQ(message, "120: Reply line longer than 16384 bytes: connection closed.");
    EXPECT_LT(server.Flooded(), kFlood);
  }
}

// The failure names its cause, never an empty reason.
TEST(SmtpHostilePeers, AServerThatClosesBeforeItsGreetingIsNamedInTheFailure) {
  FloodingServer closing({}, "", 0);
  const auto [code, message] = connectTo(closing.port());
  EXPECT_EQ(code, 301);
  EXPECT_EQ(message, "301: The server closed the connection.");
}

}  // namespace
