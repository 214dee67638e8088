#pragma once
// The record of what the layer did on the simulated network (connections
// made and cancelled, and what later facilities add: service controls,
// shutdown requests, messages sent, events written). Entries go to the model
// file's "journal" array: {"time": ISO-8601 UTC, "pid", "kind", "host",
// "identity", "details"}. The oldest are dropped beyond kMaxEntries.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/winapi/types.h"

namespace winapi {

struct JournalEntry {
  std::string time;
  long pid = 0;
  std::string kind;
  std::string host;
  std::string identity;
  std::string details;
};

class Journal {
 public:
  static constexpr std::size_t kMaxEntries = 10000;

  // ERROR_SUCCESS, or why the model could not be written (a damaged model
  // file is never overwritten; the failure is logged).
  static DWORD append(const std::string& kind, const std::string& host, const std::string& identity,
                      const std::string& details);
  // The entries of the current model, oldest first.
  static std::vector<JournalEntry> entries();
  // The time now as entries write it (ISO-8601 UTC with milliseconds).
  static std::string now();
};

}  // namespace winapi
