#pragma once
// vantorel-winhost's performance commands: perf (objects, or the instances
// of one) and counter (a counter's value, or setting a model counter).

#include <ostream>
#include <string>
#include <vector>

#include "platform/winapi/types.h"

namespace winhost {

// perf TARGET [OBJECT]
winapi::DWORD perfCommand(const std::vector<std::string>& args, std::ostream& out);
// counter TARGET PATH [VALUE]
winapi::DWORD counterCommand(const std::vector<std::string>& args, std::ostream& out);

}  // namespace winhost
