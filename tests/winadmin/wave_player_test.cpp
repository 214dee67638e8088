// The wave player component over capture mode: the WAV action's play of a
// file (synchronous, copied), a looping memory image and its stop.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"
#include "winadmin/wave_player.h"

namespace {

using testing_support::WinHostModel;
namespace fs = std::filesystem;

// Plays a generated tone from a file and then from memory, and judges the player by time taken,
// copies left in a directory and the journal. The model must be written before the player is used,
// since it selects capture mode. The copies are counted at the end, so the directory is emptied
// before the first play.
TEST(PlayerWave, PlaysFilesAndMemoryAndStops) {
  testing_support::TempDir dir;
  WinHostModel m;
  m.local()["sound"] = {{"mode", "capture"}};
  m.write();
  std::string tone = (dir.path() / "alarm.wav").string();
  auto run = testing_support::runProgram({"/usr/bin/sox", "-n", "-r", "8000", "-b", "16", tone, "synth", "0.2", "sine", "880"},
                                         testing_support::environmentWithout({}), std::chrono::seconds(30));
  ASSERT_EQ(run.status, 0) << run.output;
  fs::path played = fs::path(WinHostModel::path()).parent_path() / "sounds-played";
  fs::remove_all(played);

  winadmin::TPlayerWave wave(nullptr);
  wave.SetWaveName(tone);
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(wave.Play());
  // The tone lasts 0.2 seconds; a play that waits takes about that long, and 190 milliseconds
  // leaves a little slack for the clock.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(190));
  wave.SetWaveName((dir.path() / "none.wav").string());
  EXPECT_FALSE(wave.Play());

  std::ifstream in(tone, std::ios::binary);
  std::ostringstream image;
  image << in.rdbuf();
  std::string bytes = image.str();
  wave.SetWhereWave(winadmin::TWhereWave::wwInRAM);
  // Only a pointer is handed over, without a length, so bytes must stay alive and unchanged until
  // the stop.
  wave.SetWavePointer(bytes.data());
  wave.SetLoop(true);
  EXPECT_TRUE(wave.Play());
  EXPECT_TRUE(wave.Stop());
  int copies = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(played)) ++copies;
  // One copy from the file and one from memory; the play of the missing file left none.
  EXPECT_EQ(copies, 2);
  int stops = 0;
  for (const auto& e : WinHostModel::journal()) stops += e["kind"] == "sound.stop";
  EXPECT_EQ(stops, 1);
}

}  // namespace
