#pragma once
// The program log: one line per event, to standard error and, once opened,
// to <installFolder>/log/<program>.log (kelbrook.log, mibfill.log).
//
// Line format: "yyyy-mm-dd hh:nn:ss.zzz [pid] LEVEL text", local time, pid
// the writing process's id, LEVEL one of INFO, WARNING, ERROR. Line breaks and other control characters (tab
// excepted) in the text are written as \r, \n and \xNN, so one event is always
// one line and text taken from the network cannot forge further lines.
//
// The file is rotated by size: when a line would take it past the limit
// (5 MiB by default) it becomes <program>.log.1, the older copies move up and
// the oldest beyond the kept number (3 by default) is dropped.
//
// Every call is thread-safe and writes whole lines. No call throws: a log
// file that cannot be opened or written leaves standard error alone, and
// that is said once in the log itself.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace rtl::log {

enum class Level { Info, Warning, Error };

// Starts writing to <installFolder>/log/<program>.log, creating the folder.
// program may be given as "Kelbrook", "Mibfill.exe" or a full path: the file
// is named after its file part in lower case, without ".exe". An open log is
// closed first. An empty installFolder means the current folder.
void open(std::string_view program, const std::string& installFolder);
// Stops writing to the file; later lines go to standard error only.
void close();
// The file being written, empty when none is.
std::string filePath();

void write(Level level, std::string_view text);
void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);

// An exception caught and not passed on: logs where it was caught, its type
// and its message as an error.
void swallowed(std::string_view where, const std::exception& e);
// The same from inside any catch block (catch (...) included).
void swallowed(std::string_view where);

// Receives every line as written (without its line end), while the log's
// lock is held: a sink must not log. Returns the sink it replaces; an empty
// function removes it.
using Sink = std::function<void(Level level, const std::string& line)>;
Sink setSink(Sink sink);

// Quiet: nothing goes to standard error (tests).
void setQuiet(bool quiet);

// Rotation limits: maxBytes per file (at least 1), keep rotated copies (at
// least 1). Applies from the next line.
void setRotation(std::int64_t maxBytes, int keep);

}  // namespace rtl::log
