/*
 * Keeps a bounded log inside the model document. Appending goes through model::update, so an entry
 * is subject to the same file lock and refusals as other model changes, while reading works on the
 * current snapshot without that lock. Reading tolerates hand-edited entries: fields of the wrong
 * type come back empty or 0.
 */
#include "platform/winapi/journal.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>

#include "platform/runtime/log.h"
#include "platform/winapi/host_model.h"

namespace winapi {
namespace {

std::string utcNow() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  // Taken from the same clock reading as the seconds, so the two parts cannot disagree across a
  // second boundary.
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

std::string entryText(const Json& entry, const char* key) {
  auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

DWORD Journal::append(const std::string& kind, const std::string& host, const std::string& identity,
                      const std::string& details) {
  Json entry = {{"time", utcNow()},     {"pid", static_cast<long>(getpid())},
                {"kind", kind},         {"host", host},
                {"identity", identity}, {"details", details}};
  DWORD rc = model::update([&](Json& doc) {
    // A missing key appears here as null and, like any other non-array value, is replaced by an
    // empty array.
    Json& journal = doc["journal"];
    if (!journal.is_array()) journal = Json::array();
    journal.push_back(entry);
    // Trims the whole excess at once: a file already holding 10050 entries has 10051 after the
    // push and loses the oldest 51.
    if (journal.size() > kMaxEntries)
      journal.erase(journal.begin(),
                    journal.begin() + static_cast<long>(journal.size() - kMaxEntries));
    return true;
  });
  // Said once per run of failures, not once per entry: a damaged model
  // would otherwise repeat the same line for every call.
  static std::atomic<DWORD> lastFailure{ERROR_SUCCESS};
  // exchange stores the new code and yields the previous one, so a different error is logged again
  // while a repeat stays silent. The reset after a success lets the next failure be logged.
  if (rc != ERROR_SUCCESS && lastFailure.exchange(rc) != rc)
    rtl::log::warning("journal entries are not written (error " + std::to_string(rc) +
                      "), the first: " + kind + " " + host + " " + details);
  if (rc == ERROR_SUCCESS) lastFailure.store(ERROR_SUCCESS);
  return rc;
}

std::string Journal::now() { return utcNow(); }

std::vector<JournalEntry> Journal::entries() {
  std::vector<JournalEntry> out;
  ModelPtr m = model::current();
  auto it = m->doc.find("journal");
  if (it == m->doc.end() || !it->is_array()) return out;
  for (const Json& e : *it) {
    if (!e.is_object()) continue;
    JournalEntry je;
    je.time = entryText(e, "time");
    auto pid = e.find("pid");
    if (pid != e.end() && pid->is_number_integer()) je.pid = pid->get<long>();
    je.kind = entryText(e, "kind");
    je.host = entryText(e, "host");
    je.identity = entryText(e, "identity");
    je.details = entryText(e, "details");
    out.push_back(std::move(je));
  }
  return out;
}

}  // namespace winapi
