// What a client sends first on a web console connection: the request head,
// followed through as the server reads it. Whatever the bytes, reading ends,
// a refusal is one of the two the stream gives itself (414 for a request
// line past the limit, 400 for a body announced ambiguously), never more
// head bytes than the limit reach the parser, and a refused or broken
// stream gives nothing more.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/http/connection_stream.h"
#include "platform/runtime/unique_fd.h"

namespace {

constexpr int64_t kMaxHead = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) return 0;
  rtl::UniqueFd server(ends[0]), client(ends[1]);
  // What fits into the socket's buffer is the input; the rest is dropped.
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = ::send(client.get(), data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  ::shutdown(client.get(), SHUT_WR);

  http::detail::ConnectionStream stream(server.get(), nullptr, {50, 50, 50, 50, kMaxHead, 4096});
  if (!stream.WaitForRequest(0)) return 0;
  stream.BeginRequest();
  // The library reads a head byte by byte, to the first line after the
  // request line that is just CR LF, and its body in pieces.
  int64_t head = 0, lines = 0, lineLength = 0;
  char byte = 0, previous = 0;
  bool inHead = true;
  for (size_t reads = 0; reads < sent + 16; ++reads) {
    char piece[512];
    ssize_t n = inHead ? stream.read(&byte, 1) : stream.read(piece, sizeof piece);
    if (n <= 0) break;
    if (!inHead) continue;
    ++head;
    if (byte == '\n') {
      if (lines > 0 && lineLength == 1 && previous == '\r') inHead = false;
      ++lines;
      lineLength = 0;
    } else {
      ++lineLength;
    }
    previous = byte;
  }
  if (head > kMaxHead) abort();
  const int refused = stream.Refused();
  if (refused != 0 && refused != 400 && refused != 414) abort();
  if ((refused || stream.Broken()) && stream.read(&byte, 1) > 0) abort();
  return 0;
}
