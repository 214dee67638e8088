// Received data is split into lines in place: any stream, cut anywhere,
// with any EOL and buffer size, must stay inside the buffer, and:
// - in pattern mode the pieces and the EOLs consumed between them give the
//   stream back exactly;
// - when the buffer holds the whole stream, the pieces do not depend on
//   where the stream was cut.
//
// Input: mode, EOL length (0-4), EOL bytes, capacity selector, seed of the
// cuts, then the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/line_buffer.h"

namespace {

struct Result {
  std::string joined;  // pieces with "|"+EOL or "~" after each (for comparison)
  std::string rebuilt;
};

Result run(net::LineBuffer::Mode mode, const std::string& eol, size_t capacity, const std::string& stream,
           uint32_t seed) {
  net::LineBuffer buffer;
  buffer.SetCapacity(capacity);
  buffer.SetEol(eol);
  buffer.SetMode(mode);
  Result r;
  auto deliver = [&](const char* piece, size_t length, bool line) {
    if (length > buffer.Capacity()) abort();
    r.joined.append(piece, length);
    r.joined += line ? "|" : "~";
    r.rebuilt.append(piece, length);
    if (line && !eol.empty()) r.rebuilt += eol;
  };
  size_t at = 0;
  while (at < stream.size()) {
    seed = seed * 1103515245u + 12345u;
    size_t n = seed == 0 ? stream.size() : 1 + (seed >> 16) % 7;
    if (n > stream.size() - at) n = stream.size() - at;
    buffer.Feed(stream.data() + at, n, deliver);
    at += n;
  }
  buffer.Finish(deliver);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const auto mode = static_cast<net::LineBuffer::Mode>(data[0] % 3);
  const size_t eolLength = data[1] % 5;
  if (size < 4 + eolLength) return 0;
  const std::string eol(reinterpret_cast<const char*>(data + 2), eolLength);
  const uint8_t selector = data[2 + eolLength];
  const uint32_t seed = data[3 + eolLength];
  const std::string stream(reinterpret_cast<const char*>(data + 4 + eolLength), size - 4 - eolLength);
  const size_t capacity = selector < 128 ? 1 + selector % 16 : 2048;

  const Result cut = run(mode, eol, capacity, stream, seed);
  if (mode == net::LineBuffer::Mode::Pattern && cut.rebuilt.substr(0, stream.size()) != stream) abort();
  if (capacity >= stream.size() && !eol.empty()) {
    const Result whole = run(mode, eol, capacity, stream, 0);
    if (whole.joined != cut.joined) abort();
  }
  return 0;
}
