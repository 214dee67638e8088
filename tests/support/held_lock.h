#pragma once
// A flock kept on a file by a holder of its own (a descriptor of its own,
// so it conflicts with this process's other descriptors as another
// process's lock would). It is let go at the latest after `release`, so
// code that waits for it without a bound is seen to wait, and then fails
// its test, rather than hang it.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace testing_support {

class HeldLock {
 public:
  explicit HeldLock(const std::string& path,
                    std::chrono::milliseconds release = std::chrono::seconds(8))
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + path);
    releaser_ = std::thread([this, release] {
      std::unique_lock lock(mu_);
      cv_.wait_for(lock, release, [this] { return done_; });
      ::close(fd_);
    });
  }
  ~HeldLock() {
    {
      std::lock_guard lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
    releaser_.join();
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread releaser_;
};

}  // namespace testing_support
