#pragma once
// The records of one event log of a system, as the EventLog check reads
// them: through an event log component of the caller's own (the pass's
// NTEventLog1), already pointed at the system with its credentials.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/date_time.h"

namespace winadmin {
class TNTEventLog;
}

namespace engine {

struct EventRecord {
  rtl::TDateTime generated = 0;  // this computer's local time
  std::uint16_t type = 0;
  std::string source;
  std::uint32_t eventId = 0;
  std::vector<std::string> strings;
  // The message as the console shows it (the source's message file with
  // the strings put in, or the "could not be found" text).
  std::string message;
};

// Every record of log, oldest first, read through reader (which is left
// inactive), with the message of those generated after messagesAfter (a
// message costs a look at the source's message file); false when the log
// cannot be opened or read.
extern std::function<bool(winadmin::TNTEventLog& reader, const std::string& log,
                          rtl::TDateTime messagesAfter, std::vector<EventRecord>& records)>
    ReadEventRecords;

// The type text the check compares: "Audit Success " keeps its trailing
// blank, as items written before the console wrote "Success Audit" hold it.
std::string eventTypeText(std::uint16_t type);
// The strings joined by CR LF, without a final line end.
std::string eventDescription(const std::vector<std::string>& strings);

// Whether a record passes an item's filters ("*" passes anything): Def2
// the type, Def3 the source, Def4 the id, Def5 the description. What the
// console writes from a record passes as well as the older forms:
//   type: "Success Audit" and "Audit Success " both pass an audit success;
//   id: the full id or its low 16 bits (as the console shows it);
//   description: the strings joined (eventDescription) or the message.
bool eventPasses(const EventRecord& record, const std::string& type, const std::string& source,
                 const std::string& id, const std::string& description);

}  // namespace engine
