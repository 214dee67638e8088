#pragma once
// Cuts a console program's output into lines as it arrives, one read at a
// time. LF ends a line; so does CR, with an LF right after it (in the same
// read or at the start of the next) belonging to the same line end. Zero
// bytes are dropped. A line still open at the end of a read is reported as
// its beginning, with the whole text so far, each time a read ends inside
// it.

#include <functional>
#include <string>
#include <string_view>

namespace winadmin {

class ConsoleLineSplitter {
 public:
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

}  // namespace winadmin
