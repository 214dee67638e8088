/*
 * Records a program to be started at login in two places: a registry value and, for the Run kinds,
 * a desktop entry in the user's autostart folder. kitRegisterAutoExec and kitUnregisterAutoExec
 * pick the places by kind and combine the results. The value's name and the entry's file name both
 * come from valueNameOf, so a removal needs the kind and file name of the registration.
 * TkitAutoRun holds these settings and therefore removes the record before it changes one. What
 * the entry's checks and file work throw is caught in writeEntry and ends as a log line and false.
 */
#include "kits/autorun.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/registry/tregistry.h"
#include "platform/runtime/log.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/strings.h"

namespace kits {
namespace {

namespace fs = std::filesystem;

bool isServiceKind(TkitAutoExecKind kind) {
  return kind == TkitAutoExecKind::aekServiceRun || kind == TkitAutoExecKind::aekServiceRunOnce;
}

// Only these start a program at every login.
bool isRunKind(TkitAutoExecKind kind) {
  return kind == TkitAutoExecKind::aekMachineRun || kind == TkitAutoExecKind::aekUserRun;
}

// The per-user kinds go under HKEY_CURRENT_USER. The service kinds would fall to the machine root,
// but the public functions turn them away before this is reached.
reg::HKEY rootKeyOf(TkitAutoExecKind kind) {
  return kind == TkitAutoExecKind::aekUserRun || kind == TkitAutoExecKind::aekUserRunOnce
             ? reg::HKEY_CURRENT_USER
             : reg::HKEY_LOCAL_MACHINE;
}

std::string keyOf(TkitAutoExecKind kind) {
  const char* leaf = "Run";
  switch (kind) {
    case TkitAutoExecKind::aekMachineRun:
    case TkitAutoExecKind::aekUserRun:
      leaf = "Run";
      break;
    case TkitAutoExecKind::aekMachineRunOnce:
    case TkitAutoExecKind::aekUserRunOnce:
      leaf = "RunOnce";
      break;
    case TkitAutoExecKind::aekServiceRun:
      leaf = "RunServices";
      break;
    case TkitAutoExecKind::aekServiceRunOnce:
      leaf = "RunServicesOnce";
      break;
  }
  return std::string("Software\\Microsoft\\Windows\\CurrentVersion\\") + leaf;
}

// The value's name: the text after the last "\", ":" or "/".
std::string valueNameOf(std::string_view fileName) {
  std::size_t cut = fileName.find_last_of("\\:/");
  return std::string(cut == std::string_view::npos ? fileName : fileName.substr(cut + 1));
}

// Takes a ".exe" ending off in any letter case: "C:\Tools\Demo.EXE" gives "Demo". The size test
// keeps name.size() - 4 from wrapping below zero. A file named just ".exe" gives an empty name,
// for which no entry is made.
std::string programNameOf(std::string_view fileName) {
  std::string name = valueNameOf(fileName);
  if (name.size() >= 4 && rtl::SameText(std::string_view(name).substr(name.size() - 4), ".exe"))
    name.resize(name.size() - 4);
  return name;
}

// Walks the text one sequence at a time: the lead byte sets how many bytes follow and the range of
// the second one, while later ones need only the top bits 10. For example, E2 82 AC takes extra =
// 2 and moves i on by 3; C0, C1 and F5 to FF can start no sequence and fail.
bool validUtf8(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = byte(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The second byte's range rules out overlong forms, surrogates and
    // code points past U+10FFFF.
    std::size_t extra;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // The length test comes first, so a sequence cut off by the end of the text fails before
    // byte(i + 1) is read.
    if (i + extra >= text.size() || byte(i + 1) < low || byte(i + 1) > high) return false;
    for (std::size_t k = 2; k <= extra; ++k)
      if ((byte(i + k) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

// A text a desktop entry can hold as a plain string value.
void checkEntryText(std::string_view text, std::string_view what) {
  if (!validUtf8(text))
    throw EAutostartError(std::string(what) + " is not UTF-8 text: " + std::string(text));
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      throw EAutostartError(std::string(what) + " holds a control character");
}

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

std::string runningProgram() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

bool writeValue(TkitAutoExecKind kind, const std::string& fileName) {
  reg::TRegistry registry;
  registry.SetRootKey(rootKeyOf(kind));
  std::string key = keyOf(kind);
  if (!registry.OpenKey(key, true)) {
    rtl::log::warning("Start at login: Unable to open the " + key + " key");
    return false;
  }
  if (registry.WriteString(valueNameOf(fileName), fileName)) return true;
  rtl::log::warning("Start at login: the value " + valueNameOf(fileName) + " could not be written");
  return false;
}

// The key is opened without creating it, so a removal leaves no new empty key behind. A value that
// is already gone counts as removed.
bool removeValue(TkitAutoExecKind kind, const std::string& fileName) {
  reg::TRegistry registry;
  registry.SetRootKey(rootKeyOf(kind));
  if (!registry.OpenKey(keyOf(kind), false)) return false;
  std::string name = valueNameOf(fileName);
  if (!registry.ValueExists(name)) return true;
  return registry.DeleteValue(name);
}

bool writeEntry(const std::string& fileName) {
  std::string path = AutostartEntryPath(fileName);
  // A name such as "C:\Tools\" has no file part, so there is no entry to write, and that is no
  // failure.
  if (path.empty()) return true;
  try {
    std::string name = programNameOf(fileName);
    // The name and the path are both checked before a folder or file is made, so a refused program
    // leaves nothing on disk. The name needs no escaping, since valueNameOf cut it after the last
    // backslash.
    checkEntryText(name, "The program name");
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + name +
                       "\nExec=" + DesktopExecValue(rtl::mapProgramPath(fileName)) +
                       "\nTerminal=false\n";
    fs::create_directories(AutostartFolder());
    // Written beside it and renamed over it: a session starting now reads
    // the old entry or the new one, never half of one.
    std::string temp = path + ".tmp" + std::to_string(getpid());
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << text;
      // Closed before the test, so that an error in flushing the buffered text shows too;
      // otherwise a short file could be renamed over a good entry.
      out.close();
      if (!out) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw EAutostartError("cannot write " + temp);
      }
    }
    fs::rename(temp, path);
    return true;
  } catch (const std::exception& e) {
    rtl::log::warning("Start at login: no autostart entry for " + fileName + ": " + e.what());
    return false;
  }
}

bool removeEntry(const std::string& fileName) {
  std::string path = AutostartEntryPath(fileName);
  if (path.empty()) return true;
  std::error_code ec;
  // A file that does not exist sets no error code here, so an entry that was never written counts
  // as removed.
  fs::remove(path, ec);
  if (!ec) return true;
  rtl::log::warning("Start at login: cannot remove " + path + ": " + ec.message());
  return false;
}

}  // namespace

std::string AutostartFolder() {
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the base
  // directory rules say.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
    return std::string(config) + "/autostart";
  return homeFolder() + "/.config/autostart";
}

std::string AutostartEntryPath(std::string_view fileName) {
  std::string name = programNameOf(fileName);
  if (name.empty()) return {};
  return AutostartFolder() + "/" + name + ".desktop";
}

std::string DesktopExecValue(std::string_view program) {
  if (program.empty()) throw EAutostartError("The program path is empty");
  checkEntryText(program, "The program path");
  if (program.find('=') != std::string_view::npos)
    throw EAutostartError("The program path holds \"=\", which an Exec line cannot name: " +
                          std::string(program));
  // The characters that make an argument need quotes, and within quotes
  // those that take a backslash.
  constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  constexpr std::string_view escapedInQuotes = "\"`$\\";
  bool quote = program.find_first_of(reserved) != std::string_view::npos;
  std::string argument;
  if (quote) argument += '"';
  for (char c : program) {
    if (quote && escapedInQuotes.find(c) != std::string_view::npos) argument += '\\';
    argument += c;
  }
  if (quote) argument += '"';
  // Then the field codes (a literal "%" is "%%") and the string escapes of
  // the file itself (a backslash is "\\"), in that order.
  std::string value;
  // A backslash added above is doubled here: the path /opt/my $x becomes the argument "/opt/my
  // \$x" and then the value "/opt/my \\$x". A backslash in the path itself ends as four.
  for (char c : argument) {
    if (c == '%')
      value += "%%";
    else if (c == '\\')
      value += "\\\\";
    else
      value += c;
  }
  return value;
}

bool kitRegisterAutoExec(TkitAutoExecKind kind, const std::string& fileName) {
  if (isServiceKind(kind)) return false;
  bool done = writeValue(kind, fileName);
  // The call stands before "&& done" so that the entry is written even when the registry value
  // failed.
  if (isRunKind(kind)) done = writeEntry(fileName) && done;
  return done;
}

bool kitUnregisterAutoExec(TkitAutoExecKind kind, const std::string& fileName) {
  if (isServiceKind(kind)) return false;
  bool done = removeValue(kind, fileName);
  if (isRunKind(kind)) done = removeEntry(fileName) && done;
  return done;
}

// ---- the component --------------------------------------------------------

const vcl::TClassInfo& TkitAutoRun::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TkitAutoRun>("TkitAutoRun", &TkitComponent::StaticClass())
          .Property("AutoRun", &TkitAutoRun::AutoRun, &TkitAutoRun::SetAutoRun)
          .Property("FileName", &TkitAutoRun::FileName, &TkitAutoRun::SetFileName)
          .Property("Kind", &TkitAutoRun::Kind, &TkitAutoRun::SetKind)
          .Build();
  return info;
}

TkitAutoRun::TkitAutoRun(vcl::TComponent* owner) : TkitComponent(owner) {
  // When designing, the running program is the designer, so the name stays empty. Nothing is
  // registered yet; that waits for Loaded or a setter.
  if (!IsDesigning()) fileName_ = runningProgram();
}

void TkitAutoRun::SetAutoRun(bool autoRun) {
  if (autoRun == autoRun_) return;
  UnRegister();
  autoRun_ = autoRun;
  Register();
}

void TkitAutoRun::SetFileName(const std::string& fileName) {
  if (fileName == fileName_) return;
  // UnRegister reads fileName_, so it must run while the old name is still there; called later, it
  // would leave the old value and entry behind.
  UnRegister();
  fileName_ = fileName;
  Register();
}

void TkitAutoRun::SetKind(TkitAutoExecKind kind) {
  if (kind == kind_) return;
  UnRegister();
  kind_ = kind;
  Register();
}

void TkitAutoRun::Register() {
  if (IsDesigning()) return;
  UnRegister();
  if (autoRun_) kitRegisterAutoExec(kind_, fileName_);
}

void TkitAutoRun::UnRegister() {
  if (IsDesigning()) return;
  kitUnregisterAutoExec(kind_, fileName_);
}

void TkitAutoRun::Loaded() {
  TkitComponent::Loaded();
  Register();
}

}  // namespace kits
