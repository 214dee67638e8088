#include "platform/runtime/log.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "platform/runtime/paths.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/unique_fd.h"

namespace rtl::log {

namespace {

struct State {
  std::mutex mutex;
  rtl::UniqueFd file;
  std::string path;
  std::int64_t size = 0;
  std::int64_t maxBytes = std::int64_t{5} << 20;
  int keep = 3;
  bool quiet = false;
  bool writeFailureReported = false;
  Sink sink;
};

// Never destroyed: objects destroyed at exit may still log.
State& state() {
  static State* s = new State;
  return *s;
}

const char* levelName(Level level) {
  switch (level) {
    case Level::Info:
      return "INFO";
    case Level::Warning:
      return "WARNING";
    case Level::Error:
      return "ERROR";
  }
  return "INFO";
}

std::string timestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&seconds, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(millis));
  return buf;
}

std::string formatLine(Level level, std::string_view text) {
  // The process id tells two programs (or two runs) writing to one log
  // apart.
  return timestamp() + " [" + std::to_string(::getpid()) + "] " + levelName(level) + " " +
         escapeControls(text);
}

// Writes all of data; false on an error other than an interrupted call.
bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void emitLocked(State& s, Level level, const std::string& line, bool toFile);

// A problem of the log itself: said on standard error and to the sink, never
// into the file that has the problem.
void noticeLocked(State& s, std::string_view text) {
  emitLocked(s, Level::Warning, formatLine(Level::Warning, text), false);
}

// "" once the file is open, else why it is not. A log file that is no
// regular file (a FIFO would keep the program waiting for a reader) is
// not written.
std::string openFileLocked(State& s) {
  // The log names systems, items and requests: for the owner's eyes only,
  // also when an older run left the file readable to others.
  rtl::RegularFileOpening opening =
      rtl::tryOpenRegularFile(s.path, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (!opening.fd) return opening.reason;
  s.file = std::move(opening.fd);
  const int fd = s.file.get();
  struct stat mode;
  if (fstat(fd, &mode) == 0 && (mode.st_mode & 077) != 0) fchmod(fd, mode.st_mode & 0700);
  s.size = opening.size;
  return std::string();
}

std::string rotatedName(const std::string& path, int n) {
  return path + "." + std::to_string(n);
}

void rotateLocked(State& s) {
  s.file.reset();
  for (int n = s.keep - 1; n >= 1; --n) {
    std::rename(rotatedName(s.path, n).c_str(), rotatedName(s.path, n + 1).c_str());
  }
  if (std::rename(s.path.c_str(), rotatedName(s.path, 1).c_str()) != 0 && errno != ENOENT) {
    const int err = errno;
    // Appending to the full file beats losing lines; try again after
    // another full size.
    if (openFileLocked(s).empty()) {
      s.size = 0;
      noticeLocked(s, "Cannot rotate the log file " + s.path + ": " + std::strerror(err));
      return;
    }
  }
  if (const std::string reason = openFileLocked(s); !reason.empty()) {
    noticeLocked(s, "Cannot open the log file " + s.path + ": " + reason +
                        "; logging to standard error only.");
    s.path.clear();
  }
}

void emitLocked(State& s, Level level, const std::string& line, bool toFile) {
  const std::string withEnd = line + "\n";
  if (!s.quiet) writeAll(STDERR_FILENO, withEnd);
  if (toFile && s.file.valid()) {
    const auto length = static_cast<std::int64_t>(withEnd.size());
    if (s.size > 0 && s.size + length > s.maxBytes) rotateLocked(s);
    if (s.file.valid()) {
      if (writeAll(s.file.get(), withEnd)) {
        s.size += length;
      } else if (!s.writeFailureReported) {
        const int err = errno;
        s.writeFailureReported = true;
        noticeLocked(s, "Cannot write the log file " + s.path + ": " + std::strerror(err));
      }
    }
  }
  if (s.sink) s.sink(level, line);
}

std::string logFileName(std::string_view program) {
  std::string name = LowerCase(ExtractFileName(program));
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
    name.resize(name.size() - 4);
  if (name.empty()) name = "vantorel";
  return name + ".log";
}

std::string typeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? demangled.get() : type.name();
}

}  // namespace

void open(std::string_view program, const std::string& installFolder) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.file.reset();
  s.path.clear();
  s.writeFailureReported = false;
  std::string path = "log/" + logFileName(program);
  std::string reason;
  try {
    path = mapWindowsPath("log\\" + logFileName(program), installFolder);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    s.path = path;
    reason = openFileLocked(s);
  } catch (const std::exception& e) {
    reason = e.what();
  }
  if (!reason.empty()) {
    s.path.clear();
    s.file.reset();
    noticeLocked(s, "Cannot open the log file " + path + ": " + reason +
                        "; logging to standard error only.");
  }
}

void close() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.file.reset();
  s.path.clear();
}

std::string filePath() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.file.valid() ? s.path : std::string();
}

void write(Level level, std::string_view text) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Formatted under the lock so the file's lines are in time order.
  emitLocked(s, level, formatLine(level, text), true);
}

void info(std::string_view text) {
  write(Level::Info, text);
}
void warning(std::string_view text) {
  write(Level::Warning, text);
}
void error(std::string_view text) {
  write(Level::Error, text);
}

void swallowed(std::string_view where, const std::exception& e) {
  error(std::string(where) + ": swallowed " + typeName(typeid(e)) + ": " + e.what());
}

void swallowed(std::string_view where) {
  std::exception_ptr current = std::current_exception();
  if (!current) {
    error(std::string(where) + ": swallowed called outside a catch block");
    return;
  }
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    swallowed(where, e);
  } catch (...) {
    error(std::string(where) + ": swallowed an exception of unknown type");
  }
}

Sink setSink(Sink sink) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  std::swap(s.sink, sink);
  return sink;
}

void setQuiet(bool quiet) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.quiet = quiet;
}

void setRotation(std::int64_t maxBytes, int keep) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.maxBytes = maxBytes < 1 ? 1 : maxBytes;
  s.keep = keep < 1 ? 1 : keep;
}

}  // namespace rtl::log
