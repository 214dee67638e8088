#include "platform/messages/qt_bridge.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>

#include "platform/messages/exception_hook.h"
#include "platform/messages/foreign_loop.h"
#include "platform/messages/send.h"
#include "platform/messages/wait.h"

namespace msg::qt {
namespace {

// Messages handled per notifier activation, and the time they may take, so
// that a thread that keeps posting to itself, or a run of slow handlers
// (sockets that each bring a full buffer), cannot starve Qt's own events:
// input, painting, the clipboard asked for by other programs.
constexpr std::size_t kBatch = 64;
constexpr std::int64_t kBatchMs = 20;

class QtLoop : public ForeignLoop {
 public:
  void processEvents() override { QCoreApplication::processEvents(); }
  void waitForEvents() override { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }
  // Qt's exit ends every running Qt loop of the thread once control gets
  // back to it; our queue keeps WM_QUIT for the nested waits meanwhile.
  void quit(int exitCode) override { QCoreApplication::exit(exitCode); }
};

QSocketNotifier* g_notifier = nullptr;  // GUI thread only

}  // namespace

void attachGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) throw EMessageError("The Qt application object does not exist yet.");
  if (QThread::currentThread() != app->thread())
    throw EMessageError("The Qt bridge must be attached on the thread of the application object.");
  if (g_notifier) return;

  static QtLoop loop;
  setGuiThread();
  setForeignLoop(&loop);
  g_notifier = new QSocketNotifier(threadWaitDescriptor(), QSocketNotifier::Read, app);
  QObject::connect(g_notifier, &QSocketNotifier::activated, app,
                   [] { guarded("Qt bridge", [] { dispatchPending(kBatch, kBatchMs); }); });
  QObject::connect(g_notifier, &QObject::destroyed, [] {
    g_notifier = nullptr;
    guarded("Qt bridge", [] { setForeignLoop(nullptr); });
  });
}

void detachGuiThread() {
  setForeignLoop(nullptr);
}

}  // namespace msg::qt
