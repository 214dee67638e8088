/*
 * Opens, reads and replaces files while making sure that only regular ones are used.
 * tryOpenRegularFile does the checking and reports refusals as values; openChecked turns them into
 * EFileRefused for the reading and appending functions. The type is checked on the open
 * descriptor, not on the path, so the file cannot be exchanged between check and use. writeNewFile
 * goes another way: it removes the old name and creates the file itself.
 */
#include "platform/runtime/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rtl {

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& reason) {
  throw EFileRefused("\"" + path + "\": " + reason);
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder, not a regular file";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}

UniqueFd openChecked(const std::string& path, int flags, std::int64_t* size) {
  RegularFileOpening opening = tryOpenRegularFile(path, flags);
  if (!opening.fd) refuse(path, opening.reason);
  if (size) *size = opening.size;
  return std::move(opening.fd);
}

}  // namespace

RegularFileOpening tryOpenRegularFile(const std::string& path, int flags, mode_t mode) {
  RegularFileOpening opening;
  auto refused = [&](int error, std::string reason) {
    opening.fd.reset();
    opening.error = error;
    opening.reason = std::move(reason);
    return std::move(opening);
  };
  // Without O_NONBLOCK, opening a FIFO waits for its other end and a
  // device may wait for whatever it serves.
  UniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
  if (!fd) {
    const int err = errno;
    // Opening a FIFO without a reader, or a folder, for writing fails at
    // once: say what the file is rather than "no such device".
    struct stat st;
    if ((err == ENXIO || err == EISDIR) && ::stat(path.c_str(), &st) == 0)
      return refused(0, kindOf(st.st_mode));
    return refused(err, std::strerror(err));
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return refused(errno, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return refused(0, kindOf(st.st_mode));
  // Reads and writes of a regular file wait for the disk as usual.
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status >= 0) ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
  opening.fd = std::move(fd);
  opening.size = static_cast<std::int64_t>(st.st_size);
  return opening;
}

std::string notRegularFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::string();
  return kindOf(st.st_mode);
}

RegularFile openRegularFile(const std::string& path) {
  RegularFile file;
  file.fd = openChecked(path, O_RDONLY, &file.size);
  return file;
}

UniqueFd openRegularFileForAppend(const std::string& path) {
  return openChecked(path, O_WRONLY | O_APPEND | O_CREAT, nullptr);
}

std::string readAt(const RegularFile& file, std::int64_t offset, std::size_t length,
                   const std::string& path) {
  // The buffer is sized for the whole request and cut to what arrived: asking for 100 bytes from
  // offset 0 of a file that now ends at 60 returns 60. pread takes its own offset, so calls do not
  // move a shared position.
  std::string out(length, '\0');
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(file.fd.get(), out.data() + done, length - done,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      refuse(path, std::strerror(errno));
    }
    if (n == 0) break;  // shorter now than at open
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return out;
}

void writeNewFile(const std::string& path, std::string_view text, mode_t mode) {
  // unlink removes a link itself, not its target. A folder gives EISDIR or EPERM here; that is let
  // through, and the exclusive open below then reports it.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != EISDIR && errno != EPERM)
    refuse(path, std::strerror(errno));
  // O_EXCL fails if anything has appeared at the name since the unlink, so only a file made here
  // is written.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) refuse(path, std::strerror(errno));
  // A file cut short (a full disk) is not left behind.
  auto fail = [&](int err) {
    // err is passed by value because closing and unlinking may change errno. refuse throws, so the
    // caller of fail does not go on.
    fd.reset();
    ::unlink(path.c_str());
    refuse(path, std::strerror(err));
  };
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    done += static_cast<std::size_t>(n);
  }
  // release gives up ownership before close, so the destructor does not close the number again.
  // The result is checked because some file systems report a failed write only at close.
  if (::close(fd.release()) != 0) fail(errno);
}

std::string readRegularFile(const std::string& path) {
  const RegularFile file = openRegularFile(path);
  return readAt(file, 0, static_cast<std::size_t>(file.size), path);
}

}  // namespace rtl
