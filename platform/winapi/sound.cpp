/*
 * Plays wave sounds by running a player program, or, in capture mode, by saving a copy and waiting
 * out the sound's length. PlaySoundA loads and checks the image, ends the previous sound, then
 * starts a thread running playerLoop or captureWait on a new Playback. gCurrent, guarded by
 * gMutex, names the sound that a later call may stop; the Playback's own mutex and condition
 * variable carry stop requests to the thread and its end back. stopPlayback joins the thread and
 * removes any temporary file, so it must run before a Playback that has a thread is destroyed.
 */
#include "platform/winapi/sound.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/runtime/paths.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/strings.h"
#include "platform/winapi/host_model.h"
#include "platform/winapi/journal.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/spawn_setup.h"
#include "platform/winapi/system_info.h"
#include "platform/winapi/wave_header.h"
#include "platform/winapi/wide_text.h"

extern char** environ;

namespace winapi {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A wave image larger than this is not a sound anyone waits for.
constexpr std::size_t kMaxImage = 256u << 20;
// How long a player may take to leave after SIGTERM before SIGKILL follows.
constexpr auto kStopGrace = std::chrono::seconds(2);

struct Settings {
  bool capture = true;
  std::vector<std::string> player{"aplay", "-q"};
  std::string resources;
};

// A missing list counts as no card, and so does one with only blank lines or the "no soundcards"
// notice.
bool hasSoundCard() {
  std::ifstream cards("/proc/asound/cards");
  if (!cards) return false;
  std::string line;
  while (std::getline(cards, line))
    if (line.find("no soundcards") == std::string::npos && !rtl::Trim(line).empty()) return true;
  return false;
}

// Built anew for each sound, so a changed model applies from the next one. Entries that are
// missing or of the wrong type keep their defaults.
Settings settings() {
  Settings s;
  s.capture = !hasSoundCard();
  s.resources = rtl::executableFolder() + "/share/sounds";
  ModelPtr model = model::current();
  const Json* raw = model->local.raw;
  if (!raw || !raw->is_object() || !raw->contains("sound") || !(*raw)["sound"].is_object()) return s;
  const Json& j = (*raw)["sound"];
  // Any string other than "player" selects capture, even on a machine with a sound card.
  if (j.contains("mode") && j["mode"].is_string()) s.capture = j["mode"] != "player";
  if (j.contains("player") && j["player"].is_array() && !j["player"].empty()) {
    s.player.clear();
    // Words that aren't strings are passed as their JSON text, so the number 2 becomes the
    // argument "2".
    for (const Json& w : j["player"]) s.player.push_back(w.is_string() ? w.get<std::string>() : w.dump());
  }
  if (j.contains("resources") && j["resources"].is_string()) s.resources = j["resources"].get<std::string>();
  return s;
}

std::string who() {
  char buf[256] = {};
  DWORD size = sizeof buf;
  return GetUserNameA(buf, &size) ? std::string(buf) : std::string();
}

// One sound at a time, as on the platform.
struct Playback {
  // Guards stop, done and pid. The condition variable is used in both directions: stop wakes the
  // playing thread, done wakes whoever waits for the end.
  std::mutex m;
  std::condition_variable cv;
  bool stop = false;
  bool done = false;
  // Above zero only while a player is running; it is then also the number of its process group.
  pid_t pid = -1;
  std::string temporary;  // a memory image written out for the player
  std::thread thread;
};

std::mutex gMutex;
// An asynchronous sound stays here after it has ended, until the next play or stop takes it out
// and joins its thread.
std::shared_ptr<Playback> gCurrent;

// Must be called without gMutex, as it can wait for seconds, and by one caller per Playback, which
// taking the pointer out of gCurrent ensures.
void stopPlayback(std::shared_ptr<Playback> p) {
  if (!p) return;
  {
    std::unique_lock lock(p->m);
    // Set under the lock that playerLoop holds while it checks stop and spawns, so no player can
    // start after this point.
    p->stop = true;
    // The negative number signals the player's whole group, including its children. The test
    // matters: with pid at -1 the target would be process 1.
    if (p->pid > 0) ::kill(-p->pid, SIGTERM);
    p->cv.notify_all();
    if (!p->cv.wait_for(lock, kStopGrace, [&] { return p->done; }) && p->pid > 0)
      ::kill(-p->pid, SIGKILL);
  }
  // The lock is released by now, since the thread needs it to record its end. The file goes last,
  // when no player is using it.
  if (p->thread.joinable()) p->thread.join();
  if (!p->temporary.empty()) {
    std::error_code ec;
    fs::remove(p->temporary, ec);
  }
}

pid_t spawnPlayer(const std::vector<std::string>& command, const std::string& file) {
  // argv points into these strings, so words must be complete before the pointers are taken and
  // must live until the spawn returns.
  std::vector<std::string> words = command;
  words.push_back(file);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const SpawnAttributes attr;
  FileActions actions;
  // Keeps the player from reading this process's standard input.
  actions.open(0, "/dev/null", O_RDONLY);
  actions.closeTheRest();
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, argv[0], actions.get(), attr.get(), argv.data(), environ);
  return rc == 0 ? pid : -1;
}

void playerLoop(Playback& p, std::vector<std::string> command, std::string file, bool loop,
                std::chrono::milliseconds length) {
  for (;;) {
    Clock::time_point started;
    {
      // Held across the spawn so that a stop comes either before it, and prevents it, or after it,
      // and finds the pid.
      std::lock_guard lock(p.m);
      if (p.stop) break;
      p.pid = spawnPlayer(command, file);
      started = Clock::now();
      if (p.pid < 0) break;
    }
    int status = 0;
    // Only this thread changes pid, so it is read here without the lock, which must stay free for
    // stopPlayback to send its signals.
    while (::waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::unique_lock lock(p.m);
    p.pid = -1;
    // When looping, a 3000 ms sound whose player exits after 50 ms starts again 3000 ms after the
    // last start. A player that ran longer is restarted at once.
    if (p.stop || !loop) break;
    // A player that returns at once is not started again before the sound
    // would have ended.
    if (p.cv.wait_until(lock, started + length, [&] { return p.stop; })) break;
  }
  std::lock_guard lock(p.m);
  p.done = true;
  p.cv.notify_all();
}

void captureWait(Playback& p, bool loop, std::chrono::milliseconds length) {
  std::unique_lock lock(p.m);
  // A looping sound has no end of its own, so only a stop ends this wait.
  if (loop)
    p.cv.wait(lock, [&] { return p.stop; });
  else
    p.cv.wait_for(lock, length, [&] { return p.stop; });
  p.done = true;
  p.cv.notify_all();
}

// A regular file only, opened without blocking: a FIFO or a device named
// as the sound never holds the caller up.
bool readWaveFile(const std::string& path, std::string& out) {
  try {
    const rtl::RegularFile file = rtl::openRegularFile(path);
    // Checked before reading, so an oversized file is never loaded into memory.
    if (file.size > static_cast<std::int64_t>(kMaxImage)) return false;
    out = rtl::readAt(file, 0, static_cast<std::size_t>(file.size), path);
    return true;
  } catch (const rtl::EFileRefused&) {
    return false;
  }
}

// Time, process id and counter keep two plays of the same sound from sharing a file name. A
// failure to create the folder is ignored here and shows up when the caller writes the copy.
std::string capturePath(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  fs::path folder = fs::path(model::filePath()).parent_path() / "sounds-played";
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::string base = fs::path(name).filename().string();
  if (base.empty()) base = "memory.wav";
  return (folder / (std::to_string(::time(nullptr)) + "-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter.fetch_add(1)) + "-" + base))
      .string();
}

}  // namespace

BOOL PlaySoundA(const char* sound, HMODULE /*module*/, DWORD flags) {
  if (!sound) {
    std::shared_ptr<Playback> current;
    {
      // Taking the pointer out under the lock gives the stop to a single caller; the slow part
      // then runs unlocked.
      std::lock_guard lock(gMutex);
      current = std::move(gCurrent);
    }
    if (current) {
      stopPlayback(std::move(current));
      Journal::append("sound.stop", "", who(), "");
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  Settings s = settings();
  std::string image, name, path;
  // SND_RESOURCE contains the SND_MEMORY bit, so the whole mask is compared, and before the memory
  // case. Otherwise a resource name would be read as an image.
  if ((flags & SND_RESOURCE) == SND_RESOURCE) {
    name = sound;
    std::string file = name;
    if (fs::path(file).extension().empty()) file += ".wav";
    try {
      path = rtl::mapWindowsPath(file, s.resources);
    } catch (const std::exception&) {
      return failWith(ERROR_FILE_NOT_FOUND);
    }
    if (!readWaveFile(path, image)) return failWith(ERROR_FILE_NOT_FOUND);
  } else if (flags & SND_MEMORY) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(sound);
    // The image says how long it is; its first 12 bytes say whether it is one.
    if (std::memcmp(bytes, "RIFF", 4) != 0) return failWith(ERROR_INVALID_PARAMETER);
    std::uint32_t riff;
    std::memcpy(&riff, bytes + 4, 4);
    // The RIFF size leaves out its own 8-byte header: a field of 2084 means 2092 bytes.
    std::size_t size = std::min<std::size_t>(std::size_t(riff) + 8, kMaxImage);
    image.assign(sound, size);
    name = "memory.wav";
  } else {
    name = sound;
    try {
      path = rtl::mapWindowsPath(name);
    } catch (const std::exception&) {
      return failWith(ERROR_FILE_NOT_FOUND);
    }
    if (!readWaveFile(path, image)) return failWith(ERROR_FILE_NOT_FOUND);
  }
  wave::Info info;
  // Comes before the current sound is stopped, so a sound that can't be found or parsed leaves
  // that one playing.
  if (!wave::parse(reinterpret_cast<const std::uint8_t*>(image.data()), image.size(), info))
    return failWith(ERROR_INVALID_PARAMETER);
  auto length = std::chrono::milliseconds(info.durationMs());
  bool loop = flags & SND_LOOP;
  // A loop is always asynchronous, as a caller waiting for its end would wait until some other
  // thread stopped it.
  bool async = (flags & SND_ASYNC) || loop;

  // A new sound ends the one playing.
  std::shared_ptr<Playback> previous;
  {
    std::lock_guard lock(gMutex);
    previous = std::move(gCurrent);
  }
  stopPlayback(std::move(previous));

  auto p = std::make_shared<Playback>();
  std::string details = name + " " + std::to_string(info.durationMs()) + " ms";
  if (s.capture) {
    std::string copy = capturePath(name);
    std::ofstream out(copy, std::ios::binary);
    out.write(image.data(), static_cast<std::streamsize>(info.imageSize));
    if (!out) return failWith(ERROR_WRITE_FAULT);
    details += " -> " + copy;
    p->thread = std::thread(captureWait, std::ref(*p), loop, length);
  } else {
    if (path.empty() || (flags & SND_MEMORY)) {
      char tmp[] = "/tmp/vantorel-sound-XXXXXX";
      int fd = ::mkstemp(tmp);
      if (fd < 0) return failWith(ERROR_NOT_ENOUGH_MEMORY);
      bool ok = ::write(fd, image.data(), info.imageSize) == static_cast<ssize_t>(info.imageSize);
      ::close(fd);
      p->temporary = tmp;
      path = tmp;
      // p has not reached gCurrent yet, so stopPlayback will not clean up after it and the file is
      // removed here.
      if (!ok) {
        ::unlink(tmp);
        return failWith(ERROR_WRITE_FAULT);
      }
    }
    p->thread = std::thread(playerLoop, std::ref(*p), s.player, path, loop, length);
  }
  Journal::append(loop ? "sound.loop" : "sound.play", "", who(), details);
  if (!async) {
    // Waits for the end here, yet a stop from another thread still ends it.
    {
      std::lock_guard lock(gMutex);
      gCurrent = p;
    }
    {
      std::unique_lock lock(p->m);
      p->cv.wait(lock, [&] { return p->done; });
    }
    bool mine = false;
    {
      std::lock_guard lock(gMutex);
      // If another call has already taken this sound out of gCurrent, that call joins the thread
      // and this one only drops its reference.
      if (gCurrent == p) {
        gCurrent.reset();
        mine = true;
      }
    }
    if (mine) stopPlayback(std::move(p));
  } else {
    std::lock_guard lock(gMutex);
    gCurrent = std::move(p);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL MessageBeep(unsigned int) {
  // The name has no extension, so PlaySoundA looks for beep.wav in the sound folder.
  return PlaySoundA("beep", nullptr, SND_RESOURCE | SND_ASYNC);
}

}  // namespace winapi
