#pragma once
// The base of every core object (and of the MIME engine, which has no
// sockets): the error state and event sink of CoreObject, a hidden window of
// its own on the creating thread (socket and lookup notifications arrive
// there as messages), the time limit of blocking operations, the interrupt
// request, the kind's Winsock start and the local address.
//
// Blocking operations do not block the thread: they loop on
// WaitForSocketEvents, which dispatches this thread's messages one at a time
// (other components, timers and calls sent from other threads keep running)
// until the caller's condition holds or the step says stop.
//
// Messages of the hidden window (wParam, lParam as Winsock's notifications):
//   1125 TCP socket event, 1126 UDP socket event, 1127 ICMP socket event,
//   1131 host lookup done, 1132 service lookup done.

#include <cstdint>
#include <string>

#include "net/component_runtime.h"
#include "net/winsock.h"
#include "platform/messages/window.h"

namespace net {

constexpr msg::UINT kTcpSocketMessage = msg::WM_USER + 101;   // 1125
constexpr msg::UINT kUdpSocketMessage = msg::WM_USER + 102;   // 1126
constexpr msg::UINT kIcmpSocketMessage = msg::WM_USER + 103;  // 1127
constexpr msg::UINT kHostLookupMessage = msg::WM_USER + 107;  // 1131
constexpr msg::UINT kServiceLookupMessage = msg::WM_USER + 108;  // 1132

class SocketObject : public CoreObject {
 public:
  // Creates the hidden window on the calling thread; with startWinsock the
  // object takes one start of the kind (WinsockLoaded := True).
  SocketObject(WinsockState& kind, EventCallback callback, vcl::TComponent* owner, bool startWinsock);
  ~SocketObject() override;

  msg::HWND OwnerWindow() const override { return window_.handle(); }
  msg::HWND Window() const { return window_.handle(); }
  WinsockState& Winsock() const { return kind_; }

  // ---- Properties every component exposes ----
  // Seconds; the limit is kept in milliseconds, 64 bits wide.
  int32_t Timeout() const { return static_cast<int32_t>(timeoutMillis_ / 1000); }
  void SetTimeout(int32_t seconds) { timeoutMillis_ = static_cast<int64_t>(seconds) * 1000; }
  virtual const char* GetLocalHost();
  virtual int SetLocalHost(const char* text);
  bool WinsockLoaded() const { return winsockStarted_; }
  // Never fails: the outcome shows in WinsockInfo.
  void SetWinsockLoaded(bool value);
  const char* WinsockInfo();
  const char* WinsockStatus();
  uint16_t WinsockMaxSockets() const { return kind_.MaxSockets(); }
  uint16_t WinsockMaxDatagramSize() const { return kind_.MaxDatagramSize(); }
  const char* WinsockPath();
  void SetWinsockPath(const char* text) { kind_.SetPath(text ? text : ""); }

  // ---- Blocking operations ----
  // Starts the time limit of an operation: now + Timeout, or no limit when
  // Timeout is 0 (an earlier deadline does not survive).
  void ArmDeadline();
  int64_t Deadline() const { return deadline_; }
  // Asks the wait in progress to end (its operation then fails with 301).
  void Interrupt() { interruptRequested_ = true; }
  bool Interrupted() const { return interrupted_; }
  bool InterruptRequested() const { return interruptRequested_; }
  // A new blocking operation starts with no interrupt asked for.
  void ClearInterrupt() {
    interruptRequested_ = false;
    interrupted_ = false;
  }
  // One wait step: 1 go on waiting, 0 stop (see WaitForSocketEvents).
  virtual int Wait(int64_t milliseconds);
  // Up to maxSteps wait steps of 0 ms, so that the notifications already
  // queued are delivered; it stops at the first step that finds nothing to
  // dispatch (the steps after it would find nothing either) or says stop.
  void DrainMessages(int maxSteps);

 protected:
  // This object's messages; the default procedure for the others.
  virtual msg::LRESULT WindowProc(msg::UINT message, msg::WPARAM wParam, msg::LPARAM lParam);
  // LocalHost resolved (network order; 0 = any).
  uint32_t localAddress_ = 0;

 private:
  friend int WaitForSocketEvents(SocketObject& object, int64_t milliseconds);

  WinsockState& kind_;
  msg::Window window_;
  int64_t timeoutMillis_ = 0;
  int64_t deadline_ = 0;
  char localHost_[100] = {};
  bool winsockStarted_ = false;
  bool interruptRequested_ = false;
  bool interrupted_ = false;
  bool lastStepDispatched_ = false;
  std::string scratch_;  // texts handed out by the getters above
};

// One step of a blocking wait on the calling thread; 1 = go on, 0 = stop:
// - an interrupt was requested: "Interrupted";
// - WM_QUIT arrived: it stays queued for the application's loop;
// - WM_CLOSE was dispatched, or the object's window is gone;
// - the deadline has passed: "Timeout.".
// Otherwise one message was dispatched, or the thread slept up to
// milliseconds waiting for one.
int WaitForSocketEvents(SocketObject& object, int64_t milliseconds);

// A host text to an IPv4 address (network order): empty gives 0; a dotted
// address is taken as it is, without name resolution; anything else is
// looked up (IPv4 only). A failed lookup leaves 0 and returns 11001 (host
// not found), 11002 (try again), 11003 (non-recoverable) or 11004 (no
// address); with the kind's Winsock not started, 0 and no error.
int ResolveIPv4(const WinsockState& kind, const char* text, uint32_t& address);

// "a.b.c.d" of an address in network order.
std::string DottedAddress(uint32_t address);

}  // namespace net
