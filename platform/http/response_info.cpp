/*
 * Collects what a handler answers with and guards the parts that become header lines. Setters
 * refuse text that could end a header line early, throwing EHTTPServerError before anything is
 * stored. ServeFile wraps an open descriptor in a TServedFile, which checks that it is a regular
 * file and notes its size; the body can then be read piece by piece through ReadAt. The file is
 * held by shared_ptr, so it stays open as long as someone keeps a reference.
 */
#include "platform/http/response_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/http/errors.h"

namespace http {

namespace {

bool hasLineBreak(std::string_view text) {
  // The explicit length 3 keeps the NUL in the set; a plain literal would end before it. A NUL is
  // therefore refused like a line break.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool isToken(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // The characters HTTP allows in a header name. A blank, a ':' or a byte above 127 fails, so
    // "X-Id" passes and "X Id" does not.
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string statusText(int code) {
  switch (code) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non-Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Unknown";
  }
}

TServedFile::TServedFile(const std::string& fileName)
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    : TServedFile(rtl::UniqueFd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)),
                  fileName) {}

// Both ways of opening end here. The descriptor is already owned by fd_ when the checks run, so a
// throw releases it through that member.
TServedFile::TServedFile(rtl::UniqueFd fd, const std::string& fileName)
    : fileName_(fileName), fd_(std::move(fd)) {
  if (!fd_)
    throw EHTTPServerError("Cannot open the file \"" + fileName + "\": " + std::strerror(errno));
  struct stat st {};
  // Asks the open descriptor, not the path, so the answer concerns the very file that will be read
  // even if the name is replaced meanwhile.
  if (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode))
    throw EHTTPServerError("\"" + fileName + "\" is not a regular file");
  // The size at opening time; Size() does not follow a file that grows or shrinks later.
  size_ = static_cast<int64_t>(st.st_size);
}

TServedFile::~TServedFile() = default;

int64_t TServedFile::ReadAt(int64_t offset, char* buffer, int64_t length) const {
  for (;;) {
    // pread takes its own offset and leaves the descriptor's position alone, so calls do not
    // disturb one another. It may return fewer bytes than asked for; a caller that needs them all
    // must call again from the new offset. A call interrupted by a signal is repeated.
    ssize_t n = ::pread(fd_.get(), buffer, static_cast<size_t>(length), static_cast<off_t>(offset));
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

std::string THTTPResponseInfo::ResponseText() const {
  // An empty text counts as not set: with code 404 it gives "Not Found".
  return responseText_.empty() ? statusText(responseNo_) : responseText_;
}

void THTTPResponseInfo::SetContentType(std::string type) {
  if (hasLineBreak(type)) throw EHTTPServerError("A content type cannot hold a line break");
  contentType_ = std::move(type);
}

void THTTPResponseInfo::SetAuthRealm(std::string realm) {
  if (hasLineBreak(realm)) throw EHTTPServerError("A realm cannot hold a line break");
  authRealm_ = std::move(realm);
}

void THTTPResponseInfo::AddCustomHeader(std::string_view name, std::string_view value) {
  if (!isToken(name)) throw EHTTPServerError("\"" + std::string(name) + "\" is not a header name");
  if (hasLineBreak(value))
    throw EHTTPServerError("The value of header \"" + std::string(name) +
                           "\" cannot hold a line break");
  // Appends without looking for the same name, so a header that may be repeated, such as
  // Set-Cookie, can be added several times.
  customHeaders_.emplace_back(name, value);
}

int64_t THTTPResponseInfo::ServeFile(const std::string& fileName) {
  return ServeFile(rtl::UniqueFd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)),
                   fileName);
}

int64_t THTTPResponseInfo::ServeFile(rtl::UniqueFd fd, const std::string& fileName) {
  // Comes first because it may throw: contentType_ and file_ are touched only once the file has
  // been accepted.
  auto file = std::make_shared<TServedFile>(std::move(fd), fileName);
  // A type set beforehand wins over the table's.
  if (contentType_.empty()) contentType_ = mimeTable_->GetFileMIMEType(fileName);
  file_ = std::move(file);
  return file_->Size();
}

}  // namespace http
