#pragma once
// Which thread the forms live on, and how other threads reach it.
//
// The main thread is the message layer's GUI thread (named when the
// application initialises, or by the Qt bridge). Until one is named - a
// test or tool without a message loop - every thread counts as the main
// thread and calls run where they are made.

#include <functional>
#include <type_traits>
#include <utility>

#include "platform/messages/send.h"

namespace vcl {

bool IsMainThread();

// Runs fn on the main thread: at once when called there, else queued for
// it (what fn throws then goes to the application's exception handler).
void RunOrPostToMainThread(std::function<void()> fn);

// Queues fn for the main thread's message loop, also when called there: it
// runs once the handlers running now have returned (Release, posted hooks).
// With no main thread named, the calling thread's own loop runs it.
void PostToMainLoop(std::function<void()> fn);

// Runs fn on the main thread and waits for its result; an exception comes
// back to the caller. While waiting, the caller still runs calls sent to it.
template <class F>
auto RunOnMainThread(F&& fn) -> std::invoke_result_t<F&> {
  if (IsMainThread()) return fn();
  return msg::runOnGuiThread(std::forward<F>(fn));
}

namespace detail {
// Depth of grid-style calls running on the main thread on this thread:
// calls nested in one skip the thread check.
inline thread_local int mainThreadCallDepth = 0;
struct MainThreadCall {
  MainThreadCall() { ++mainThreadCallDepth; }
  ~MainThreadCall() { --mainThreadCallDepth; }
  MainThreadCall(const MainThreadCall&) = delete;
  MainThreadCall& operator=(const MainThreadCall&) = delete;
};
}  // namespace detail

}  // namespace vcl

// First line of a method that must run on the main thread: from another
// thread it sends the same call there and returns its result.
#define VCL_RUN_ON_MAIN_THREAD(call)                                                  \
  if (::vcl::detail::mainThreadCallDepth == 0 && !::vcl::IsMainThread())              \
    return ::vcl::RunOnMainThread([&] { return call; });                               \
  ::vcl::detail::MainThreadCall vclMainThreadCall_
