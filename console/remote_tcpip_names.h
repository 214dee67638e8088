#pragma once
// The names a Windows system gives itself on the network, read from its
// registry: "Hostname" and "Domain" under
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters.
// The console resolves them to find a system's address (the monitoring
// items wizard, the items manager's TCP/IP tab, a template drop).
//
// Any thread; it shows no box and raises nothing: a system whose registry
// cannot be reached gives registryOpened false and empty names, a missing
// key or value an empty name. Each call connects, reads and disconnects
// through its own winadmin::TBrowseRegistry.

#include <string>

namespace console {

struct RemoteTcpipNames {
  // The system's remote registry answered (the key and values may still be
  // missing).
  bool registryOpened = false;
  std::string hostName;  // "Hostname"
  std::string domain;    // "Domain"

  // The name to resolve: "Hostname.Domain", or Hostname alone when Domain
  // is empty.
  std::string LookupName() const;
};

// system: the system's UNC name ("\\SERVER1"); empty or this computer's
// name reads this computer's registry.
RemoteTcpipNames ReadRemoteTcpipNames(const std::string& system);

}  // namespace console
