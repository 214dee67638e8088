#pragma once
// What a template row becomes on the system it is dropped on: the
// parameters of a monitoring item made from a "MonitoringItemsRepositoryItems"
// row, and of a notification action made from a
// "NotificationItemsRepositoryItems" row. A template does not carry what is
// per system (the address of PING, TCP/IP and SNMP items, the host name of
// TCP/IP items): the drop finds those and hands them in. Pure functions.

#include <array>
#include <optional>
#include <string>

namespace console {

using ItemDefs = std::array<std::string, 5>;     // Def1-Def5
using ActionDefs = std::array<std::string, 10>;  // NotDef1-NotDef10

// PING, TCP/IP and SNMP items need the system's address.
bool itemNeedsAddress(const std::string& type);

// The item's Def1-Def5 from the template's MonRepDef1-5; "-" where the type
// uses none. Nothing for a type a drop does not copy ("External" or any
// other).
std::optional<ItemDefs> droppedItemDefs(const std::string& type, const ItemDefs& templateDefs,
                                        const std::string& address, const std::string& hostName);

// The template's MonRepDef1-5 from an item's Def1-5: what belongs to the
// system (the address of PING, TCP/IP and SNMP items, the host name of
// TCP/IP items) becomes "Variable", what the type does not use "-".
// Nothing for a type a template does not keep.
std::optional<ItemDefs> templateItemDefs(const std::string& type, const ItemDefs& itemDefs);
inline constexpr const char* kVariable = "Variable";

// The action's NotDef1-10 from the template's NotRepDef1-10; the parameters
// a type does not copy stay empty. Nothing for a type a drop does not copy
// ("MAPI", "Run" or any other).
std::optional<ActionDefs> droppedActionDefs(const std::string& type,
                                            const ActionDefs& templateDefs);

}  // namespace console
