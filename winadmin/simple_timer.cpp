#include "winadmin/simple_timer.h"

#include <utility>

#include "platform/messages/timers.h"
#include "platform/runtime/log.h"

namespace winadmin {
namespace {

constexpr msg::UINT_PTR kTimerId = 1;

}  // namespace

TSimpleTimer::TSimpleTimer(vcl::TComponent* owner, TCallBackProc callBack)
    : owner_(owner),
      callBack_(std::move(callBack)),
      window_([this](msg::HWND hwnd, msg::UINT message, msg::WPARAM wParam, msg::LPARAM lParam) {
        if (message == msg::WM_TIMER && wParam == kTimerId) {
          tick();
          return msg::LRESULT{0};
        }
        return msg::DefWindowProc(hwnd, message, wParam, lParam);
      }) {}

TSimpleTimer::~TSimpleTimer() {
  if (active_.load()) Stop();
}

bool TSimpleTimer::Start(std::int64_t interval) {
  if (active_.load()) Stop();
  interval_.store(interval);
  bool started = msg::SetTimer(window_.handle(), kTimerId, interval);
  active_.store(started);
  return started;
}

void TSimpleTimer::Stop() {
  active_.store(false);
  msg::KillTimer(window_.handle(), kTimerId);
}

void TSimpleTimer::tick() {
  // A tick queued before a Stop from another thread arrives late: drop it.
  if (!active_.load() || !callBack_) return;
  // The callback's failure must not stop the ticks of the others sharing
  // the loop; it is logged and the timer goes on.
  try {
    callBack_(owner_);
  } catch (const std::exception& e) {
    rtl::log::swallowed("simple timer callback", e);
  } catch (...) {
    rtl::log::swallowed("simple timer callback");
  }
}

}  // namespace winadmin
