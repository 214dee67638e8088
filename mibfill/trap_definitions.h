#pragma once
// The built-in SNMP trap definitions that Mibfill writes into the trap
// reference table "SNMPData" on every run. They are program data, compiled
// in; nothing else reads them.

#include <cstddef>
#include <span>
#include <string_view>

namespace mibfill {

// One row of "SNMPData" as Mibfill writes it (fields 1 to 4; field 5,
// UserAdded, stays empty so the next run knows the row as built in).
struct TrapDefinition {
  std::string_view Manu;        // manufacturer
  std::string_view Enterprise;  // enterprise OID pattern: a dotted OID and "*"
  std::string_view Trap;        // specific trap number, decimal text
  std::string_view Descrp;      // description, kept byte for byte (trailing spaces too)
};

inline constexpr std::size_t kBuiltInTrapCount = 308;

// The definitions in the order they are inserted.
std::span<const TrapDefinition> builtInTrapDefinitions();

}  // namespace mibfill
