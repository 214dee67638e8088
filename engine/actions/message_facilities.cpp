// The program's message facilities. The text log and the event log are
// written here over the runtime's path map and the administration layer;
// network messages and Simple MAPI wait for their components.

#include "engine/actions/message_facilities.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "platform/runtime/paths.h"
#include "platform/winapi/error_text.h"
#include "platform/winapi/event_log.h"
#include "platform/winapi/last_error.h"

namespace engine {

namespace {

// Every text log write of the process goes through this one lock.
std::mutex& textLogLock() {
  static std::mutex lock;
  return lock;
}

std::runtime_error createFailure(const std::string& fileName, const std::string& reason) {
  return std::runtime_error("Unable to create error log file:\r\n" + fileName + "\r\n" + reason);
}

}  // namespace

void MessageFacilities::WriteTextLog(const std::string& fileName,
                                     const std::vector<std::string>& lines) {
  std::string path;
  try {
    path = rtl::mapWindowsPath(fileName);
  } catch (const std::exception& e) {
    throw createFailure(fileName, e.what());
  }
  std::lock_guard lock(textLogLock());
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (!file) throw createFailure(fileName, std::strerror(errno));
  bool written = true;
  for (const std::string& line : lines) {
    if (std::fwrite(line.data(), 1, line.size(), file) != line.size() ||
        std::fwrite("\r\n", 1, 2, file) != 2) {
      written = false;
      break;
    }
  }
  const int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed)
    throw std::runtime_error("I/O error writing " + fileName + ": " +
                             std::strerror(written ? errno : error));
}

bool MessageFacilities::WriteEvent(const EventLogEntry& entry, std::string& error) {
  winapi::HANDLE source = winapi::RegisterEventSourceA(nullptr, entry.source.c_str());
  if (!source) {
    error = winapi::systemErrorText(winapi::GetLastError());
    return false;
  }
  std::vector<const char*> strings;
  for (const std::string& s : entry.strings) strings.push_back(s.c_str());
  const bool ok = winapi::ReportEventA(
      source, entry.type, entry.category, entry.eventId, nullptr,
      static_cast<winapi::WORD>(strings.size()), static_cast<winapi::DWORD>(entry.data.size()),
      strings.empty() ? nullptr : strings.data(), entry.data.empty() ? nullptr : entry.data.data());
  if (!ok) error = winapi::systemErrorText(winapi::GetLastError());
  winapi::DeregisterEventSource(source);
  return ok;
}

void MessageFacilities::SendNetMessage(const std::string&, const std::string&) {
  throw std::runtime_error("network messages cannot be sent: no messenger component in this build");
}

void MessageFacilities::SendMapiMail(const std::vector<std::string>&, const std::string&,
                                     const std::string&) {
  throw std::runtime_error("MAPI mail cannot be sent: no Simple MAPI component in this build");
}

MessageFacilities& ProgramMessageFacilities() {
  static MessageFacilities facilities;
  return facilities;
}

}  // namespace engine
