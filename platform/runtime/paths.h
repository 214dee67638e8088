#pragma once
// Windows-shaped paths on a Linux file system.
//
// Stored data (settings, notification actions, monitoring items, the
// installation folder) holds paths as a Windows user typed them:
// "C:\logs", "database\", "Web\index.html", "Mibfill.exe". Every such text
// goes through mapWindowsPath (or mapProgramPath for a program to start)
// before it reaches the file system, so the case-insensitive, drive-lettered
// world the users know keeps working here.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/exceptions.h"

namespace rtl {

// A path that names no place on this computer: a network (UNC) path, or a
// drive letter that the drive map does not know.
class EPathError : public Exception {
 public:
  using Exception::Exception;
};

// Drive letter (upper case) -> folder that stands for the root of that drive.
using DriveMap = std::map<char, std::string>;

// Replaces the process-wide drive map (default: C: -> "/"). Letters may be
// given in either case. Thread-safe.
void setDriveMap(const DriveMap& map);
DriveMap driveMap();

// Maps a Windows-shaped path to a Linux one:
// - "\" and "/" both separate; repeated separators count as one; a trailing
//   separator is kept ("database\" -> ".../database/").
// - "X:\..." (and "X:..." which means the same here, every drive's current
//   folder being its root) goes through the drive map; an unknown letter
//   throws EPathError.
// - "\..." is the root of drive C:, the current drive of every program here.
// - "/..." is an absolute Linux path (our own installation folder is stored
//   that way).
// - "\\host\share\..." (or "//...") throws EPathError: network shares are not
//   reachable as files here, and callers that support them must handle them
//   before calling this.
// - Anything else is relative to baseFolder (the current folder when empty).
// - Each component is matched against what exists on disk: an exact match
//   wins, else a match ignoring ASCII letter case (the smallest name when
//   several differ only by case). From the first component that does not
//   exist on, the rest keep their given spelling so new files can be made.
// - "." and ".." stay as they are and are resolved by the file system;
//   keeping a path inside a folder is the caller's business.
// baseFolder is a Linux path used as it stands. An empty text gives
// baseFolder.
std::string mapWindowsPath(std::string_view text, std::string_view baseFolder = {});

// The folder of the running executable, without a trailing separator.
std::string executableFolder();

// True when the file part of name, without a ".exe" ending, names one of our
// programs (Kelbrook, Mibfill), in any letter case.
bool isOwnProgram(std::string_view name);

// One of our programs in the folder of the running executable (or in folder):
// the file whose name equals the program name, with or without ".exe",
// ignoring case. nullopt when name is not one of our programs or no such file
// is there. Any folder in front of name is ignored: our programs always run
// from beside each other, wherever the stored data says they are.
std::optional<std::string> findProgram(std::string_view name);
std::optional<std::string> findProgram(std::string_view name, const std::string& folder);

// The program file to start for a program name from stored data: one of our
// programs beside the running executable (its expected path there when it is
// missing, so the start fails naming it); a text with a folder or drive
// through mapWindowsPath; a bare name as it stands, to be searched on PATH.
std::string mapProgramPath(std::string_view text, std::string_view baseFolder = {});

// File-name helpers on Windows-shaped text, before mapping. "\", "/" and the
// drive colon all end a folder part.
// "C:\a\b.txt" -> "C:\a\"
std::string ExtractFilePath(std::string_view fileName);
// "C:\a\b.txt" -> "b.txt"
std::string ExtractFileName(std::string_view fileName);
// "C:\a\b.txt" -> ".txt"; "" when the file part has no dot.
std::string ExtractFileExt(std::string_view fileName);
// Replaces (or adds) the extension; ext includes its dot.
std::string ChangeFileExt(std::string_view fileName, std::string_view extension);
// Appends "\" unless the text already ends with a separator. An empty text
// stays empty: an unset folder means the current folder, never a drive root.
std::string IncludeTrailingBackslash(std::string_view folder);

}  // namespace rtl
