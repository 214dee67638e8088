// TCP/IP: a connection to Def1 on port Def3 must be reported within ten
// ticks. Def2 (the host name) is shown only.

#include <stdexcept>

#include "engine/check_dispatch.h"
#include "engine/checks/network_probes.h"
#include "engine/monitoring_host.h"
#include "engine/monitoring_pass.h"
#include "net/ip_port.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/log.h"

namespace engine {

namespace {

constexpr std::int32_t kConnectTicks = 10;
constexpr int kTcpWaitStepMs = 10;

// Def3 as a port; anything else ends the item (logged by the pass)
// unchecked, never wrapped to 16 bits.
std::uint16_t portOf(const std::string& def3) {
  const std::int32_t port = rtl::StrToInt(def3);
  if (port < 1 || port > 65535)
    throw std::invalid_argument("\"" + def3 + "\" is not a port number (1-65535)");
  return static_cast<std::uint16_t>(port);
}

void tcpCheck(CheckContext& context) {
  const MonitoringItem& item = context.Item();
  MonitoringHost& host = context.Host();
  host.SetStatusText(checkStatusText(item.serverDomainName, "TCP/IP - Port " + item.def[2]));
  const std::uint16_t port = portOf(item.def[2]);
  NetworkProbes& probes = context.Probes();
  TimeOutTicker& ticker = context.Ticker();
  net::TinetIPPort& socket = *probes.inetIPPort1;

  ticker.Start(kConnectTicks);
  probes.BeginConnect(ticker);
  try {
    socket.Connect(item.def[0], port);
  } catch (const std::exception& e) {
    // A name that does not resolve, or a connect refused before it began:
    // the port cannot be reached, so the item fails rather than shows OK.
    rtl::log::warning("TCP/IP check of " + item.serverDomainName + ": connecting to " +
                      item.def[0] + ":" + item.def[2] + " failed: " + e.what());
    ticker.Fail();
  }
  const std::int32_t duration = ticker.Wait(kTcpWaitStepMs);
  probes.EndConnect();
  try {
    socket.Disconnect();
  } catch (const std::exception& e) {
    rtl::log::swallowed("TCP/IP check: disconnecting", e);
  }
  if (duration > kConnectTicks)
    context.RaiseAlert("TCP/IP", "Failed to Connect to Port: " + item.def[2]);
}

}  // namespace

ENGINE_REGISTER_CHECK(tcp, "TCP/IP", tcpCheck)

}  // namespace engine
