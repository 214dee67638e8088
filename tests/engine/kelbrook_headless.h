#pragma once
// The real Kelbrook run headless, as a server user runs it, and the steps
// its tests share: the run with a mark that ends it, an installation made
// by a first start that runs no Mibfill, the settings it starts with.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/registry/tregistry.h"
#include "tests/support/kelbrook_program.h"
#include "tests/support/program_runner.h"

namespace testing_support {

inline std::vector<std::string> headlessEnvironment() {
  return environmentWithout({"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
}

// Kelbrook with args; with a mark, atMark runs once the output holds it,
// then the program gets signalAtMark.
inline ProgramRun runKelbrook(const std::vector<std::string>& args, const std::string& mark = {},
                              const std::function<void()>& atMark = {}, int signalAtMark = SIGTERM,
                              std::chrono::seconds limit = std::chrono::seconds(90)) {
  std::vector<std::string> words = {kelbrookProgram()};
  words.insert(words.end(), args.begin(), args.end());
  return runProgram(words, headlessEnvironment(), limit, mark, atMark, signalAtMark);
}

// Values under HKEY_LOCAL_MACHINE\<key>, as the program's settings.
inline void writeSettings(const std::string& key,
                          const std::vector<std::pair<std::string, std::string>>& values) {
  reg::TRegistry registry;
  registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(registry.OpenKey(key, true)) << key;
  for (const auto& [name, value] : values) ASSERT_TRUE(registry.WriteString(name, value)) << name;
}

inline constexpr const char* kConsoleSettingsKey =
    "\\Software\\Ombrelec\\Vantorel\\Application\\Form1.psPropSaver1";
inline constexpr const char* kPreferencesSettingsKey =
    "\\Software\\Ombrelec\\Vantorel\\Application\\Form9.psPropSaver1";

// The console's first-run mark cleared: a start makes the installation but
// runs no Mibfill, which these tests are not about.
inline void skipTheFirstRun() {
  writeSettings(kConsoleSettingsKey, {{"CheckBox1.Checked", "False"}});
}

// A start that makes the installation and its database, ended by SIGTERM.
inline void makeTheInstallation() {
  ASSERT_NO_FATAL_FAILURE(skipTheFirstRun());
  const ProgramRun made = runKelbrook({"--headless"}, "Start-up complete");
  ASSERT_TRUE(made.reachedMark) << made.output;
  ASSERT_EQ(made.status, 0) << made.output;
}

}  // namespace testing_support
