/*
 * Chooses what a scheduler tick should do from the clock and six interval texts. chooseInterval
 * finds the setting for the day and time, has parseIntervalMinutes read it, and returns an action
 * with a timer interval; passPriority separately maps four flags to a thread priority. Nothing
 * here keeps state between calls.
 */
#include "engine/scheduler.h"

#include <cmath>

namespace engine {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Milliseconds since midnight of a moment, to the millisecond.
std::int64_t msOfDay(rtl::TDateTime now) {
  int h = 0, m = 0, s = 0, ms = 0;
  rtl::DecodeTime(now, h, m, s, ms);
  return ((h * 60LL + m) * 60 + s) * 1000 + ms;
}

constexpr std::int64_t at(int h, int m, int s) {
  return ((h * 60LL + m) * 60 + s) * 1000;
}

}  // namespace

bool parseIntervalMinutes(std::string_view text, std::int64_t& minutes) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;
  std::int64_t value = 0;
  // Digits after the cap is passed are still checked, so "99999x" is refused while "99999" gives
  // 35791. Stopping the sum there also keeps a long digit string from overflowing.
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // Past the cap the digits only need checking, not adding.
    if (value <= kMaxIntervalMinutes) value = value * 10 + (c - '0');
  }
  minutes = value > kMaxIntervalMinutes ? kMaxIntervalMinutes : value;
  return true;
}

ScheduleChoice chooseInterval(const IntervalTexts& texts, rtl::TDateTime now) {
  ScheduleChoice choice;
  const int day = rtl::DayOfWeek(now);  // 1 Sunday .. 7 Saturday
  const int first = (day == 1 || day == 7) ? 3 : 0;
  const std::int64_t t = msOfDay(now);
  int band = -1;
  if (t <= at(7, 59, 59))
    band = 0;
  else if (t >= at(8, 0, 0) && t <= at(17, 59, 59))
    band = 1;
  else if (t >= at(18, 0, 0) && t <= at(23, 59, 59))
    band = 2;
  // Bands end on a whole second, so 07:59:59.500 falls in none and returns the default NoBand
  // choice.
  if (band < 0) return choice;
  // Saturday 18:30 gives first 3 and band 2, hence setting 5.
  choice.setting = first + band;
  const std::string& text = texts[static_cast<std::size_t>(choice.setting)];
  std::int64_t minutes = 0;
  if (!parseIntervalMinutes(text, minutes)) {
    choice.action = ScheduleChoice::BadInterval;
  } else if (minutes == 0) {
    choice.action = ScheduleChoice::Suspend;
    choice.intervalMs = kSuspendedIntervalMs;
  } else {
    choice.action = ScheduleChoice::RunPass;
    // The cap keeps this within an int: 35791 * 60000 is 2147460000.
    choice.intervalMs = static_cast<int>(minutes * 60000);
  }
  return choice;
}

kits::TThreadPriority passPriority(bool idle, bool low, bool normal, bool high) {
  using kits::TThreadPriority;
  // The first flag set wins, in this order.
  if (idle) return TThreadPriority::tpIdle;
  if (low) return TThreadPriority::tpLower;
  if (normal) return TThreadPriority::tpNormal;
  if (high) return TThreadPriority::tpHigher;
  return TThreadPriority::tpNormal;
}

}  // namespace engine
