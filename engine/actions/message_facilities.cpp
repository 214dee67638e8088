// The program's message facilities: the text log and this computer's event
// log, network messages and Simple MAPI through their administration
// components, made on the calling thread for each use and called directly.

#include "engine/actions/message_facilities.h"

#include "engine/actions/component_reports.h"

#include <memory>
#include <stdexcept>

#include "platform/winapi/event_log.h"
#include "platform/winapi/mapi.h"
#include "winadmin/event_log.h"
#include "winadmin/log_text.h"
#include "winadmin/nt_exception.h"
#include "winadmin/nt_message.h"
#include "winadmin/simple_mapi.h"

namespace engine {

namespace {

// Runs f and returns the first failure a component reported meanwhile on
// this thread (empty when none).
template <class F>
std::string reportsOf(F&& f) {
  ComponentReports reports;
  f();
  return reports.First();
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
  std::string problem;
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
    problem = winapi::eventlog::lastStoreProblem();
    log.SetActive(false);
  });
  // The store and why it refused (a FIFO, a lock kept by another process)
  // say more than the error code's text.
  if (!error.empty() && !problem.empty()) error += " (" + problem + ")";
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

namespace {

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

void MessageFacilities::SendMapiMail(const std::vector<std::string>& recipients,
                                     const std::string& subject, const std::string& text) {
  winadmin::TEmail mail(nullptr);
  if (const int code = mail.Logon(); code != 0)
    throw std::runtime_error("MAPI logon failed (MAPI error " + std::to_string(code) + ")");
  struct Logoff {
    winadmin::TEmail& mail;
    ~Logoff() { mail.Logoff(); }
  } logoff{mail};
  // The mail client skips a recipient it cannot resolve and sends to the
  // others: each is resolved here first, so the log names who really got
  // the mail.
  std::vector<std::string> resolved, unresolved;
  for (const std::string& r : recipients) {
    winapi::MapiRecipDesc* found = nullptr;
    const winapi::ULONG rc = winapi::MAPIResolveName(mail.Session(), 0, r.c_str(), 0, 0, &found);
    if (found) winapi::MAPIFreeBuffer(found);
    (rc == 0 ? resolved : unresolved).push_back(r);
  }
  if (resolved.empty())
    throw std::runtime_error("no recipient could be resolved (" + joined(unresolved) +
                             "): nothing sent");
  for (const std::string& r : resolved) mail.Recipient()->Add(r);
  mail.SetSubject(subject);
  mail.SetText(text);
  const int code = mail.SendMail();
  if (code != 0) throw std::runtime_error("MAPI error " + std::to_string(code));
  if (!unresolved.empty())
    throw std::runtime_error("sent to " + joined(resolved) + " only: " + joined(unresolved) +
                             " could not be resolved");
}

MessageFacilities& ProgramMessageFacilities() {
  static MessageFacilities facilities;
  return facilities;
}

}  // namespace engine
