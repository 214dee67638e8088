// "Run" rows: each starts its own program with its own parameters on a
// worker of its own; the walk does not wait for them.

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
  const auto a = dir.path() / "a.txt", b = dir.path() / "b.txt";
  Context context;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(runRows({row("Run", {"/bin/sh", "-c \"sleep 0.5; echo one > '" + a.string() + "'\""}),
                     row("Run", {"/bin/sh", "-c \"sleep 0.5; echo two > '" + b.string() + "'\""}),
                     row("Run", {dir.str() + "/no-such-program", ""})},
                    context),
            3);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
  EXPECT_FALSE(std::filesystem::exists(a));
  ASSERT_TRUE(waitFor([&] {
    return testing_support::readFile(a) == "one\n" && testing_support::readFile(b) == "two\n";
  }));
  EXPECT_TRUE(waitFor([&] { return log.contains("no-such-program\" could not be started"); }))
      << log.joined();
}

}  // namespace
