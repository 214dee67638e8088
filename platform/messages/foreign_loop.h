#pragma once
// A thread whose outer loop belongs to someone else (Qt on the GUI thread)
// installs one of these so that our waits keep that loop's events moving.
// The core knows nothing about Qt; the bridge implements this.

namespace msg {

class ForeignLoop {
 public:
  virtual ~ForeignLoop() = default;
  // Handles the other loop's pending events without blocking.
  virtual void processEvents() = 0;
  // Blocks until the other loop has something to do (it watches our wake fd
  // too, so our messages, timers and sockets count).
  virtual void waitForEvents() = 0;
  // The thread asked to quit (PostQuitMessage).
  virtual void quit(int exitCode) = 0;
};

// Installs (or with nullptr removes) the calling thread's foreign loop.
void setForeignLoop(ForeignLoop* loop);

}  // namespace msg
