// The SNMP check in the real pass over a list of traps: the matching rules,
// one alert per matching trap, and each trap matched by exactly one pass.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/network_check_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SnmpCheck : public ::testing::Test, protected monitoring_testing::NetworkCheckFixture {
 protected:
  void trap(const std::string& source, const std::string& enterprise,
            const std::string& specific) {
    host->addTrap({"12/14/2026 9:05:03 AM", source, "public", enterprise, specific});
  }
};

TEST_F(SnmpCheck, MatchingRules) {
  struct Case {
    const char* name;
    std::vector<std::string> defs;  // source, enterprise pattern, trap number, description
    int alerts;
  };
  // The list the pass sees in every case.
  const auto traps = [this] {
    trap("10.0.0.5", "1.3.6.1.4.1.311.1", "6");
    trap("10.0.0.5", "1.3.6.1.4.1.9.9", "123456");
    trap("10.0.0.50", "1.3.6.1.4.1.311.1", "6");
  };
  const Case cases[] = {
      {"exact source, any enterprise, any trap", {"10.0.0.5", "", "*"}, 2},
      {"the source is exact, not a prefix", {"10.0.0.", "", "*"}, 0},
      {"another source", {"10.0.0.50", "", "*"}, 1},
      {"enterprise prefix with its star", {"10.0.0.5", "1.3.6.1.4.1.311*", "*"}, 1},
      {"a bare star matches any enterprise", {"10.0.0.5", "*", "*"}, 2},
      {"enterprise without a star is a prefix too", {"10.0.0.5", "1.3.6.1.4.1.9", "*"}, 1},
      {"an enterprise that is longer matches nothing", {"10.0.0.5", "1.3.6.1.4.1.311.1.2", "*"}, 0},
      {"a trap number", {"10.0.0.5", "", "6"}, 1},
      {"a six-digit trap number", {"10.0.0.5", "", "123456"}, 1},
      {"a trap number is not a prefix", {"10.0.0.5", "", "12345"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host->trapRows.clear();
    host->traps = 0;
    traps();
    db::TTable& items = *host->module->CurrentMonitoringItems;
    while (items.RecordCount() > 0) {
      items.First();
      items.Delete();
    }
    std::vector<std::string> defs = c.defs;
    defs.push_back(std::string("Trap seen: ") + c.name);
    add("AGENT", "SNMP", defs);
    const std::vector<std::string> alerts = pass();
    EXPECT_EQ(alerts.size(), static_cast<std::size_t>(c.alerts));
    for (const std::string& a : alerts) EXPECT_EQ(a, std::string("SNMP: Trap seen: ") + c.name);
    // The pass removes the traps it started with, matched or not.
    EXPECT_EQ(host->trapRows.size(), 0u);
  }
}

TEST_F(SnmpCheck, ATrapArrivingDuringTheWalkIsMatchedByTheNextPassOnly) {
  trap("10.0.0.5", "1.3.6.1.4.1.311.1", "6");
  add("AGENT", "SNMP", {"10.0.0.5", "", "*", "first"});
  // A later item's check receives a trap while the pass walks.
  host->checks.Register("External", [this](engine::CheckContext&) {
    if (host->trapRows.size() == 1 && host->trapsRemoved.empty())
      trap("10.0.0.5", "1.3.6.1.4.1.311.1", "7");
  });
  add("LATER", "External", {});
  EXPECT_THAT(pass(), ElementsAre("SNMP: first"));
  ASSERT_EQ(host->trapRows.size(), 1u);
  EXPECT_EQ(host->trapRows[0].specific, "7");
  EXPECT_THAT(pass(), ElementsAre("SNMP: first"));
  EXPECT_THAT(pass(), IsEmpty());
}

TEST_F(SnmpCheck, NothingWhileTheListenerIsOff) {
  trap("10.0.0.5", "1.3.6.1.4.1.311.1", "6");
  add("AGENT", "SNMP", {"10.0.0.5", "", "*", "seen"});
  host->snmpDisabled = true;
  EXPECT_THAT(pass(), IsEmpty());
}

}  // namespace
