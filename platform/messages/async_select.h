#pragma once
// Asynchronous select (WSAAsyncSelect) over Linux sockets: readiness becomes
// window messages on the thread that owns the window, with Winsock's rules.
//
//   FD_CONNECT  once, with the connect's status; a refusal found at once by
//               connect() still arrives as FD_CONNECT(10061), later.
//   FD_WRITE    once after a connect or accept succeeds (or at selection of a
//               connected socket), then only after a send that would block.
//   FD_READ     when data waits; again only after the next recv.
//   FD_ACCEPT   when a connection waits; again only after the next accept.
//   FD_CLOSE    once: 0 after an orderly close (once the data is read), the
//               error code after a reset.
//
// The message carries the socket in wParam and WSAMAKESELECTREPLY(event,
// error) in lParam. Re-arming depends on the socket calls below (or
// noteWouldBlock after a send of one's own); closesocket drops the socket's
// queued notifications, since Linux hands its number to the next socket.
// FD_OOB is not supported.

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

#include "platform/messages/types.h"

namespace msg {

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_OOB = 0x04;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;

constexpr LPARAM WSAMAKESELECTREPLY(int event, int error) {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(error & 0xffff) << 16) |
                             static_cast<std::uint32_t>(event & 0xffff));
}
constexpr int WSAGETSELECTEVENT(LPARAM lParam) {
  return static_cast<int>(lParam & 0xffff);
}
constexpr int WSAGETSELECTERROR(LPARAM lParam) {
  return static_cast<int>((lParam >> 16) & 0xffff);
}

// Sends the selected events of s to hwnd as message (events 0 cancels) and
// makes the socket non-blocking. 0, or SOCKET_ERROR with WSAGetLastError:
// WSAENOTSOCK for a descriptor that is no socket, WSAEINVAL for a window that
// does not exist.
int asyncSelect(SOCKET s, HWND hwnd, UINT message, long events);

// Socket calls with Winsock's results: SOCKET_ERROR (or INVALID_SOCKET) and
// the Winsock code in WSAGetLastError. They re-arm the notifications as
// Winsock does; SIGPIPE never fires.
namespace sock {

int WSAGetLastError();
void WSASetLastError(int code);

SOCKET socket(int family, int type, int protocol);
// On a selected stream socket never blocks: SOCKET_ERROR with WSAEWOULDBLOCK,
// and the outcome follows as FD_CONNECT.
int connect(SOCKET s, const sockaddr* address, socklen_t length);
int listen(SOCKET s, int backlog);
// The new socket carries the listener's selection (hwnd, message, events).
SOCKET accept(SOCKET s, sockaddr* address, socklen_t* length);
std::int64_t send(SOCKET s, const void* data, std::size_t length, int flags = 0);
std::int64_t recv(SOCKET s, void* data, std::size_t length, int flags = 0);
std::int64_t sendto(SOCKET s, const void* data, std::size_t length, int flags, const sockaddr* to,
                    socklen_t toLength);
std::int64_t recvfrom(SOCKET s, void* data, std::size_t length, int flags, sockaddr* from,
                      socklen_t* fromLength);
// recvfrom with the message's control data (SO_RXQ_OVFL and the like).
std::int64_t recvmsg(SOCKET s, msghdr* message, int flags);
int closesocket(SOCKET s);
// For a send made without these wrappers that would have blocked: asks for
// FD_WRITE when the socket can take data again.
void noteWouldBlock(SOCKET s);

}  // namespace sock
}  // namespace msg
