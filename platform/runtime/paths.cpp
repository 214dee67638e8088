/*
 * Turns Windows-shaped path text into Linux paths and locates the known programs beside the
 * running executable. mapWindowsPath first picks a root, from the drive map, the Linux root or
 * baseFolder, then walks the remaining components and corrects their letter case from the
 * directory listings. mapProgramPath sends a known program name to findProgram and a text with a
 * folder to mapWindowsPath, and returns a bare name unchanged. The drive map is the one piece of
 * changeable shared state: readers copy out of it under a shared lock, setDriveMap replaces it
 * under an exclusive one.
 */
#include "platform/runtime/paths.h"
#include "platform/runtime/strings.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <system_error>

namespace rtl {

namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

char asciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && SameText(text.substr(text.size() - tail.size()), tail);
}

// A static inside the function is built on first use, so code running during another file's static
// initialisation can already map paths.
std::shared_mutex& driveMapMutex() {
  static std::shared_mutex mutex;
  return mutex;
}

DriveMap& driveMapStorage() {
  static DriveMap map{{'C', "/"}};
  return map;
}

std::string joinPath(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The entry of folder named like name but for ASCII case; the smallest such
// name when several exist, so the choice does not depend on directory order.
std::optional<std::string> findIgnoringCase(const std::string& folder, std::string_view name) {
  // An empty folder stands for the current one, matching joinPath, which then gives a bare
  // relative name.
  DirHandle dir(opendir(folder.empty() ? "." : folder.c_str()));
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = readdir(dir.get())) {
    std::string_view candidate(entry->d_name);
    if (SameText(candidate, name) && (!best || candidate < *best)) {
      best = std::string(candidate);
    }
  }
  return best;
}

// lstat does not follow links, so a dangling link counts as present and keeps its spelling.
bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// stat follows links, so a link to a program file is accepted.
bool isRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string folderOfDrive(char letter, std::string_view text) {
  std::shared_lock lock(driveMapMutex());
  const DriveMap& map = driveMapStorage();
  auto it = map.find(asciiUpper(letter));
  if (it == map.end()) {
    throw EPathError("No folder stands for the drive " + std::string(1, asciiUpper(letter)) +
                     ": of \"" + std::string(text) + "\".");
  }
  // The text is copied while the lock is still held; a reference could dangle once setDriveMap
  // replaces the map.
  return it->second;
}

constexpr std::array<std::string_view, 2> kOwnPrograms{"Kelbrook", "Mibfill"};

// The program name in name ("C:\x\MIBFILL.EXE" -> "Mibfill"), or empty.
std::string ownProgramName(std::string_view name) {
  std::string file = ExtractFileName(name);
  std::string_view stem(file);
  if (endsWithIgnoringCase(stem, ".exe")) stem.remove_suffix(4);
  for (std::string_view program : kOwnPrograms) {
    if (SameText(stem, program)) return std::string(program);
  }
  return {};
}

constexpr std::string_view kFolderDelimiters = "\\/:";

}  // namespace

void setDriveMap(const DriveMap& map) {
  DriveMap normalised;
  // Iteration is in character order, upper case first, so when both 'C' and 'c' are given the
  // folder of 'c' wins.
  for (const auto& [letter, folder] : map) normalised[asciiUpper(letter)] = folder;
  std::unique_lock lock(driveMapMutex());
  driveMapStorage() = std::move(normalised);
}

DriveMap driveMap() {
  std::shared_lock lock(driveMapMutex());
  return driveMapStorage();
}

std::string mapWindowsPath(std::string_view text, std::string_view baseFolder) {
  if (text.empty()) return std::string(baseFolder);

  std::string root;
  std::string_view rest;
  // Must come before the single-separator tests below, which would take "//host" for an absolute
  // Linux path.
  if (text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1])) {
    throw EPathError("The network path \"" + std::string(text) +
                     "\" cannot be reached as a file on this computer.");
  } else if (text.size() >= 2 && text[1] == ':' &&
             ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    root = folderOfDrive(text[0], text);
    rest = text.substr(2);
  } else if (text[0] == '/') {
    root = "/";
    rest = text.substr(1);
  } else if (text[0] == '\\') {
    root = folderOfDrive('C', text);
    rest = text.substr(1);
  } else {
    root = std::string(baseFolder);
    rest = text;
  }

  const bool trailingSeparator = !rest.empty() && isSeparator(rest.back());
  std::string result = root;
  bool matching = true;
  size_t pos = 0;
  // With the default map, and only /logs on disk, "C:\Logs\New\a.txt" starts from "/": Logs
  // becomes logs, New is not found and clears matching, and the rest is appended as typed, giving
  // /logs/New/a.txt.
  while (pos < rest.size()) {
    if (isSeparator(rest[pos])) {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    std::string_view component = rest.substr(pos, end - pos);
    pos = end;

    std::string spelled(component);
    if (matching && component != "." && component != "..") {
      if (!exists(joinPath(result, component))) {
        if (auto found = findIgnoringCase(result, component)) {
          spelled = *found;
        } else {
          // Nothing below a missing folder can exist either.
          matching = false;
        }
      }
    }
    result = joinPath(result, spelled);
  }
  // For "C:\" under the default map the result is already "/", so no second slash is added.
  if (trailingSeparator && (result.empty() || result.back() != '/')) result += '/';
  return result;
}

std::string executableFolder() {
  // Worked out once and kept. If the link cannot be read, the made-up file name gives parent_path
  // something to strip, leaving the current folder.
  static const std::string folder = [] {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::current_path(ec) / "program";
    return exe.parent_path().string();
  }();
  return folder;
}

bool isOwnProgram(std::string_view name) {
  return !ownProgramName(name).empty();
}

std::optional<std::string> findProgram(std::string_view name) {
  return findProgram(name, executableFolder());
}

std::optional<std::string> findProgram(std::string_view name, const std::string& folder) {
  const std::string program = ownProgramName(name);
  if (program.empty()) return std::nullopt;
  // The name without ".exe" is how our programs are built here; the ".exe"
  // form is accepted for an installation copied from elsewhere.
  for (const std::string& candidate : {program, program + ".exe"}) {
    std::string path = joinPath(folder, candidate);
    if (isRegularFile(path)) return path;
    if (auto found = findIgnoringCase(folder, candidate)) {
      path = joinPath(folder, *found);
      // A folder of the matching name is passed over and the next candidate tried.
      if (isRegularFile(path)) return path;
    }
  }
  return std::nullopt;
}

std::string mapProgramPath(std::string_view text, std::string_view baseFolder) {
  const std::string program = ownProgramName(text);
  if (!program.empty()) {
    if (auto found = findProgram(program)) return *found;
    // With no such file found, "D:\old\MIBFILL.EXE" becomes Mibfill in the executable's folder, in
    // the spelling of kOwnPrograms.
    return joinPath(executableFolder(), program);
  }
  if (text.find_first_of(kFolderDelimiters) == std::string_view::npos) return std::string(text);
  return mapWindowsPath(text, baseFolder);
}

std::string ExtractFilePath(std::string_view fileName) {
  size_t pos = fileName.find_last_of(kFolderDelimiters);
  if (pos == std::string_view::npos) return {};
  return std::string(fileName.substr(0, pos + 1));
}

std::string ExtractFileName(std::string_view fileName) {
  size_t pos = fileName.find_last_of(kFolderDelimiters);
  if (pos == std::string_view::npos) return std::string(fileName);
  return std::string(fileName.substr(pos + 1));
}

std::string ExtractFileExt(std::string_view fileName) {
  // Searching for the dot and the folder delimiters together keeps a dot in a folder name from
  // being taken: in "v1.2\readme" the last hit is the backslash, so the result is empty.
  size_t pos = fileName.find_last_of(".\\/:");
  if (pos == std::string_view::npos || fileName[pos] != '.') return {};
  return std::string(fileName.substr(pos));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
  size_t pos = fileName.find_last_of(".\\/:");
  // Without an extension the cut falls at the end, so the new one is appended.
  if (pos == std::string_view::npos || fileName[pos] != '.') pos = fileName.size();
  return std::string(fileName.substr(0, pos)) + std::string(extension);
}

std::string IncludeTrailingBackslash(std::string_view folder) {
  if (folder.empty() || isSeparator(folder.back())) return std::string(folder);
  return std::string(folder) + "\\";
}

}  // namespace rtl
