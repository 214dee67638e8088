#pragma once
// The scheduler's choice: which interval setting applies at a moment (the
// weekday or weekend set, then the night, day or evening band) and what the
// text of that setting asks for. Pure: the moment is an argument, so a test
// passes any clock it likes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "kits/thread_priority.h"
#include "platform/runtime/date_time.h"

namespace engine {

// The longest interval a timer's millisecond count can hold, in minutes.
inline constexpr std::int64_t kMaxIntervalMinutes = 35791;
// The interval while monitoring is suspended or stopped.
inline constexpr int kSuspendedIntervalMs = 60000;
inline constexpr int kStoppedIntervalMs = 2000;
inline constexpr const char* kMonitoringSuspended = "Monitoring Suspended";

// The interval texts in the preferences' order: Monday to Friday night
// (00:00:00-07:59:59), day (08:00:00-17:59:59), evening (18:00:00-23:59:59),
// then the same three bands on Saturday and Sunday (Edit7 to Edit12).
using IntervalTexts = std::array<std::string, 6>;

struct ScheduleChoice {
  enum Action {
    NoBand,       // the moment lies between two bands' seconds: nothing happens
    Suspend,      // the band's setting is 0
    RunPass,      // start a pass, the next tick after IntervalMs
    BadInterval,  // the setting is not a whole number of minutes: tick skipped
  };
  Action action = NoBand;
  int setting = -1;  // 0..5 into IntervalTexts, -1 for NoBand
  int intervalMs = 0;
};

// Minutes from a setting: decimal digits only, blanks around them allowed;
// "00" is 0; above kMaxIntervalMinutes caps there. False for anything else
// (empty, a sign, a fraction, letters).
bool parseIntervalMinutes(std::string_view text, std::int64_t& minutes);

// The setting that applies at `now` (local time) and what it asks for.
ScheduleChoice chooseInterval(const IntervalTexts& texts, rtl::TDateTime now);

// The pass thread's priority from the four priority buttons ("Idle", "Low",
// "Normal", "High"); none selected gives normal.
kits::TThreadPriority passPriority(bool idle, bool low, bool normal, bool high);

}  // namespace engine
