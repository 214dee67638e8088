#include "apps/kelbrook/display.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/messages/qt_bridge.h"
#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/main_thread.h"

namespace kelbrook {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Why the display named by the environment could not be opened, and what
// to do about it.
std::string displayRefusal() {
  const std::string named = environment("QT_QPA_PLATFORM");
  // "xcb", "wayland;xcb", "xcb:some-option": the first platform Qt tried.
  const std::string platform = named.substr(0, named.find_first_of(";:"));
  const bool wayland = platform.rfind("wayland", 0) == 0;
  if (!platform.empty() && platform != "xcb" && !wayland)
    return "the display platform \"" + named +
           "\" named by QT_QPA_PLATFORM cannot be loaded; unset QT_QPA_PLATFORM or start with "
           "--headless";
  const std::string display = environment("DISPLAY");
  if (!wayland && !display.empty())
    return "cannot connect to display " + display + "; unset DISPLAY or start with --headless";
  const std::string waylandDisplay = environment("WAYLAND_DISPLAY");
  const std::string shown = waylandDisplay.empty() ? std::string("wayland-0") : waylandDisplay;
  // Wayland asked for by QT_QPA_PLATFORM (its plugin missing, or no
  // display to connect to): that is the setting to change, whether or not
  // WAYLAND_DISPLAY names a display.
  if (wayland)
    return "the display platform \"" + named +
           "\" named by QT_QPA_PLATFORM cannot be loaded or cannot connect to the Wayland "
           "display " +
           shown + "; unset QT_QPA_PLATFORM or start with --headless";
  return "cannot connect to the Wayland display " + shown +
         "; unset WAYLAND_DISPLAY or start with --headless";
}

QtMessageHandler qtHandler = nullptr;
std::function<void(const std::string&)> startRefused;

// A message of Qt's, written as Qt would have written it.
void forward(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (qtHandler)
    qtHandler(type, context, text);
  else
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

// While the application object is made: Qt's fatal message ("no Qt platform
// plugin could be initialized. Reinstalling the application may fix this
// problem", then an abort and a core) becomes the program's refusal.
void duringOpen(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    forward(type, context, text);
    return;
  }
  if (startRefused) startRefused(displayRefusal());
  std::_Exit(1);
}

std::atomic<bool> watching{false};
std::function<void()> endingWithoutDisplay;

bool displayConnectionBroken() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return false;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 && x11->connection() && xcb_connection_has_error(x11->connection()) != 0;
}

// Qt says the connection broke ("The X11 connection broke (error 1). Did
// the X11 server die?") and then calls exit(), whose handlers would free
// what the program still uses: the end comes here, between the two, and
// never returns to Qt.
void whileRunning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  forward(type, context, text);
  if (!vcl::IsMainThread() || !displayConnectionBroken() || !watching.exchange(false)) return;
  rtl::log::warning("The display connection was lost: ending as on SIGTERM, without windows");
  // Handling Qt's events would meet the broken connection again.
  msg::qt::detachGuiThread();
  vcl::Application->SetHeadless(true);
  try {
    if (endingWithoutDisplay) endingWithoutDisplay();
  } catch (const std::exception& e) {
    rtl::log::swallowed("ending without the display", e);
  } catch (...) {
    rtl::log::swallowed("ending without the display");
  }
  rtl::log::info("Kelbrook ended");
  std::_Exit(0);
}

}  // namespace

std::unique_ptr<QApplication> openDisplay(int& argc, char** argv,
                                          const std::function<void(const std::string&)>& refuse) {
  startRefused = refuse;
  qtHandler = qInstallMessageHandler(duringOpen);
  auto app = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(qtHandler);
  startRefused = nullptr;
  return app;
}

void watchTheDisplay(std::function<void()> endWithoutDisplay) {
  endingWithoutDisplay = std::move(endWithoutDisplay);
  watching.store(true);
  qInstallMessageHandler(whileRunning);
}

void stopWatchingTheDisplay() {
  watching.store(false);
}

}  // namespace kelbrook
