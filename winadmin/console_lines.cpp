/*
 * Turns raw console output into lines and keeps the last of them. Feed and Finish hand each line
 * to a sink with a completeness flag, and Add takes the same pair, so an open line reported again
 * replaces its earlier text. Both classes carry state between calls, so reads must arrive in
 * order.
 */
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
      if (current_.size() >= kMaxLineBytes) {
        const std::string line = std::move(current_);
        current_.clear();
        sink(line, true);
        if (stop && stop()) return;
      }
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

void OutputTail::Add(std::string_view line, bool complete) {
  if (maxLineBytes_ > 0 && line.size() > maxLineBytes_) {
    // With a limit of 4, "abc" plus a two-byte UTF-8 letter is 5 bytes; byte 4 is a continuation
    // byte, so the cut moves back to 3.
    std::size_t cut = maxLineBytes_;
    // Not inside a character.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line = line.substr(0, cut);
  }
  if (lastOpen_ && !lines_.empty()) {
    bytes_ -= lines_.back().size();
    lines_.back().assign(line);
  } else {
    lines_.emplace_back(line);
  }
  bytes_ += line.size();
  lastOpen_ = !complete;
  // The newest line stays even when it alone exceeds maxBytes_.
  while (lines_.size() > 1 && (lines_.size() > maxLines_ || bytes_ > maxBytes_)) {
    bytes_ -= lines_.front().size();
    lines_.pop_front();
    ++dropped_;
  }
}

void OutputTail::Clear() {
  lines_.clear();
  bytes_ = 0;
  dropped_ = 0;
  lastOpen_ = false;
}

}  // namespace winadmin
