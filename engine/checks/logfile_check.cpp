// LogFile: Def1 is a text file as the engine's computer sees it (a Windows
// path, mapped), Def2 a text whose presence, letter case counting, raises
// the alert.

#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/check_dispatch.h"
#include "engine/checks/windows_components.h"
#include "engine/monitoring_host.h"
#include "engine/monitoring_pass.h"
#include "platform/runtime/paths.h"

namespace engine {

namespace {

bool loadFile(const std::string& windowsPath, vcl::TStringList& into) {
  try {
    const std::string path = rtl::mapWindowsPath(windowsPath);
    if (std::filesystem::is_directory(path)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return false;
    into.SetText(text.str());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void logFileCheck(CheckContext& context) {
  const MonitoringItem& item = context.Item();
  context.Host().SetStatusText(checkStatusText(item.serverDomainName, "Log File: " + item.def[0]));
  vcl::TStringList& memo = context.Components().Memo1;
  memo.Clear();
  if (!loadFile(item.def[0], memo)) {
    context.RaiseAlert("Log File", "Unable to open log file " + item.def[0]);
    return;
  }
  // An empty text is found nowhere, as a search for nothing finds nothing.
  if (!item.def[1].empty() && memo.Text().find(item.def[1]) != std::string::npos)
    context.RaiseAlert("Log File", item.def[1] + " found in log file");
}

}  // namespace

ENGINE_REGISTER_CHECK(logfile, "LogFile", logFileCheck)

}  // namespace engine
