/*
 * Reads CLOCK_MONOTONIC and truncates to milliseconds: 2 s plus 1999999 ns gives 2001.
 */
#include "platform/messages/clock.h"

#include <time.h>

namespace msg {

std::int64_t tickCount64() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace msg
