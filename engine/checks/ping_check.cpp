// PING: one ICMP echo request to Def1; no matching reply within Def2
// seconds raises "Timed Out".

#include <chrono>
#include <limits>

#include "engine/check_dispatch.h"
#include "engine/checks/network_probes.h"
#include "engine/monitoring_host.h"
#include "engine/monitoring_pass.h"
#include "net/icmp_port.h"
#include "platform/messages/wait.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/log.h"

namespace engine {

namespace {

constexpr int kPingWaitStepMs = 25;
// The short waits around the send end sooner when what they wait for has
// happened; this is their longest.
constexpr std::chrono::milliseconds kSettleWait{50};

// The limit in ticks of 100 ms (the limit is in seconds), kept below the
// ticker's special counts.
std::int32_t limitTicks(std::int32_t seconds) {
  constexpr std::int32_t kMost = (kEmptyAddressTicks - 1) / 10;
  if (seconds > kMost) return kMost * 10;
  if (seconds < 0) return 0;
  return seconds * 10;
}

// Handles the thread's messages (the port's notifications among them)
// until done() or the wait's end.
template <typename Done>
void settle(Done done) {
  const auto end = std::chrono::steady_clock::now() + kSettleWait;
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    msg::waitStep(std::min<std::int64_t>(left.count(), 10));
  }
}

// Starts the echo request; false when the address is empty, 0.0.0.0 or
// does not resolve (Duration then holds kEmptyAddressTicks).
bool ping(CheckContext& context, NetworkProbes& probes, const std::string& address) {
  TimeOutTicker& ticker = context.Ticker();
  net::TinetICMPPort& port = *probes.inetICMPPort1;
  auto unresolved = [&] {
    ticker.Complete();
    context.Host().Flags().Duration = kEmptyAddressTicks;
    return false;
  };
  if (address.empty() || address == "0.0.0.0") return unresolved();
  port.SetActive(false);
  try {
    port.SetRemoteHost(address);
  } catch (const std::exception& e) {
    rtl::log::warning("PING check of " + context.Item().serverDomainName + ": resolving \"" +
                      address + "\" failed: " + e.what());
    return unresolved();
  }
  // Replies carry the numeric address, whatever the item names.
  const std::string resolved = port.RemoteHost();
  if (resolved.empty() || resolved == "0.0.0.0") return unresolved();
  probes.BeginPing(ticker, resolved);
  port.SetMessageType(8);
  port.SetMessageSubType(0);
  port.SetActive(true);
  settle([&] { return probes.PingReadyToSend(); });
  port.StringDataToSend(kPingData);
  settle([&] { return !ticker.Running(); });
  // The port's pending notifications, without the port's own fixed wait.
  for (int i = 0; i < 64 && msg::waitStep(0).dispatched; ++i) {
  }
  return true;
}

void pingCheck(CheckContext& context) {
  const MonitoringItem& item = context.Item();
  MonitoringHost& host = context.Host();
  host.SetStatusText(checkStatusText(item.serverDomainName, "PING - " + item.def[0]));
  const std::int32_t limit = rtl::StrToInt(item.def[1]);
  NetworkProbes& probes = context.Probes();
  TimeOutTicker& ticker = context.Ticker();
  ticker.Start(limitTicks(limit));
  std::int32_t duration = 0;
  try {
    ping(context, probes, item.def[0]);
    duration = ticker.Wait(kPingWaitStepMs);
  } catch (...) {
    probes.EndPing();
    throw;
  }
  probes.EndPing();
  if (duration / 10 > limit)
    context.RaiseAlert("PING", duration == kEmptyAddressTicks
                                   ? "Error resolving IP address for server " +
                                         item.serverDomainName
                                   : "Timed Out");
}

}  // namespace

ENGINE_REGISTER_CHECK(ping, "PING", pingCheck)

}  // namespace engine
