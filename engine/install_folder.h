#pragma once
// The installation folder: where the database, the web console's documents,
// the certificates, the published pages and the log live. The registry
// value InstallPath (HKEY_LOCAL_MACHINE\Software\Ombrelec\Vantorel) names
// it, with a trailing separator; Mibfill reads the same value.
//
// A first start (no InstallPath) makes one: the files of share/ are copied
// into $XDG_DATA_HOME/vantorel/ (by default ~/.local/share/vantorel/), the
// folders every part expects are made, and the folder is recorded. share/
// is looked for beside the running executable: the build copies it there
// (build/bin/share), and an installed program keeps it next to itself.
// Files already in the folder are never replaced, so a folder left by an
// earlier installation keeps its database. A share/ that lacks one of
// requiredShareFiles(), or a Mibfill missing beside the executable, makes
// no installation: nothing is made, and the start is refused.

#include <string>
#include <vector>

namespace engine {

// The registry key and value that name the installation folder.
inline constexpr const char* kVantorelKey = "\\Software\\Ombrelec\\Vantorel";
inline constexpr const char* kInstallPathValue = "InstallPath";

// share/ beside the running executable.
std::string shareFolder();
// The files a new installation takes from share/ (paths below it): the host
// model, the web console's page and pictures.
const std::vector<std::string>& requiredShareFiles();
// Those of them share lacks (or holds as no regular file).
std::vector<std::string> missingShareFiles(const std::string& share);
// $XDG_DATA_HOME/vantorel/, or $HOME/.local/share/vantorel/ (with a
// trailing separator).
std::string defaultInstallFolder();

// Makes an installation in folder: the files of share (when that folder
// exists; missing files only), then database/, web/cert/, webs/Published/
// and log/. Raises std::filesystem::filesystem_error when it cannot.
void populateInstallFolder(const std::string& share, const std::string& folder);

// The installation's database folder: mode 0700, its files 0600 (nothing
// when it does not exist). Errors are ignored: the database opens anyway.
void secureDatabaseFolder(const std::string& installFolder);

struct InstallationResult {
  // InstallPath as it now stands: "" when none is recorded and none could
  // be made, or the one recorded is not an absolute path (Failure says
  // why; the program then does not start).
  std::string InstallPath;
  // This start made the folder.
  bool Created = false;
  // Why none could be made; empty otherwise.
  std::string Failure;
};

// When the registry names no installation folder: makes the default one
// from shareFolder() and records it; without shareFolder(), with one that
// lacks a required file, or without Mibfill beside the executable, nothing
// is made (Failure names what is missing). One that is empty or relative
// is refused (Failure), never taken as the current folder. Logs nothing:
// the log file lives in the folder this decides.
InstallationResult ensureInstallation();

}  // namespace engine
