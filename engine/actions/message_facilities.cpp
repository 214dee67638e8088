// The program's message facilities: the text log and this computer's event
// log, network messages and Simple MAPI through their administration
// components, made on the calling thread for each use and called directly.

#include "engine/actions/message_facilities.h"

#include <memory>
#include <stdexcept>

#include "winadmin/event_log.h"
#include "winadmin/log_text.h"
#include "winadmin/nt_exception.h"
#include "winadmin/nt_message.h"
#include "winadmin/simple_mapi.h"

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

// Runs f and returns the first failure a component reported meanwhile on
// this thread (empty when none).
template <class F>
std::string reportsOf(F&& f) {
  watchComponentReports();
  std::string report;
  std::string* outer = watchedReport;
  watchedReport = &report;
  struct Restore {
    std::string* outer;
    ~Restore() { watchedReport = outer; }
  } restore{outer};
  f();
  return report;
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
  error = reportsOf([&] {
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
  });
  return error.empty();
}

void MessageFacilities::SendNetMessage(const std::string& recipient, const std::string& text) {
  const std::string error = reportsOf([&] {
    winadmin::TNTMessage messenger(nullptr);
    messenger.SetMachineName("");
    messenger.Send(text, recipient);
  });
  if (!error.empty()) throw std::runtime_error(error);
}

void MessageFacilities::SendMapiMail(const std::vector<std::string>& recipients,
                                     const std::string& subject, const std::string& text) {
  winadmin::TEmail mail(nullptr);
  for (const std::string& r : recipients) mail.Recipient()->Add(r);
  mail.SetSubject(subject);
  mail.SetText(text);
  const int code = mail.SendMail();
  if (code != 0) throw std::runtime_error("MAPI error " + std::to_string(code));
}

MessageFacilities& ProgramMessageFacilities() {
  static MessageFacilities facilities;
  return facilities;
}

}  // namespace engine
