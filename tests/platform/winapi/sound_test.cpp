// Sounds: the wave header check, capture mode (copies, lengths, loops) and
// player mode (a player script that records its starts), stops that leave
// no child behind. The tone comes from sox; soxi reads the copies.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/winapi/sound.h"
#include "platform/winapi/wave_header.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"

namespace {

using namespace winapi;
using testing_support::WinHostModel;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

using testing_support::readFile;

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tone = (dir.path() / "tone.wav").string();
    auto run = testing_support::runProgram({"/usr/bin/sox", "-n", "-r", "8000", "-b", "16", tone, "synth", "0.3", "sine", "440"},
                                           testing_support::environmentWithout({}), std::chrono::seconds(30));
    ASSERT_EQ(run.status, 0) << run.output;
    std::ofstream(dir.path() / "notes.txt") << "RIFF? no, just text\n";
    captured = fs::path(WinHostModel::path()).parent_path() / "sounds-played";
    fs::remove_all(captured);
  }
  void TearDown() override { PlaySoundA(nullptr, nullptr, 0); }

  void useCapture() {
    m.local()["sound"] = {{"mode", "capture"}};
    m.write();
  }
  // The player writes its start time and arguments, then sleeps sleepFor.
  void usePlayer(const std::string& sleepFor) {
    std::string log = (dir.path() / "starts").string();
    m.local()["sound"] = {{"mode", "player"},
                          {"player", Json::array({"/bin/sh", "-c",
                                                  "echo \"$(date +%s%N) $1\" >> " + log + "; exec sleep " + sleepFor,
                                                  "player"})}};
    m.write();
  }
  std::vector<std::pair<long long, std::string>> starts() {
    std::vector<std::pair<long long, std::string>> out;
    std::istringstream in(readFile(dir.path() / "starts"));
    long long ns;
    std::string file;
    while (in >> ns >> file) out.emplace_back(ns, file);
    return out;
  }
  std::vector<fs::path> copies() {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(captured, ec)) out.push_back(e.path());
    return out;
  }
  int journal(const std::string& kind) {
    int n = 0;
    for (const Json& e : WinHostModel::journal()) n += e["kind"] == kind;
    return n;
  }

  testing_support::TempDir dir;
  WinHostModel m;
  std::string tone;
  fs::path captured;
};

TEST_F(SoundTest, HeaderCheck) {
  std::string bytes = readFile(tone);
  wave::Info info;
  ASSERT_TRUE(wave::parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), info));
  EXPECT_EQ(info.sampleRate, 8000u);
  EXPECT_EQ(info.durationMs(), 300u);
  struct Case {
    std::string name, bytes;
  } bad[] = {{"text", "just some text, no sound here"},
             {"cut header", bytes.substr(0, 20)},
             {"no data chunk", bytes.substr(0, 36)},
             {"zero rate", bytes.substr(0, 24) + std::string(4, '\0') + bytes.substr(28)},
             {"fmt past the end", bytes.substr(0, 16) + std::string("\xff\xff\xff\x7f", 4) + bytes.substr(20)}};
  for (const Case& c : bad)
    EXPECT_FALSE(wave::parse(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), info)) << c.name;
}

TEST_F(SoundTest, CaptureCopiesPlaysForTheLengthAndLoopsUntilStopped) {
  useCapture();
  EXPECT_FALSE(PlaySoundA((dir.path() / "notes.txt").c_str(), nullptr, SND_FILENAME));
  EXPECT_FALSE(PlaySoundA((dir.path() / "missing.wav").c_str(), nullptr, SND_FILENAME));
  auto started = Clock::now();
  ASSERT_TRUE(PlaySoundA(tone.c_str(), nullptr, SND_FILENAME));
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(290));
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_EQ(readFile(copies()[0]), readFile(tone));
  auto soxi = testing_support::runProgram({"/usr/bin/soxi", "-D", copies()[0].string()},
                                          testing_support::environmentWithout({}), std::chrono::seconds(30));
  EXPECT_EQ(soxi.status, 0) << soxi.output;
  EXPECT_EQ(soxi.output.substr(0, 4), "0.30");

  // From memory; looping: copied once, playing until stopped.
  std::string image = readFile(tone);
  ASSERT_TRUE(PlaySoundA(image.data(), nullptr, SND_MEMORY | SND_LOOP | SND_ASYNC));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(copies().size(), 2u);
  EXPECT_EQ(journal("sound.loop"), 1);
  EXPECT_EQ(journal("sound.stop"), 0);
  ASSERT_TRUE(PlaySoundA(nullptr, nullptr, SND_MEMORY));
  EXPECT_EQ(journal("sound.stop"), 1);
  EXPECT_EQ(journal("sound.play"), 1);

  // A resource is a file of the sound folder.
  m.local()["sound"]["resources"] = dir.path().string();
  m.write();
  EXPECT_TRUE(PlaySoundA("TONE", nullptr, SND_RESOURCE | SND_ASYNC));
  EXPECT_FALSE(PlaySoundA("notes.txt", nullptr, SND_RESOURCE));
}

TEST_F(SoundTest, PlayerWaitsRestartsNoSoonerThanTheLengthAndStopsLeaveNoChild) {
  usePlayer("0.3");
  auto started = Clock::now();
  ASSERT_TRUE(PlaySoundA(tone.c_str(), nullptr, SND_FILENAME));
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(290));
  ASSERT_EQ(starts().size(), 1u);
  EXPECT_EQ(starts()[0].second, tone);

  // A player that returns at once is not run again before the sound's end
  // (a 1 s sound: the script's own start-up time varies by far less).
  std::string second = (dir.path() / "second.wav").string();
  auto made = testing_support::runProgram({"/usr/bin/sox", "-n", "-r", "8000", "-b", "8", second, "synth", "1", "sine", "440"},
                                          testing_support::environmentWithout({}), std::chrono::seconds(30));
  ASSERT_EQ(made.status, 0) << made.output;
  fs::remove(dir.path() / "starts");
  usePlayer("0");
  ASSERT_TRUE(PlaySoundA(second.c_str(), nullptr, SND_FILENAME | SND_LOOP | SND_ASYNC));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  ASSERT_TRUE(PlaySoundA(nullptr, nullptr, 0));
  auto s = starts();
  ASSERT_GE(s.size(), 2u);
  EXPECT_LE(s.size(), 3u);
  for (std::size_t i = 1; i < s.size(); ++i) EXPECT_GE(s[i].first - s[i - 1].first, 800'000'000LL);

  // A long play ended by a stop from another thread: no child is left.
  usePlayer("30");
  // The stop is repeated until the play returns: one sent before the
  // player has started (a loaded machine) has nothing to stop.
  std::atomic<bool> played{false};
  std::thread stopper([&played] {
    while (!played) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      PlaySoundA(nullptr, nullptr, 0);
    }
  });
  started = Clock::now();
  const bool ok = PlaySoundA(tone.c_str(), nullptr, SND_FILENAME);
  played = true;
  stopper.join();
  ASSERT_TRUE(ok);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  // The real player's argument vector works.
  m.local()["sound"] = {{"mode", "player"}, {"player", Json::array({"aplay", "-q", "-D", "null"})}};
  m.write();
  EXPECT_TRUE(PlaySoundA(tone.c_str(), nullptr, SND_FILENAME));
}

}  // namespace
