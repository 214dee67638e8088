#pragma once
// Joins the GUI thread's message queue to Qt's event loop: one socket
// notifier on the thread's wait descriptor lets every Qt loop (exec, modal
// dialogs, nested QEventLoops) dispatch our messages, timers and socket
// notifications, and our wait steps let Qt handle its events in turn.

namespace msg::qt {

// Call on the thread of the QCoreApplication once it exists. Names this
// thread the GUI thread (setGuiThread). Calling it again does nothing; the
// bridge ends with the application object.
void attachGuiThread();

// Qt's loop can run no more (its display connection broke, and handling
// its events would end the process): from now on the GUI thread's waits
// handle the thread's own messages, timers and sockets without Qt's events.
// GUI thread.
void detachGuiThread();

}  // namespace msg::qt
