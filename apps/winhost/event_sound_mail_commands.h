#pragma once
// vantorel-winhost commands for event logs, sounds and the MAPI outbox.

#include <ostream>
#include <string>
#include <vector>

#include "apps/winhost/winhost_commands.h"

namespace winhost {

// events TARGET LOG: the log's records, newest first.
winapi::DWORD eventsCommand(const std::vector<std::string>& args, const Credentials& as, std::ostream& out);
// event TARGET LOG TYPE SOURCE ID TEXT: appends a record (TYPE: EVT_ERROR...).
winapi::DWORD eventCommand(const std::vector<std::string>& args, const Credentials& as, std::ostream& out);
// play FILE: plays a wave file to its end.
winapi::DWORD playCommand(const std::vector<std::string>& args, std::ostream& out);
// outbox: the messages MAPI saved.
winapi::DWORD outboxCommand(const std::vector<std::string>& args, std::ostream& out);

}  // namespace winhost
