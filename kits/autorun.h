#pragma once
// Starting a program at login (TkitAutoRun).
//
// The record is the registry value that started programs with Windows: under
// Software\Microsoft\Windows\CurrentVersion\<key of the kind>, named after
// the program file (the text after its last "\", ":" or "/"), holding the
// file name as given. What actually starts the program here is an XDG
// autostart entry written and removed beside the value, for the Run kinds
// (machine and user alike: both go to the user's autostart folder, which
// needs no privileges):
//   $XDG_CONFIG_HOME/autostart/<program>.desktop   (default ~/.config/autostart)
// where <program> is the value's name without a ".exe" ending. Its Exec
// line names the program file the stored name maps to (rtl::mapProgramPath:
// one of our programs is the one beside the running executable). The
// RunOnce kinds keep the value alone - autostart has no run-once - and the
// service kinds do nothing, as on the NT family.
//
// Failures are not raised: the value or the entry is there or it is not,
// and a failure is logged.

#include <cstdint>
#include <string>
#include <string_view>

#include "kits/kit_component.h"
#include "platform/runtime/exceptions.h"
#include "platform/vcl/core/class_builder.h"

namespace kits {

enum class TkitAutoExecKind {
  aekMachineRun,
  aekMachineRunOnce,
  aekUserRun,
  aekUserRunOnce,
  aekServiceRun,
  aekServiceRunOnce
};
VCL_ENUM(TkitAutoExecKind, "aekMachineRun", "aekMachineRunOnce", "aekUserRun", "aekUserRunOnce",
         "aekServiceRun", "aekServiceRunOnce")

// Writes the value (creating the key) and, for the Run kinds, the autostart
// entry. True when both were written.
bool kitRegisterAutoExec(TkitAutoExecKind kind, const std::string& fileName);
// Removes the value when it exists and, for the Run kinds, the entry. True
// when nothing of it is left; false when the key cannot be opened.
bool kitUnregisterAutoExec(TkitAutoExecKind kind, const std::string& fileName);

// A program path that no desktop entry can name (control characters, an
// "=", text that is not UTF-8).
class EAutostartError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// The folder of the login-start entries.
std::string AutostartFolder();
// The entry that starts the program named by fileName; empty when the file
// name part is empty.
std::string AutostartEntryPath(std::string_view fileName);
// An Exec value naming program as its one argument, quoted and escaped by
// the Desktop Entry rules (ready to stand after "Exec="); raises
// EAutostartError.
std::string DesktopExecValue(std::string_view program);

class TkitAutoRun : public TkitComponent {
  VCL_CLASS(TkitAutoRun)
 public:
  // FileName starts as the full path of the running program.
  explicit TkitAutoRun(vcl::TComponent* owner);

  bool AutoRun() const { return autoRun_; }
  // A change removes the record under the old settings, then writes it
  // under the new ones when AutoRun is on. Likewise FileName and Kind.
  void SetAutoRun(bool autoRun);
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName);
  TkitAutoExecKind Kind() const { return kind_; }
  void SetKind(TkitAutoExecKind kind);

  // Removes the record, then writes it when AutoRun is on.
  virtual void Register();
  virtual void UnRegister();

 protected:
  // Applies the loaded settings: a component loaded with AutoRun off
  // removes a record an earlier run left.
  void Loaded() override;

 private:
  bool autoRun_ = false;
  std::string fileName_;
  TkitAutoExecKind kind_ = TkitAutoExecKind::aekMachineRun;
};

}  // namespace kits
