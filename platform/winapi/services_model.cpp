// Services of the model: a host's "services" section, or the local entry's
// for this computer. Reads take the current snapshot; changes go through
// model::update, so two processes controlling one host see each other.

#include <algorithm>

#include "platform/winapi/journal.h"
#include "platform/winapi/services_backend.h"

namespace winapi::services::modelled {
namespace {

// Gives the fallback for a missing key, a negative number or a value that is not an integer: 3
// reads as 3, while -1 and the string "3" read as the fallback.
DWORD number(const Json& j, const char* key, DWORD fallback) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_unsigned()) {
    // A plain int assigned in code, such as the exit_code = 0 in start, is stored as a signed
    // number; without this branch it would count as unreadable.
    if (it != j.end() && it->is_number_integer() && it->get<long long>() >= 0)
      return static_cast<DWORD>(it->get<long long>());
    return fallback;
  }
  return static_cast<DWORD>(it->get<unsigned long long>());
}

std::string text(const Json& j, const char* key, const std::string& fallback = {}) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Each field falls back to a default, so an entry with nothing but a name becomes a stopped
// demand-start service under LocalSystem whose display name is its key name.
Record fromJson(const Json& j) {
  Record r;
  r.name = text(j, "name");
  r.display = text(j, "display", r.name);
  r.type = number(j, "type", SERVICE_WIN32_OWN_PROCESS);
  r.start = number(j, "start", SERVICE_DEMAND_START);
  r.error = number(j, "error", 1);
  r.path = text(j, "path");
  r.group = text(j, "group");
  r.tag = number(j, "tag", 0);
  if (auto it = j.find("dependencies"); it != j.end() && it->is_array())
    for (const Json& d : *it)
      if (d.is_string()) r.dependencies.push_back(d.get<std::string>());
  r.account = text(j, "account", "LocalSystem");
  r.status.dwServiceType = r.type;
  r.status.dwCurrentState = number(j, "state", SERVICE_STOPPED);
  // 5 is 1 + 4: the stop bit is set and the pause bit (2) is not, so without a "controls" value
  // the service can be stopped but control refuses pause and continue.
  r.status.dwControlsAccepted = number(j, "controls", 5);
  r.status.dwWin32ExitCode = number(j, "exit_code", 0);
  r.status.dwServiceSpecificExitCode = number(j, "specific_exit_code", 0);
  r.status.dwCheckPoint = number(j, "check_point", 0);
  r.status.dwWaitHint = number(j, "wait_hint", 0);
  return r;
}

// Gives nullptr for a host the model does not know. The caller must hold the snapshot for as long
// as it uses the pointer, as list does with m.
const Json* section(const Model& m, const Where& where) {
  if (where.host.empty()) return m.local.raw;
  const Host* h = m.findHost(where.host);
  return h ? h->raw : nullptr;
}

Json* section(Json& doc, const Where& where) {
  if (where.host.empty()) {
    // operator[] adds a null "local" when the key is missing. The callbacks here answer a null
    // section with false, so that stray key does not count as a change.
    if (!doc["local"].is_object()) return nullptr;
    return &doc["local"];
  }
  auto it = doc.find("hosts");
  if (it == doc.end() || !it->is_array()) return nullptr;
  for (Json& h : *it)
    if (h.is_object() && upperName(text(h, "name")) == upperName(where.host)) return &h;
  return nullptr;
}

// Takes the first entry whose name matches without regard to case. The stable sort in list keeps
// entries of equal name in document order, so find describes the same entry that a change would
// edit.
Json* findService(Json& sec, const std::string& name) {
  auto it = sec.find("services");
  if (it == sec.end() || !it->is_array()) return nullptr;
  for (Json& s : *it)
    if (s.is_object() && upperName(text(s, "name")) == upperName(name)) return &s;
  return nullptr;
}

std::string hostName(const Where& where) {
  if (!where.host.empty()) return where.host;
  ModelPtr m = model::current();
  return m->local.name;
}

// Runs change on the service's object; the change gives the code to return.
template <class F>
DWORD withService(const Where& where, const std::string& name, F change) {
  DWORD result = ERROR_SERVICE_DOES_NOT_EXIST;
  DWORD rc = model::update([&](Json& doc) {
    Json* sec = section(doc, where);
    Json* s = sec ? findService(*sec, name) : nullptr;
    if (!s) {
      result = ERROR_SERVICE_DOES_NOT_EXIST;
      return false;
    }
    // The callback returns true just when change succeeded; a refusal travels out through result.
    // The references handed to change lead into doc and must not be kept after the callback.
    result = change(*sec, *s);
    return result == ERROR_SUCCESS;
  });
  // A failed update wins over result, since change may have succeeded on a document that was then
  // not stored.
  return rc != ERROR_SUCCESS ? rc : result;
}

}  // namespace

DWORD list(const Where& where, std::vector<Record>& out) {
  out.clear();
  ModelPtr m = model::current();
  const Json* sec = section(*m, where);
  // An unknown host or a missing section is an empty list and not an error, so find reports it as
  // ERROR_SERVICE_DOES_NOT_EXIST.
  if (!sec) return ERROR_SUCCESS;
  auto it = sec->find("services");
  if (it == sec->end() || !it->is_array()) return ERROR_SUCCESS;
  for (const Json& s : *it)
    if (s.is_object() && !text(s, "name").empty()) out.push_back(fromJson(s));
  std::stable_sort(out.begin(), out.end(), [](const Record& a, const Record& b) {
    return upperName(a.name) < upperName(b.name);
  });
  return ERROR_SUCCESS;
}

DWORD find(const Where& where, const std::string& name, Record& out) {
  std::vector<Record> all;
  // The qualifier is needed: Where belongs to winapi::services, so argument-dependent lookup would
  // also find the dispatching list there, with the same signature, and the call would be
  // ambiguous.
  modelled::list(where, all);
  for (Record& r : all)
    if (upperName(r.name) == upperName(name)) {
      out = std::move(r);
      return ERROR_SUCCESS;
    }
  return ERROR_SERVICE_DOES_NOT_EXIST;
}

DWORD start(const Where& where, const std::string& name) {
  DWORD rc = withService(where, name, [&](Json&, Json& s) -> DWORD {
    Record r = fromJson(s);
    // The start type is tested before the state, so a disabled service that is still running
    // answers ERROR_SERVICE_DISABLED.
    if (r.start == SERVICE_DISABLED) return ERROR_SERVICE_DISABLED;
    // Whatever is not stopped counts as running here, a paused service included; that one needs
    // SERVICE_CONTROL_CONTINUE.
    if (r.status.dwCurrentState != SERVICE_STOPPED) return ERROR_SERVICE_ALREADY_RUNNING;
    // The state goes straight to running with no pending step, and the exit code of the last run
    // is cleared.
    s["state"] = SERVICE_RUNNING;
    s["exit_code"] = 0;
    return ERROR_SUCCESS;
  });
  Journal::append("service-start", hostName(where), where.who(),
                  name + (rc == ERROR_SUCCESS ? "" : " refused " + std::to_string(rc)));
  return rc;
}

DWORD control(const Where& where, const std::string& name, DWORD code, SERVICE_STATUS& status) {
  // Decides what is journaled below: an interrogation or an unknown code leaves no entry, while a
  // refused stop, pause or continue does.
  bool changes = code == SERVICE_CONTROL_STOP || code == SERVICE_CONTROL_PAUSE ||
                 code == SERVICE_CONTROL_CONTINUE;
  DWORD rc = withService(where, name, [&](Json& sec, Json& s) -> DWORD {
    Record r = fromJson(s);
    // Set before any check, so a refused control still reports the present state. When the service
    // is not found, status stays as the caller passed it.
    status = r.status;
    DWORD state = r.status.dwCurrentState;
    DWORD accepted = r.status.dwControlsAccepted;
    switch (code) {
      case SERVICE_CONTROL_STOP: {
        if (state == SERVICE_STOPPED) return ERROR_SERVICE_NOT_ACTIVE;
        if (!(accepted & SERVICE_ACCEPT_STOP)) return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
        // A stop is refused while a service that names this one as a dependency is in any state
        // but stopped. If B lists "a" and is paused, stopping A gives
        // ERROR_DEPENDENT_SERVICES_RUNNING; once B is stopped, A can stop. Entries without a state
        // read as stopped and do not block.
        for (const Json& other : sec["services"]) {
          Record o = fromJson(other);
          if (o.status.dwCurrentState == SERVICE_STOPPED) continue;
          for (const std::string& d : o.dependencies)
            if (upperName(d) == upperName(r.name)) return ERROR_DEPENDENT_SERVICES_RUNNING;
        }
        s["state"] = SERVICE_STOPPED;
        break;
      }
      case SERVICE_CONTROL_PAUSE:
        if (state == SERVICE_STOPPED) return ERROR_SERVICE_NOT_ACTIVE;
        if (!(accepted & SERVICE_ACCEPT_PAUSE_CONTINUE)) return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
        s["state"] = SERVICE_PAUSED;
        break;
      case SERVICE_CONTROL_CONTINUE:
        if (state == SERVICE_STOPPED) return ERROR_SERVICE_NOT_ACTIVE;
        if (!(accepted & SERVICE_ACCEPT_PAUSE_CONTINUE)) return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
        s["state"] = SERVICE_RUNNING;
        break;
      case SERVICE_CONTROL_INTERROGATE:
        if (state == SERVICE_STOPPED) return ERROR_SERVICE_NOT_ACTIVE;
        return ERROR_SUCCESS;
      default:
        return ERROR_INVALID_SERVICE_CONTROL;
    }
    // Read again from the edited entry, because r still holds the state from before the change.
    status = fromJson(s).status;
    return ERROR_SUCCESS;
  });
  if (changes)
    Journal::append("service-control", hostName(where), where.who(),
                    name + " control " + std::to_string(code) +
                        (rc == ERROR_SUCCESS ? "" : " refused " + std::to_string(rc)));
  return rc;
}

DWORD change(const Where& where, const std::string& name, const ConfigChange& c) {
  std::string details = name;
  DWORD rc = withService(where, name, [&](Json&, Json& s) -> DWORD {
    // An unset optional leaves its key alone. The journal gets the names of the changed keys and
    // not their values: setting start and path of Spooler gives "Spooler start path".
    auto put = [&](const char* key, const auto& v) {
      if (v) {
        s[key] = *v;
        details += std::string(" ") + key;
      }
    };
    put("type", c.type);
    put("start", c.start);
    put("error", c.error);
    put("tag", c.tag);
    put("path", c.path);
    put("group", c.group);
    put("account", c.account);
    put("display", c.display);
    put("dependencies", c.dependencies);
    // A password leaves just this word in the journal; nothing of it is written to the service's
    // entry.
    if (c.password) details += " password";
    return ERROR_SUCCESS;
  });
  Journal::append("service-config", hostName(where), where.who(),
                  details + (rc == ERROR_SUCCESS ? "" : " refused " + std::to_string(rc)));
  return rc;
}

DWORD lock(const Where& where) {
  DWORD result = ERROR_SUCCESS;
  // Test and set happen inside one update, so that two processes asking at the same moment cannot
  // both find the lock free.
  DWORD rc = model::update([&](Json& doc) {
    Json* sec = section(doc, where);
    if (!sec) {
      result = ERROR_INVALID_HANDLE;
      return false;
    }
    // The lock is the presence of a "service_lock" object; a value of another kind counts as free
    // and is overwritten below.
    if (sec->contains("service_lock") && (*sec)["service_lock"].is_object()) {
      result = ERROR_SERVICE_DATABASE_LOCKED;
      return false;
    }
    (*sec)["service_lock"] = Json{{"owner", where.who()}};
    return true;
  });
  if (rc == ERROR_SUCCESS) rc = result;
  Journal::append("service-lock", hostName(where), where.who(),
                  rc == ERROR_SUCCESS ? "locked" : "refused " + std::to_string(rc));
  return rc;
}

DWORD unlock(const Where& where) {
  DWORD result = ERROR_SUCCESS;
  DWORD rc = model::update([&](Json& doc) {
    Json* sec = section(doc, where);
    // Releasing a lock that is not held is an error, and so is an unknown host, which lock answers
    // with ERROR_INVALID_HANDLE instead.
    if (!sec || !sec->contains("service_lock")) {
      result = ERROR_INVALID_SERVICE_LOCK;
      return false;
    }
    sec->erase("service_lock");
    return true;
  });
  if (rc == ERROR_SUCCESS) rc = result;
  Journal::append("service-unlock", hostName(where), where.who(),
                  rc == ERROR_SUCCESS ? "unlocked" : "refused " + std::to_string(rc));
  return rc;
}

}  // namespace winapi::services::modelled
