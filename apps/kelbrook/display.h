#pragma once
// The display Kelbrook's windows go to. One that cannot be reached at start
// is refused with a clear message, where Qt would abort the process; one
// lost while the program runs (the X server went with the session) ends
// the program as SIGTERM does, as far as that goes without windows, where
// Qt would end the process at once with status 1, its settings unsaved.

#include <QApplication>
#include <functional>
#include <memory>
#include <string>

namespace kelbrook {

// The application object on the display the environment names (DISPLAY,
// WAYLAND_DISPLAY, QT_QPA_PLATFORM). When that display cannot be reached or
// the platform named cannot be loaded, refuse gets why ("cannot connect to
// display :1; unset DISPLAY or start with --headless") and the process ends
// with status 1.
std::unique_ptr<QApplication> openDisplay(int& argc, char** argv,
                                          const std::function<void(const std::string&)>& refuse);

// From now until stopWatchingTheDisplay, the display connection breaking
// (Qt says so, then ends the process with exit()) runs endWithoutDisplay
// instead, with Qt's events no longer handled and no window made, and ends
// the process with status 0. Main thread, once the message loop's bridge
// to Qt exists.
void watchTheDisplay(std::function<void()> endWithoutDisplay);
void stopWatchingTheDisplay();

}  // namespace kelbrook
