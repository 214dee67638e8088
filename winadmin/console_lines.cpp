#include "winadmin/console_lines.h"

namespace winadmin {

void ConsoleLineSplitter::Feed(std::string_view bytes, const Sink& sink,
                               const std::function<bool()>& stop) {
  for (char c : bytes) {
    if (c == '\0') continue;
    if (c == '\n' && afterCR_) {
      afterCR_ = false;
      continue;
    }
    afterCR_ = c == '\r';
    if (c == '\n' || c == '\r') {
      const std::string line = std::move(current_);
      current_.clear();
      sink(line, true);
      if (stop && stop()) return;
    } else {
      current_ += c;
    }
  }
  if (!current_.empty()) sink(current_, false);
}

void ConsoleLineSplitter::Finish(const Sink& sink) {
  afterCR_ = false;
  if (current_.empty()) return;
  const std::string line = std::move(current_);
  current_.clear();
  sink(line, true);
}

}  // namespace winadmin
