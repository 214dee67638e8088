#pragma once
// Files a user names in a setting (a log to search, a page to publish, a
// sound to play, a log to append to): opened without blocking and used only
// when they are regular files. A FIFO, a device or a folder is refused at
// once with a reason, so it never holds the engine up, and /dev/zero is
// never read without end. What is read is the file as it was at open: a
// file that grows meanwhile is read up to the size seen then.

#include <cstdint>
#include <string>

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

// Opens path (a Linux path) for reading. Raises EFileRefused.
RegularFile openRegularFile(const std::string& path);

// Opens path for appending, creating it (mode 0644) when missing. Raises
// EFileRefused.
UniqueFd openRegularFileForAppend(const std::string& path);

// The whole file as it was at open. Raises EFileRefused.
std::string readRegularFile(const std::string& path);

// Reads up to length bytes at offset, fewer only at the end of the file;
// raises EFileRefused naming path on a read error.
std::string readAt(const RegularFile& file, std::int64_t offset, std::size_t length,
                   const std::string& path);

}  // namespace rtl
