#pragma once
// This computer's shutdown command: the argument vector of a request, and
// running it by name on PATH in its own process group.

#include <string>
#include <vector>

#include "platform/winapi/types.h"

namespace winapi::shutdown {

struct Request {
  std::string message;
  DWORD timeout = 0;  // seconds
  bool force = false;
  bool reboot = false;
  DWORD reason = 0;
};

// shutdown -r|-h +MINUTES [MESSAGE], the minutes rounded up.
std::vector<std::string> commandFor(const Request& request);

// The command ended with a status other than 0 (or by a signal).
constexpr DWORD kCommandFailed = 0xFFFFFFFF;

// Runs words (words[0] looked up on PATH) and waits for it, at most 30 s
// (then SIGTERM, then SIGKILL to its group). ERROR_SUCCESS when it ended
// with 0; ERROR_FILE_NOT_FOUND when it could not be started; kCommandFailed
// otherwise.
DWORD run(const std::vector<std::string>& words);

}  // namespace winapi::shutdown
