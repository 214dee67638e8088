// The monitoring items wizard's catalogue as one table, and the network
// names it reads from a system's registry.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/items_wizard_catalogue.h"
#include "console/remote_tcpip_names.h"
#include "platform/winapi/wnet.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"

namespace {

using console::CatalogueEntry;
using console::ProbeKind;
using console::ScanLevel;
using console::WizardFlag;
using ::testing::ElementsAre;

// Holds the catalogue to one row for each flag and fixes how many rows each kind has, then checks
// the counter probe order against the same rows. Adding or removing a row means changing these
// counts too.
TEST(ItemsWizardCatalogue, EveryFlagHasOneRowAndTheKindsCountAsTheWizardProbes) {
  std::set<WizardFlag> seen;
  std::map<ProbeKind, int> kinds;
  int probeOnly = 0;
  for (const CatalogueEntry& e : console::ItemsWizardCatalogue()) {
    // insert reports false for a flag seen before. Together with the size check after the loop,
    // this leaves no flag doubled and none missing.
    EXPECT_TRUE(seen.insert(e.flag).second) << e.probe;
    // Compares addresses: the lookup must return the table's own row and not an equal copy, which
    // is why the loop takes its entries by reference.
    EXPECT_EQ(&console::CatalogueEntryOf(e.flag), &e);
    ++kinds[e.kind];
    // A row that is only probed has no monitor type, since it never becomes an item.
    if (!e.Recommends()) {
      ++probeOnly;
      EXPECT_STREQ(e.monitorType, "");
    }
  }
  EXPECT_EQ(seen.size(), console::kWizardFlagCount);
  EXPECT_EQ(kinds[ProbeKind::Ping], 1);
  EXPECT_EQ(kinds[ProbeKind::Port], 9);
  EXPECT_EQ(kinds[ProbeKind::Service], 42);
  EXPECT_EQ(kinds[ProbeKind::Process], 13);
  EXPECT_EQ(kinds[ProbeKind::EventLog], 2);
  EXPECT_EQ(probeOnly, 5);

  // The probe order: the two first paths, six Exchange, fifteen web (one
  // twice), then thirty-three always (one twice).
  std::map<ProbeKind, int> probes;
  for (WizardFlag flag : console::CounterProbeOrder())
    ++probes[console::CatalogueEntryOf(flag).kind];
  // The two first paths and the thirty-three that are always probed make 35. With 6 for Exchange
  // and 15 for the web the full order has 56 probes.
  EXPECT_EQ(probes[ProbeKind::Counter], 35);
  EXPECT_EQ(probes[ProbeKind::ExchangeCounter], 6);
  EXPECT_EQ(probes[ProbeKind::WebCounter], 15);
  // The three lookups above would have created their own keys, so a size of 3 says that no ping,
  // port, service or other kind slipped into the order.
  EXPECT_EQ(probes.size(), 3u);
  // Every counter row is probed.
  std::set<WizardFlag> probed(console::CounterProbeOrder().begin(),
                              console::CounterProbeOrder().end());
  // The set folds a flag that is probed twice into one, so its size is compared with the number of
  // counter rows and not with the 56 probes.
  EXPECT_EQ(probed.size(),
            static_cast<size_t>(kinds[ProbeKind::Counter] + kinds[ProbeKind::ExchangeCounter] +
                                kinds[ProbeKind::WebCounter]));
}

// ElementsAre also checks order and length, so a tenth Basic entry or a moved row fails here.
TEST(ItemsWizardCatalogue, BasicRecommendsTheNineEntries) {
  std::vector<std::string> basic;
  for (const CatalogueEntry& e : console::ItemsWizardCatalogue())
    if (e.Recommends() && e.level == ScanLevel::Basic) basic.push_back(e.shown);
  EXPECT_THAT(
      basic,
      ElementsAre("IP PING - Timeout 5 Seconds", "Service - Computer Browser is running",
                  "Service - Server is running", "Service - Net Logon is running",
                  "Performance - CPU % Total Time < 90", "Performance - Memory % Bytes in use < 70",
                  "Performance - Paging File % Usage < 90", "Process - WINLOGON is running",
                  "Process - Services is running"));
}

// Only some types take the address and name that the lookup found: PING gets the address, TCP/IP
// both. For the others the saved parameters are the catalogue's own, whatever the lookup gave.
TEST(ItemsWizardCatalogue, SavedParametersTakeTheLookupsFindings) {
  using P = std::array<std::string, 5>;
  // Unused places are "-" for most types but empty for PING, and the comparison is exact about
  // which.
  const struct {
    WizardFlag flag;
    const char* type;
    P def;
  } cases[] = {
      {WizardFlag::IPPING, "PING", {"10.0.0.9", "5", "", "", ""}},
      {WizardFlag::IPPort110, "TCP/IP", {"10.0.0.9", "srv.corp", "110", "-", "-"}},
      {WizardFlag::ServiceLanManWork,
       "Service",
       {"Workstation Service", "lananworkstation", "Not Started", "-", "-"}},
      {WizardFlag::PerfTotalCPU,
       "Performance",
       {"Processor", "_Total", "% Processor Time", ">", "90"}},
      {WizardFlag::PerfISRPCOpps,
       "Performance",
       {"MSExchangeIS", "-", "RCP Operations", ">", "10"}},
      {WizardFlag::ProcessWINLOGON, "Process", {"WINLOGON", "Less Than", "1", "-", "-"}},
      {WizardFlag::EventLogApplication, "EventLog", {"Application", "Error", "*", "*", "*"}},
  };
  for (const auto& c : cases) {
    const CatalogueEntry& e = console::CatalogueEntryOf(c.flag);
    EXPECT_STREQ(e.monitorType, c.type);
    EXPECT_EQ(console::SavedParameters(e, "10.0.0.9", "srv.corp"), c.def) << e.shown;
  }
  // The probe compares something else than what is saved.
  EXPECT_STREQ(console::CatalogueEntryOf(WizardFlag::PerfISRPCOpps).probe,
               "MSExchangeIS\\RCP Operations/sec");
}

// Four model hosts give the different outcomes of reading the names: both present, no domain, no
// key, and a registry that does not open.
class RemoteTcpipNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winapi::wnet::resetForTests();
    testing_support::WinHostModel m;
    const std::string key = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
    // The return type is spelled out because a lambda would otherwise return a copy, and the
    // settings made on it below would never reach the model.
    auto trusted = [&](const std::string& name) -> testing_support::WinHostModel::Json& {
      auto& h = m.addHost(name);
      h["trust_current_user"] = "user";
      return h;
    };
    trusted("FULL")["registry"] = {{key, {{"Hostname", "srv1"}, {"Domain", "corp.test"}}}};
    trusted("BARE")["registry"] = {{key, {{"Hostname", "srv2"}}}};
    trusted("NOKEY");
    trusted("SHUT")["remote_registry"] = false;
    // The model is written before the API is bound, so the calls find these hosts.
    m.write();
    winadmin::BindAll();
  }
  void TearDown() override { winadmin::ReleaseAll(); }
};

// Empty names alone do not say what went wrong: NOKEY and SHUT both give none, and only
// registryOpened tells them apart. NOWHERE is not in the model and ends like SHUT. The lookup name
// has a dot only when there is a domain, so BARE gives "srv2" and not "srv2.".
TEST_F(RemoteTcpipNamesTest, ReadsBothNamesAndTellsWhetherTheRegistryOpened) {
  const struct {
    const char* system;
    bool opened;
    const char* host;
    const char* domain;
    const char* lookup;
  } cases[] = {
      {"\\\\FULL", true, "srv1", "corp.test", "srv1.corp.test"},
      {"\\\\BARE", true, "srv2", "", "srv2"},
      {"\\\\NOKEY", true, "", "", ""},
      {"\\\\SHUT", false, "", "", ""},
      {"\\\\NOWHERE", false, "", "", ""},
  };
  for (const auto& c : cases) {
    const console::RemoteTcpipNames n = console::ReadRemoteTcpipNames(c.system);
    EXPECT_EQ(n.registryOpened, c.opened) << c.system;
    EXPECT_EQ(n.hostName, c.host) << c.system;
    EXPECT_EQ(n.domain, c.domain) << c.system;
    EXPECT_EQ(n.LookupName(), c.lookup) << c.system;
  }
}

}  // namespace
