#include "platform/vcl/exit_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/runtime/exceptions.h"
#include "platform/vcl/main_thread.h"

namespace vcl {
namespace {

sigset_t exitSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

void blockExitSignals() {
  sigset_t set = exitSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TExitSignals::TExitSignals(std::function<void(int signal)> onSignal)
    : onSignal_(std::move(onSignal)) {
  sigset_t set = exitSignals();
  fd_.reset(signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!fd_)
    throw rtl::Exception(std::string("Cannot watch the termination signals: ") +
                         std::strerror(errno));
  notifier_ = std::make_unique<QSocketNotifier>(fd_.get(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
}

TExitSignals::~TExitSignals() {
  // The watch ends before the descriptor it watches.
  notifier_.reset();
}

void TExitSignals::drain() {
  signalfd_siginfo info;
  while (read(fd_.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    const int signal = static_cast<int>(info.ssi_signo);
    auto handler = onSignal_;
    vcl::PostToMainLoop([handler, signal] { handler(signal); });
  }
}

}  // namespace vcl
