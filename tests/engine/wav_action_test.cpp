// "WAV" rows with the sound layer in capture mode: plays counted in the
// journal, the looping alarm replaced by a later "Cont" row, one prompt,
// and OK to the prompt stops the sound.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/timer.h"
#include "platform/winapi/sound.h"
#include "tests/engine/alert_actions_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"

namespace {

using alert_actions_testing::Context;
using alert_actions_testing::row;
using alert_actions_testing::runRows;
using testing_support::WinHostModel;
using Json = nlohmann::json;

// Counts over the whole journal, so a caller that wants the share of one step subtracts a count
// taken before it.
int journalCount(const std::string& kind) {
  int n = 0;
  for (const Json& e : WinHostModel::journal())
    if (e["kind"] == kind) ++n;
  return n;
}

// Answers each message box with OK at once, so the prompt's handler runs to its end without a
// user, and keeps the text for the test to compare.
struct Boxes : vcl::TMessageBoxService {
  std::atomic<int> shown{0};
  std::string text;
  int Show(const vcl::TMessageBoxRequest& request) override {
    ++shown;
    text = request.Text;
    return vcl::mrOk;
  }
};

class WavAction : public ::testing::Test {
 protected:
  void SetUp() override {
    // The capture setting is written out before BindAll, so it is in place before any sound call
    // is made.
    m.local()["sound"] = {{"mode", "capture"}};
    m.write();
    winadmin::BindAll();
    for (const char* name : {"a.wav", "b.wav"}) {
      const std::string file = (dir.path() / name).string();
      // Makes a real WAV file from sox's null input: 0.05 s at 8000 samples a second is 400
      // samples, or 800 bytes of 16-bit mono sound.
      auto run = testing_support::runProgram(
          {"/usr/bin/sox", "-n", "-r", "8000", "-b", "16", file, "synth", "0.05", "sine", "440"},
          testing_support::environmentWithout({}), std::chrono::seconds(30));
      ASSERT_EQ(run.status, 0) << run.output;
    }
  }
  void TearDown() override {
    // A null name stops whatever is still playing, such as a looping alarm, and has to come before
    // the bindings are released.
    winapi::PlaySoundA(nullptr, nullptr, 0);
    winadmin::ReleaseAll();
  }
  // Only builds the path, so it also serves for names that have no file, such as "none.wav".
  std::string wav(const char* name) { return (dir.path() / name).string(); }
  WinHostModel m;
  testing_support::TempDir dir;
};

TEST_F(WavAction, OncePlayAndItsCountsAndABadCountFailsTheRow) {
  struct Case {
    const char* mode;
    const char* count;
    int ran;
    int plays;
  };
  // A count of "3" gives three plays from one row. "0" is a valid count, so the row succeeds with
  // no play, while "x" is not a number and fails the row.
  for (const Case& c : {Case{"Once", "", 1, 1}, Case{"Play", "3", 1, 3}, Case{"Play", "0", 1, 0},
                        Case{"Play", "x", 0, 0}}) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.count);
    const int before = journalCount("sound.play");
    Context context;
    EXPECT_EQ(runRows({row("WAV", {wav("a.wav"), c.mode, c.count, ""})}, context), c.ran);
    EXPECT_EQ(journalCount("sound.play") - before, c.plays);
  }
}

// A sound that is never heard fails its row, with the reason: a missing
// file, a FIFO (refused at once, never waited on), an unknown play mode.
TEST_F(WavAction, ASoundThatCannotBePlayedFailsTheRow) {
  // Nothing opens the other end of this pipe, so a plain blocking open for reading would hang the
  // test.
  const std::string fifo = wav("pipe.wav");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Set through one temporary Context and read at the end through another, so the test relies on
  // the flag being shared between contexts.
  Context().Alerting().AlarmWavSounding() = false;
  struct Case {
    std::string file;
    const char* mode;
    const char* reason;
  };
  for (const Case& c : {Case{wav("none.wav"), "Once", "could not be played"},
                        Case{fifo, "Once", "could not be played"},
                        Case{wav("none.wav"), "Cont", "could not be played"},
                        Case{wav("a.wav"), "Loud", "is none of \"Once\", \"Play\" and \"Cont\""}}) {
    SCOPED_TRACE(c.file + " " + c.mode);
    Context context;
    // A fresh capture for each case, so that lines logged by an earlier one cannot satisfy these
    // checks.
    testing_support::LogCapture log;
    EXPECT_EQ(runRows({row("WAV", {c.file, c.mode, "", ""})}, context), 0);
    EXPECT_TRUE(log.contains("failed to " + c.file + ": ")) << log.joined();
    EXPECT_TRUE(log.contains(c.reason)) << log.joined();
    EXPECT_FALSE(log.contains("carried out")) << log.joined();
  }
  // The "Cont" row that played nothing started no alarm and no prompt.
  EXPECT_FALSE(Context().Alerting().AlarmWavSounding().load());
}

TEST_F(WavAction, TwoContRowsLoopTheSecondFileWithOnePromptAndOkStopsIt) {
  auto boxes = std::make_shared<Boxes>();
  auto previous = vcl::SetMessageBoxService(boxes);
  Context context;
  // A reference to the live flag, so the checks below see what the rows and later the prompt do to
  // it.
  std::atomic<bool>& sounding = context.Alerting().AlarmWavSounding();
  sounding = false;
  ASSERT_EQ(runRows({row("WAV", {wav("a.wav"), "Cont", "", ""}),
                     row("WAV", {wav("b.wav"), "Cont", "", ""})},
                    context),
            2);
  EXPECT_TRUE(sounding.load());
  EXPECT_EQ(journalCount("sound.loop"), 2);
  // Taken after both rows have run, so any stop logged while the second sound replaced the first
  // is not credited to the prompt.
  const int stops = journalCount("sound.stop");
  vcl::TTimer& prompt = engine::AlarmPromptTimer();
  EXPECT_TRUE(prompt.Enabled());
  EXPECT_EQ(prompt.Interval(), 5000);
  // Calls the handler directly instead of waiting out the 5000 ms. The box answers at once, so the
  // timer, the flag and the journal can be checked as soon as it returns.
  prompt.OnTimer(&prompt);
  EXPECT_FALSE(prompt.Enabled());
  EXPECT_EQ(boxes->shown.load(), 1);
  EXPECT_EQ(boxes->text, "Cancel Alarm Sound?");
  EXPECT_FALSE(sounding.load());
  EXPECT_EQ(journalCount("sound.stop"), stops + 1);
  vcl::SetMessageBoxService(previous);
}

}  // namespace
