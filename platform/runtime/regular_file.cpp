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

// Opens without blocking (a FIFO without a writer, a device that waits)
// and keeps the descriptor only for a regular file.
UniqueFd openChecked(const std::string& path, int flags, std::int64_t* size) {
  UniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
  if (!fd) {
    const int err = errno;
    // Opening a FIFO without a reader for writing fails at once: say what
    // the file is rather than "no such device".
    struct stat st;
    if (err == ENXIO && ::stat(path.c_str(), &st) == 0) refuse(path, kindOf(st.st_mode));
    refuse(path, std::strerror(err));
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) refuse(path, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) refuse(path, kindOf(st.st_mode));
  if (size) *size = static_cast<std::int64_t>(st.st_size);
  return fd;
}

}  // namespace

RegularFile openRegularFile(const std::string& path) {
  RegularFile file;
  file.fd = openChecked(path, O_RDONLY, &file.size);
  return file;
}

UniqueFd openRegularFileForAppend(const std::string& path) {
  UniqueFd fd = openChecked(path, O_WRONLY | O_APPEND | O_CREAT, nullptr);
  // Appends wait for the disk as usual.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::string readAt(const RegularFile& file, std::int64_t offset, std::size_t length,
                   const std::string& path) {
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

std::string readRegularFile(const std::string& path) {
  const RegularFile file = openRegularFile(path);
  return readAt(file, 0, static_cast<std::size_t>(file.size), path);
}

}  // namespace rtl
