/*
 * Keeps one process-wide handler behind a mutex and gives it the exception being handled, or
 * prints to stderr when none is set. Reporting rethrows that exception to recover its type, and
 * swallows whatever is thrown on the way.
 */
#include "platform/messages/exception_hook.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace msg {
namespace {

std::mutex& hookMutex() {
  // Never deleted, so a report during static destruction still finds it.
  static auto* m = new std::mutex;
  return *m;
}

ExceptionHandler& hook() {
  static auto* h = new ExceptionHandler;
  return *h;
}

void writeToStderr(const std::exception& e, const char* where) {
  std::fprintf(stderr, "exception swallowed in %s: %s\n", where ? where : "?", e.what());
}

}  // namespace

void setExceptionHandler(ExceptionHandler handler) {
  std::lock_guard lock(hookMutex());
  hook() = std::move(handler);
}

void reportCurrentException(const char* where) noexcept {
  try {
    ExceptionHandler handler;
    {
      std::lock_guard lock(hookMutex());
      // Copied so that the handler runs without the lock and may itself call setExceptionHandler.
      handler = hook();
    }
    auto deliver = [&](const std::exception& e) {
      if (handler)
        handler(e, where);
      else
        writeToStderr(e, where);
    };
    try {
      throw;
    } catch (const std::exception& e) {
      deliver(e);
    } catch (...) {
      deliver(std::runtime_error("exception of unknown type"));
    }
  } catch (...) {
    // A failing handler must not take the message loop down with it.
  }
}

}  // namespace msg
