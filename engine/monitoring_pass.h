#pragma once
// One monitoring pass: walks every monitoring item once, applies the skip
// rules, runs the check of the item's type and resets the double-knock
// count of an item that did not fail. Also the 100 ms time-out ticker the
// checks wait with.

#include <atomic>
#include <cstdint>
#include <string>

namespace kits {
class TkitThreadTimer;
}

namespace engine {

class MonitoringHost;

// Special tick counts of the ticker.
inline constexpr std::int32_t kTimedOutTicks = 99999999;
inline constexpr std::int32_t kEmptyAddressTicks = 99999998;

// The pattern of the console's last and next pass labels.
inline constexpr const char* kPassTimeFormat = "ddd,  mmm d, yyyy, hh:mm:ss";

inline constexpr const char* kStopBalloonTitle = "Vantorel - Stop Monitoring";
inline constexpr const char* kStoppedText = "Vantorel Monitoring Engine Stopped.";

// The time-out ticker over a thread timer and the Duration/TimeOut fields.
// A check starts it, begins its operation and waits; the operation's
// completion calls Complete (or Fail), or the ticker passes the limit and
// stops itself with kTimedOutTicks.
class TimeOutTicker {
 public:
  TimeOutTicker(kits::TkitThreadTimer& timer, std::atomic<std::int32_t>& duration,
                std::atomic<std::int32_t>& timeOut)
      : timer_(timer), duration_(duration), timeOut_(timeOut) {}

  // Duration 0, the limit in ticks, ticking.
  void Start(std::int32_t limitTicks);
  // The operation finished: the ticker stops, Duration keeps its count.
  void Complete();
  // The operation failed: Duration becomes kTimedOutTicks, the ticker stops.
  void Fail();
  // The timer's handler: one tick more, or kTimedOutTicks past the limit
  // (one atomic step, so a completion at the same moment is not lost).
  void Tick();
  bool Running() const;
  // Waits while the ticker runs, handling the calling thread's messages in
  // steps of at most stepMs; a completion wakes it at once. Returns
  // Duration.
  std::int32_t Wait(int stepMs);

 private:
  kits::TkitThreadTimer& timer_;
  std::atomic<std::int32_t>& duration_;
  std::atomic<std::int32_t>& timeOut_;
};

// The console's status text during a check: "Now Checking: first - second".
std::string checkStatusText(const std::string& first, const std::string& second);

// The engine's status line through its host (UpdateCheckStatus).
void UpdateCheckStatus(const std::string& first, const std::string& second);

// Runs one pass on the calling thread (TEngine.Button4Click). Returns at
// once when a pass is running already.
void RunMonitoringPass(MonitoringHost& host);

}  // namespace engine
