#include "platform/http/connection_stream.h"

#include <netdb.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <string_view>

#include "platform/http/response_info.h"

namespace http::detail {

namespace {

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void addressOf(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port) {
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service,
                  sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return;
  ip = host;
  port = std::atoi(service);
  // An IPv4 client of a dual-stack socket is shown as IPv4.
  if (ip.rfind("::ffff:", 0) == 0 && ip.find('.') != std::string::npos) ip.erase(0, 7);
}

}  // namespace

ConnectionStream::ConnectionStream(int fd, SSL* ssl, StreamLimits limits)
    : fd_(fd), ssl_(ssl), limits_(limits) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    addressOf(address, length, peerIP_, peerPort_);
  length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    addressOf(address, length, localIP_, localPort_);
}

int ConnectionStream::waitFor(short events, int64_t timeoutMs) const {
  const int64_t deadline = nowMs() + std::max<int64_t>(timeoutMs, 0);
  for (;;) {
    pollfd p{fd_, events, 0};
    int64_t left = std::max<int64_t>(deadline - nowMs(), 0);
    int result = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
    if (result < 0 && errno == EINTR) continue;
    return result;
  }
}

bool ConnectionStream::is_readable() const {
  if (broken_ || readFailed_) return false;
  if ((!inHead_ && noBody_) || pos_ < len_ || (ssl_ && SSL_pending(ssl_) > 0)) return true;
  return waitFor(POLLIN, limits_.ReadTimeoutMs) > 0;
}

bool ConnectionStream::is_writable() const {
  // Bytes sendfile has sent already need no room.
  if (alreadySent_ > 0) return !broken_;
  return !broken_ && waitFor(POLLOUT, limits_.WriteTimeoutMs) > 0;
}

bool ConnectionStream::Handshake() {
  const int64_t deadline = nowMs() + limits_.RequestTimeoutMs;
  for (;;) {
    ERR_clear_error();
    int result = SSL_accept(ssl_);
    if (result == 1) return true;
    int error = SSL_get_error(ssl_, result);
    short events = error == SSL_ERROR_WANT_READ    ? POLLIN
                   : error == SSL_ERROR_WANT_WRITE ? POLLOUT
                                                   : 0;
    int64_t left = deadline - nowMs();
    if (events == 0 || left <= 0 || waitFor(events, left) <= 0) {
      ERR_clear_error();
      broken_ = true;
      return false;
    }
  }
}

bool ConnectionStream::WaitForRequest(int64_t timeoutMs) {
  if (broken_ || readFailed_) return false;
  if (pos_ < len_ || (ssl_ && SSL_pending(ssl_) > 0)) return true;
  return waitFor(POLLIN, timeoutMs) > 0;
}

void ConnectionStream::BeginRequest() {
  const int64_t now = nowMs();
  deadline_ = now + limits_.RequestTimeoutMs;
  headDeadline_ = now + std::min(limits_.HeadTimeoutMs, limits_.RequestTimeoutMs);
  inHead_ = true;
  headBytes_ = 0;
  lineIndex_ = 0;
  lineLength_ = 0;
  lastByte_ = 0;
  lineStart_.clear();
  colonSeen_ = false;
  sawLength_ = false;
  contentLength_ = 0;
  sawTransferEncoding_ = false;
  ambiguity_ = nullptr;
  refused_ = 0;
  noBody_ = false;
  bodyLeftUnread_ = false;
}

ssize_t ConnectionStream::fill() {
  pos_ = len_ = 0;
  for (;;) {
    short events = POLLIN;
    if (ssl_) {
      ERR_clear_error();
      int result = SSL_read(ssl_, buffer_, sizeof buffer_);
      if (result > 0) {
        len_ = static_cast<size_t>(result);
        return result;
      }
      int error = SSL_get_error(ssl_, result);
      if (error == SSL_ERROR_ZERO_RETURN) {
        eof_ = true;
        return 0;
      }
      if (error == SSL_ERROR_WANT_WRITE) {
        events = POLLOUT;
      } else if (error != SSL_ERROR_WANT_READ) {
        // A peer that just drops the connection ends it as well as one
        // that says goodbye; anything else is a broken stream.
        ERR_clear_error();
        broken_ = true;
        return -1;
      }
    } else {
      ssize_t n = ::recv(fd_, buffer_, sizeof buffer_, 0);
      if (n > 0) {
        len_ = static_cast<size_t>(n);
        return n;
      }
      if (n == 0) {
        eof_ = true;
        return 0;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        readFailed_ = true;
        return -1;
      }
    }
    int64_t wait = limits_.ReadTimeoutMs;
    if (deadline_ > 0) wait = std::min(wait, (inHead_ ? headDeadline_ : deadline_) - nowMs());
    if (wait <= 0 || waitFor(events, wait) <= 0) {
      readFailed_ = true;
      return -1;
    }
  }
}

// Follows the request head as the library reads it, line by line: it ends
// with the first line that is just CR LF after the request line. Returns how
// many of the count bytes belong to the head (all of them while it goes on),
// or 0 when the head grows past its limit.
size_t ConnectionStream::scanHead(size_t count) {
  for (size_t i = 0; i < count; ++i) {
    char c = buffer_[pos_ + i];
    if (++headBytes_ > limits_.MaxHeaderBytes) {
      if (lineIndex_ == 0) refuse(414);
      return 0;
    }
    if (c == '\n') {
      if (lineIndex_ > 0 && lineLength_ == 1 && lastByte_ == '\r') {
        inHead_ = false;
        // The library reads a request with neither length nor chunks to
        // the end of the connection, and skips an oversized body before
        // answering 413: here such bodies end at once (see read). A body
        // framed two ways is not read at all: the server refuses the request.
        if (sawLength_ && sawTransferEncoding_)
          ambiguous("both a Content-Length and a Transfer-Encoding");
        if (ambiguity_) {
          refuse(400);
          return 0;
        }
        if (sawLength_ && contentLength_ < 0) {
          noBody_ = true;
          bodyLeftUnread_ = true;
        } else if (!sawLength_ && !sawTransferEncoding_) {
          noBody_ = true;
        }
        return i + 1;
      }
      endOfLine();
      ++lineIndex_;
      lineLength_ = 0;
      lineStart_.clear();
      colonSeen_ = false;
    } else {
      scanHeadByte(c);
      ++lineLength_;
      if (lineStart_.size() < 64)
        lineStart_.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
    }
    lastByte_ = c;
  }
  return count;
}

// What a header line may not hold, because the library and a proxy in
// front of it could read it two ways: a CR that does not end the line, a
// line that goes on the one before (obsolete folding), and blanks between a
// field's name and its colon ("Content-Length : 47" is no length to the
// library, so the body would run as a request of its own).
void ConnectionStream::scanHeadByte(char c) {
  if (lastByte_ == '\r') ambiguous("a CR that ends no line");
  if (lineIndex_ == 0 || colonSeen_) return;
  if (c == ':') {
    colonSeen_ = true;
  } else if (c == ' ' || c == '\t') {
    ambiguous(lineLength_ == 0 ? "a header line folded onto the one before"
                               : "blanks between a header's name and its colon");
  }
}

void ConnectionStream::endOfLine() {
  std::string_view line = lineStart_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.rfind("transfer-encoding:", 0) == 0) {
    // The library reads chunks only for exactly "chunked"; any other
    // coding (or a list) leaves the body's end unknown.
    std::string_view value = line.substr(18);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    const bool cut = lineLength_ > static_cast<int64_t>(lineStart_.size());
    if (sawTransferEncoding_) ambiguous("two Transfer-Encoding headers");
    if (cut || value != "chunked") ambiguous("a Transfer-Encoding other than chunked");
    sawTransferEncoding_ = true;
  } else if (line.rfind("content-length:", 0) == 0) {
    std::string_view value = line.substr(15);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    // Only the first bytes of a line are kept: a value that long is no
    // length this server takes anyway.
    const bool cut = lineLength_ > static_cast<int64_t>(lineStart_.size());
    if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) {
      ambiguous("a Content-Length that is not a number");
      return;
    }
    while (value.size() > 1 && value.front() == '0') value.remove_prefix(1);
    int64_t length = 0;
    for (char c : value.substr(0, 18)) length = length * 10 + (c - '0');
    if (cut || value.size() > 18 || length > limits_.MaxContentLength) length = -1;
    // A repeated header must repeat the same length.
    if (sawLength_ && length != contentLength_) ambiguous("two different Content-Lengths");
    sawLength_ = true;
    contentLength_ = length;
  }
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (broken_ || readFailed_) return -1;
  if (size == 0) return 0;
  if (!inHead_ && noBody_) return 0;
  if (pos_ == len_) {
    ssize_t n = fill();
    if (n <= 0) return n;
  }
  size_t count = std::min(size, len_ - pos_);
  if (inHead_) {
    count = scanHead(count);
    if (count == 0) {
      readFailed_ = true;
      return -1;
    }
  }
  std::copy(buffer_ + pos_, buffer_ + pos_ + count, ptr);
  pos_ += count;
  return static_cast<ssize_t>(count);
}

void ConnectionStream::ambiguous(const char* why) {
  if (!ambiguity_) ambiguity_ = why;
}

void ConnectionStream::refuse(int code) {
  const std::string text = statusText(code);
  const std::string body =
      "<html><head><title>Error</title></head><body><h1>" + text + "</h1></body></html>";
  const std::string answer =
      "HTTP/1.1 " + std::to_string(code) + " " + text +
      "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n\r\n" + body;
  write(answer.data(), answer.size());
  refused_ = code;
  // Whatever the library then tries to read or write goes nowhere.
  broken_ = true;
}

int64_t ConnectionStream::SendFile(int fd, int64_t offset, int64_t length) {
  if (!SendsFiles()) return -1;
  int64_t done = 0;
  while (done < length) {
    off_t at = static_cast<off_t>(offset + done);
    ssize_t n =
        ::sendfile(fd_, fd, &at, static_cast<size_t>(std::min<int64_t>(length - done, INT_MAX)));
    if (n > 0) {
      done += n;
      continue;
    }
    if (n == 0) break;  // the file ended early
    if (errno == EINTR) continue;
    if (errno == EINVAL || errno == ENOSYS) break;  // a file the kernel cannot send from
    if (errno != EAGAIN || waitFor(POLLOUT, limits_.WriteTimeoutMs) <= 0) {
      broken_ = true;
      return -1;
    }
  }
  alreadySent_ += done;
  return done;
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  if (broken_) return -1;
  size_t done = 0;
  if (alreadySent_ > 0) {
    done = static_cast<size_t>(std::min<int64_t>(alreadySent_, static_cast<int64_t>(size)));
    alreadySent_ -= static_cast<int64_t>(done);
  }
  while (done < size) {
    short events = POLLOUT;
    size_t chunk = std::min<size_t>(size - done, INT_MAX);
    if (ssl_) {
      ERR_clear_error();
      int result = SSL_write(ssl_, ptr + done, static_cast<int>(chunk));
      if (result > 0) {
        done += static_cast<size_t>(result);
        continue;
      }
      int error = SSL_get_error(ssl_, result);
      if (error == SSL_ERROR_WANT_READ) {
        events = POLLIN;
      } else if (error != SSL_ERROR_WANT_WRITE) {
        ERR_clear_error();
        broken_ = true;
        return -1;
      }
    } else {
      ssize_t n = ::send(fd_, ptr + done, chunk, MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        broken_ = true;
        return -1;
      }
    }
    if (waitFor(events, limits_.WriteTimeoutMs) <= 0) {
      broken_ = true;
      return -1;
    }
  }
  return static_cast<ssize_t>(size);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  ip = peerIP_;
  port = peerPort_;
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  ip = localIP_;
  port = localPort_;
}

void ConnectionStream::Close(bool graceful) {
  if (ssl_ && graceful && !broken_) {
    ERR_clear_error();
    SSL_shutdown(ssl_);  // sends close_notify; the peer's answer is not awaited
    ERR_clear_error();
  }
  if (!graceful || eof_) return;
  ::shutdown(fd_, SHUT_WR);
  const int64_t deadline = nowMs() + 1000;
  int64_t dropped = 0;
  char scratch[4096];
  while (dropped < 256 * 1024) {
    int64_t left = deadline - nowMs();
    if (left <= 0 || waitFor(POLLIN, left) <= 0) break;
    ssize_t n = ::recv(fd_, scratch, sizeof scratch, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    dropped += n;
  }
}

}  // namespace http::detail
