// The service manager entries: handles, access rights and the platform's
// buffer layouts over the back end of services_backend.h.

#include "platform/winapi/services.h"

#include <cstring>
#include <memory>

#include "platform/winapi/handles.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/services_backend.h"

namespace winapi {
namespace {

using services::Record;
using services::Where;

// Serves the service API by turning opaque handles into small shared objects that hold a target, a
// name and the granted access. A manager handle comes first and service or lock handles are
// derived from it. Calls on a service handle check the access stored at opening, then go to the
// back end by target and name, so no record is cached between calls. Results are packed into the
// caller's buffer with strings behind the structures, and outcomes are reported through the last
// error.
struct ScManager {
  Where where;
  DWORD access = 0;
};

// Holds its own copy of the target, so it does not depend on the manager object it was opened
// through.
struct ScService {
  Where where;
  std::string name;
  DWORD access = 0;
};

// Remembers which target was locked, so unlocking needs no manager handle. It has no destructor of
// its own: the lock is released by UnlockServiceDatabase.
struct ScLockObject {
  Where where;
};

// OpenServiceA tests against the inverse of this mask: one requested bit outside it is enough to
// need an administrator.
constexpr DWORD kUserServiceRights = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS |
                                     SERVICE_ENUMERATE_DEPENDENTS | SERVICE_INTERROGATE |
                                     SERVICE_USER_DEFINED_CONTROL | READ_CONTROL;
// These bits decide the level at connection time: connect plus enumerate (0x5) shares none of them
// and stays user level, while SC_MANAGER_LOCK (0x8) asks for administrator.
constexpr DWORD kAdminManagerRights =
    SC_MANAGER_CREATE_SERVICE | SC_MANAGER_LOCK | SC_MANAGER_MODIFY_BOOT_CONFIG;

// The shared pointer keeps the object alive for the whole call, even if another thread closes the
// handle meanwhile.
std::shared_ptr<ScManager> manager(SC_HANDLE h) {
  return handles::get<ScManager>(reinterpret_cast<std::uintptr_t>(h), HandleKind::ServiceManager);
}
std::shared_ptr<ScService> service(SC_HANDLE h) {
  return handles::get<ScService>(reinterpret_cast<std::uintptr_t>(h), HandleKind::Service);
}

// Copies text into the string area that grows down from end.
char* place(char*& end, const std::string& text) {
  // The extra byte is for the NUL. end is a reference, so successive calls stack strings
  // downwards; the caller must have counted size() + 1 for each beforehand.
  end -= text.size() + 1;
  std::memcpy(end, text.c_str(), text.size() + 1);
  return end;
}

// Joins names into a double-zero list: {"A", "BC"} becomes the 6 bytes A, NUL, B, C, NUL, NUL, and
// an empty list a single NUL. Use size() on the result, since strlen would stop at the first name.
std::string doubleZero(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& s : list) {
    out += s;
    out += '\0';
  }
  out += '\0';
  return out;
}

}  // namespace

bool services::handleInfo(SC_HANDLE h, services::Where& where, std::string& name, DWORD& access) {
  auto s = service(h);
  if (!s) return false;
  where = s->where;
  name = s->name;
  access = s->access;
  return true;
}

SC_HANDLE OpenSCManagerA(const char* machineName, const char* databaseName, DWORD desiredAccess) {
  std::string db = databaseName ? databaseName : "";
  // A null or empty name selects the default database, and case is ignored.
  if (!db.empty() && upperName(db) != "SERVICESACTIVE") {
    SetLastError(1065);  // ERROR_DATABASE_DOES_NOT_EXIST
    return nullptr;
  }
  Level level = (desiredAccess & kAdminManagerRights) ? Level::Admin : Level::User;
  Target t;
  if (DWORD rc = openTarget(machineName ? machineName : "", Family::ServiceManager, level, t);
      rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return nullptr;
  }
  auto m = std::make_shared<ScManager>();
  // An empty host name stands for this computer; t.host is read just for other targets.
  m->where.host = t.local() ? "" : t.host->name;
  m->where.identity = t.identity;
  m->access = desiredAccess;
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<SC_HANDLE>(handles::add(HandleKind::ServiceManager, m));
}

SC_HANDLE OpenServiceA(SC_HANDLE managerHandle, const char* serviceName, DWORD desiredAccess) {
  auto m = manager(managerHandle);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::string name = serviceName ? serviceName : "";
  if (name.empty() || name.size() > kMaxServiceName || name.find('\\') != std::string::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  Record r;
  // The lookup comes before the rights check, so a failed lookup is reported as such even to a
  // caller who lacks the rights asked for.
  if (DWORD rc = services::find(m->where, name, r); rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return nullptr;
  }
  // Asking for SERVICE_QUERY_STATUS with SERVICE_START (0x14) leaves 0x10 outside the user mask,
  // so a user-level identity is refused outright rather than given a reduced handle.
  if ((desiredAccess & ~kUserServiceRights) && m->where.identity.level != Level::Admin) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Keeps the name from the record, not the caller's text, for later lookups.
  auto s = std::make_shared<ScService>(ScService{m->where, r.name, desiredAccess});
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<SC_HANDLE>(handles::add(HandleKind::Service, s));
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
  auto v = reinterpret_cast<std::uintptr_t>(handle);
  // An SC_HANDLE does not tell its kind, so both are tried in turn. Lock handles are not accepted
  // here.
  if (handles::remove(v, HandleKind::Service) || handles::remove(v, HandleKind::ServiceManager))
    return succeedWithNoError();
  return failWith(ERROR_INVALID_HANDLE);
}

BOOL QueryServiceConfigA(SC_HANDLE serviceHandle, QUERY_SERVICE_CONFIGA* config, DWORD bufSize,
                         DWORD* bytesNeeded) {
  auto s = service(serviceHandle);
  if (!s) return failWith(ERROR_INVALID_HANDLE);
  if (!(s->access & SERVICE_QUERY_CONFIG)) return failWith(ERROR_ACCESS_DENIED);
  if (!bytesNeeded) return failWith(ERROR_INVALID_PARAMETER);
  Record r;
  if (DWORD rc = services::find(s->where, s->name, r); rc != ERROR_SUCCESS) return failWith(rc);
  std::string deps = doubleZero(r.dependencies);
  // deps already includes its terminators, so it gets no extra byte. Path "a.exe", no group or
  // dependencies, account "LocalSystem" and display "Spooler" add 6 + 1 + 1 + 12 + 8 = 28 bytes to
  // the structure.
  std::size_t need = sizeof(QUERY_SERVICE_CONFIGA) + r.path.size() + 1 + r.group.size() + 1 +
                     deps.size() + r.account.size() + 1 + r.display.size() + 1;
  *bytesNeeded = static_cast<DWORD>(need);
  if (!config || bufSize < need) return failWith(ERROR_INSUFFICIENT_BUFFER);
  // Starts from need, not bufSize, so the strings end up directly behind the structure. Every
  // string counted above must be placed exactly once, or the area would leave a gap or run into
  // the structure.
  char* end = reinterpret_cast<char*>(config) + need;
  config->dwServiceType = r.type;
  config->dwStartType = r.start;
  config->dwErrorControl = r.error;
  config->dwTagId = r.tag;
  config->lpBinaryPathName = place(end, r.path);
  config->lpLoadOrderGroup = place(end, r.group);
  // Copied by hand because place would add one more NUL than need allows for, pushing the last
  // string into the structure.
  end -= deps.size();
  std::memcpy(end, deps.data(), deps.size());
  config->lpDependencies = end;
  config->lpServiceStartName = place(end, r.account);
  config->lpDisplayName = place(end, r.display);
  return succeedWithNoError();
}

BOOL ChangeServiceConfigA(SC_HANDLE serviceHandle, DWORD serviceType, DWORD startType,
                          DWORD errorControl, const char* binaryPathName,
                          const char* loadOrderGroup, DWORD* tagId, const char* dependencies,
                          const char* serviceStartName, const char* password,
                          const char* displayName) {
  auto s = service(serviceHandle);
  if (!s) return failWith(ERROR_INVALID_HANDLE);
  if (!(s->access & SERVICE_CHANGE_CONFIG)) return failWith(ERROR_ACCESS_DENIED);
  // SERVICE_NO_CHANGE is the largest DWORD, so it must be excepted before the upper limits are
  // applied.
  if ((startType != SERVICE_NO_CHANGE && startType > SERVICE_DISABLED) ||
      (errorControl != SERVICE_NO_CHANGE && errorControl > 3))
    return failWith(ERROR_INVALID_PARAMETER);
  services::ConfigChange c;
  if (serviceType != SERVICE_NO_CHANGE) c.type = serviceType;
  if (startType != SERVICE_NO_CHANGE) c.start = startType;
  if (errorControl != SERVICE_NO_CHANGE) c.error = errorControl;
  // For the texts a null pointer means leave alone, while an empty string is passed on as a new,
  // empty value.
  if (binaryPathName) c.path = binaryPathName;
  if (loadOrderGroup) c.group = loadOrderGroup;
  if (serviceStartName) c.account = serviceStartName;
  if (displayName) c.display = displayName;
  if (dependencies) {
    std::vector<std::string> list;
    // Steps over each name and its NUL until an empty one. An empty list still sets the field,
    // which clears the dependencies, unlike a null pointer.
    for (const char* p = dependencies; *p; p += std::strlen(p) + 1) list.emplace_back(p);
    c.dependencies = list;
  }
  // Just the fact that a password was given is passed on, not its text.
  c.password = password != nullptr;
  if (DWORD rc = services::change(s->where, s->name, c); rc != ERROR_SUCCESS) return failWith(rc);
  if (tagId) {
    Record r;
    // Read back after the change; if this lookup fails, tagId is left untouched and the call still
    // succeeds.
    if (services::find(s->where, s->name, r) == ERROR_SUCCESS) *tagId = r.tag;
  }
  return succeedWithNoError();
}

BOOL StartServiceA(SC_HANDLE serviceHandle, DWORD, const char**) {
  auto s = service(serviceHandle);
  if (!s) return failWith(ERROR_INVALID_HANDLE);
  // The bit alone suffices: OpenServiceA grants it to administrators only.
  if (!(s->access & SERVICE_START)) return failWith(ERROR_ACCESS_DENIED);
  if (DWORD rc = services::start(s->where, s->name); rc != ERROR_SUCCESS) return failWith(rc);
  return succeedWithNoError();
}

BOOL ControlService(SC_HANDLE serviceHandle, DWORD control, SERVICE_STATUS* status) {
  auto s = service(serviceHandle);
  if (!s) return failWith(ERROR_INVALID_HANDLE);
  if (!status) return failWith(ERROR_INVALID_PARAMETER);
  DWORD need = control == SERVICE_CONTROL_STOP                                         ? SERVICE_STOP
               : control == SERVICE_CONTROL_PAUSE || control == SERVICE_CONTROL_CONTINUE ? SERVICE_PAUSE_CONTINUE
               : control == SERVICE_CONTROL_INTERROGATE                                 ? SERVICE_INTERROGATE
                                                                                        : 0;
  // Must precede the access test, since masking with 0 would report an unsupported control, such
  // as shutdown, as access denied.
  if (need == 0) return failWith(ERROR_INVALID_SERVICE_CONTROL);
  if (!(s->access & need)) return failWith(ERROR_ACCESS_DENIED);
  if (DWORD rc = services::control(s->where, s->name, control, *status); rc != ERROR_SUCCESS)
    return failWith(rc);
  return succeedWithNoError();
}

BOOL QueryServiceStatus(SC_HANDLE serviceHandle, SERVICE_STATUS* status) {
  auto s = service(serviceHandle);
  if (!s) return failWith(ERROR_INVALID_HANDLE);
  if (!(s->access & SERVICE_QUERY_STATUS)) return failWith(ERROR_ACCESS_DENIED);
  if (!status) return failWith(ERROR_INVALID_PARAMETER);
  Record r;
  if (DWORD rc = services::find(s->where, s->name, r); rc != ERROR_SUCCESS) return failWith(rc);
  *status = r.status;
  return succeedWithNoError();
}

BOOL EnumServicesStatusA(SC_HANDLE managerHandle, DWORD serviceType, DWORD serviceState,
                         ENUM_SERVICE_STATUSA* out, DWORD bufSize, DWORD* bytesNeeded,
                         DWORD* servicesReturned, DWORD* resumeHandle) {
  auto m = manager(managerHandle);
  if (!m) return failWith(ERROR_INVALID_HANDLE);
  if (!bytesNeeded || !servicesReturned || serviceType == 0 || serviceState == 0 ||
      serviceState > SERVICE_STATE_ALL)
    return failWith(ERROR_INVALID_PARAMETER);
  *bytesNeeded = 0;
  *servicesReturned = 0;
  std::vector<Record> all;
  if (DWORD rc = services::list(m->where, all); rc != ERROR_SUCCESS) return failWith(rc);
  // Points into all, which must not be changed while these are in use.
  std::vector<const Record*> chosen;
  for (const Record& r : all) {
    bool active = r.status.dwCurrentState != SERVICE_STOPPED;
    if (!(r.type & serviceType)) continue;
    // Everything but SERVICE_STOPPED counts as active, so paused and pending services do too.
    if (!((serviceState & SERVICE_ACTIVE) && active) && !((serviceState & SERVICE_INACTIVE) && !active))
      continue;
    chosen.push_back(&r);
  }
  // The resume value indexes the filtered list, so a continuing call must pass the same type and
  // state. A value past the end returns no entries and succeeds.
  std::size_t first = resumeHandle ? *resumeHandle : 0;
  if (first > chosen.size()) first = chosen.size();
  char* begin = reinterpret_cast<char*>(out);
  char* end = out ? begin + bufSize : begin;
  std::size_t used = 0, i = first;
  for (; i < chosen.size(); ++i) {
    const Record& r = *chosen[i];
    std::size_t size = sizeof(ENUM_SERVICE_STATUSA) + r.name.size() + 1 + r.display.size() + 1;
    // used counts both the array slot and its strings. Entries grow up from the front and strings
    // down from the back, so keeping the sum within bufSize stops them meeting. A null buffer
    // stops here at once, which makes it a size query.
    if (!out || used + size > bufSize) break;
    ENUM_SERVICE_STATUSA& e = out[i - first];
    used += size;
    e.lpServiceName = place(end, r.name);
    e.lpDisplayName = place(end, r.display);
    e.ServiceStatus = r.status;
  }
  *servicesReturned = static_cast<DWORD>(i - first);
  if (i < chosen.size()) {
    // Covers just the entries not returned. If 3 of 5 fit, this is the size of the last two and
    // the resume value becomes 3; the next call returns those two and resets it to 0.
    std::size_t rest = 0;
    for (std::size_t k = i; k < chosen.size(); ++k)
      rest += sizeof(ENUM_SERVICE_STATUSA) + chosen[k]->name.size() + 1 +
              chosen[k]->display.size() + 1;
    *bytesNeeded = static_cast<DWORD>(rest);
    if (resumeHandle) *resumeHandle = static_cast<DWORD>(i);
    return failWith(ERROR_MORE_DATA);
  }
  if (resumeHandle) *resumeHandle = 0;
  return succeedWithNoError();
}

BOOL GetServiceDisplayNameA(SC_HANDLE managerHandle, const char* serviceName, char* displayName,
                            DWORD* bufferChars) {
  auto m = manager(managerHandle);
  if (!m) return failWith(ERROR_INVALID_HANDLE);
  if (!serviceName || !bufferChars) return failWith(ERROR_INVALID_PARAMETER);
  std::string name = serviceName;
  if (name.empty() || name.size() > kMaxServiceName) return failWith(ERROR_INVALID_NAME);
  Record r;
  if (DWORD rc = services::find(m->where, name, r); rc != ERROR_SUCCESS) return failWith(rc);
  // The buffer must have room for the NUL, but the count reported excludes it: "Spooler" needs 8
  // and reports 7, so a caller sizing from it must add one.
  if (!displayName || *bufferChars < r.display.size() + 1) {
    *bufferChars = static_cast<DWORD>(r.display.size());
    return failWith(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(displayName, r.display.c_str(), r.display.size() + 1);
  *bufferChars = static_cast<DWORD>(r.display.size());
  return succeedWithNoError();
}

SC_LOCK LockServiceDatabase(SC_HANDLE managerHandle) {
  auto m = manager(managerHandle);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (m->where.identity.level != Level::Admin) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // The back end's lock is taken first, so a handle is created only for a lock really held.
  if (DWORD rc = services::lock(m->where); rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<SC_LOCK>(
      handles::add(HandleKind::ServiceLock, std::make_shared<ScLockObject>(ScLockObject{m->where})));
}

BOOL UnlockServiceDatabase(SC_LOCK lock) {
  auto v = reinterpret_cast<std::uintptr_t>(lock);
  auto l = handles::get<ScLockObject>(v, HandleKind::ServiceLock);
  if (!l) return failWith(ERROR_INVALID_SERVICE_LOCK);
  // l still holds the target after the table drops the handle. The handle is spent even when the
  // back end then refuses the unlock.
  handles::remove(v, HandleKind::ServiceLock);
  if (DWORD rc = services::unlock(l->where); rc != ERROR_SUCCESS) return failWith(rc);
  return succeedWithNoError();
}

}  // namespace winapi
