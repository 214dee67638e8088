#pragma once
// A FIFO named where a user might name a file. Reading one blocks until a
// writer comes, so a program that opens it without care would hang: after
// `release` the FIFO is opened for writing once and closed again, which ends
// such a wait (the reader then sees an empty file), so a test of that
// fault fails rather than hangs.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace testing_support {

class Fifo {
 public:
  explicit Fifo(std::string path, std::chrono::milliseconds release = std::chrono::seconds(3))
      : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path_);
    watchdog_ = std::thread([this, release] {
      std::unique_lock lock(mu_);
      const auto end = std::chrono::steady_clock::now() + release;
      while (!done_ && std::chrono::steady_clock::now() < end) cv_.wait_until(lock, end);
      // Until the test ends, whoever waits on the FIFO is let go.
      while (!done_) {
        lock.unlock();
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        lock.lock();
        cv_.wait_for(lock, std::chrono::milliseconds(50));
      }
    });
  }
  ~Fifo() {
    {
      std::lock_guard lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
    watchdog_.join();
    ::unlink(path_.c_str());
  }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread watchdog_;
};

}  // namespace testing_support
