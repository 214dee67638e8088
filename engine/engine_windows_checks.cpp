// The engine's operations that the Windows checks share with the console:
// picking a system's credentials and testing that it answers, for callers
// on the main thread (the pass calls the same operations with its own
// components).

#include "engine/checks/windows_components.h"
#include "engine/engine_window.h"
#include "engine/monitoring_host.h"

namespace engine {

WindowsComponents& TEngine::Components() {
  if (!components_) components_ = std::make_unique<WindowsComponents>();
  return *components_;
}

LogonDetails TEngine::SetLogonDetails(const std::string& server, const std::string& domain) {
  return engine::SetLogonDetails(MonitoringHostOf(), server, domain);
}

bool TEngine::CheckServerConnected(const std::string& domain, const std::string& server) {
  return engine::CheckServerConnected(MonitoringHostOf(), Components(), domain, server);
}

}  // namespace engine
