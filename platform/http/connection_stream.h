#pragma once
// Internal to the HTTP layer: one client connection as the stream cpp-httplib
// reads requests from and writes answers to, over a non-blocking socket,
// with or without TLS.
//
// It is ours rather than the library's so that the limits the library lacks
// hold here: every wait has a time limit, one request's head and body must
// arrive within the request time limit, its head cannot grow past the
// header limit, and closing the socket from another thread (shutdown) ends
// every wait at once.

#include <httplib.h>
#include <openssl/ssl.h>

#include <cstdint>
#include <string>

namespace http::detail {

struct StreamLimits {
  int64_t ReadTimeoutMs = 5000;
  int64_t WriteTimeoutMs = 5000;
  int64_t HeadTimeoutMs = 10000;
  int64_t RequestTimeoutMs = 30000;
  int64_t MaxHeaderBytes = 64 * 1024;
  int64_t MaxContentLength = 1024 * 1024;
};

class ConnectionStream final : public httplib::Stream {
 public:
  // fd must be non-blocking; ssl, when given, is bound to fd and not yet
  // accepted. Neither is owned.
  ConnectionStream(int fd, SSL* ssl, StreamLimits limits);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return fd_; }

  // The TLS handshake, within the request time limit.
  bool Handshake();
  // True when a request's first bytes are there within timeoutMs.
  bool WaitForRequest(int64_t timeoutMs);
  // Starts the time and size limits of the next request.
  void BeginRequest();
  // A limit was hit, a wait timed out or the connection failed: the
  // connection cannot carry another request. (After a failed read the
  // answer saying so can still be written.)
  bool Broken() const { return broken_ || readFailed_; }
  // The request's body was not read (it was larger than allowed), so the
  // connection cannot carry another request.
  bool BodyLeftUnread() const { return bodyLeftUnread_; }
  // A request the stream refused itself, before the library saw all of its
  // head, and answered with this status, after which the connection is
  // broken; 0 when none. 414: the request line alone was longer than the
  // header limit (the library would give up on it without an answer). 400:
  // the head is framed ambiguously (RFC 9112, 5 and 6.3): a Content-Length
  // that is not plain decimal digits, two different lengths,
  // Transfer-Encoding together with Content-Length or other than exactly
  // "chunked", blanks between a field name and its colon, a folded line, or
  // a CR that ends no line; the library would take one of the readings, a
  // proxy in front perhaps the other.
  int Refused() const { return refused_; }
  // What made the head ambiguous (a refusal with 400), for the log:
  // "a header line folded onto the one before", ...; null when nothing did.
  const char* Ambiguity() const { return ambiguity_; }
  // Sends length bytes of the file fd from offset straight from the file
  // (sendfile), waiting within the write time limit; only on a connection
  // without TLS (SendsFiles). The bytes sent: length, or fewer when the
  // file ended early or the kernel cannot send from it (then nothing has
  // failed, and the rest goes as ordinary writes); -1 when the connection
  // failed. What was sent is owed to the library's count: the next writes
  // of as many bytes (the same range, handed on for the count) are not
  // sent again.
  bool SendsFiles() const { return !ssl_ && !broken_; }
  int64_t SendFile(int fd, int64_t offset, int64_t length);

  // Ends the connection politely (TLS close_notify, our side shut, what the
  // client still sends read and dropped for a moment) so the last answer
  // is not lost to a reset; quick when graceful is false. The caller
  // closes the descriptor.
  void Close(bool graceful);

  const std::string& PeerIP() const { return peerIP_; }
  int PeerPort() const { return peerPort_; }

 private:
  ssize_t fill();
  size_t scanHead(size_t count);
  void scanHeadByte(char c);
  void endOfLine();
  void ambiguous(const char* why);
  void refuse(int code);
  int waitFor(short events, int64_t timeoutMs) const;

  int fd_;
  SSL* ssl_;
  StreamLimits limits_;
  std::string peerIP_, localIP_;
  int peerPort_ = 0, localPort_ = 0;

  char buffer_[16 * 1024];
  size_t pos_ = 0, len_ = 0;
  bool broken_ = false;      // nothing more can be read or written
  bool readFailed_ = false;  // nothing more can be read
  bool eof_ = false;

  int64_t deadline_ = 0;      // of the current request's reads; 0 before the first
  int64_t headDeadline_ = 0;  // of the current request's head
  bool inHead_ = false;
  int64_t headBytes_ = 0;
  int64_t lineIndex_ = 0;
  int64_t lineLength_ = 0;  // bytes of the current line before its '\n'
  char lastByte_ = 0;
  std::string lineStart_;   // the first bytes of the current line, lower case
  bool colonSeen_ = false;  // the current header line's name has ended
  bool sawLength_ = false;  // Content-Length (larger than allowed: contentLength_ = -1)
  int64_t contentLength_ = 0;
  bool sawTransferEncoding_ = false;
  const char* ambiguity_ = nullptr;  // the first reading two ways found in the head
  int refused_ = 0;
  bool noBody_ = false;  // reads after the head find the end of the body
  bool bodyLeftUnread_ = false;
  int64_t alreadySent_ = 0;  // bytes the next writes stand for, sent by SendFile
};

}  // namespace http::detail
