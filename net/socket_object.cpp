/*
 * Gives a component a hidden window, a start of Winsock and a wait that keeps its thread's
 * messages moving. A blocking operation arms the deadline and repeats Wait until its own condition
 * holds or a step returns 0; notifications reach WindowProc while a step dispatches, which is how
 * that condition can change. The two free functions at the end convert between host text and
 * network-order addresses.
 */
#include "net/socket_object.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>

#include "net/winsock_errors.h"
#include "platform/messages/clock.h"
#include "platform/messages/wait.h"

namespace net {

SocketObject::SocketObject(WinsockState& kind, EventCallback callback, vcl::TComponent* owner,
                           bool startWinsock)
    : CoreObject(callback, owner),
      kind_(kind),
      window_([this](msg::HWND, msg::UINT message, msg::WPARAM wParam, msg::LPARAM lParam) {
        return WindowProc(message, wParam, lParam);
      }) {
  if (startWinsock) SetWinsockLoaded(true);
}

SocketObject::~SocketObject() {
  if (winsockStarted_) kind_.StopWinsock();
  // Inside this destructor WindowProc resolves to the base version, so a message arriving while
  // the window goes away does not reach a derived class.
  window_.reset();
}

msg::LRESULT SocketObject::WindowProc(msg::UINT message, msg::WPARAM wParam, msg::LPARAM lParam) {
  if (!msg::IsWindow(window_.handle())) return 0;
  return msg::DefWindowProc(window_.handle(), message, wParam, lParam);
}

// The flag pairs a successful start with one stop: repeating a value does nothing, and a failed
// start can be tried again.
void SocketObject::SetWinsockLoaded(bool value) {
  if (value && !winsockStarted_) {
    winsockStarted_ = kind_.StartWinsock();
  } else if (!value && winsockStarted_) {
    kind_.StopWinsock();
    winsockStarted_ = false;
  }
}

// The returned pointer holds only until scratch_ is next assigned, which the two getters below
// also do.
const char* SocketObject::WinsockInfo() {
  scratch_ = kind_.Description();
  return scratch_.c_str();
}

const char* SocketObject::WinsockStatus() {
  scratch_ = kind_.SystemStatus();
  return scratch_.c_str();
}

const char* SocketObject::WinsockPath() {
  scratch_ = kind_.Path();
  return scratch_.c_str();
}

const char* SocketObject::GetLocalHost() {
  if (localAddress_ != 0) {
    std::strncpy(localHost_, DottedAddress(localAddress_).c_str(), sizeof localHost_ - 1);
  } else if (kind_.gethostname(localHost_, sizeof localHost_) != 0) {
    char text[kWinsockErrorTextSize];
    WinsockErrorText(kind_.WSAGetLastError(), text);
    std::strncpy(localHost_, text, sizeof localHost_ - 1);
  }
  // strncpy writes no NUL when the text has 99 characters or more, so the last byte is set here
  // for all paths.
  localHost_[sizeof localHost_ - 1] = '\0';
  return localHost_;
}

int SocketObject::SetLocalHost(const char* text) { return ResolveIPv4(kind_, text, localAddress_); }

void SocketObject::ArmDeadline() {
  deadline_ = timeoutMillis_ != 0 ? msg::tickCount64() + timeoutMillis_ : 0;
}

int SocketObject::Wait(int64_t milliseconds) { return WaitForSocketEvents(*this, milliseconds); }

void SocketObject::DrainMessages(int maxSteps) {
  for (int i = 0; i < maxSteps; ++i) {
    lastStepDispatched_ = false;
    if (Wait(0) == 0 || !lastStepDispatched_) return;
  }
}

int WaitForSocketEvents(SocketObject& object, int64_t milliseconds) {
  // Consumes the request but leaves interrupted_ set, so one Interrupt call stops one step and the
  // caller can still see why.
  auto interruptNow = [&] {
    if (!object.interruptRequested_) return false;
    object.interruptRequested_ = false;
    object.interrupted_ = true;
    object.SetErrorText("Interrupted");
    return true;
  };
  if (interruptNow()) return 0;
  const msg::HWND window = object.Window();
  const msg::WaitStepResult step = msg::waitStep(milliseconds);
  // A handler may have destroyed the object with its window: look no further.
  if (!msg::IsWindow(window)) return 0;
  object.lastStepDispatched_ = step.dispatched;
  if (step.quit) return 0;
  if (step.dispatched && step.message == msg::WM_CLOSE) return 0;
  // Checked again because a handler dispatched in this step may have called Interrupt.
  if (interruptNow()) return 0;
  if (object.deadline_ != 0 && msg::tickCount64() > object.deadline_) {
    object.SetErrorText("Timeout.");
    return 0;
  }
  return 1;
}

int ResolveIPv4(const WinsockState& kind, const char* text, uint32_t& address) {
  address = 0;
  if (!text || !*text) return 0;
  if (kind.WSAIsBlocking()) kind.WSACancelBlockingCall();
  const uint32_t dotted = kind.inet_addr(text);
  if (dotted != kInaddrNone) {
    address = dotted;
    return 0;
  }
  if (!kind.Bound()) return 0;  // Winsock not started: no address, no error
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(text, nullptr, &hints, &found);
  if (rc == 0) {
    for (const addrinfo* a = found; a; a = a->ai_next) {
      if (a->ai_family == AF_INET) {
        address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        break;
      }
    }
    freeaddrinfo(found);
    // A lookup can succeed without a usable IPv4 entry; that counts as no address.
    return address ? 0 : 11004;
  }
  switch (rc) {
    case EAI_NONAME:
      return 11001;
    case EAI_AGAIN:
      return 11002;
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
      return 11004;
    default:
      return 11003;
  }
}

std::string DottedAddress(uint32_t address) {
  in_addr a{};
  a.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

}  // namespace net
