#pragma once
// The process's time names (LC_TIME) German while the object lives, as a
// desktop program's are for a German user: strftime's "%a, %d %b" then
// gives "Mo, 14 Dez". The machine need not have the locale installed: it
// is compiled from the system's sources (localedef) into a folder of the
// test's own and found there through LOCPATH. available() is false (and
// why() says why) when it cannot be made.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

class GermanTimeNames {
 public:
  GermanTimeNames() {
    const std::string folder = (dir_.path() / "de_DE.UTF-8").string();
    const ProgramRun run = runProgram({"/usr/bin/localedef", "-i", "de_DE", "-f", "UTF-8", folder},
                                      environmentWithout({}), std::chrono::seconds(60));
    if (!std::filesystem::exists(std::filesystem::path(folder) / "LC_TIME")) {
      why_ = "localedef made no de_DE.UTF-8 (" + std::to_string(run.status) + "): " + run.output;
      return;
    }
    if (const char* old = std::getenv("LOCPATH")) savedPath_ = old;
    setenv("LOCPATH", dir_.str().c_str(), 1);
    savedTime_ = std::setlocale(LC_TIME, nullptr);
    if (!std::setlocale(LC_TIME, "de_DE.UTF-8")) why_ = "setlocale refused de_DE.UTF-8";
  }
  ~GermanTimeNames() {
    std::setlocale(LC_TIME, savedTime_.c_str());
    if (savedPath_)
      setenv("LOCPATH", savedPath_->c_str(), 1);
    else
      unsetenv("LOCPATH");
  }
  GermanTimeNames(const GermanTimeNames&) = delete;
  GermanTimeNames& operator=(const GermanTimeNames&) = delete;

  bool available() const { return why_.empty(); }
  const std::string& why() const { return why_; }

 private:
  TempDir dir_;
  std::string why_;
  std::string savedTime_ = "C";
  std::optional<std::string> savedPath_;
};

}  // namespace testing_support
