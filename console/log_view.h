#pragma once
// What the items manager's Log File tab shows of a file: its lines, as a
// user reads them in a text viewer. Only a regular file of at most
// kLogViewMaxBytes is read, opened without blocking, so a FIFO, a device or
// a huge file never holds up or exhausts the console. Of a long file only
// its end is shown (the newest entries of a log), at most
// kLogViewMaxLines lines and kLogViewMaxShownBytes bytes (each line cut at
// kLogViewMaxLineBytes), after a first
// line that says how many lines were left out; the file is read in pieces,
// so the console never holds more of it than it shows.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

inline constexpr std::int64_t kLogViewMaxBytes = std::int64_t{64} << 20;
inline constexpr std::int64_t kLogViewMaxLines = 10000;
inline constexpr std::int64_t kLogViewMaxShownBytes = std::int64_t{2} << 20;
// A longer line shows its beginning and " [...]".
inline constexpr std::int64_t kLogViewMaxLineBytes = 4096;

// The first line of a view that leaves out the file's first `lines` lines,
// or (when it ends inside a line) its first `bytes` bytes.
std::string logViewDroppedLine(std::int64_t lines, std::int64_t bytes);

// The lines of bytes: LF, CR LF and a lone CR each end a line, and a last
// line without an end is a line too. A NUL shows as a space; a line that is
// not UTF-8 is taken as Windows-1252, so every line is well-formed UTF-8.
std::vector<std::string> logViewLines(std::string_view bytes);

// A line of bytes (no line end) as the view shows it: as logViewLines
// makes it, and longer than kLogViewMaxLineBytes cut there (not inside a
// character) with " [...]" after it. Of a long line only the part kept is
// looked at.
std::string logViewShownLine(std::string_view raw);

// The first lines of bytes as the view shows them (logViewShownLine), at
// most maxLines lines taken from the first maxBytes bytes: a line that
// limit falls in ends there (not inside a character). What follows is
// counted, not converted.
struct LogViewLead {
  std::vector<std::string> lines;
  std::int64_t shownBytes = 0;  // of bytes, the part the lines come from
  std::int64_t linesLeft = 0;   // lines after that part (the rest of a cut one counts)
};
LogViewLead logViewLeadingLines(std::string_view bytes, std::int64_t maxLines,
                                std::int64_t maxBytes);
// The same, each line handed to take as it is made and none kept (the
// lead it returns has no lines): megabytes of lines need not be held twice.
LogViewLead logViewEachLeadingLine(std::string_view bytes, std::int64_t maxLines,
                                   std::int64_t maxBytes,
                                   const std::function<void(std::string line)>& take);

// The lines of the file at path (a path of this computer), its end only
// when it is long (see above). A file that is
// no regular file, cannot be read or is larger than kLogViewMaxBytes raises
// rtl::EFileRefused with a message that names it and says why.
std::vector<std::string> loadLogView(const std::string& path);

}  // namespace console
