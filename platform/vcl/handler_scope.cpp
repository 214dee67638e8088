/*
 * Keeps a stack of the forms whose code is running and a queue of work held back for them, which
 * is posted in its order of arrival when a form's last scope ends.
 */
#include "platform/vcl/handler_scope.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/vcl/main_thread.h"

namespace vcl {
namespace {

// The forms with a scope open, innermost last, and the work held back until
// none of a form's scopes is.
struct FormsInHandlers {
  std::vector<const TCustomForm*> running;
  std::vector<std::pair<const TCustomForm*, std::function<void()>>> waiting;
};

FormsInHandlers& formsInHandlers() {
  static FormsInHandlers forms;
  return forms;
}

}  // namespace

THandlerScope::THandlerScope(const TCustomForm* form) : form_(form) {
  formsInHandlers().running.push_back(form);
}

THandlerScope::~THandlerScope() {
  FormsInHandlers& f = formsInHandlers();
  // Relies on scopes ending in the reverse order of their opening.
  f.running.pop_back();
  // An outer scope for the same form still holds the work.
  if (!form_ || std::find(f.running.begin(), f.running.end(), form_) != f.running.end()) return;
  for (auto it = f.waiting.begin(); it != f.waiting.end();) {
    if (it->first != form_) {
      ++it;
      continue;
    }
    // Posted rather than called, since the code around this scope is still on the stack.
    PostToMainLoop(std::move(it->second));
    it = f.waiting.erase(it);
  }
}

bool DeferWhileHandlerRuns(const TCustomForm& form, std::function<void()> work) {
  FormsInHandlers& f = formsInHandlers();
  if (std::find(f.running.begin(), f.running.end(), &form) == f.running.end()) return false;
  f.waiting.emplace_back(&form, std::move(work));
  return true;
}

}  // namespace vcl
