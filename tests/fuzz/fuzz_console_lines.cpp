// A console program's output arrives in reads of any size: however the
// bytes are cut, the complete lines are those of one unsplit read, each
// open line reported is the beginning of the line that completes it, and
// no line holds a line end or a zero byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "winadmin/console_lines.h"

namespace {

struct Collected {
  std::vector<std::string> complete;
  std::vector<std::string> open;  // the open line reported before each complete one
};

Collected run(std::string_view output, const std::vector<std::size_t>& cuts) {
  Collected got;
  std::string lastOpen;
  auto sink = [&](const std::string& line, bool complete) {
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) abort();
    if (complete) {
      if (!lastOpen.empty() && line.compare(0, lastOpen.size(), lastOpen) != 0) abort();
      got.complete.push_back(line);
      lastOpen.clear();
    } else {
      if (line.empty() || line.compare(0, lastOpen.size(), lastOpen) != 0) abort();
      lastOpen = line;
    }
  };
  winadmin::ConsoleLineSplitter splitter;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    splitter.Feed(output.substr(at, cut - at), sink);
    at = cut;
  }
  splitter.Feed(output.substr(at), sink);
  splitter.Finish(sink);
  if (splitter.LineOpen()) abort();
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte says how many cut points follow (one byte each).
  const std::size_t count = std::min<std::size_t>(data[0] % 16, size - 1);
  const std::string_view output(reinterpret_cast<const char*>(data + 1 + count),
                                size - 1 - count);
  std::vector<std::size_t> cuts;
  std::size_t last = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t cut = output.empty() ? 0 : data[1 + i] % (output.size() + 1);
    if (cut >= last) {
      cuts.push_back(cut);
      last = cut;
    }
  }
  const Collected whole = run(output, {});
  const Collected pieces = run(output, cuts);
  if (whole.complete != pieces.complete) abort();
  return 0;
}
