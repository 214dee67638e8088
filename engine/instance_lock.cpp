#include "engine/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/runtime/unique_fd.h"

namespace engine {

namespace {

// Held until the process ends: closing it would give the lock up.
rtl::UniqueFd& heldLock() {
  static rtl::UniqueFd* fd = new rtl::UniqueFd;
  return *fd;
}

pid_t readHolder(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  const long pid = std::strtol(text, nullptr, 10);
  return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

InstanceLockResult takeInstanceLock(const std::string& installFolder) {
  InstanceLockResult result;
  if (heldLock().valid()) {
    result.Held = true;
    return result;
  }
  const std::string path = installFolder + kInstanceLockFile;
  // O_CLOEXEC: a program this one starts (Mibfill, a Run action) must not
  // keep the lock after this process ends.
  rtl::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) {
    result.Failure = "cannot open \"" + path + "\": " + std::strerror(errno);
    return result;
  }
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      // The holder writes its id right after taking the lock: a moment's
      // wait lets a second start that races the first still name it.
      for (int i = 0; i < 20 && (result.Holder = readHolder(fd.get())) == 0; ++i) ::usleep(10000);
    } else {
      result.Failure = "cannot lock \"" + path + "\": " + std::strerror(errno);
    }
    return result;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd.get(), 0) != 0 || ::pwrite(fd.get(), pid.data(), pid.size(), 0) < 0) {
    // The lock stands all the same; only a second start's message lacks
    // the id.
  }
  heldLock() = std::move(fd);
  result.Held = true;
  return result;
}

std::string secondInstanceText(const std::string& installFolder, pid_t holder) {
  return "Kelbrook is already running on the installation \"" + installFolder + "\"" +
         (holder > 0 ? " as process " + std::to_string(holder) : std::string()) +
         ": only one engine may run on an installation, so this one ends. Nothing of the "
         "running one was changed.";
}

}  // namespace engine
