#pragma once
// The internet components the network checks use, with the handlers that
// end a check's wait. A probe set belongs to the thread that created it:
// its socket notifications (and so its handlers) run inside that thread's
// wait steps. The pass makes one on its own thread at its first network
// check, so a check never waits on another thread's message loop; the
// engine window keeps one on the main thread for the trap receiver.
//
// A handler acts only for the attempt a check is waiting on (between
// Begin... and End...): a late notification of an earlier attempt, or of a
// socket the check has already given up, changes nothing.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/messages/window.h"

namespace net {
class TinetHTTP;
class TinetICMPPort;
class TinetIPPort;
}  // namespace net

namespace engine {

class TimeOutTicker;

// The data of every echo request the PING check sends.
inline constexpr const char* kPingData = "123456789a";

class NetworkProbes {
 public:
  NetworkProbes();
  ~NetworkProbes();
  NetworkProbes(const NetworkProbes&) = delete;
  NetworkProbes& operator=(const NetworkProbes&) = delete;

  std::unique_ptr<net::TinetICMPPort> inetICMPPort1;
  std::unique_ptr<net::TinetIPPort> inetIPPort1;
  // Follows every redirect; Timeout kUrlTimeoutSeconds.
  std::unique_ptr<net::TinetHTTP> inetHTTP1;

  // ---- PING: an echo reply (type 0) carrying kPingData from `address`
  // (the dotted address the port resolved) stops the ticker; a port error
  // fails it, except a datagram too large for the buffer (10040), which is
  // someone else's.
  void BeginPing(TimeOutTicker& ticker, const std::string& address);
  void EndPing();
  // The port can send now (its first ready-to-send since BeginPing).
  bool PingReadyToSend() const { return pingReady_; }

  // ---- TCP/IP: the connect event stops the ticker, and fails it unless
  // the status is 0; an error fails it.
  void BeginConnect(TimeOutTicker& ticker);
  void EndConnect();
  bool PortConnected() const { return portConnected_; }

  // ---- URL: one GET, following redirects, with its own body buffer. The
  // outcome is known only when the request has returned, so a check raises
  // at most one alert, on its own thread, and never for a redirect's page.
  struct UrlOutcome {
    bool interrupted = false;  // monitoring stopped or the program ending
    bool failed = false;       // refused, timed out, 4xx/5xx, an error event
    std::string error;         // the component's text, else the Winsock text
    std::string body;          // the final page
  };
  // stopRequested is asked once the request can be interrupted: a stop
  // that came just before is not missed.
  UrlOutcome FetchUrl(const std::string& url, const std::function<bool()>& stopRequested = {});
  // Interrupts every URL request in progress, on any thread: the interrupt
  // is posted to the request's thread and runs inside its wait.
  static void InterruptUrlRequests();
  // The request's time limit in seconds (tests shorten it).
  static std::atomic<int> urlTimeoutSeconds;
  static constexpr int kUrlTimeoutSeconds = 10;
  // A page is searched within its first bytes only: a server sending
  // without end must not use up the engine's memory.
  static constexpr std::size_t kMaxUrlBody = 16 * 1024 * 1024;

 private:
  void onIcmpData(std::uint8_t type, const std::string& data, const std::string& source);
  void onIcmpError(int code);
  void onConnected(int status);
  void onIpError();

  TimeOutTicker* pingTicker_ = nullptr;
  std::string pingAddress_;
  bool pingReady_ = false;
  TimeOutTicker* connectTicker_ = nullptr;
  bool portConnected_ = false;
  // Where an interrupt from another thread is posted.
  msg::Window window_;
  bool urlBusy_ = false;
  bool urlInterrupted_ = false;
  std::string urlBody_;
  std::string urlError_;
  int urlErrorCode_ = 0;
};

}  // namespace engine
