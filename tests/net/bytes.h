// A byte string written as numbers, as a protocol's examples give it.
#pragma once

#include <initializer_list>
#include <string>

namespace net_testing {

inline std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

}  // namespace net_testing
