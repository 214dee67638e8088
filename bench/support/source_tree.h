#pragma once
// Files of the source tree the benchmarks use (the peers' scripts under
// tests/peers), found from the source folder the build was configured
// from, wherever the build folder is.

#include <filesystem>
#include <string>

namespace bench_support {

inline std::string sourceFile(const std::string& relative) {
  return (std::filesystem::path(VANTOREL_SOURCE_DIR) / relative).string();
}

}  // namespace bench_support
