/*
 * Asks a system's own registry for its host name and domain and joins them into one name to
 * resolve. An exception on the way is logged and ends the reading, with the names read so far
 * returned.
 */
#include "console/remote_tcpip_names.h"

#include <exception>

#include "platform/registry/registry.h"
#include "platform/runtime/log.h"
#include "winadmin/browse_registry.h"

namespace console {

std::string RemoteTcpipNames::LookupName() const {
  return domain.empty() ? hostName : hostName + "." + domain;
}

RemoteTcpipNames ReadRemoteTcpipNames(const std::string& system) {
  RemoteTcpipNames names;
  try {
    winadmin::TBrowseRegistry registry;
    registry.SetAccessMask(reg::KEY_READ);
    if (!registry.RegistryConnect(system)) return names;
    names.registryOpened = true;
    // OpenKey returns 0 on success. When the key does not open, registryOpened stays true and both
    // names stay empty.
    if (registry.OpenKey("\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters") == 0) {
      names.hostName = registry.ReadString("Hostname");
      names.domain = registry.ReadString("Domain");
    }
  } catch (const std::exception& e) {
    // An unbound registry entry point: the names stay unknown.
    rtl::log::swallowed("reading the network names of " + system, e);
  }
  return names;
}

}  // namespace console
