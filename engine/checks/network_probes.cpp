#include "engine/checks/network_probes.h"

#include <algorithm>
#include <mutex>
#include <map>

#include "engine/monitoring_pass.h"
#include "net/http_client.h"
#include "net/icmp_port.h"
#include "net/ip_port.h"
#include "net/winsock_errors.h"
#include "platform/messages/send.h"

namespace engine {

namespace {
// "Message too long": a datagram larger than the port's buffer; the port
// reads on, and it was not our reply (ours is a few bytes).
constexpr int kDatagramTooLarge = 10040;

// The probe sets with a URL request in progress, for InterruptUrlRequests.
std::mutex busyMutex;
std::map<std::uint64_t, NetworkProbes*> busyWindows;  // by window id

// The component's text of a failure, without the code its exception puts
// in front; the Winsock text of the code when the component has none.
std::string failureText(int code, const std::string& message) {
  std::string text = message;
  const std::string prefix = std::to_string(code) + ": ";
  if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
  return text.empty() ? net::WinsockErrorText(code) : text;
}
}  // namespace

std::atomic<int> NetworkProbes::urlTimeoutSeconds{NetworkProbes::kUrlTimeoutSeconds};

NetworkProbes::NetworkProbes()
    : inetICMPPort1(std::make_unique<net::TinetICMPPort>(nullptr)),
      inetIPPort1(std::make_unique<net::TinetIPPort>(nullptr)),
      inetHTTP1(std::make_unique<net::TinetHTTP>(nullptr)),
      window_([](msg::HWND hwnd, msg::UINT message, msg::WPARAM w, msg::LPARAM l) {
        return msg::DefWindowProc(hwnd, message, w, l);
      }) {
  inetICMPPort1->OnDataIn = [this](vcl::TObject*, std::uint8_t type, std::uint8_t,
                                   const std::string& data, bool, const std::string& source) {
    onIcmpData(type, data, source);
  };
  inetICMPPort1->OnError = [this](vcl::TObject*, int code, const std::string&) {
    onIcmpError(code);
  };
  inetICMPPort1->OnReadyToSend = [this](vcl::TObject*) {
    if (pingTicker_) pingReady_ = true;
  };
  inetIPPort1->OnConnected = [this](vcl::TObject*, int status, const std::string&) {
    onConnected(status);
  };
  inetIPPort1->OnError = [this](vcl::TObject*, int, const std::string&) { onIpError(); };
  inetHTTP1->SetFollowRedirects(net::TinethttpFollowRedirects::frAlways);
  // Each hop of a redirect is a connection of its own: only the last
  // one's page is judged.
  inetHTTP1->OnConnected = [this](vcl::TObject*, int, const std::string&) { urlBody_.clear(); };
  inetHTTP1->OnTransfer = [this](vcl::TObject*, int direction, int, std::string_view text) {
    if (!urlBusy_ || direction != 1 || urlBody_.size() >= kMaxUrlBody) return;
    urlBody_.append(text.substr(0, kMaxUrlBody - urlBody_.size()));
  };
  inetHTTP1->OnError = [this](vcl::TObject*, int code, const std::string& text) {
    if (!urlBusy_ || urlErrorCode_ != 0) return;
    urlErrorCode_ = code == 0 ? -1 : code;
    urlError_ = text;
  };
}

NetworkProbes::~NetworkProbes() {
  std::lock_guard lock(busyMutex);
  busyWindows.erase(window_.handle().id);
}

// ---- URL

NetworkProbes::UrlOutcome NetworkProbes::FetchUrl(const std::string& url,
                                                  const std::function<bool()>& stopRequested) {
  UrlOutcome outcome;
  urlBody_.clear();
  urlError_.clear();
  urlErrorCode_ = 0;
  urlInterrupted_ = false;
  inetHTTP1->SetTimeout(urlTimeoutSeconds.load());
  urlBusy_ = true;
  {
    std::lock_guard lock(busyMutex);
    busyWindows[window_.handle().id] = this;
  }
  try {
    if (stopRequested && stopRequested()) {
      urlInterrupted_ = true;
      throw net::EInetKit(net::CoreObject::kInterrupted, "Interrupted");
    }
    inetHTTP1->Get(url);
  } catch (const net::EInetKit& e) {
    outcome.failed = true;
    // A time-out ends the wait with the same code: only our own interrupt
    // means the request was given up.
    outcome.interrupted = urlInterrupted_ && e.Code == net::CoreObject::kInterrupted;
    outcome.error = failureText(e.Code, e.Message());
  } catch (const std::exception& e) {
    outcome.failed = true;
    outcome.error = e.what();
  }
  {
    std::lock_guard lock(busyMutex);
    busyWindows.erase(window_.handle().id);
  }
  urlBusy_ = false;
  // An error event of a request that otherwise returned (a local file, a
  // late socket error) fails it as well.
  if (!outcome.failed && urlErrorCode_ != 0) {
    outcome.failed = true;
    outcome.error = failureText(urlErrorCode_, urlError_);
  }
  outcome.body = std::move(urlBody_);
  urlBody_.clear();
  return outcome;
}

void NetworkProbes::InterruptUrlRequests() {
  std::lock_guard lock(busyMutex);
  for (const auto& entry : busyWindows) {
    const auto window = entry.first;
    msg::postToThreadOf(msg::HWND{window}, [window] {
      // Runs on the request's thread, which alone frees its probe set: one
      // still listed is alive, and its request may still be running.
      NetworkProbes* busy = nullptr;
      {
        std::lock_guard inner(busyMutex);
        auto it = busyWindows.find(window);
        if (it != busyWindows.end()) busy = it->second;
      }
      if (!busy || !busy->urlBusy_) return;
      busy->urlInterrupted_ = true;
      busy->inetHTTP1->Interrupt();
    });
  }
}

// ---- PING

void NetworkProbes::BeginPing(TimeOutTicker& ticker, const std::string& address) {
  pingTicker_ = &ticker;
  pingAddress_ = address;
  pingReady_ = false;
}

void NetworkProbes::EndPing() {
  pingTicker_ = nullptr;
  pingReady_ = false;
}

void NetworkProbes::onIcmpData(std::uint8_t type, const std::string& data,
                               const std::string& source) {
  // A raw socket sees every ICMP message to this host, our own request to
  // a local address included: only the echo of our request counts.
  if (!pingTicker_ || type != 0 || data != kPingData || source != pingAddress_) return;
  if (pingTicker_->Running()) pingTicker_->Complete();
}

void NetworkProbes::onIcmpError(int code) {
  if (!pingTicker_ || code == kDatagramTooLarge) return;
  if (pingTicker_->Running()) pingTicker_->Fail();
}

// ---- TCP/IP

void NetworkProbes::BeginConnect(TimeOutTicker& ticker) {
  connectTicker_ = &ticker;
  portConnected_ = true;
}

void NetworkProbes::EndConnect() {
  connectTicker_ = nullptr;
}

void NetworkProbes::onConnected(int status) {
  if (!connectTicker_) return;
  portConnected_ = status == 0;
  if (status == 0)
    connectTicker_->Complete();
  else
    connectTicker_->Fail();
}

void NetworkProbes::onIpError() {
  if (!connectTicker_) return;
  portConnected_ = false;
  connectTicker_->Fail();
}

}  // namespace engine
