// How unit names and states read as services, on literal input.
#include <gtest/gtest.h>

#include "platform/winapi/services.h"
#include "platform/winapi/systemd_units.h"

namespace {

using namespace winapi;
using namespace winapi::systemd_units;

// Checks two kinds of translation on literal strings, with Windows service constants and key names
// as the expected results. The first test maps systemd state words to service states, start types
// and accepted controls. The second maps unit names to service key names and back.
TEST(SystemdUnits, StatesAndStartTypes) {
  struct S {
    const char* text;
    DWORD want;
  };
  // The match is exact in case, so "Active" reads as stopped, just like an empty or unlisted word.
  for (S s : {S{"active", SERVICE_RUNNING}, S{"reloading", SERVICE_RUNNING},
              S{"activating", SERVICE_START_PENDING}, S{"deactivating", SERVICE_STOP_PENDING},
              S{"inactive", SERVICE_STOPPED}, S{"failed", SERVICE_STOPPED},
              S{"maintenance", SERVICE_STOPPED}, S{"", SERVICE_STOPPED}, S{"Active", SERVICE_STOPPED}})
    EXPECT_EQ(stateOfActiveState(s.text), s.want) << s.text;
  // Only the enabled and masked pairs have a start type of their own; the rest, "bad" and empty
  // included, come out as demand start.
  for (S s : {S{"enabled", SERVICE_AUTO_START}, S{"enabled-runtime", SERVICE_AUTO_START},
              S{"masked", SERVICE_DISABLED}, S{"masked-runtime", SERVICE_DISABLED},
              S{"disabled", SERVICE_DEMAND_START}, S{"static", SERVICE_DEMAND_START},
              S{"indirect", SERVICE_DEMAND_START}, S{"generated", SERVICE_DEMAND_START},
              S{"transient", SERVICE_DEMAND_START}, S{"linked", SERVICE_DEMAND_START},
              S{"linked-runtime", SERVICE_DEMAND_START}, S{"alias", SERVICE_DEMAND_START},
              S{"bad", SERVICE_DEMAND_START}, S{"", SERVICE_DEMAND_START}})
    EXPECT_EQ(startOfUnitFileState(s.text), s.want) << s.text;
  // Masked, because a running service may accept other controls too; a stopped one must accept
  // none.
  EXPECT_EQ(controlsInState(SERVICE_RUNNING) & SERVICE_ACCEPT_STOP, SERVICE_ACCEPT_STOP);
  EXPECT_EQ(controlsInState(SERVICE_STOPPED), 0u);
}

TEST(SystemdUnits, Names) {
  EXPECT_EQ(keyNameOfUnit("cron.service"), "cron");
  EXPECT_EQ(keyNameOfUnit("snmptrapd.service"), "SNMPTRAP");
  EXPECT_EQ(keyNameOfUnit("getty@tty1.service"), "getty@tty1");
  // An empty key name marks a unit that is no service: another suffix, or nothing before
  // ".service".
  EXPECT_EQ(keyNameOfUnit("cron.socket"), "");
  EXPECT_EQ(keyNameOfUnit(".service"), "");
  // The special name is found in either case and gains the daemon's "d".
  EXPECT_EQ(unitOfKeyName("snmptrap"), "snmptrapd.service");
  EXPECT_EQ(unitOfKeyName("SNMPTRAP"), "snmptrapd.service");
  EXPECT_EQ(unitOfKeyName("cron"), "cron.service");
  // A name that already ends in ".service" must not get the suffix twice.
  EXPECT_EQ(unitOfKeyName("cron.service"), "cron.service");
}

}  // namespace
