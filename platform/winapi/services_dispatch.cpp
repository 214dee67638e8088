// Which back end holds a machine's services: a model host's section, or
// for this computer systemd's units or the model's local entry.

#include <sys/stat.h>

#include "platform/winapi/services_backend.h"

namespace winapi::services {
namespace {

// The trailing slash makes lstat follow a symbolic link at that path, so a link to a directory
// passes as well; a missing path gives false.
bool bootedWithSystemd() {
  struct stat st {};
  return lstat("/run/systemd/system/", &st) == 0 && S_ISDIR(st.st_mode);
}

// A named host goes to the model without a look at the backends. The pointer from model::current()
// is a temporary that lives to the end of the full expression, which keeps the dereferenced model
// alive through the call.
bool systemdFor(const Where& where) {
  return where.host.empty() && localUsesSystemd(*model::current());
}

}  // namespace

bool localUsesSystemd(const Model& model) {
  auto it = model.local.backends.find("services");
  // An entry for "services" wins over "*", and with neither the choice is "linux". With "*" set to
  // "systemd" and "services" to "model", the answer is false even on a machine booted with
  // systemd.
  if (it == model.local.backends.end()) it = model.local.backends.find("*");
  std::string choice = it == model.local.backends.end() ? "linux" : it->second;
  if (choice == "systemd") return true;
  return choice == "linux" && bootedWithSystemd();
}

bool thisComputerUsesSystemd() {
  return localUsesSystemd(*model::current());
}

DWORD list(const Where& where, std::vector<Record>& out) {
  return systemdFor(where) ? systemd::list(where, out) : modelled::list(where, out);
}
DWORD find(const Where& where, const std::string& name, Record& out) {
  return systemdFor(where) ? systemd::find(where, name, out) : modelled::find(where, name, out);
}
DWORD start(const Where& where, const std::string& name) {
  return systemdFor(where) ? systemd::start(where, name) : modelled::start(where, name);
}
DWORD control(const Where& where, const std::string& name, DWORD code, SERVICE_STATUS& status) {
  return systemdFor(where) ? systemd::control(where, name, code, status)
                           : modelled::control(where, name, code, status);
}
DWORD change(const Where& where, const std::string& name, const ConfigChange& c) {
  return systemdFor(where) ? systemd::change(where, name, c) : modelled::change(where, name, c);
}
DWORD lock(const Where& where) { return modelled::lock(where); }
DWORD unlock(const Where& where) { return modelled::unlock(where); }

}  // namespace winapi::services
