#pragma once
// The test process's resident memory, for tests that show a hostile peer
// cannot make the program grow: the peak is reset before the exchange and
// read after it.

#include <fstream>
#include <string>

namespace testing_support {

namespace detail {
// A "Vm...:" line of /proc/self/status, in bytes; 0 when missing.
inline long long statusKilobytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1)) * 1024;
  return 0;
}
}  // namespace detail

// What the process holds in memory now.
inline long long residentBytes() { return detail::statusKilobytes("VmRSS"); }

// Starts the peak afresh at what is resident now (Linux 4.0 and later).
inline void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The most the process has held since the last reset.
inline long long peakResidentBytes() { return detail::statusKilobytes("VmHWM"); }

}  // namespace testing_support
