#pragma once
// The commands of vantorel-winhost. Each prints its result on out and
// returns 0, or the error code it met (the caller prints it).

#include <ostream>
#include <string>
#include <vector>

#include "platform/winapi/types.h"

namespace winhost {

struct Credentials {
  bool given = false;
  std::string user;
  std::string password;
};

// Usage errors are ERROR_INVALID_PARAMETER.
winapi::DWORD runCommand(const std::vector<std::string>& args, const Credentials& as,
                         std::ostream& out);

std::string usage();

// The share, disk, browsing and message commands: false when args[0] is
// none of them.
bool runNetworkCommand(const std::vector<std::string>& args, const Credentials& as,
                       std::ostream& out, winapi::DWORD& rc);

}  // namespace winhost
