#pragma once
// Files a user names in a setting (a log to search, a page to publish, a
// sound to play, a log to append to), and the files the programs read at
// start-up (the registry hive, the database, the program log): opened
// without blocking and used only when they are regular files. A FIFO, a
// device or a folder is refused at once with a reason, so it never holds
// the engine up, and /dev/zero is never read without end. What is read is
// the file as it was at open: a file that grows meanwhile is read up to
// the size seen then.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/exceptions.h"
#include "platform/runtime/unique_fd.h"

namespace rtl {

// A file that is no regular file, or cannot be opened: the message names
// the path and the reason.
class EFileRefused : public Exception {
 public:
  using Exception::Exception;
};

struct RegularFile {
  UniqueFd fd;
  std::int64_t size = 0;  // at open
};

// A file opened only when it is a regular one: on refusal fd is invalid,
// error holds open's errno (ENOENT: there is no such file; 0 when the file
// is there but is no regular file) and reason says why, without the path
// ("No such file or directory", "a FIFO, not a regular file").
struct RegularFileOpening {
  UniqueFd fd;
  std::int64_t size = 0;  // at open
  int error = 0;
  std::string reason;
};

// Opens path with flags (as open(2) takes them; mode for O_CREAT) without
// waiting on it; the descriptor it gives blocks as usual. Never raises.
RegularFileOpening tryOpenRegularFile(const std::string& path, int flags, mode_t mode = 0644);

// Why path is no regular file ("a folder, not a regular file"); "" when it
// is one, or when there is nothing at path (a file still to be made).
std::string notRegularFile(const std::string& path);

// Opens path (a Linux path) for reading. Raises EFileRefused.
RegularFile openRegularFile(const std::string& path);

// Opens path for appending, creating it (mode 0644) when missing. Raises
// EFileRefused.
UniqueFd openRegularFileForAppend(const std::string& path);

// The whole file as it was at open. Raises EFileRefused.
std::string readRegularFile(const std::string& path);

// Replaces whatever is at path (a file left by an earlier run, a FIFO, a
// link) by a new regular file holding text, with mode; never opens what was
// there, so nothing at that name can hold the write up. Raises
// EFileRefused naming path when it cannot.
void writeNewFile(const std::string& path, std::string_view text, mode_t mode = 0644);

// Reads up to length bytes at offset, fewer only at the end of the file;
// raises EFileRefused naming path on a read error.
std::string readAt(const RegularFile& file, std::int64_t offset, std::size_t length,
                   const std::string& path);

}  // namespace rtl
