#pragma once
// The one place where exceptions escaping a window procedure, a posted closure
// or a timer end up. The application points it at its log; until then the
// text goes to standard error. Nothing thrown by a handler travels further.

#include <exception>
#include <functional>

namespace msg {

using ExceptionHandler = std::function<void(const std::exception&, const char* where)>;

// Replaces the handler; an empty function restores the default (stderr).
void setExceptionHandler(ExceptionHandler handler);

// Passes the exception being handled to the handler. Call only inside a catch
// block. Never throws: a handler that throws is itself ignored.
void reportCurrentException(const char* where) noexcept;

// Runs fn and reports whatever it throws.
template <class F>
void guarded(const char* where, F&& fn) noexcept {
  try {
    fn();
  } catch (...) {
    reportCurrentException(where);
  }
}

}  // namespace msg
