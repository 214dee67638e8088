#pragma once
// Collects the program log's lines while it lives (the sink it replaced is
// put back at its end). Thread-safe: lines may come from any thread.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/log.h"

namespace testing_support {

class LogCapture {
 public:
  // Keeps the lines of level `least` and above (Info < Warning < Error).
  explicit LogCapture(rtl::log::Level least = rtl::log::Level::Info) {
    previous_ = rtl::log::setSink([this, least](rtl::log::Level level, const std::string& line) {
      if (static_cast<int>(level) < static_cast<int>(least)) return;
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~LogCapture() { rtl::log::setSink(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Every line, each ended by "\n".
  std::string joined() const {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const std::string& line : lines_) all += line + "\n";
    return all;
  }
  // How many lines hold part.
  int count(std::string_view part) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const std::string& line : lines_)
      if (line.find(part) != std::string::npos) ++n;
    return n;
  }
  bool contains(std::string_view part) const { return count(part) > 0; }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  rtl::log::Sink previous_;
};

}  // namespace testing_support
