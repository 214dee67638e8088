#pragma once
// What the service entries ask of the back end that holds a machine's
// services.

#include <optional>
#include <string>
#include <vector>

#include "platform/winapi/access.h"
#include "platform/winapi/services.h"

namespace winapi::services {

struct Where {
  std::string host;  // "" for this computer
  Identity identity;
  std::string who() const { return identity.name.empty() ? "(anonymous)" : identity.name; }
};

struct Record {
  std::string name;
  std::string display;
  DWORD type = SERVICE_WIN32_OWN_PROCESS;
  DWORD start = SERVICE_DEMAND_START;
  DWORD error = 1;
  std::string path;
  std::string group;
  DWORD tag = 0;
  std::vector<std::string> dependencies;
  std::string account;
  SERVICE_STATUS status{};
};

struct ConfigChange {
  std::optional<DWORD> type, start, error, tag;
  std::optional<std::string> path, group, account, display;
  std::optional<std::vector<std::string>> dependencies;
  bool password = false;  // whether a password was given (never stored)
};

// Every service of the machine, sorted by key name without regard to case.
DWORD list(const Where& where, std::vector<Record>& out);
// ERROR_SERVICE_DOES_NOT_EXIST when no service has that key name.
DWORD find(const Where& where, const std::string& name, Record& out);
DWORD start(const Where& where, const std::string& name);
DWORD control(const Where& where, const std::string& name, DWORD code, SERVICE_STATUS& status);
DWORD change(const Where& where, const std::string& name, const ConfigChange& change);
DWORD lock(const Where& where);
DWORD unlock(const Where& where);

// Where a service handle leads, its key name and the access it was opened
// with; false for anything but an open service handle.
bool handleInfo(SC_HANDLE service, Where& where, std::string& name, DWORD& access);

// The back ends behind the calls above: a model host's (or the model's
// local entry's) "services" section, and this computer's systemd units.
// The database lock of this computer is always the model's.
namespace modelled {
DWORD list(const Where& where, std::vector<Record>& out);
DWORD find(const Where& where, const std::string& name, Record& out);
DWORD start(const Where& where, const std::string& name);
DWORD control(const Where& where, const std::string& name, DWORD code, SERVICE_STATUS& status);
DWORD change(const Where& where, const std::string& name, const ConfigChange& change);
DWORD lock(const Where& where);
DWORD unlock(const Where& where);
}  // namespace modelled

namespace systemd {
DWORD list(const Where& where, std::vector<Record>& out);
DWORD find(const Where& where, const std::string& name, Record& out);
DWORD start(const Where& where, const std::string& name);
DWORD control(const Where& where, const std::string& name, DWORD code, SERVICE_STATUS& status);
DWORD change(const Where& where, const std::string& name, const ConfigChange& change);
}  // namespace systemd

// Whether this computer's services are systemd's units: local.backends
// "services" (or "*") is "systemd", or "linux" on a machine booted with
// systemd.
bool localUsesSystemd(const Model& model);

}  // namespace winapi::services
