// LogFile: Def1 is a text file as the engine's computer sees it (a Windows
// path, mapped), Def2 a text whose presence, letter case counting, raises
// the alert.
//
// Only a regular file is read, opened without blocking: a FIFO, a device or
// a folder is "unable to open" at once. The file is searched as it was at
// open, in chunks of logFileChunkBytes that overlap by the text's length
// less one, so a match across a chunk border is found and the memory used
// stays the same whatever the file's size.

#include <algorithm>
#include <exception>

#include "engine/check_dispatch.h"
#include "engine/checks/windows_components.h"
#include "engine/monitoring_host.h"
#include "engine/monitoring_pass.h"
#include "platform/runtime/log.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/regular_file.h"

namespace engine {

std::atomic<std::size_t> logFileChunkBytes{kLogFileChunkBytes};

namespace {

bool fileHolds(const rtl::RegularFile& file, const std::string& path, const std::string& text) {
  const std::size_t chunk = std::max(logFileChunkBytes.load(), text.size());
  std::string carried;  // the end of the previous chunk a match may start in
  for (std::int64_t offset = 0; offset < file.size;) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::int64_t>(chunk, file.size - offset));
    std::string piece = rtl::readAt(file, offset, wanted, path);
    if (piece.empty()) break;  // the file shrank meanwhile
    offset += static_cast<std::int64_t>(piece.size());
    piece.insert(0, carried);
    if (piece.find(text) != std::string::npos) return true;
    const std::size_t keep = std::min(piece.size(), text.size() - 1);
    carried.assign(piece, piece.size() - keep, keep);
  }
  return false;
}

void logFileCheck(CheckContext& context) {
  const MonitoringItem& item = context.Item();
  context.Host().SetStatusText(checkStatusText(item.serverDomainName, "Log File: " + item.def[0]));
  context.Components().Memo1.Clear();
  rtl::RegularFile file;
  std::string path;
  try {
    path = rtl::mapWindowsPath(item.def[0]);
    file = rtl::openRegularFile(path);
  } catch (const std::exception& e) {
    rtl::log::warning("LogFile check of " + item.serverDomainName + ": " + e.what());
    context.RaiseAlert("Log File", "Unable to open log file " + item.def[0]);
    return;
  }
  // An empty text is found nowhere, as a search for nothing finds nothing.
  if (!item.def[1].empty() && fileHolds(file, path, item.def[1]))
    context.RaiseAlert("Log File", item.def[1] + " found in log file");
}

}  // namespace

ENGINE_REGISTER_CHECK(logfile, "LogFile", logFileCheck)

}  // namespace engine
