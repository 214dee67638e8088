/*
 * Reads and appends the event logs that a host carries in the JSON model, and finds which log a
 * name or a source belongs to. Reading converts each JSON entry to an evt::Record and refuses the
 * log at the first bad one; appending does the reverse inside a model::update callback. Both count
 * entries without a number in the same way, so an appended record gets a number that reading
 * accepts. Log and source names are compared without regard to case, and the spelling found in the
 * model is the one returned or reused.
 */
#include "platform/winapi/event_log_model.h"

#include <ctime>

#include "platform/runtime/strings.h"
#include "platform/winapi/wide_text.h"

namespace winapi::eventlog {
namespace {

// A missing (null) value counts as now; any other form that is not understood clears ok, which is
// never set back to true here.
DWORD timeValue(const Json& v, DWORD now, bool& ok) {
  if (v.is_number_unsigned()) return v.get<DWORD>();
  if (v.is_string()) {
    std::string text = v.get<std::string>();
    if (text == "now") return now;
    // The size limit leaves at most nine digits, so stoul cannot overflow. With now = 1000,
    // "now-60" gives 940 and "now-2000" gives 0 instead of wrapping.
    if (text.rfind("now-", 0) == 0 && text.size() > 4 && text.size() < 14 &&
        text.find_first_not_of("0123456789", 4) == std::string::npos) {
      unsigned long ago = std::stoul(text.substr(4));
      return ago > now ? 0 : now - static_cast<DWORD>(ago);
    }
  }
  if (!v.is_null()) ok = false;
  return now;
}

std::string fromHex(const std::string& hex, bool& ok) {
  std::string out;
  // An odd number of digits clears ok, and the loop then does not start.
  if (hex.size() % 2) ok = false;
  for (std::size_t i = 0; ok && i + 1 < hex.size(); i += 2) {
    auto digit = [&ok](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      ok = false;
      return 0;
    };
    out.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
  }
  return out;
}

std::string toHex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// The result points into raw, so it is valid only while that object lives unchanged.
const Json* findLog(const Json* raw, const char* section, const std::string& log) {
  if (!raw || !raw->is_object()) return nullptr;
  auto it = raw->find(section);
  if (it == raw->end() || !it->is_object()) return nullptr;
  for (auto l = it->begin(); l != it->end(); ++l)
    if (rtl::SameText(l.key(), log)) return &l.value();
  return nullptr;
}

}  // namespace

DWORD hostRecords(const Host& host, const std::string& log, std::vector<evt::Record>& out) {
  out.clear();
  const Json* list = findLog(host.raw, "eventlogs", log);
  if (!list) return ERROR_SUCCESS;
  if (!list->is_array()) return ERROR_FILE_CORRUPT;
  // Taken once, so all relative times of one call count from the same moment.
  auto now = static_cast<DWORD>(std::time(nullptr));
  DWORD number = 0;
  bool ok = true;
  for (const Json& e : *list) {
    if (!e.is_object()) return ERROR_FILE_CORRUPT;
    evt::Record r;
    r.number = e.value("number", number + 1);
    // Gaps are fine here, unlike in a store: 3, then none, then 9 reads as 3, 4, 9. An explicit 0
    // is refused even on the first entry.
    if (r.number <= number) return ERROR_FILE_CORRUPT;  // numbers only grow
    number = r.number;
    r.timeGenerated = timeValue(e.value("time", Json()), now, ok);
    r.timeWritten = e.contains("time_written") ? timeValue(e["time_written"], now, ok) : r.timeGenerated;
    r.type = e.value("type", WORD(4));
    r.category = e.value("category", WORD(0));
    r.eventId = e.value("event_id", DWORD(0));
    r.source = e.value("source", std::string());
    r.computer = e.value("computer", host.name);
    for (const Json& s : e.value("strings", Json::array()))
      r.strings.push_back(s.is_string() ? s.get<std::string>() : s.dump());
    r.data = fromHex(e.value("data", std::string()), ok);
    // One flag covers both times and the data of an entry. Records before the bad one stay in out,
    // so the return code must be checked first.
    if (!ok) return ERROR_FILE_CORRUPT;
    out.push_back(std::move(r));
  }
  return ERROR_SUCCESS;
}

std::string hostLogName(const Host& host, const std::string& name) {
  // The standard logs come first, so they open under these spellings even when the host has no
  // section for them.
  for (const char* log : {"Application", "Security", "System"})
    if (rtl::SameText(name, log)) return log;
  if (host.raw && host.raw->contains("eventlogs") && (*host.raw)["eventlogs"].is_object())
    for (auto l = (*host.raw)["eventlogs"].begin(); l != (*host.raw)["eventlogs"].end(); ++l)
      if (rtl::SameText(l.key(), name)) return l.key();
  for (const std::string& log : registeredLogs(host.raw))
    if (rtl::SameText(log, name)) return log;
  return "Application";
}

std::vector<std::string> registeredLogs(const Json* raw) {
  std::vector<std::string> out;
  if (!raw || !raw->is_object() || !raw->contains("event_sources")) return out;
  const Json& s = (*raw)["event_sources"];
  if (!s.is_object()) return out;
  for (auto l = s.begin(); l != s.end(); ++l) out.push_back(l.key());
  return out;
}

std::string logOfSource(const Json* raw, const std::string& source) {
  // A source registered under several logs belongs to the first in the section's order.
  for (const std::string& log : registeredLogs(raw)) {
    const Json* sources = findLog(raw, "event_sources", log);
    if (sources && sources->is_object())
      for (auto s = sources->begin(); s != sources->end(); ++s)
        if (rtl::SameText(s.key(), source)) return log;
  }
  return "Application";
}

DWORD appendToHost(const std::string& hostName, const std::string& log, evt::Record& r) {
  auto now = static_cast<DWORD>(std::time(nullptr));
  DWORD rc = model::update([&](Json& doc) {
    if (!doc.contains("hosts") || !doc["hosts"].is_array()) return false;
    for (Json& h : doc["hosts"]) {
      if (!h.is_object() || !rtl::SameText(h.value("name", std::string()), hostName)) continue;
      Json& logs = h["eventlogs"];
      if (!logs.is_object()) logs = Json::object();
      // An existing key is reused in its own spelling, so "system" does not start a second list
      // beside "System".
      std::string key = log;
      for (auto l = logs.begin(); l != logs.end(); ++l)
        if (rtl::SameText(l.key(), log)) key = l.key();
      Json& list = logs[key];
      if (!list.is_array()) list = Json::array();
      DWORD last = 0;
      // Follows the counting in hostRecords: entries numbered 7 and then unnumbered end at 8, so
      // the new one gets 9.
      for (const Json& e : list) last = e.is_object() ? e.value("number", last + 1) : last + 1;
      r.number = last + 1;
      // The caller's times and computer name are replaced, and r carries the values stored.
      r.timeGenerated = r.timeWritten = now;
      r.computer = h.value("name", hostName);
      Json e{{"number", r.number}, {"time", now}, {"type", r.type}, {"source", r.source},
             {"computer", r.computer}, {"category", r.category}, {"event_id", r.eventId},
             {"strings", Json::array()}};
      // The model is JSON text: bytes that are not UTF-8 are replaced.
      for (const std::string& s : r.strings) e["strings"].push_back(fromWide(toWide(s)));
      // Raw bytes cannot stand in JSON text, so the data goes in as hex, which fromHex reads back.
      if (!r.data.empty()) e["data"] = toHex(r.data);
      list.push_back(std::move(e));
      return true;
    }
    return false;
  });
  return rc;
}

}  // namespace winapi::eventlog
