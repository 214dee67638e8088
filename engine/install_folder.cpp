#include "engine/install_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/registry/tregistry.h"
#include "platform/runtime/paths.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string withSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool recordInstallPath(const std::string& installPath) {
  reg::TRegistry registry;
  registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
  return registry.OpenKey(kVantorelKey, true) &&
         registry.WriteString(kInstallPathValue, installPath);
}

// Whether the registry holds an InstallPath (an empty one counts: it is
// refused by the caller, not replaced).
bool installPathRecorded(std::string& value) {
  reg::TRegistry registry(reg::KEY_READ);
  registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
  if (!registry.OpenKeyReadOnly(kVantorelKey) || !registry.ValueExists(kInstallPathValue))
    return false;
  value = registry.ReadString(kInstallPathValue);
  return true;
}

}  // namespace

const std::vector<std::string>& requiredShareFiles() {
  static const std::vector<std::string> files = {"winhost.json",
                                                 "web/index.html",
                                                 "web/images/about.gif",
                                                 "web/images/cross.gif",
                                                 "web/images/leftarrow.gif",
                                                 "web/images/ombrelec.gif",
                                                 "web/images/refresh.gif",
                                                 "web/images/return.gif",
                                                 "web/images/spanner.gif",
                                                 "web/images/spanneron.gif",
                                                 "web/images/start.gif",
                                                 "web/images/stop.gif",
                                                 "web/images/tick.gif"};
  return files;
}

std::vector<std::string> missingShareFiles(const std::string& share) {
  std::vector<std::string> missing;
  for (const std::string& file : requiredShareFiles()) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(share) / file, ec)) missing.push_back(file);
  }
  return missing;
}

std::string shareFolder() {
  return rtl::executableFolder() + "/share";
}

std::string defaultInstallFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return withSeparator(data) + "vantorel/";
  const char* home = std::getenv("HOME");
  return withSeparator(home && *home ? home : "/tmp") + ".local/share/vantorel/";
}

void populateInstallFolder(const std::string& share, const std::string& folder) {
  const fs::path target(folder);
  fs::create_directories(target);
  std::error_code ec;
  if (fs::is_directory(share, ec)) {
    // Missing files only: a database or a page the user changed stays.
    fs::copy(share, target, fs::copy_options::recursive | fs::copy_options::skip_existing);
  }
  for (const char* sub : {"database", "web/cert", "webs/Published", "log"})
    fs::create_directories(target / sub);
  secureDatabaseFolder(folder);
}

void secureDatabaseFolder(const std::string& installFolder) {
  // The database holds the credentials table ("Connect As"): the folder and
  // its files are for the owner only, also in an older installation.
  const fs::path database = fs::path(rtl::mapWindowsPath(installFolder)) / "database";
  std::error_code ec;
  if (!fs::is_directory(database, ec)) return;
  fs::permissions(database, fs::perms::owner_all, fs::perm_options::replace, ec);
  for (const auto& entry : fs::directory_iterator(database, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const fs::perms mode = entry.status(ec).permissions();
    if ((mode & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
      fs::permissions(entry.path(), mode & fs::perms::owner_all, fs::perm_options::replace, ec);
  }
}

InstallationResult ensureInstallation() {
  InstallationResult result;
  if (installPathRecorded(result.InstallPath)) {
    // Never the current folder: a program started from elsewhere would make
    // and monitor a second database there.
    const std::string folder =
        result.InstallPath.empty() ? std::string() : rtl::mapWindowsPath(result.InstallPath);
    if (folder.empty() || folder.front() != '/') {
      result.Failure = "The registry value " + std::string(kInstallPathValue) +
                       " (HKEY_LOCAL_MACHINE" + kVantorelKey + ") is \"" + result.InstallPath +
                       "\", not an absolute folder; give the installation folder's full path";
      result.InstallPath.clear();
      return result;
    }
    secureDatabaseFolder(folder);
    return result;
  }
  const std::string folder = defaultInstallFolder();
  // Without share/ the installation would have no web pages and no host
  // model, and no later start would ever fill it: nothing is made.
  const std::string share = shareFolder();
  std::error_code ec;
  if (!fs::is_directory(share, ec)) {
    result.Failure = "Cannot make the installation folder \"" + folder + "\": the share folder \"" +
                     share + "\" is missing beside the executable";
    return result;
  }
  // Nor from a share/ that lacks part of it, nor without the filler the
  // first run starts: the first-run mark would be spent on an installation
  // that no later start completes.
  if (const std::vector<std::string> missing = missingShareFiles(share); !missing.empty()) {
    std::string list;
    for (const std::string& file : missing) list += (list.empty() ? "" : ", ") + file;
    result.Failure = "Cannot make the installation folder \"" + folder + "\": the share folder \"" +
                     share + "\" lacks " + list;
    return result;
  }
  if (!rtl::findProgram("Mibfill")) {
    result.Failure = "Cannot make the installation folder \"" + folder +
                     "\": Mibfill is missing beside the executable in \"" +
                     rtl::executableFolder() + "\"";
    return result;
  }
  try {
    populateInstallFolder(share, folder);
  } catch (const std::exception& e) {
    result.Failure = "Cannot make the installation folder \"" + folder + "\": " + e.what();
    return result;
  }
  if (!recordInstallPath(folder)) {
    result.Failure = "Cannot record the installation folder \"" + folder + "\" in the registry";
    return result;
  }
  result.InstallPath = folder;
  result.Created = true;
  return result;
}

}  // namespace engine
