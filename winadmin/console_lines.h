#pragma once
// Cuts a console program's output into lines as it arrives, one read at a
// time. LF ends a line; so does CR, with an LF right after it (in the same
// read or at the start of the next) belonging to the same line end. Zero
// bytes are dropped. A line still open at the end of a read is reported as
// its beginning, with the whole text so far, each time a read ends inside
// it. A line that reaches kMaxLineBytes is cut there: that much is reported
// as a complete line and the rest goes on as the next line, so a program
// that never ends a line costs a bounded amount per read and in memory.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace winadmin {

class ConsoleLineSplitter {
 public:
  static constexpr std::size_t kMaxLineBytes = 64 * 1024;

  // line, and true for a complete line, false for the beginning of one.
  using Sink = std::function<void(const std::string& line, bool complete)>;

  // One read's bytes. stop is asked after each line reported: when it
  // answers true the rest of the read is dropped.
  void Feed(std::string_view bytes, const Sink& sink, const std::function<bool()>& stop = {});
  // The output is over: an open line is reported once more, as complete.
  void Finish(const Sink& sink);
  bool LineOpen() const { return !current_.empty(); }

 private:
  std::string current_;
  // The last byte that ended a line was a CR: an LF next is its partner.
  bool afterCR_ = false;
};

// The end of a program's output: its last lines, at most maxLines of them
// and maxBytes in all, each cut to maxLineBytes (0: not cut), with a count
// of the lines dropped from the front. An open line (the beginning of one)
// is replaced by the next line added.
class OutputTail {
 public:
  OutputTail(std::size_t maxLines, std::size_t maxBytes, std::size_t maxLineBytes = 0)
      : maxLines_(maxLines), maxBytes_(maxBytes), maxLineBytes_(maxLineBytes) {}

  void Add(std::string_view line, bool complete);
  void Clear();
  const std::deque<std::string>& Lines() const { return lines_; }
  std::int64_t Dropped() const { return dropped_; }
  // The last line is the beginning of one still open.
  bool LastOpen() const { return lastOpen_; }

 private:
  std::size_t maxLines_, maxBytes_, maxLineBytes_;
  std::deque<std::string> lines_;
  std::size_t bytes_ = 0;
  std::int64_t dropped_ = 0;
  bool lastOpen_ = false;
};

}  // namespace winadmin
