/*
 * Converts parameter arrays between template rows and the items or actions made from them, driven
 * by tables with one character per parameter. The lookups compare the type exactly, letter case
 * included, then build a new array position by position from the matching rule's string. A type
 * with no rule gives nullopt, which callers must tell apart from an array of empty strings.
 * Nothing is kept between calls.
 */
#include "console/template_rows.h"

#include <string_view>

namespace console {

namespace {

// Where each of an item's five parameters comes from: 'A' the address, 'H'
// the host name, '1'-'5' that template parameter, '-' the text "-".
struct ItemRule {
  std::string_view type;
  // Must hold five characters, since the loop reads one for every element of ItemDefs.
  std::string_view sources;
};
constexpr ItemRule kItemRules[] = {
    {"PING", "A2---"},    {"TCP/IP", "AH3--"}, {"Service", "123--"}, {"Performance", "12345"},
    {"Process", "123--"}, {"EventLog", "12345"}, {"URL", "12---"},   {"Disk", "12---"},
    {"LogFile", "12---"}, {"SNMP", "A234-"},
};

// Which of an action's ten parameters are copied ('x'), NotDef1 first.
struct ActionRule {
  std::string_view type;
  std::string_view copied;
};
constexpr ActionRule kActionRules[] = {
    {"Email", "xxxx.....x"},    {"WAV", "xxxx......"},    {"Visual", "x........."},
    {"NetMessage", "xx........"}, {"WEBPage", "xxxxxxxxx."}, {"EventLog", "xxxx.....x"},
    {"LogFile", "xx.......x"},  {"Reboot", "xx........"}, {"Service", "x........."},
};

// What a parameter a type does not use holds.
const std::string kUnused = "-";

}  // namespace

// These are the types whose rule in kItemRules contains 'A'; a new rule with an 'A' has to be
// named here as well.
bool itemNeedsAddress(const std::string& type) {
  return type == "PING" || type == "TCP/IP" || type == "SNMP";
}

std::optional<ItemDefs> droppedItemDefs(const std::string& type, const ItemDefs& templateDefs,
                                        const std::string& address, const std::string& hostName) {
  for (const ItemRule& rule : kItemRules) {
    if (rule.type != type) continue;
    ItemDefs defs;
    for (size_t i = 0; i < defs.size(); ++i) {
      // For SNMP, "A234-" gives the address, template parameters 2 to 4, then "-". A digit counts
      // from one, so '2' reads index 1.
      const char source = rule.sources[i];
      if (source == 'A')
        defs[i] = address;
      else if (source == 'H')
        defs[i] = hostName;
      else if (source == '-')
        defs[i] = kUnused;
      else
        defs[i] = templateDefs[static_cast<size_t>(source - '1')];
    }
    return defs;
  }
  return std::nullopt;
}

std::optional<ItemDefs> templateItemDefs(const std::string& type, const ItemDefs& itemDefs) {
  // Per parameter: 'V' the system's own, 'x' kept, '-' unused.
  static const struct {
    const char* type;
    const char* kept;
  } kRules[] = {{"PING", "Vx---"},        {"TCP/IP", "VVx--"},  {"SNMP", "Vxxx-"},
                {"Service", "xxx--"},     {"Process", "xxx--"}, {"External", "xxx--"},
                {"Performance", "xxxxx"}, {"EventLog", "xxxxx"}, {"URL", "xx---"},
                {"Disk", "xx---"},        {"LogFile", "xx---"}};
  for (const auto& rule : kRules) {
    if (type != rule.type) continue;
    ItemDefs defs;
    // A TCP/IP item holding an address, a host name and "80" becomes "Variable", "Variable", "80",
    // "-", "-".
    for (size_t i = 0; i < defs.size(); ++i)
      defs[i] = rule.kept[i] == 'V' ? kVariable : rule.kept[i] == 'x' ? itemDefs[i] : kUnused;
    return defs;
  }
  return std::nullopt;
}

std::optional<ActionDefs> droppedActionDefs(const std::string& type,
                                            const ActionDefs& templateDefs) {
  for (const ActionRule& rule : kActionRules) {
    if (rule.type != type) continue;
    ActionDefs defs;
    // Email's "xxxx.....x" copies parameters 1 to 4 and 10. The rest stay empty strings, not the
    // "-" that items use.
    for (size_t i = 0; i < defs.size(); ++i)
      if (rule.copied[i] == 'x') defs[i] = templateDefs[i];
    return defs;
  }
  return std::nullopt;
}

}  // namespace console
