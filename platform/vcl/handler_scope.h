#pragma once
// A form whose own code is on the stack under a loop (a handler of one of
// its controls, or a box shown over it) must outlive that code: the box's
// loop runs posted work and timers, which may close and release the form.
// While a scope for a form lives, its release waits; it goes once the last
// such scope has ended. Main thread only.

#include <functional>

namespace vcl {

class TCustomForm;

class THandlerScope {
 public:
  // form may be null (a control on no form): then the scope holds nothing.
  explicit THandlerScope(const TCustomForm* form);
  ~THandlerScope();
  THandlerScope(const THandlerScope&) = delete;
  THandlerScope& operator=(const THandlerScope&) = delete;

 private:
  // Only a key: the code in the scope may free the form.
  const TCustomForm* form_;
};

// Holds work back while a scope for form lives, and posts it once the last
// one has ended; false (nothing held) when none lives.
bool DeferWhileHandlerRuns(const TCustomForm& form, std::function<void()> work);

}  // namespace vcl
