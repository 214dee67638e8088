// The trap port: the variable tests and demos set, else the standard 162,
// also for values that are no port.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/trap_receiver_check.h"

namespace {

TEST(TrapPort, TheVariableWhenItHoldsAPort) {
  const char* set = std::getenv("VANTOREL_SNMP_TRAP_PORT");
  const std::string before = set ? set : "";
  const std::pair<const char*, int> cases[] = {
      {nullptr, 162}, {"16200", 16200}, {"1", 1},    {"65535", 65535}, {"", 162},
      {"0", 162},     {"65536", 162},   {"-5", 162}, {"162x", 162},    {"x", 162},
  };
  for (const auto& [value, port] : cases) {
    SCOPED_TRACE(value ? value : "(unset)");
    if (value)
      ::setenv("VANTOREL_SNMP_TRAP_PORT", value, 1);
    else
      ::unsetenv("VANTOREL_SNMP_TRAP_PORT");
    EXPECT_EQ(engine::TrapPort(), port);
  }
  if (!before.empty()) ::setenv("VANTOREL_SNMP_TRAP_PORT", before.c_str(), 1);
}

}  // namespace
