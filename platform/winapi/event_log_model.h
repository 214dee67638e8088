#pragma once
// The event logs of model hosts and the event sources of the model:
//   "eventlogs": {"<Log>": [{"number", "time" (seconds since 1970, or
//     "now-N" for N seconds ago), "time_written", "type" (platform word),
//     "source", "computer", "category", "event_id", "strings": [...],
//     "data" (hex)}]}
//   "event_sources": {"<Log>": {"<Source>": {"EventMessageFile": ..., ...}}}
// on a host, and event_sources on "local" as well. A record without a
// number follows the one before it (the first is 1).

#include <string>
#include <vector>

#include "platform/winapi/event_log_format.h"
#include "platform/winapi/host_model.h"

namespace winapi::eventlog {

// The host's records of log, oldest first; ERROR_FILE_CORRUPT for a record
// of the wrong shape.
DWORD hostRecords(const Host& host, const std::string& log, std::vector<evt::Record>& out);
// The log name opens on the host: one it has (any case), else Application.
std::string hostLogName(const Host& host, const std::string& name);
// The logs of an event_sources section (raw: a host's or local's object).
std::vector<std::string> registeredLogs(const Json* raw);
// The log source is registered under, else "Application".
std::string logOfSource(const Json* raw, const std::string& source);
// Appends r to the host's log in the model, numbering it after the last.
DWORD appendToHost(const std::string& host, const std::string& log, evt::Record& r);

}  // namespace winapi::eventlog
