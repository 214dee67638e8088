// "EventLog": one record from the source "Vantorel" in this computer's
// log: the type NotDef2 names, the id NotDef4, one insertion string per
// line of NotDef10 (each expanded on its own), and the data 1 as four
// little-endian bytes. The lines are split here, not through a control
// that other threads' checks fill at the same time.

#include <stdexcept>
#include <string>

#include "engine/actions/action_context.h"
#include "engine/notification_dispatch.h"
#include "platform/runtime/convert.h"

namespace engine {

namespace {

struct TypeName {
  const char* name;
  std::uint16_t type;
};
// The event types as notification rows store them; any other text is the
// success type.
constexpr TypeName kEventTypes[] = {{"EVT_SUCCESS", 0},      {"EVT_ERROR", 1},
                                    {"EVT_WARNING", 2},      {"EVT_INFORMATION", 4},
                                    {"EVT_AUDIT_SUCCESS", 8}, {"EVT_AUDIT_FAILURE", 16}};

std::uint16_t eventType(const std::string& name) {
  for (const TypeName& t : kEventTypes)
    if (name == t.name) return t.type;
  return 0;
}

}  // namespace

inline constexpr const char* kEventSource = "Vantorel";

void eventLogAction(const NotificationRow& row, const AlertInfo& alert, ActionContext& context) {
  ActionContext::SetTarget(std::string("the event log (") + kEventSource + ", id " + row.def[3] +
                           ")");
  EventLogEntry entry;
  entry.source = kEventSource;
  entry.eventId = static_cast<std::uint32_t>(rtl::StrToInt(row.def[3]));
  entry.type = eventType(row.def[1]);
  entry.category = 0;
  entry.strings = context.ExpandLogLines(row.def[9], alert);
  entry.data = std::string("\x01\x00\x00\x00", 4);
  std::string error;
  if (!context.Facilities().WriteEvent(entry, error))
    throw std::runtime_error("the event could not be written: " + error);
}

ENGINE_REGISTER_ACTION(event_log, "EventLog", eventLogAction)

}  // namespace engine
