// The program's message facilities: the text log and this computer's event
// log through their administration components, made on the calling thread
// for each write; network messages and Simple MAPI wait for theirs.

#include "engine/actions/message_facilities.h"

#include <memory>
#include <stdexcept>

#include "winadmin/event_log.h"
#include "winadmin/log_text.h"
#include "winadmin/nt_exception.h"

namespace engine {

namespace {

// The administration components report a failure through the error hook
// and raise nothing. A write that needs to know watches the reports of its
// own thread; other reports pass on to the hook installed before.
thread_local std::string* watchedReport = nullptr;

void watchComponentReports() {
  static const bool installed = [] {
    auto previous = std::make_shared<winadmin::TErrorHook>();
    *previous = winadmin::setErrorHook([previous](const std::string& msg, int code) {
      if (watchedReport && watchedReport->empty()) *watchedReport = msg;
      if (*previous) (*previous)(msg, code);
    });
    return true;
  }();
  (void)installed;
}

}  // namespace

void MessageFacilities::WriteTextLog(const std::string& fileName,
                                     const std::vector<std::string>& lines) {
  winadmin::TcwLogText log(nullptr);
  log.SetlogFileName(fileName);
  log.SetDateStamp(false);
  for (const std::string& line : lines) log.LogData()->Add(line);
  log.writeLog();
}

bool MessageFacilities::WriteEvent(const EventLogEntry& entry, std::string& error) {
  watchComponentReports();
  std::string report;
  watchedReport = &report;
  struct Unwatch {
    ~Unwatch() { watchedReport = nullptr; }
  } unwatch;
  winadmin::TNTEventLog log(nullptr);
  log.SetMachineName("");
  log.SetSourceName(entry.source);
  log.SetActive(true);
  winadmin::TEventItem item(&log);
  item.SetEventID(entry.eventId);
  item.SetEventType(winadmin::WordToEventType(entry.type));
  item.SetEventCategory(entry.category);
  for (const std::string& s : entry.strings) item.Strings()->Add(s);
  item.SetData(entry.data.data(), entry.data.size());
  log.AddObject(item);
  log.SetActive(false);
  error = report;
  return report.empty();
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
