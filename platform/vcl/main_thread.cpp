#include "platform/vcl/main_thread.h"

#include "platform/messages/window.h"

namespace vcl {

bool IsMainThread() {
  return !msg::guiWindow() || msg::isGuiThread();
}

void RunOrPostToMainThread(std::function<void()> fn) {
  if (!fn) return;
  if (IsMainThread()) {
    fn();
    return;
  }
  // The GUI thread may have ended between the test and the post (program
  // end); the work is then dropped, as a window message to it would be.
  msg::postToGuiThread(std::move(fn));
}

void PostToMainLoop(std::function<void()> fn) {
  if (!fn) return;
  if (msg::guiWindow()) {
    msg::postToGuiThread(std::move(fn));
    return;
  }
  thread_local msg::Window own{msg::WndProc(&msg::DefWindowProc)};
  msg::postToThreadOf(own.handle(), std::move(fn));
}

}  // namespace vcl
