/*
 * Gates the socket calls behind a counted start. StartWinsock checks the library name, raises the
 * count and fills the start-up data; StopWinsock lowers the count and at zero clears the bound
 * flag. The entry points read that flag without the mutex and either forward the call or return
 * their failure value. System calls wrapped in plain() have errno turned into a Winsock code,
 * while msg::sock results pass through unchanged. The mutex guards the count, path and start-up
 * data.
 */
#include "net/winsock.h"

#include <arpa/inet.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/messages/wsa_errors.h"
#include "platform/runtime/strings.h"

namespace net {

namespace {

// strncpy leaves no NUL when the text fills the room, so the last byte is always set; size must be
// at least 1, or size - 1 wraps.
void copyText(char* destination, size_t size, const char* text) {
  std::strncpy(destination, text, size - 1);
  destination[size - 1] = '\0';
}

// Both separators count, so C:\WINDOWS\wsock32.dll yields wsock32.dll; a path without one is
// returned whole.
std::string fileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

WinsockState::WinsockState() { copyText(data_.szSystemStatus, sizeof data_.szSystemStatus, "Down"); }

bool WinsockState::loadLibrary(const std::string& path) {
  // The one socket library there is; it stays loaded once loaded.
  if (!rtl::SameText(fileNameOf(path), kDefaultPath)) return false;
  libraryLoaded_ = true;
  return true;
}

int WinsockState::startup(WSAData& data) {
  data.wVersion = 0x0101;
  data.wHighVersion = 0x0101;
  copyText(data.szDescription, sizeof data.szDescription, "Linux sockets (Winsock 1.1)");
  copyText(data.szSystemStatus, sizeof data.szSystemStatus, "Running");
  rlimit files{};
  uint64_t maxSockets = 32767;
  // The descriptor limit bounds the sockets: a soft limit of 1024 reports 1024, while a larger or
  // unlimited one stays at 32767, which fits the 16-bit field.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < maxSockets) maxSockets = files.rlim_cur;
  data.iMaxSockets = static_cast<uint16_t>(maxSockets);
  // The IPv4 header is counted at its longest, 60 bytes, with 8 for UDP: 65535 - 60 - 8 = 65467.
  data.iMaxUdpDg = 65467;  // 65535 less the IPv4 and UDP headers
  return 0;
}

bool WinsockState::StartWinsock() {
  std::lock_guard lock(mu_);
  if (!loadLibrary(path_)) {
    copyText(data_.szDescription, sizeof data_.szDescription, "Could not load Winsock DLL.");
    return false;
  }
  // Only the step from 0 to 1 opens the entry points. The release store pairs with the acquire
  // load in Bound(), which runs without mu_.
  if (startCount_++ == 0) bound_.store(true, std::memory_order_release);
  const int rc = startup(data_);
  if (rc == msg::WSAEINVAL || rc == msg::WSAVERNOTSUPPORTED) {
    copyText(data_.szDescription, sizeof data_.szDescription, "Version not supported.");
    return false;
  }
  if (rc == 0 && data_.wVersion == 0x0101) return true;
  copyText(data_.szDescription, sizeof data_.szDescription,
           rc == msg::WSASYSNOTREADY ? "Network subsystem not ready." : "Incompatible Winsock version.");
  if (startCount_ > 0 && --startCount_ == 0) bound_.store(false, std::memory_order_release);
  return false;
}

void WinsockState::StopWinsock() {
  std::lock_guard lock(mu_);
  // A stop without a matching start is ignored, so the count cannot fall below 0.
  if (startCount_ == 0 || !libraryLoaded_) return;
  --startCount_;
  data_.szDescription[0] = '\0';
  copyText(data_.szSystemStatus, sizeof data_.szSystemStatus, "Down");
  data_.iMaxSockets = 0;
  data_.iMaxUdpDg = 0;
  if (startCount_ == 0) {
    bound_.store(false, std::memory_order_release);
    libraryLoaded_ = false;
  }
}

std::string WinsockState::Description() const {
  // Copied under the lock, so a start or stop on another thread cannot change the text while it is
  // read.
  std::lock_guard lock(mu_);
  return data_.szDescription;
}
std::string WinsockState::SystemStatus() const {
  std::lock_guard lock(mu_);
  return data_.szSystemStatus;
}
uint16_t WinsockState::MaxSockets() const {
  std::lock_guard lock(mu_);
  return data_.iMaxSockets;
}
uint16_t WinsockState::MaxDatagramSize() const {
  std::lock_guard lock(mu_);
  return data_.iMaxUdpDg;
}
std::string WinsockState::Path() const {
  std::lock_guard lock(mu_);
  return path_;
}
void WinsockState::SetPath(const std::string& path) {
  std::lock_guard lock(mu_);
  // Only stored here; the name is checked by the next StartWinsock().
  path_ = path.empty() ? std::string(kDefaultPath) : path.substr(0, kPathLimit);
}
int WinsockState::StartCount() const {
  std::lock_guard lock(mu_);
  return startCount_;
}

// ---- Entry points -------------------------------------------------------------

namespace {

// The system call has already run as the argument, so errno is still its own. It must be
// translated before anything else can overwrite it; the result is 0 or -1.
int plain(int rc) { return rc == 0 ? 0 : (msg::sock::WSASetLastError(msg::wsaFromErrno(errno)), -1); }

}  // namespace

SOCKET WinsockState::socket(int family, int type, int protocol) const {
  return Bound() ? msg::sock::socket(family, type, protocol) : msg::INVALID_SOCKET;
}
int WinsockState::bind(SOCKET s, const sockaddr* address, socklen_t length) const {
  return Bound() ? plain(::bind(s, address, length)) : -1;
}
int WinsockState::connect(SOCKET s, const sockaddr* address, socklen_t length) const {
  return Bound() ? msg::sock::connect(s, address, length) : -1;
}
int WinsockState::listen(SOCKET s, int backlog) const {
  return Bound() ? msg::sock::listen(s, backlog) : -1;
}
SOCKET WinsockState::accept(SOCKET s, sockaddr* address, socklen_t* length) const {
  return Bound() ? msg::sock::accept(s, address, length) : msg::INVALID_SOCKET;
}
// After the last stop this returns -1 without reaching the socket layer, so sockets have to be
// closed while the kind is still started.
int WinsockState::closesocket(SOCKET s) const { return Bound() ? msg::sock::closesocket(s) : -1; }
int WinsockState::shutdown(SOCKET s, int how) const { return Bound() ? plain(::shutdown(s, how)) : -1; }
int64_t WinsockState::send(SOCKET s, const void* data, size_t length, int flags) const {
  return Bound() ? msg::sock::send(s, data, length, flags) : -1;
}
int64_t WinsockState::recv(SOCKET s, void* data, size_t length, int flags) const {
  return Bound() ? msg::sock::recv(s, data, length, flags) : -1;
}
int64_t WinsockState::sendto(SOCKET s, const void* data, size_t length, int flags, const sockaddr* to,
                             socklen_t toLength) const {
  return Bound() ? msg::sock::sendto(s, data, length, flags, to, toLength) : -1;
}
int64_t WinsockState::recvfrom(SOCKET s, void* data, size_t length, int flags, sockaddr* from,
                               socklen_t* fromLength) const {
  return Bound() ? msg::sock::recvfrom(s, data, length, flags, from, fromLength) : -1;
}
int64_t WinsockState::recvmsg(SOCKET s, msghdr* message, int flags) const {
  return Bound() ? msg::sock::recvmsg(s, message, flags) : -1;
}
int WinsockState::getsockname(SOCKET s, sockaddr* address, socklen_t* length) const {
  return Bound() ? plain(::getsockname(s, address, length)) : -1;
}
int WinsockState::getpeername(SOCKET s, sockaddr* address, socklen_t* length) const {
  return Bound() ? plain(::getpeername(s, address, length)) : -1;
}
int WinsockState::setsockopt(SOCKET s, int level, int name, const void* value, socklen_t length) const {
  return Bound() ? plain(::setsockopt(s, level, name, value, length)) : -1;
}
int WinsockState::getsockopt(SOCKET s, int level, int name, void* value, socklen_t* length) const {
  return Bound() ? plain(::getsockopt(s, level, name, value, length)) : -1;
}
uint32_t WinsockState::inet_addr(const char* text) const {
  return Bound() && text ? ::inet_addr(text) : kInaddrNone;
}
int WinsockState::gethostname(char* name, size_t length) const {
  return Bound() ? plain(::gethostname(name, length)) : -1;
}
int WinsockState::WSAAsyncSelect(SOCKET s, msg::HWND hwnd, msg::UINT message, long events) const {
  return Bound() ? msg::asyncSelect(s, hwnd, message, events) : -1;
}
int WinsockState::WSAGetLastError() const {
  // While unbound the answer is fixed, whatever code was recorded before.
  return Bound() ? msg::sock::WSAGetLastError() : kWsaNotInitialised;
}
void WinsockState::WSASetLastError(int code) const {
  if (Bound()) msg::sock::WSASetLastError(code);
}

}  // namespace net
