/*
 * Takes an flock within a time limit and names the process that is in the way. lockWithin tries
 * once without blocking and only then sleeps in the kernel, with a timer signal to break the
 * sleep. flockHolder turns a descriptor into device and inode numbers, reads the kernel's lock
 * table and leaves the search to flockHolderIn. The answer is a snapshot: the holder may have let
 * go by the time it is named.
 */
#include "platform/runtime/file_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <vector>

#include "platform/runtime/regular_file.h"

namespace rtl {

namespace {

// The views point into line, so its text must outlive them. Runs of blanks count as one, which
// keeps the column numbers steady however the table is padded.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > at) out.push_back(line.substr(at, end - at));
    at = end;
  }
  return out;
}

// The whole text must be the number: "12x", an empty text or a value too large for T gives false.
template <class T>
bool number(std::string_view text, T& value, int base) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// "08:02:131073": the device in hex, the inode in decimal.
bool sameFile(std::string_view field, unsigned major, unsigned minor, std::uint64_t inode) {
  const std::size_t first = field.find(':');
  if (first == std::string_view::npos) return false;
  const std::size_t second = field.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  unsigned fileMajor = 0, fileMinor = 0;
  std::uint64_t fileInode = 0;
  // Major and minor are hex without a prefix: "fd:10:5" is major 253, minor 16, inode 5.
  return number(field.substr(0, first), fileMajor, 16) &&
         number(field.substr(first + 1, second - first - 1), fileMinor, 16) &&
         number(field.substr(second + 1), fileInode, 10) && fileMajor == major &&
         fileMinor == minor && fileInode == inode;
}

}  // namespace

int lockWithin(int fd, int operation, std::chrono::milliseconds limit) {
  for (;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) return 0;
    if (errno != EINTR) break;
  }
  if (errno != EWOULDBLOCK) return errno;
  // This also keeps a zero limit away from the timer, where a zero first expiry would leave it
  // disarmed and the wait without end.
  if (limit.count() <= 0) return EWOULDBLOCK;
  // A waiter that polled would seldom find the lock free between one
  // holder's turns: it waits in flock, in the kernel's queue, until a timer
  // of this thread's own interrupts it.
  static const int wake = [] {
    const int signal = SIGRTMIN + 7;
    struct sigaction action {};
    // An empty handler is still needed: an ignored signal would not interrupt flock, and the
    // default action would end the process.
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the wait is to end
    ::sigaction(signal, &action, nullptr);
    return signal;
  }();
  sigset_t only, previous;
  sigemptyset(&only);
  sigaddset(&only, wake);
  ::pthread_sigmask(SIG_UNBLOCK, &only, &previous);
  struct sigevent event {};
  // The signal must reach this very thread; sent to the process, it could land in another one and
  // leave this wait asleep.
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = wake;
  event._sigev_un._tid = static_cast<pid_t>(::gettid());  // glibc names no macro for it
  timer_t timer{};
  int result = 0;
  if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
    result = errno;
  } else {
    // Taken before the timer is armed, so that its first signal does not come ahead of the
    // deadline.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
    struct itimerspec when {};
    when.it_value.tv_sec = static_cast<time_t>(seconds.count());
    // The nanoseconds must stay below one second: 1500 ms becomes 1 s and 500,000,000 ns.
    when.it_value.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(limit - seconds).count());
    // Again every 100 ms once due: one signal that came before the wait
    // began must not leave it unbounded.
    when.it_interval.tv_nsec = 100'000'000;
    ::timer_settime(timer, 0, &when, nullptr);
    for (;;) {
      if (::flock(fd, operation) == 0) break;
      if (errno != EINTR) {
        result = errno;
        break;
      }
      // Some other signal may have interrupted the wait; before the deadline it simply starts
      // again.
      if (std::chrono::steady_clock::now() >= deadline) {
        result = EWOULDBLOCK;
        break;
      }
    }
    ::timer_delete(timer);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

pid_t flockHolderIn(std::string_view procLocks, unsigned major, unsigned minor,
                    std::uint64_t inode) {
  std::size_t at = 0;
  while (at < procLocks.size()) {
    std::size_t end = procLocks.find('\n', at);
    if (end == std::string_view::npos) end = procLocks.size();
    const std::vector<std::string_view> w = words(procLocks.substr(at, end - at));
    // Moved on before the checks below, so that a skipped line cannot be read again.
    at = end + 1;
    // "1: FLOCK  ADVISORY  WRITE 1234 08:02:131073 0 EOF"
    if (w.size() < 6 || w[1] != "FLOCK") continue;
    pid_t pid = 0;
    if (number(w[4], pid, 10) && pid > 0 && sameFile(w[5], major, minor, inode)) return pid;
  }
  return 0;
}

pid_t flockHolder(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  RegularFileOpening locks = tryOpenRegularFile("/proc/locks", O_RDONLY);
  if (!locks.fd) return 0;
  // Its size reads as 0: read it to its end, as a stream.
  std::string text;
  char buffer[65536];
  // The bound is checked before each read, so the text can pass 16 MiB by less than one buffer.
  while (text.size() < (16u << 20)) {
    const ssize_t n = ::read(locks.fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A read error ends the loop like the end of the file; what was read so far is still searched.
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return flockHolderIn(text, ::major(st.st_dev), ::minor(st.st_dev),
                       static_cast<std::uint64_t>(st.st_ino));
}

std::string holderText(pid_t holder) {
  return holder > 0 ? "process " + std::to_string(holder) : std::string("another process");
}

}  // namespace rtl
