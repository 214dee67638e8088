// "Retrive" on the items manager's URL tab of the real Kelbrook, on a
// desktop of its own (Xvfb, openbox, trayer), against a hostile server on
// loopback, one page per case. The manager is opened and the page asked
// for by the mouse and keys, as a user does; the program is asked for the
// clipboard (its copy of the address) over and over by a display client
// of the bench's own (selection_probe.h), from before the click until the
// page has come, been shown in the Text view and then in the Browser view (or, for the slow body, until SIGTERM has ended the
// program during the fetch). For each case:
//   max_gui_wait_ms   the longest a clipboard request waited for its
//                     answer (the program's GUI loop kept from its
//                     events; idle_gui_wait_ms is the same in the two
//                     seconds before the click, what a request costs
//                     anyway on the machine as loaded);
//   peak_growth_mb    the program's peak resident memory (VmHWM, reset
//                     before the click) above its size before the click;
//   orderly_exit      1 when SIGTERM afterwards ended it with status 0
//                     and no word from its exit watch;
//   exit_ms           how long that SIGTERM took to end it.
// A wait is measured up to kProbeLimit (a longer one counts as that).
// VANTOREL_KELBROOK_UNDER_TEST names another build's Kelbrook: the
// figures before a mend.
//
//   build/bench/bench_url_preview_on_display --benchmark_filter=Endless

#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "bench/items_manager/selection_probe.h"
#include "engine/install_folder.h"
#include "platform/registry/tregistry.h"
#include "tests/peers/flooding_server.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/x11_desktop.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::X11Desktop;
namespace fs = std::filesystem;

constexpr auto kProbeLimit = std::chrono::seconds(120);

struct Point {
  int x, y;
};
// In the generic device's items manager: the URL tab; on it the address,
// Retrive, the Text view and the Browser tab.
constexpr Point kUrlTab{149, 22}, kAddress{290, 65}, kRetrive{575, 65}, kBrowserTab{103, 117};

std::string kelbrookProgram() {
  const char* other = std::getenv("VANTOREL_KELBROOK_UNDER_TEST");
  return other && *other ? other : KELBROOK_PROGRAM;
}

// What a test process gets from tests/support/test_main.cpp: a sandbox
// for the program's registry, home and runtime files.
void sandbox() {
  const fs::path& root = testing_support::sandboxRoot();
  for (const char* folder : {"home", "run", "tmp", "work"}) fs::create_directories(root / folder);
  fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "home/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
  setenv("VANTOREL_REGISTRY", (root / "registry").c_str(), 1);
  setenv("VANTOREL_WINHOST", (root / "winhost.json").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
  setenv("TMPDIR", (root / "tmp").c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  setenv("VANTOREL_SNMP_TRAP_PORT", std::to_string(testing_support::freeUdpPort()).c_str(), 1);
  fs::current_path(root / "work");
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(testing_support::sandboxRoot(), ec);
  });
}

// A "Vm...:" line of a process's status, in kB.
long long statusKilobytes(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  return 0;
}

// The desktop, the installation (its database holding the device router1
// at 127.0.0.1) and the program, started again for each case.
class Session {
 public:
  static Session& get() {
    static Session* session = new Session;
    return *session;
  }
  const std::string& failure() const { return failure_; }

  // The program on the device's URL tab; empty, or the reason it did not
  // get there.
  std::string openUrlTab() {
    if (!start()) return "Kelbrook did not start\n" + kelbrook_->output();
    X11Desktop& desktop = *desktop_;
    if (!clickMenu(desktop.clickTrayIcon(3),
                   {"Vantorel Manager...", "Show Alerting System Details...", "-",
                    "Start Monitoring", "Stop Monitoring", "-", "About...", "Exit Vantorel"},
                   "Vantorel Manager..."))
      return "no tray menu";
    const X11Desktop::Window console = desktop.waitWindow("^Vantorel Manager$");
    if (!console || !desktop.waitOnTop(console)) return "no console";
    if (!clickMenu(desktop.click(console, 53, 8),
                   {"Network View", "Customise", "Full Screen", "Find..."}, "Network View"))
      return "no View menu";
    const X11Desktop::Window sub = desktop.waitPopupMenu(std::chrono::seconds(10), menu_);
    if (!sub ||
        !desktop.clickMenuItem(sub, {"Entire Network", "Monitored Systems"}, "Monitored Systems"))
      return "no Network View menu";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (!desktop.doubleClick(console, 250, 110)) return "no double click";
    manager_ = desktop.waitWindow("^router1$", std::chrono::seconds(30));
    if (!manager_ || !desktop.waitOnTop(manager_)) return "no items manager";
    return click(kUrlTab) ? "" : "no URL tab";
  }
  // The address typed, and copied: the program holds the clipboard.
  std::string enterAddress(int port) {
    if (!click(kAddress) || !desktop_->type("127.0.0.1:" + std::to_string(port) + "/") ||
        !desktop_->key("ctrl+a ctrl+c"))
      return "the URL tab did not take the address";
    if (clipboard().output.find("127.0.0.1") == std::string::npos)
      return "the program holds no clipboard";
    return "";
  }
  bool click(Point p) { return desktop_->click(manager_, p.x, p.y); }
  // The desktop's DISPLAY.
  std::string display() const {
    for (const std::string& entry : desktop_->environment())
      if (entry.rfind("DISPLAY=", 0) == 0) return entry.substr(8);
    return "";
  }
  pid_t pid() const { return kelbrook_->pid(); }

  testing_support::ProgramRun clipboard() const {
    return testing_support::runProgram({"/usr/bin/xclip", "-o", "-selection", "clipboard"},
                                       desktop_->environment(), kProbeLimit);
  }

  // SIGTERM; true when the program ended orderly.
  bool terminate() {
    const int status = kelbrook_->terminate(std::chrono::seconds(60));
    const bool orderly = status == 0 && kelbrook_->output().find(
                                            "did not end the program in time") == std::string::npos;
    kelbrook_.reset();
    return orderly;
  }

 private:
  Session() {
    sandbox();
    desktop_ = std::make_unique<X11Desktop>();
    if (!desktop_->started()) {
      failure_ = "no desktop: " + desktop_->failure();
      return;
    }
    fs::create_directories(install_.path() / "database");
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    registry.OpenKey(engine::kVantorelKey, true);
    registry.WriteString(engine::kInstallPathValue, install_.str() + "/");
    registry.OpenKey("\\SOFTWARE\\Ombrelec\\Vantorel\\Application\\Form1.psPropSaver1", true);
    registry.WriteString("CheckBox1.Checked", "False");
    registry.WriteString("CheckBox2.Checked", "False");
    if (!start() || !terminate()) {
      failure_ = "the first start did not end orderly";
      return;
    }
    testing_support::runProgram(
        {"/usr/bin/sqlite3", install_.str() + "/database/Vantorel.db",
         "INSERT INTO GenericDevice (DeviceHostName, DeviceDomain, DeviceAddress, "
         "DeviceCategory, DeviceImage) VALUES ('router1', 'OFFICE', '127.0.0.1', 'Router', 2); "
         "INSERT INTO SystemInfo (ServerDomainName, ServerName, SysDomain, SysType, SysOS) "
         "VALUES ('OFFICErouter1', 'router1', 'OFFICE', 'Router', 'Generic Device');"},
        testing_support::environmentWithout({}), std::chrono::seconds(30));
  }

  bool start() {
    kelbrook_ = desktop_->start({kelbrookProgram()}, output_.str() + "/kelbrook.out");
    if (!kelbrook_->started() ||
        !kelbrook_->waitForOutput("Start-up complete", std::chrono::seconds(60)))
      return false;
    // The splash, a window without a caption of its own, goes by itself.
    const auto end = Clock::now() + std::chrono::seconds(15);
    for (X11Desktop::Window top = desktop_->topWindow(); top && Clock::now() < end;
         top = desktop_->topWindow()) {
      const std::string title = desktop_->title(top);
      if (!title.empty() && title != "Kelbrook") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
  }
  bool clickMenu(bool opened, const std::vector<std::string>& rows, const std::string& caption) {
    menu_ = opened ? desktop_->waitPopupMenu() : 0;
    return menu_ && desktop_->clickMenuItem(menu_, rows, caption);
  }

  std::unique_ptr<X11Desktop> desktop_;
  testing_support::TempDir install_, output_;
  std::unique_ptr<testing_support::PeerProcess> kelbrook_;
  X11Desktop::Window manager_ = 0, menu_ = 0;
  std::string failure_;
};

std::string times(const std::string& piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// One hostile answer: the body's start and its filler, sent over and over
// up to length bytes (0: endless, without a Content-Length), a pause after
// each filler; redirected: the address asked for answers only with a
// redirection to the server that sends all that; terminated: SIGTERM while
// the body comes, and nothing else.
struct HostilePage {
  std::size_t length = 0;
  std::string filler;
  std::string bodyStart;
  std::chrono::milliseconds pause{};
  bool redirected = false;
  bool terminated = false;
};

void BM_RetriveHostilePage(benchmark::State& state, HostilePage page) {
  Session& session = Session::get();
  if (!session.failure().empty()) {
    state.SkipWithError(session.failure().c_str());
    return;
  }
  for (auto _ : state) {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
    if (page.length)
      head += "Content-Length: " + std::to_string(page.bodyStart.size() + page.length) + "\r\n";
    std::string failed = session.openUrlTab();
    // The servers wait 10 s for their connection: started once the tab is open.
    auto server = std::make_unique<testing_support::FloodingServer>(
        std::vector<std::pair<std::string, std::string>>{
            {"\r\n\r\n", head + "\r\n" + page.bodyStart}},
        page.filler, page.length ? page.length : std::size_t{1} << 40, page.pause,
        page.length != 0);
    std::unique_ptr<testing_support::FloodingServer> redirection;
    if (page.redirected)
      redirection = std::make_unique<testing_support::FloodingServer>(
          std::vector<std::pair<std::string, std::string>>{
              {"\r\n\r\n", "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" +
                                 std::to_string(server->port()) +
                                 "/\r\nContent-Length: 0\r\n\r\n"}},
          "", 0);
    if (failed.empty())
      failed = session.enterAddress(redirection ? redirection->port() : server->port());
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      session.terminate();
      return;
    }
    bench_support::SelectionProbe probe(session.display(), kProbeLimit);
    if (!probe.ok()) {
      state.SkipWithError("no display connection for the probe");
      session.terminate();
      return;
    }
    probe.start();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long long idle = probe.stop();
    const long long before = statusKilobytes(session.pid(), "VmRSS");
    std::ofstream("/proc/" + std::to_string(session.pid()) + "/clear_refs") << "5";
    probe.start();
    session.click(kRetrive);
    for (int i = 0; i < 100 && server->Flooded() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (page.terminated) {
      std::this_thread::sleep_for(std::chrono::seconds(2));
    } else {
      // The page comes (the server has sent all it will), is shown, and
      // then the Browser view is looked at.
      for (std::size_t sent = server->Flooded(), last = 0; sent != last;
           sent = server->Flooded()) {
        last = sent;
        std::this_thread::sleep_for(std::chrono::seconds(2));
      }
      std::this_thread::sleep_for(std::chrono::seconds(3));
      session.click(kBrowserTab);
      std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    state.counters["max_gui_wait_ms"] = static_cast<double>(probe.stop());
    state.counters["idle_gui_wait_ms"] = static_cast<double>(idle);
    state.counters["peak_growth_mb"] =
        static_cast<double>(statusKilobytes(session.pid(), "VmHWM") - before) / 1024.0;
    state.counters["sent_mb"] = static_cast<double>(server->Flooded()) / (1 << 20);
    const Clock::time_point asked = Clock::now();
    state.counters["orderly_exit"] = session.terminate() ? 1 : 0;
    state.counters["exit_ms"] = static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count());
  }
}

HostilePage filled(std::size_t length, std::string filler, std::string bodyStart = "") {
  HostilePage page;
  page.length = length;
  page.filler = std::move(filler);
  page.bodyStart = std::move(bodyStart);
  return page;
}

HostilePage redirectedToEndlessBody() {
  HostilePage page = filled(0, times("<p>an endless page</p>\n", 100));
  page.redirected = true;
  return page;
}

// One byte a second, and SIGTERM two seconds into the fetch.
HostilePage slowBodyEndedBySigterm() {
  HostilePage page = filled(0, "x");
  page.pause = std::chrono::seconds(1);
  page.terminated = true;
  return page;
}

// Lines of bytes that are no UTF-8 (stray continuation bytes, a lead
// without its continuation, overlong forms).
std::string invalidUtf8Lines() {
  std::string line;
  for (int i = 0; i < 20; ++i) line += "\xff\xfe\x80\xbf\xc3(\xe2\x82\xc0\x80 ";
  return times(line + "\n", 50);
}

BENCHMARK_CAPTURE(BM_RetriveHostilePage, EndlessBody,
                  filled(0, times("<p>an endless page</p>\n", 100)))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RetriveHostilePage, SingleLine100MB,
                  filled(std::size_t{100} << 20, times("0123456789", 1000)))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RetriveHostilePage, NestedTags8MB,
                  filled(std::size_t{8} << 20, times("<div><span><b>", 1000)))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RetriveHostilePage, NestedDivs500KB, filled(500000, times("<div>", 1000)))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RetriveHostilePage, OneLine100KB,
                  filled(100000, times("<div><a href=\"/item\">item</a> ", 100)))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RetriveHostilePage, TablesInTables, filled(300, times("<table><tr><td>", 20)))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RetriveHostilePage, Pre8MB,
                  filled(std::size_t{8} << 20,
                         times("a preformatted line of a log, as a server shows it\n", 100),
                         "<html><body><pre>\n"))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RetriveHostilePage, InvalidUtf8_8MB,
                  filled(std::size_t{8} << 20, invalidUtf8Lines()))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RetriveHostilePage, RedirectToEndlessBody, redirectedToEndlessBody())
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RetriveHostilePage, SlowBodyEndedBySigterm, slowBodyEndedBySigterm())
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
