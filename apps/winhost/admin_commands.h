#pragma once
// vantorel-winhost's commands for services, server information, the time
// of day and shutdown, made through the layer's entries as the components
// make them.

#include <ostream>
#include <string>
#include <vector>

#include "platform/winapi/types.h"

namespace winhost {

bool isAdminCommand(const std::string& command);
winapi::DWORD runAdminCommand(const std::vector<std::string>& args, std::ostream& out);
std::string adminUsage();

}  // namespace winhost
