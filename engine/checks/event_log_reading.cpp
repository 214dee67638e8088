#include "engine/checks/event_log_reading.h"

#include "platform/winapi/event_log.h"
#include "winadmin/event_log.h"

namespace engine {

namespace {

// A time to the second, built as a stored limit reads back (date plus time
// of day), so a record at the limit compares equal to it, not a hair after.
rtl::TDateTime toTheSecond(rtl::TDateTime t) {
  t += 0.5 / 86400;  // the nearest second, not the one before
  int year, month, day, hour, minute, second, ms;
  rtl::DecodeDate(t, year, month, day);
  rtl::DecodeTime(t, hour, minute, second, ms);
  return rtl::EncodeDate(year, month, day) + rtl::EncodeTime(hour, minute, second, 0);
}

bool readWithComponent(winadmin::TNTEventLog& reader, const std::string& log,
                       rtl::TDateTime messagesAfter, std::vector<EventRecord>& records) {
  reader.SetActive(false);
  reader.SetSourceName(log);
  reader.SetActive(true);
  if (!reader.Active()) return false;
  bool sound = true;
  const int count = reader.Count();
  for (int i = 0; i < count; ++i) {
    const winadmin::TEventItem* item = reader.Objects(i);
    if (!item) {
      sound = false;
      break;
    }
    EventRecord r;
    r.generated = toTheSecond(item->TimeGenerated());
    r.type = winadmin::EventTypeToWord(item->EventType());
    r.source = item->SourceName();
    r.eventId = item->EventID();
    for (int s = 0; s < item->Strings()->Count(); ++s) r.strings.push_back(item->Strings()->Get(s));
    if (r.generated > messagesAfter) r.message = reader.Items(i);
    records.push_back(std::move(r));
  }
  reader.SetActive(false);
  return sound;
}

bool passes(const std::string& filter, const std::string& value) {
  return filter == "*" || filter == value;
}

// A text with its line ends as one character and none at its end: a memo
// may hand back CR LF as LF, and a message ends with a line end.
std::string lineEndsAsLF(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

std::function<bool(winadmin::TNTEventLog&, const std::string&, rtl::TDateTime,
                   std::vector<EventRecord>&)>
    ReadEventRecords = readWithComponent;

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

bool eventPasses(const EventRecord& record, const std::string& type, const std::string& source,
                 const std::string& id, const std::string& description) {
  const bool typePasses =
      passes(type, eventTypeText(record.type)) ||
      (record.type == winapi::EVENTLOG_AUDIT_SUCCESS && type == "Success Audit");
  const bool idPasses =
      passes(id, std::to_string(record.eventId)) || id == std::to_string(record.eventId & 0xFFFF);
  const bool textPasses =
      passes(description, eventDescription(record.strings)) ||
      (!record.message.empty() && lineEndsAsLF(description) == lineEndsAsLF(record.message));
  return typePasses && passes(source, record.source) && idPasses && textPasses;
}

}  // namespace engine
