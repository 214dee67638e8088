#pragma once
// What the items manager's Log File tab shows of a file: its lines, as a
// user reads them in a text viewer. Only a regular file of at most
// kLogViewMaxBytes is read, opened without blocking, so a FIFO, a device or
// a huge file never holds up or exhausts the console.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace console {

inline constexpr std::int64_t kLogViewMaxBytes = std::int64_t{64} << 20;

// The lines of bytes: LF, CR LF and a lone CR each end a line, and a last
// line without an end is a line too. A NUL shows as a space; a line that is
// not UTF-8 is taken as Windows-1252, so every line is well-formed UTF-8.
std::vector<std::string> logViewLines(std::string_view bytes);

// The lines of the file at path (a path of this computer). A file that is
// no regular file, cannot be read or is larger than kLogViewMaxBytes raises
// rtl::EFileRefused with a message that names it and says why.
std::vector<std::string> loadLogView(const std::string& path);

}  // namespace console
