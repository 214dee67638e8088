#pragma once
// The items manager's TCP/IP, SNMP and URL tabs (items_manager_network.cpp):
// the limits of their waits, and the engine's SNMP answer for the window.

#include <atomic>
#include <cstdint>

namespace console {

// How long the tabs wait; tests shorten them.
struct NetworkTabLimits {
  // One port probe without an answer ends as "no answer" after this long
  // (the platform the console was made for gives up after about 21 s;
  // Linux would retry for two minutes).
  std::atomic<std::int64_t> portProbeMs{21000};
  // The address worker; after this the window goes on without its answer.
  std::atomic<std::int64_t> addressWaitMs{30000};
  // "Retrive": a server that sends nothing for this long ends the fetch.
  std::atomic<std::int32_t> fetchTimeoutSeconds{10};
};
NetworkTabLimits& networkTabLimits();

// Fills engine::Seams.ShowSNMPResponse with the SNMP tab's labels (called by
// connectItemsManager).
void connectNetworkTabs();

// The object the SNMP tab asks the agent for: the system's name.
inline constexpr const char* kSNMPProbeOid = "1.3.6.1.2.1.1.5.0";

}  // namespace console
