#pragma once
// The receive buffer of a TCP connection: received bytes are split in place
// into tokens at an end-of-line, with no allocation per line. Tokens point
// into the buffer and stay valid until the buffer is next changed; the
// block has one spare byte, so a caller may write a NUL after any piece for
// the length of a call (and restore the byte afterwards).
//
// Modes (an empty EOL makes every chunk of unread bytes one token):
//   Pattern  a token ends where the EOL byte sequence occurs; the EOL is
//            consumed; empty tokens are delivered.
//   AnyOf    a token ends at any byte of the EOL; the line end consumed with
//            it is LineEndLength (for CR LF: CR LF, a lone CR or a lone LF),
//            so a further line end right after it gives an empty token.
//   CrLf     a token ends at CR or LF; CR LF and LF CR count as one line end.
// A line end split between two receives is consumed exactly as if it had
// arrived whole: the tokens do not depend on how the stream was cut.
//
// Nothing here touches sockets or messages, so the splitting can be fuzzed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace net {

class LineBuffer {
 public:
  enum class Mode { Pattern, AnyOf, CrLf };
  static constexpr size_t kDefaultCapacity = 2048;
  static constexpr size_t kMaxCapacity = 65536;

  LineBuffer();
  ~LineBuffer();
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  // Values above 65536 are taken as 65536, below 1 as 1. Unread bytes that
  // no longer fit are dropped. 0, or 200 when memory runs out.
  int SetCapacity(size_t capacity);
  size_t Capacity() const { return capacity_; }
  void SetEol(std::string_view eol);
  std::string_view Eol() const { return eol_; }
  void SetMode(Mode mode);
  Mode GetMode() const { return mode_; }

  // Forgets the unread bytes and any half-consumed line end.
  void Clear();
  size_t Unread() const { return count_; }
  bool Full() const { return count_ == capacity_; }

  // Room after the unread bytes (moved to the start first), for a receive
  // to write into; Commit then adds the n bytes written.
  char* FreeSpace(size_t& n);
  void Commit(size_t n);
  // Copies as many bytes as fit; returns how many.
  size_t Add(const char* data, size_t n);

  // The next complete token, consumed with its line end; false when the
  // unread bytes hold none.
  bool NextToken(char*& token, size_t& length);
  // All unread bytes as one piece (a line longer than the buffer, or the
  // rest at a close); false when there are none.
  bool TakeRest(char*& piece, size_t& length);

  // Feeds a stream chunk through the buffer as the receive loop does:
  // every complete token is handed to deliver(piece, length, true); a full
  // buffer without a line end is handed over as one piece with false.
  template <class Deliver>
  void Feed(const char* data, size_t n, Deliver&& deliver) {
    while (n > 0) {
      const size_t added = Add(data, n);
      data += added;
      n -= added;
      DeliverTokens(deliver);
      if (Full()) DeliverRest(deliver);
    }
    DeliverTokens(deliver);
  }
  // The connection closed: the remaining tokens, then the rest with false.
  template <class Deliver>
  void Finish(Deliver&& deliver) {
    DeliverTokens(deliver);
    DeliverRest(deliver);
  }

 private:
  template <class Deliver>
  void DeliverTokens(Deliver& deliver) {
    char* piece;
    size_t length;
    while (NextToken(piece, length)) deliver(piece, length, true);
  }
  template <class Deliver>
  void DeliverRest(Deliver& deliver) {
    char* piece;
    size_t length;
    if (TakeRest(piece, length)) deliver(piece, length, false);
  }
  void consumePending();
  void compact();

  char* block_ = nullptr;  // capacity + 1 bytes
  size_t capacity_ = 0;
  size_t read_ = 0;   // offset of the unread bytes
  size_t count_ = 0;  // number of unread bytes
  std::string eol_;
  Mode mode_ = Mode::Pattern;
  // A line end that reached the end of the unread bytes and may go on in
  // the next ones: the position in the EOL (AnyOf) or the partner byte
  // (CrLf) that the next byte would complete it with; -1 when none.
  int pending_ = -1;
};

}  // namespace net
