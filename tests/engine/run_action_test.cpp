// "Run" rows: each starts its own program with its own parameters on a
// worker of its own; the walk does not wait for them, but a program that
// cannot be started fails its row.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/engine/alert_actions_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using alert_actions_testing::Context;
using alert_actions_testing::row;
using alert_actions_testing::runRows;

bool waitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return done();
}

TEST(RunAction, TwoRowsStartTwoProgramsWithTheirOwnParametersAndTheWalkDoesNotWait) {
  testing_support::TempDir dir;
  testing_support::LogCapture log;
  const auto a = dir.path() / "a.txt", b = dir.path() / "b.txt", go = dir.path() / "go";
  // Each program writes its file only once the test lets it go (or after
  // 30 s, so that a walk that waits for them ends, with the files written).
  const auto program = [&](const std::string& text, const std::filesystem::path& file) {
    return "-c \"for i in $(seq 600); do [ -e '" + go.string() + "' ] && break; sleep 0.05; done; " +
           "echo " + text + " > '" + file.string() + "'\"";
  };
  Context context;
  ASSERT_EQ(runRows({row("Run", {"/bin/sh", program("one", a)}),
                     row("Run", {"/bin/sh", program("two", b)}),
                     row("Run", {dir.str() + "/no-such-program", ""})},
                    context),
            2);
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_FALSE(std::filesystem::exists(b));
  dir.write("go", "");
  ASSERT_TRUE(waitFor([&] {
    return testing_support::readFile(a) == "one\n" && testing_support::readFile(b) == "two\n";
  }));
  // A program that cannot be started fails its row at once, with the reason.
  EXPECT_TRUE(log.contains("failed to " + dir.str() + "/no-such-program: not started: \"" +
                           dir.str() + "/no-such-program\" is no program that can be run"))
      << log.joined();
  EXPECT_EQ(log.count("carried out"), 2) << log.joined();
}

TEST(RunAction, AProgramNotOnThePathOrNotRunnableFailsTheRow) {
  testing_support::TempDir dir;
  const std::string text = dir.write("notes.txt", "not a program").string();
  Context context;
  testing_support::LogCapture log;
  EXPECT_EQ(runRows({row("Run", {"no-such-program-anywhere", ""}), row("Run", {text, ""}),
                     row("Run", {"sh", "-c true"})},
                    context),
            1);
  EXPECT_TRUE(log.contains("\"no-such-program-anywhere\" is not found on the PATH")) << log.joined();
  EXPECT_TRUE(log.contains("notes.txt\" is no program that can be run")) << log.joined();
  EXPECT_TRUE(log.contains("carried out to sh")) << log.joined();
}

}  // namespace
