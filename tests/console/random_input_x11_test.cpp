// Random mouse and keys on every family of the console's windows, sent
// through the X server to the real Kelbrook: clicks, double clicks, right
// clicks (and a click into the menu that opens), drags, wheel turns, keys
// and typed text, always at the window on top. A run fails on a crash, a
// sanitizer's report, or an end with a status other than 0; an exit that
// the input itself reaches (the tray's or the File menu's) is orderly
// (status 0) and a new run starts.
//
// The program runs inside a network namespace of the test's own with only
// a loopback: whatever address or name the input types, nothing leaves
// this machine, and other systems are the model host's.
//
// VANTOREL_RANDOM_INPUT_SECONDS (per family, default 10),
// VANTOREL_RANDOM_INPUT_SEED (default: from the clock; printed) and
// VANTOREL_KELBROOK_UNDER_TEST (another build, such as one under AddressSanitizer)
// make the longer runs of docs/x11-tests.md.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/tregistry.h"
#include "tests/peers/net_namespace.h"
#include "tests/support/kelbrook_on_desktop.h"

namespace {

using testing_support::X11Desktop;
using Clock = std::chrono::steady_clock;

long envNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end && *end == '\0' ? value : fallback;
}

// Keys a user presses in a form. None of the window manager's own chords:
// the input stays with the program.
const std::vector<std::string> kKeys = {
    "Tab",  "shift+Tab", "Return", "Escape", "Up",     "Down",   "Left",      "Right",
    "Home", "End",       "Prior",  "Next",   "Delete", "BackSpace", "space",  "F2",
    "F5",   "F9",        "ctrl+a", "ctrl+c", "ctrl+v", "ctrl+x", "alt+F4",    "shift+Down",
    "ctrl+Return", "KP_Decimal", "Insert", "Menu"};

// Texts typed into whatever field has the focus: plain words, numbers out
// of range, markup, a formula's start, and a long run.
const std::vector<std::string> kTexts = {
    "a", "7", "99999", "-1", "<b>x</b>", "=1+1", "127.0.0.1", "%s%n", "\\\\SRV1", "C:\\logs",
    "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz", "0", "65535", "\"'"};

class RandomInput;

// One family of windows: how a user opens its window from the tray.
struct Family {
  const char* name;
  std::function<X11Desktop::Window(RandomInput&)> open;
  // Its way in double-clicks a place in the console's view, which the
  // input may legitimately move (a hidden task pane, another view style)
  // or empty (the device deleted).
  bool byPlace = false;
};

class RandomInput : public testing_support::KelbrookOnDesktop,
                    public ::testing::WithParamInterface<int> {
 public:
  // The families' ways in, as a user takes them.
  // Each says in why_ where a way in stopped.
  X11Desktop::Window console() { return fromTray("Vantorel Manager...", "^Vantorel Manager$"); }
  X11Desktop::Window fromConsoleMenu(const std::vector<std::string>& path,
                                     const std::string& title) {
    const X11Desktop::Window window = console();
    if (!window) return 0;
    if (auto chosen = chooseFromConsoleMenu(window, path); !chosen) {
      why_ = chosen.message();
      return 0;
    }
    return waitWindow(title);
  }
  X11Desktop::Window fromTray(const std::string& caption, const std::string& title) {
    if (auto chosen = chooseFromTray(caption); !chosen) {
      why_ = std::string("the tray menu: ") + chosen.message();
      return 0;
    }
    return waitWindow(title);
  }
  X11Desktop::Window waitWindow(const std::string& title) {
    const X11Desktop::Window window = desktop.waitWindow(title, std::chrono::seconds(20));
    if (!window) why_ = "no window titled " + title + " came";
    return window;
  }
  // The items manager of the device the test put in the database: the
  // monitored systems' view lists it first, and a double click opens it.
  X11Desktop::Window itemsManager() {
    const X11Desktop::Window window = fromConsoleMenu({"View", "Network View", "Monitored Systems"},
                                                      "^Vantorel Manager$");
    if (!window) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (auto clicked = desktop.doubleClick(window, kFirstEntry.x, kFirstEntry.y); !clicked) {
      why_ = clicked.message();
      return 0;
    }
    return waitWindow("^router1$");
  }

 protected:
  void SetUp() override {
    KelbrookOnDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (geteuid() != 0) GTEST_SKIP() << "the random input runs in a network namespace: root only";
    net_ = std::make_unique<peers::NetNamespace>("rnd");
    net_->run({"ip", "link", "set", "lo", "up"});
    launcher = {peers::systemProgram("ip"), "netns", "exec", net_->name()};
  }

  void TearDown() override {
    KelbrookOnDesktop::TearDown();
    net_.reset();
  }

  // Opens the family's window, starting the program first when it is not
  // running; 0 when the window did not come.
  X11Desktop::Window open(const Family& family) {
    // A program that ended since the loop looked is the loop's to judge
    // (its status), not one to start again unseen.
    if (kelbrook && !kelbrook->running()) {
      why_ = "the program ended";
      return 0;
    }
    if (!kelbrook) {
      if (!startKelbrook()) {
        why_ = "the program did not start";
        return 0;
      }
      ++starts_;
    }
    // A menu of an earlier try that came late would take the next click
    // on the tray for its own closing.
    if (desktop.waitPopupMenu(std::chrono::milliseconds(0))) desktop.key("Escape");
    return family.open(*this);
  }

  // A batch of random events at the window on top, in as few xdotool calls
  // as its command chains allow: "key" and "type" take every word after
  // them, so each ends a call.
  void sendBatch(std::mt19937& random, const X11Desktop::Rect& r, int count) {
    std::vector<std::string> words{"xdotool"};
    auto send = [&] {
      if (words.size() > 1) desktop.tool(words);
      words = {"xdotool"};
    };
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto point = [&](int& x, int& y) {
      x = r.x + pick(std::max(1, r.width));
      y = r.y + pick(std::max(1, r.height));
    };
    auto move = [&](int x, int y) {
      words.insert(words.end(), {"mousemove", std::to_string(x), std::to_string(y)});
    };
    // xdotool's click waits between its press and release; a press and a
    // release of its own do not.
    auto press = [&](const char* button) {
      words.insert(words.end(), {"mousedown", button, "mouseup", button});
    };
    for (int i = 0; i < count; ++i) {
      int x = 0, y = 0;
      point(x, y);
      const int kind = pick(100);
      if (kind < 45) {
        move(x, y);
        press("1");
      } else if (kind < 53) {
        move(x, y);
        press("1");
        press("1");
      } else if (kind < 60) {
        // A right click, and a click where its menu's items open.
        move(x, y);
        press("3");
        words.insert(words.end(), {"sleep", "0.2"});
        move(x + 10 + pick(140), y + 8 + pick(180));
        press("1");
      } else if (kind < 65) {
        int x2 = 0, y2 = 0;
        point(x2, y2);
        move(x, y);
        words.insert(words.end(), {"mousedown", "1"});
        move((x + x2) / 2, (y + y2) / 2);
        move(x2, y2);
        words.insert(words.end(), {"mouseup", "1"});
      } else if (kind < 70) {
        move(x, y);
        press(pick(2) ? "4" : "5");
      } else if (kind < 72) {
        move(x, y);
        press("2");
      } else if (kind < 90) {
        words.insert(words.end(), {"key", kKeys[pick(static_cast<int>(kKeys.size()))]});
        send();
      } else {
        words.insert(words.end(),
                     {"type", "--delay", "5", kTexts[pick(static_cast<int>(kTexts.size()))]});
        send();
      }
      ++events_;
    }
    // Time for what the batch opened to come up before the next one aims.
    words.insert(words.end(), {"sleep", "0.2"});
    send();
  }

  // Whether w is among the windows the window manager manages, given a
  // moment to take one just mapped. A window on the screen that it does not
  // manage has no frame and no place in the stacking: a user can neither
  // raise, move nor close it, and nothing counts it as on top.
  bool managedSoon(X11Desktop::Window w) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      const std::vector<X11Desktop::Window> order = desktop.stacking();
      if (std::find(order.begin(), order.end(), w) != order.end()) return true;
      if (Clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  }

  // The console's saved settings: its layout and its window's placement.
  using Settings = std::map<std::string, std::pair<reg::DWORD, std::string>>;
  static Settings consoleSettings() {
    Settings values;
    reg::TRegistry registry(reg::KEY_READ);
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    if (!registry.OpenKeyReadOnly(kConsoleSettingsKey)) return values;
    for (const std::string& name : registry.GetValueNames()) {
      reg::DWORD type = 0;
      std::string data;
      if (registry.ReadValue(name, type, data)) values[name] = {type, data};
    }
    return values;
  }
  static void restoreConsoleSettings(const Settings& values) {
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(kConsoleSettingsKey, true));
    for (const std::string& name : registry.GetValueNames()) {
      if (!values.count(name)) {
        ASSERT_TRUE(registry.DeleteValue(name));
      }
    }
    for (const auto& [name, value] : values) {
      ASSERT_TRUE(registry.WriteValue(name, value.first, value.second));
    }
  }

  // The generic device whose items manager a family opens.
  void addDevice() {
    sql("DELETE FROM SystemInfo WHERE ServerDomainName = 'OFFICErouter1'; "
        "INSERT INTO GenericDevice (DeviceHostName, DeviceDomain, DeviceAddress, DeviceCategory, "
        "DeviceImage) VALUES ('router1', 'OFFICE', '127.0.0.1', 'Router', '2'); "
        "INSERT INTO SystemInfo (ServerDomainName, ServerName, SysDomain, SysType, SysOS) "
        "VALUES ('OFFICErouter1', 'router1', 'OFFICE', 'Router', 'Generic Device');");
  }
  bool hasDevice() const {
    return sql("SELECT COUNT(*) FROM GenericDevice WHERE DeviceHostName = 'router1';") == "1\n";
  }

  // Where the views' first entry lies in the console's client area.
  static constexpr struct {
    int x, y;
  } kFirstEntry{250, 110};

  // How long a family's window may keep from coming back.
  static constexpr auto kPatience = std::chrono::minutes(3);

  std::unique_ptr<peers::NetNamespace> net_;
  std::string why_;
  long events_ = 0;
  int starts_ = 0, exits_ = 0, stuck_ = 0, unmanaged_ = 0, restored_ = 0;
};

const std::vector<Family>& families() {
  static const std::vector<Family> all = {
      {"Console", [](RandomInput& k) { return k.console(); }},
      {"Preferences",
       [](RandomInput& k) { return k.fromConsoleMenu({"Tools", "Options..."}, "^Preferences$"); }},
      {"NotificationManager",
       [](RandomInput& k) {
         return k.fromConsoleMenu({"Tools", "Default Notifications..."}, "Notifi");
       }},
      {"Wizards",
       [](RandomInput& k) {
         // Each opening takes the next wizard.
         static int next = 0;
         static const std::vector<std::pair<std::string, std::string>> kWizards = {
             {"Generic Device...", "^New Gerneric Device$"},
             {"Monitoring Items...", "^Monitoring Items Wizard$"},
             {"Setup...", "^Setup Wizard$"},
             {"System Discovery...", "^System Discovery Wizard$"}};
         const auto& w = kWizards[next++ % kWizards.size()];
         return k.fromConsoleMenu({"Wizards", w.first}, w.second);
       }},
      {"ItemsManager", [](RandomInput& k) { return k.itemsManager(); }, true},
      {"AlertDialogs",
       [](RandomInput& k) {
         return k.fromTray("Show Alerting System Details...", "^All Alerting System Details$");
       }},
  };
  return all;
}

TEST_P(RandomInput, NothingCrashesAndEveryEndIsOrderly) {
  const Family& family = families()[GetParam()];
  const unsigned seed = static_cast<unsigned>(
      envNumber("VANTOREL_RANDOM_INPUT_SEED",
                static_cast<long>(Clock::now().time_since_epoch().count() & 0x7fffffff)));
  const auto length = std::chrono::seconds(envNumber("VANTOREL_RANDOM_INPUT_SECONDS", 10));
  SCOPED_TRACE(std::string("family ") + family.name + ", VANTOREL_RANDOM_INPUT_SEED=" +
               std::to_string(seed));
  std::mt19937 random(seed);
  const bool console = family.name == std::string("Console");
  // The run's figures, printed however it ends (a failure returns early):
  // the long runs' reports quote them.
  const auto began = Clock::now();
  struct Summary {
    std::function<void()> print;
    ~Summary() { print(); }
  } summary{[&] {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - began).count();
    std::cout << "[ random input ] " << family.name << ": seed " << seed << ", " << events_
              << " events, " << starts_ << " starts, " << exits_
              << " exits reached by the input, " << stuck_ << " windows that did not come back, "
              << unmanaged_ << " not managed by the window manager, " << restored_
              << " ways in put back, "
              << seconds / 60 << " min " << seconds % 60
              << " s, " << (HasFailure() ? "FAILED" : "passed") << std::endl;
  }};
  // A generic device for the items manager: its rows go in once the first
  // start has made the database. The console is shown once so that the
  // end saves its layout as it first comes: the layout a way in by place
  // is put back to.
  ASSERT_TRUE(startKelbrook());
  ASSERT_TRUE(fromConsoleMenu({"View", "Network View", "Monitored Systems"}, "^Vantorel Manager$"))
      << why_;
  ASSERT_EQ(terminate(), 0) << output();
  const Settings firstLayout = consoleSettings();
  addDevice();
  ASSERT_TRUE(hasDevice());

  // The time counts from the window's first opening.
  auto end = Clock::time_point::max();
  int misses = 0;
  Clock::time_point firstMiss;
  while (Clock::now() < end) {
    if (kelbrook && !kelbrook->running()) {
      // The input reached an exit: it must have been an orderly one.
      const int status = waitExit();
      ASSERT_EQ(status, 0) << "after " << events_ << " events:\n" << output();
      ASSERT_THAT(output(), ::testing::Not(::testing::HasSubstr("Sanitizer")));
      ++exits_;
    }
    X11Desktop::Window top = kelbrook && kelbrook->running() ? desktop.topWindow() : 0;
    // The console on top in another family means that family's window has
    // gone (the user closed it): it is opened again, and the console keeps
    // the input of its own family only.
    if (top && !console && desktop.title(top) == "Vantorel Manager") top = 0;
    if (!top) {
      top = open(family);
      if (!top) {
        // A box or a busy program may keep the window from coming (a build
        // under a sanitizer on a loaded machine takes many seconds to show
        // a window); the program must still be alive, and within a few
        // minutes it must come.
        const auto now = Clock::now();
        if (misses++ == 0) firstMiss = now;
        if (now - firstMiss < kPatience) continue;
        // What the desktop showed instead, for the reader of the failure.
        std::string shown;
        for (const X11Desktop::Window w : desktop.windows("."))
          shown += " \"" + desktop.title(w) + "\"";
        // and the program's windows that are there but not shown (hidden,
        // iconified), Qt's helper windows aside.
        std::string hidden;
        std::istringstream all(desktop.tool({"xdotool", "search", "--name", "."}).output);
        for (std::string id; all >> id;) {
          const X11Desktop::Window w = std::stoul(id);
          const std::string title = desktop.title(w);
          if (title == "Kelbrook" || title.rfind("Qt ", 0) == 0 || desktop.mapped(w)) continue;
          hidden += " \"" + title + "\"";
        }
        const std::string picture =
            desktop.picture(std::string("random-input-") + family.name + "-not-opened-" +
                            std::to_string(stuck_ + 1));
        std::ostringstream lost;
        lost << "the " << family.name << " window did not open in " << misses
             << " tries (the last: " << why_ << "); windows shown:" << shown
             << "; not shown:" << hidden << " (" << picture << ")";
        // The run goes on with the program started again: what it finds
        // later is worth as much. The stuck program must still end orderly.
        misses = 0;
        const int status = terminate();
        ASSERT_EQ(status, 0) << lost.str() << "\n" << output();
        ASSERT_THAT(output(), ::testing::Not(::testing::HasSubstr("Sanitizer")));
        // A way in by place that the input moved (the layout the end saved
        // is not the first one) or emptied is the harness's to put back,
        // not a window that did not come back.
        const Settings layout = consoleSettings();
        if (family.byPlace && (layout != firstLayout || !hasDevice())) {
          std::string moved = hasDevice() ? "" : " (the device deleted)";
          for (const auto& [name, value] : layout)
            if (!firstLayout.count(name) || firstLayout.at(name) != value) moved += " " + name;
          std::cout << "[ random input ] " << family.name << ": the way in was moved by the input:"
                    << moved << " (" << picture
                    << "); the console's first layout and the device are put back" << std::endl;
          restoreConsoleSettings(firstLayout);
          if (!hasDevice()) addDevice();
          ++restored_;
          continue;
        }
        ADD_FAILURE() << lost.str() << "\n" << output();
        ++stuck_;
        continue;
      }
      misses = 0;
      if (!managedSoon(top) && desktop.mapped(top)) {
        const std::string picture = desktop.picture(std::string("random-input-") + family.name +
                                                    "-not-managed-" +
                                                    std::to_string(unmanaged_ + 1));
        ADD_FAILURE() << "the " << family.name << " window \"" << desktop.title(top)
                      << "\" is on the screen but the window manager does not manage it ("
                      << picture << ")\n"
                      << output();
        ++unmanaged_;
        ASSERT_EQ(terminate(), 0) << output();
        ASSERT_THAT(output(), ::testing::Not(::testing::HasSubstr("Sanitizer")));
        continue;
      }
      if (end == Clock::time_point::max()) end = Clock::now() + length;
    }
    const auto rect = desktop.geometry(top);
    if (!rect) continue;
    // Smaller batches outside the console's family: fewer of a batch's
    // events land on the console when the family's window closes in it.
    sendBatch(random, *rect, console ? 20 : 10);
  }
  ASSERT_TRUE(kelbrook) << "no run";
  // Whatever is open now, SIGTERM ends the program orderly.
  const int status = terminate();
  EXPECT_EQ(status, 0) << output();
  EXPECT_THAT(output(), ::testing::Not(::testing::HasSubstr("Sanitizer")));
  RecordProperty("events", static_cast<int>(events_));
}

INSTANTIATE_TEST_SUITE_P(Families, RandomInput,
                         ::testing::Range(0, static_cast<int>(families().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(families()[info.param].name);
                         });

}  // namespace
