// This computer's services as systemd's units, over the system bus
// (sd-bus). Unit objects are found with ListUnits and GetUnit, never built
// from names; a property that cannot be read is treated as unknown. Start
// and stop reach systemd only when local.allow_service_control is true;
// otherwise they are journaled and answer success. Configuration writes are
// journaled and refused.

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/winapi/journal.h"
#include "platform/winapi/services_backend.h"
#include "platform/winapi/system_info.h"
#include "platform/winapi/systemd_units.h"

namespace winapi::services::systemd {
namespace {

constexpr const char* kService = "org.freedesktop.systemd1";
constexpr const char* kManagerPath = "/org/freedesktop/systemd1";
constexpr const char* kManager = "org.freedesktop.systemd1.Manager";
constexpr const char* kUnit = "org.freedesktop.systemd1.Unit";
// In microseconds: 10,000,000 is ten seconds for one method call. A list makes many calls, so it
// can take longer than that in total.
constexpr std::uint64_t kCallTimeoutUs = 10'000'000;

// Sends what is still queued, closes the connection and drops the reference, so that returning
// early from a function leaks no connection.
struct BusCloser {
  void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
using Bus = std::unique_ptr<sd_bus, BusCloser>;

struct MessageUnref {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

// Owns the strings sd-bus puts into the error and frees them at the end of the scope. Pass it by
// reference, as codeOf takes it: a copy would free the same strings again. With no error set, is()
// gives false.
struct Error {
  sd_bus_error e = SD_BUS_ERROR_NULL;
  ~Error() { sd_bus_error_free(&e); }
  bool is(const char* name) const { return sd_bus_error_has_name(&e, name); }
};

// A connection of the calling thread's own: sd-bus objects are not shared
// between threads.
DWORD connect(Bus& bus) {
  sd_bus* b = nullptr;
  if (sd_bus_open_system(&b) < 0) return RPC_S_SERVER_UNAVAILABLE;
  // The timeout is set before the connection is handed out, so the method calls made over it are
  // bounded. On failure bus is left untouched.
  sd_bus_set_method_call_timeout(b, kCallTimeoutUs);
  bus.reset(b);
  return ERROR_SUCCESS;
}

// An empty result stands for a failed read as well as an empty value. Callers must cope with both,
// as recordOf does when it shows the key for an empty description. The interface is fixed to
// kUnit, so properties of the service interface, such as ExecStart, cannot be read with it.
std::string property(sd_bus* bus, const std::string& path, const char* name) {
  Error error;
  char* value = nullptr;
  if (sd_bus_get_property_string(bus, kService, path.c_str(), kUnit, name, &error.e, &value) < 0)
    return {};
  std::string out = value ? value : "";
  // sd-bus allocates the string for the caller, who must free it once it is copied.
  std::free(value);
  return out;
}

// Shared by list and find, so both describe a unit alike. Path, group, tag and dependencies keep
// the defaults of Record.
Record recordOf(const std::string& key, const std::string& description,
                const std::string& activeState, const std::string& unitFileState) {
  Record r;
  r.name = key;
  r.display = description.empty() ? key : description;
  r.type = SERVICE_WIN32_OWN_PROCESS;
  r.start = systemd_units::startOfUnitFileState(unitFileState);
  r.account = "LocalSystem";
  r.status.dwServiceType = r.type;
  r.status.dwCurrentState = systemd_units::stateOfActiveState(activeState);
  // Derived from the state just set, so the assignment above must come first.
  r.status.dwControlsAccepted = systemd_units::controlsInState(r.status.dwCurrentState);
  return r;
}

// The unit's object path, or the code for a unit systemd does not know.
DWORD unitPath(sd_bus* bus, const std::string& unit, std::string& path) {
  // A failure other than denied access, a timeout included, is reported as a service that does not
  // exist.
  Error error;
  sd_bus_message* reply = nullptr;
  if (sd_bus_call_method(bus, kService, kManagerPath, kManager, "GetUnit", &error.e, &reply, "s",
                         unit.c_str()) < 0)
    return error.is(SD_BUS_ERROR_ACCESS_DENIED) ? ERROR_ACCESS_DENIED
                                                : ERROR_SERVICE_DOES_NOT_EXIST;
  Message hold(reply);
  const char* p = nullptr;
  if (sd_bus_message_read(reply, "o", &p) < 0 || !p) return ERROR_SERVICE_DOES_NOT_EXIST;
  // p points into the reply, which hold releases on return, so the path has to be copied here.
  path = p;
  return ERROR_SUCCESS;
}

// Puts the error of a failed start or stop into service terms. A masked unit cannot be started,
// which matches a disabled service. What has no closer match, a timeout for example, becomes
// ERROR_SERVICE_CANNOT_ACCEPT_CTRL.
DWORD codeOf(const Error& error) {
  if (error.is(SD_BUS_ERROR_ACCESS_DENIED) ||
      error.is("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"))
    return ERROR_ACCESS_DENIED;
  if (error.is("org.freedesktop.systemd1.NoSuchUnit") ||
      error.is("org.freedesktop.systemd1.LoadFailed"))
    return ERROR_SERVICE_DOES_NOT_EXIST;
  if (error.is("org.freedesktop.systemd1.UnitMasked")) return ERROR_SERVICE_DISABLED;
  return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
}

std::string hostName() { return localComputerName(); }

// Asks systemd to start or stop a unit ("replace" mode), when allowed.
DWORD act(const Where& where, const std::string& kind, const std::string& name,
          const std::string& what, const char* method, const std::string& unit) {
  // Tested before connecting, so a forbidden action needs no bus. The caller gets success although
  // the unit keeps its state; the journal text is what tells the two cases apart.
  if (!model::current()->local.allowServiceControl) {
    Journal::append(kind, hostName(), where.who(), name + what + " (not run: not allowed)");
    return ERROR_SUCCESS;
  }
  Bus bus;
  DWORD rc = connect(bus);
  if (rc == ERROR_SUCCESS) {
    Error error;
    sd_bus_message* reply = nullptr;
    // The reply names the queued job and is not read. systemd answers once the job is queued, so
    // success does not mean that the unit has finished starting or stopping.
    if (sd_bus_call_method(bus.get(), kService, kManagerPath, kManager, method, &error.e, &reply,
                           "ss", unit.c_str(), "replace") < 0)
      rc = codeOf(error);
    // After a failed call reply is still null, which sd_bus_message_unref accepts.
    sd_bus_message_unref(reply);
  }
  Journal::append(kind, hostName(), where.who(),
                  name + what + (rc == ERROR_SUCCESS ? "" : " refused " + std::to_string(rc)));
  return rc;
}

}  // namespace

DWORD list(const Where&, std::vector<Record>& out) {
  out.clear();
  Bus bus;
  if (DWORD rc = connect(bus)) return rc;
  Error error;
  sd_bus_message* reply = nullptr;
  if (sd_bus_call_method(bus.get(), kService, kManagerPath, kManager, "ListUnits", &error.e, &reply,
                         nullptr) < 0)
    return error.is(SD_BUS_ERROR_ACCESS_DENIED) ? ERROR_ACCESS_DENIED : RPC_S_SERVER_UNAVAILABLE;
  Message hold(reply);
  struct Listed {
    std::string key, description, active, path;
  };
  // Units are gathered here first and out is filled after the loop, so a reply that breaks off
  // halfway leaves out empty and not partly filled.
  std::vector<Listed> units;
  if (sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "(ssssssouso)") < 0)
    return RPC_S_SERVER_UNAVAILABLE;
  for (;;) {
    const char *name, *description, *load, *active, *sub, *following, *path, *jobType, *jobPath;
    std::uint32_t jobId;
    // The ten variables must follow the signature in order and type: six strings, an object path,
    // a 32-bit number, a string and an object path. 0 marks the end of the array, a negative value
    // a reply that cannot be read.
    int r = sd_bus_message_read(reply, "(ssssssouso)", &name, &description, &load, &active, &sub,
                                &following, &path, &jobId, &jobType, &jobPath);
    if (r < 0) return RPC_S_SERVER_UNAVAILABLE;
    if (r == 0) break;
    std::string key = systemd_units::keyNameOfUnit(name);
    // An empty key name drops the unit from the list. The strings are copied, as the pointers
    // belong to the reply.
    if (!key.empty()) units.push_back({key, description, active, path});
  }
  // ListUnits does not carry UnitFileState, so each unit kept costs one more bus call. A unit that
  // vanishes meanwhile gives an empty value and does not fail the list.
  for (const Listed& u : units)
    out.push_back(recordOf(u.key, u.description, u.active, property(bus.get(), u.path, "UnitFileState")));
  std::stable_sort(out.begin(), out.end(), [](const Record& a, const Record& b) {
    return upperName(a.name) < upperName(b.name);
  });
  return ERROR_SUCCESS;
}

DWORD find(const Where&, const std::string& name, Record& out) {
  Bus bus;
  if (DWORD rc = connect(bus)) return rc;
  // Unlike the model's find, this asks for one unit and does not walk the list.
  std::string unit = systemd_units::unitOfKeyName(name), path;
  if (DWORD rc = unitPath(bus.get(), unit, path)) return rc;
  // Id is the unit's primary name, so a lookup by an alias returns the record under that name and
  // not under the one asked for. If Id gives no key, the name asked for is used.
  std::string key = systemd_units::keyNameOfUnit(property(bus.get(), path, "Id"));
  if (key.empty()) key = systemd_units::keyNameOfUnit(unit);
  out = recordOf(key, property(bus.get(), path, "Description"),
                 property(bus.get(), path, "ActiveState"),
                 property(bus.get(), path, "UnitFileState"));
  return ERROR_SUCCESS;
}

DWORD start(const Where& where, const std::string& name) {
  Record r;
  // Qualified for the same reason as in the model: the dispatching find takes the same arguments
  // and would make the call ambiguous.
  DWORD rc = systemd::find(where, name, r);
  if (rc == ERROR_SUCCESS && r.start == SERVICE_DISABLED) rc = ERROR_SERVICE_DISABLED;
  if (rc == ERROR_SUCCESS && r.status.dwCurrentState != SERVICE_STOPPED)
    rc = ERROR_SERVICE_ALREADY_RUNNING;
  // Refusals found here are journaled here, while act writes the entry for the rest, so a start
  // leaves one entry whichever way it goes.
  if (rc != ERROR_SUCCESS) {
    Journal::append("service-start", hostName(), where.who(), name + " refused " + std::to_string(rc));
    return rc;
  }
  return act(where, "service-start", name, "", "StartUnit", systemd_units::unitOfKeyName(name));
}

DWORD control(const Where& where, const std::string& name, DWORD code, SERVICE_STATUS& status) {
  Record r;
  // A failed lookup returns at once, with no journal entry and status untouched.
  if (DWORD rc = systemd::find(where, name, r)) return rc;
  status = r.status;
  std::string what = " control " + std::to_string(code);
  switch (code) {
    case SERVICE_CONTROL_INTERROGATE:
      return r.status.dwCurrentState == SERVICE_STOPPED ? ERROR_SERVICE_NOT_ACTIVE : ERROR_SUCCESS;
    case SERVICE_CONTROL_STOP: {
      DWORD rc = r.status.dwCurrentState == SERVICE_STOPPED ? ERROR_SERVICE_NOT_ACTIVE
                                                            : ERROR_SUCCESS;
      // A stopped unit does not reach act, so its refusal is journaled in the other branch.
      if (rc == ERROR_SUCCESS)
        rc = act(where, "service-control", name, what, "StopUnit", systemd_units::unitOfKeyName(name));
      else
        Journal::append("service-control", hostName(), where.who(),
                        name + what + " refused " + std::to_string(rc));
      // Shows what the stop did so far: the unit may still be stopping, or unchanged if act was
      // not allowed to run it. If this second lookup fails, the earlier status stands.
      if (rc == ERROR_SUCCESS && systemd::find(where, name, r) == ERROR_SUCCESS) status = r.status;
      return rc;
    }
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE: {
      // Units have no pause.
      DWORD rc = r.status.dwCurrentState == SERVICE_STOPPED ? ERROR_SERVICE_NOT_ACTIVE
                                                            : ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
      Journal::append("service-control", hostName(), where.who(),
                      name + what + " refused " + std::to_string(rc));
      return rc;
    }
    default:
      return ERROR_INVALID_SERVICE_CONTROL;
  }
}

DWORD change(const Where& where, const std::string& name, const ConfigChange&) {
  Record r;
  DWORD rc = systemd::find(where, name, r);
  // The lookup decides the code: a known unit gives ERROR_ACCESS_DENIED (5), an unknown one keeps
  // 1060, and a bus that cannot be reached keeps RPC_S_SERVER_UNAVAILABLE (1722). No path gives
  // success.
  if (rc == ERROR_SUCCESS) rc = ERROR_ACCESS_DENIED;
  Journal::append("service-config", hostName(), where.who(), name + " refused " + std::to_string(rc));
  return rc;
}

}  // namespace winapi::services::systemd
