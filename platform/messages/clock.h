#pragma once
// The system's millisecond clock: monotonic and 64 bits wide, so deadlines
// computed from it never wrap the way a 32-bit tick count does after 49 days.

#include <cstdint>

namespace msg {

// Milliseconds since an arbitrary fixed point (boot); never goes backwards.
std::int64_t tickCount64();

}  // namespace msg
