#pragma once
// The socket library as the components bind it: one WinsockState per
// component kind (TCP client, host lookup, FTP...), shared by every object of
// that kind, with a start count, the library path and the start-up data.
//
// Loading is emulated: a path whose file name is "WSOCK32.DLL" (any letter
// case) loads this machine's socket layer; any other name fails as a missing
// file would. While a kind's start count is 0 its entry points are failure
// stubs: every socket call fails with its stub result and WSAGetLastError
// reports 10093 (Winsock not started). Objects of one kind may live on
// different threads here, so the state is guarded.

#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/messages/async_select.h"
#include "platform/messages/types.h"

namespace net {

using msg::SOCKET;
constexpr uint32_t kInaddrNone = 0xffffffffu;
constexpr int kWsaNotInitialised = 10093;

struct WSAData {
  uint16_t wVersion = 0;
  uint16_t wHighVersion = 0;
  char szDescription[257] = {};
  char szSystemStatus[129] = {};
  uint16_t iMaxSockets = 0;
  uint16_t iMaxUdpDg = 0;
};

class WinsockState {
 public:
  static constexpr const char* kDefaultPath = "WSOCK32.DLL";
  static constexpr size_t kPathLimit = 200;

  // The kind's one-time initialisation: no library, count 0, "Down".
  WinsockState();

  // Loads the library and takes one start. False with the reason in the
  // description: "Could not load Winsock DLL.", "Version not supported.",
  // "Network subsystem not ready.", "Incompatible Winsock version.".
  bool StartWinsock();
  // Gives back one start; the last one returns the entry points to stubs.
  void StopWinsock();

  std::string Description() const;
  std::string SystemStatus() const;
  uint16_t MaxSockets() const;
  uint16_t MaxDatagramSize() const;
  // The loaded library's path, or the stored one.
  std::string Path() const;
  // Stores up to 200 characters; empty restores "WSOCK32.DLL".
  void SetPath(const std::string& path);
  int StartCount() const;
  bool Bound() const { return bound_.load(std::memory_order_acquire); }

  // ---- Entry points (stubs while not bound) ----
  SOCKET socket(int family, int type, int protocol) const;
  int bind(SOCKET s, const sockaddr* address, socklen_t length) const;
  int connect(SOCKET s, const sockaddr* address, socklen_t length) const;
  int listen(SOCKET s, int backlog) const;
  SOCKET accept(SOCKET s, sockaddr* address, socklen_t* length) const;
  int closesocket(SOCKET s) const;
  int shutdown(SOCKET s, int how) const;
  int64_t send(SOCKET s, const void* data, size_t length, int flags) const;
  int64_t recv(SOCKET s, void* data, size_t length, int flags) const;
  int64_t sendto(SOCKET s, const void* data, size_t length, int flags, const sockaddr* to,
                 socklen_t toLength) const;
  int64_t recvfrom(SOCKET s, void* data, size_t length, int flags, sockaddr* from,
                   socklen_t* fromLength) const;
  int64_t recvmsg(SOCKET s, msghdr* message, int flags) const;
  int getsockname(SOCKET s, sockaddr* address, socklen_t* length) const;
  int getpeername(SOCKET s, sockaddr* address, socklen_t* length) const;
  int setsockopt(SOCKET s, int level, int name, const void* value, socklen_t length) const;
  int getsockopt(SOCKET s, int level, int name, void* value, socklen_t* length) const;
  // Network order; INADDR_NONE (also the stub's result) for no address.
  uint32_t inet_addr(const char* text) const;
  int gethostname(char* name, size_t length) const;
  int WSAAsyncSelect(SOCKET s, msg::HWND hwnd, msg::UINT message, long events) const;
  int WSAGetLastError() const;
  void WSASetLastError(int code) const;
  // Blocking calls never block here: nothing to cancel.
  int WSAIsBlocking() const { return 0; }
  int WSACancelBlockingCall() const { return Bound() ? 0 : -1; }

 private:
  bool loadLibrary(const std::string& path);
  int startup(WSAData& data);

  mutable std::mutex mu_;
  WSAData data_;
  bool libraryLoaded_ = false;
  int startCount_ = 0;
  std::string path_ = kDefaultPath;
  std::atomic<bool> bound_{false};
};

}  // namespace net
