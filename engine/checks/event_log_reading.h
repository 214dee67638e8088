#pragma once
// The records of one event log of a system, as the EventLog check reads
// them. The event log component serves this once it exists; until then the
// layer's event log functions are read directly, on the calling thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/date_time.h"

namespace engine {

struct EventRecord {
  rtl::TDateTime generated = 0;  // this computer's local time
  std::uint16_t type = 0;
  std::string source;
  std::uint32_t eventId = 0;
  std::vector<std::string> strings;
};

// Every record of log on server ("\\NAME", "" for this computer), oldest
// first; false when the log cannot be opened or read.
extern std::function<bool(const std::string& server, const std::string& log,
                          std::vector<EventRecord>& records)>
    ReadEventRecords;

// The type text the check's filter compares: "Audit Success " keeps its
// trailing blank, so a filter "Success Audit" never matches.
std::string eventTypeText(std::uint16_t type);
// The strings joined by CR LF, without a final line end.
std::string eventDescription(const std::vector<std::string>& strings);

}  // namespace engine
