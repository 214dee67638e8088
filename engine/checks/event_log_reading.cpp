#include "engine/checks/event_log_reading.h"

#include <ctime>

#include "platform/winapi/event_log.h"
#include "platform/winapi/last_error.h"

namespace engine {

namespace {

rtl::TDateTime localTime(std::uint32_t secondsSince1970) {
  const std::time_t t = static_cast<std::time_t>(secondsSince1970);
  std::tm tm{};
  localtime_r(&t, &tm);
  return rtl::EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
         rtl::EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, 0);
}

bool readWithLayer(const std::string& server, const std::string& log,
                   std::vector<EventRecord>& records) {
  winapi::HANDLE handle = winapi::OpenEventLogA(server.c_str(), log.c_str());
  if (!handle) return false;
  std::vector<std::uint8_t> buffer(64 * 1024);
  bool sound = true;
  for (;;) {
    winapi::DWORD read = 0, needed = 0;
    if (!winapi::ReadEventLogA(handle,
                               winapi::EVENTLOG_SEQUENTIAL_READ | winapi::EVENTLOG_FORWARDS_READ, 0,
                               buffer.data(), static_cast<winapi::DWORD>(buffer.size()), &read,
                               &needed)) {
      const winapi::DWORD error = winapi::GetLastError();
      if (error == 122 && needed > buffer.size()) {
        buffer.resize(needed);
        continue;
      }
      sound = error == 38;  // the end of the log
      break;
    }
    std::size_t at = 0;
    while (at < read) {
      winapi::evt::Record r;
      if (!winapi::evt::checkAnsiRecord(buffer.data() + at, read - at) ||
          !winapi::evt::decodeAnsiRecord(buffer.data() + at, read - at, r)) {
        sound = false;
        break;
      }
      const std::uint32_t length = static_cast<std::uint32_t>(buffer[at]) |
                                   static_cast<std::uint32_t>(buffer[at + 1]) << 8 |
                                   static_cast<std::uint32_t>(buffer[at + 2]) << 16 |
                                   static_cast<std::uint32_t>(buffer[at + 3]) << 24;
      records.push_back(
          {localTime(r.timeGenerated), r.type, r.source, r.eventId, std::move(r.strings)});
      at += length;
    }
    if (!sound) break;
  }
  winapi::CloseEventLog(handle);
  return sound;
}

}  // namespace

std::function<bool(const std::string&, const std::string&, std::vector<EventRecord>&)>
    ReadEventRecords = readWithLayer;

std::string eventTypeText(std::uint16_t type) {
  switch (type) {
    case winapi::EVENTLOG_ERROR_TYPE:
      return "Error";
    case winapi::EVENTLOG_WARNING_TYPE:
      return "Warning";
    case winapi::EVENTLOG_INFORMATION_TYPE:
      return "Information";
    case winapi::EVENTLOG_AUDIT_SUCCESS:
      return "Audit Success ";
    case winapi::EVENTLOG_AUDIT_FAILURE:
      return "Audit Failure";
    case winapi::EVENTLOG_SUCCESS:
      return "Success";
    default:
      return {};
  }
}

std::string eventDescription(const std::vector<std::string>& strings) {
  std::string text;
  for (std::size_t i = 0; i < strings.size(); ++i) {
    if (i) text += "\r\n";
    text += strings[i];
  }
  return text;
}

}  // namespace engine
