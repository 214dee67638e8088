// SIGTERM ends Kelbrook with status 0 whatever modal window of the console
// is open (each wizard, the items manager, the notification manager, the
// preferences), and with a message box over it: the boxes give up, the
// nested loops are left, and the exit runs as "Exit Vantorel" does, within
// a second when the program is idle.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/engine/console_windows_on_desktop.h"

namespace {

using ::testing::HasSubstr;
using testing_support::kFirstMonitoredX;
using testing_support::kFirstMonitoredY;
using testing_support::kRouter1;
using testing_support::X11Desktop;

class SigtermWithAWindowOpen;

struct ModalCase {
  const char* name;
  // Opens the window from the console (open beside it); 0 when it did not
  // come.
  std::function<X11Desktop::Window(SigtermWithAWindowOpen&)> open;
  // What is done in it (a box opened over it, whose title follows; none
  // when empty).
  std::function<bool(SigtermWithAWindowOpen&, X11Desktop::Window)> openBox = {};
  const char* box = "";
  // Rows put in the database first (the program makes it); none when null.
  const char* rows = nullptr;
  // What the log must hold at the end (what was done in the window, shown
  // to have been done); nothing when null.
  const char* logged = nullptr;
};

// A Windows server, \\SRV, with an item: first in the monitored systems'
// view when alone there, as the generic device kRouter1 is.
constexpr const char* kServer =
    "INSERT INTO SystemInfo (ServerDomainName, ServerName, SysDomain, SysType, SysOS) "
    "VALUES ('OFFICE\\\\SRV', '\\\\SRV', 'OFFICE', 'Server', 'Windows 2000'); "
    "INSERT INTO CurrentMonitoringItems (ServerDomainName, ServerName, DomainName, MonitorType, "
    "Def1, Def2, Def3, Def4, Def5) VALUES ('OFFICE\\\\SRV', '\\\\SRV', 'OFFICE', "
    "'Service', 'DNS Server', 'DNS', 'Not Started', '-', '-');";

class SigtermWithAWindowOpen : public testing_support::ConsoleOnDesktop,
                               public ::testing::WithParamInterface<ModalCase> {
 public:
  X11Desktop::Window fromMenu(const std::vector<std::string>& path, const std::string& title) {
    if (!chooseFromConsoleMenu(console, path)) return 0;
    return onTop(title);
  }
  // The items manager of the device: the monitored systems' view lists it
  // first, and a double click opens it.
  X11Desktop::Window itemsManager() {
    if (!showMonitoredSystems() ||
        !desktop.doubleClick(console, kFirstMonitoredX, kFirstMonitoredY))
      return 0;
    return onTop("^router1$");
  }
  // The monitoring items wizard of the server the monitored systems' view
  // lists first.
  X11Desktop::Window itemsWizard() {
    if (!showMonitoredSystems() || !desktop.click(console, kFirstMonitoredX, kFirstMonitoredY))
      return 0;
    return fromMenu({"Wizards", "Monitoring Items..."}, "^Monitoring Items Wizard$");
  }
  bool click(X11Desktop::Window w, int x, int y) { return desktop.click(w, x, y); }
  // The left button pressed at (x, y) of w's client area and the mouse
  // moved away with it still down: a drag begun, not ended.
  bool dragFrom(X11Desktop::Window w, int x, int y) {
    const auto r = desktop.geometry(w);
    if (!r) return false;
    auto at = [&](int dx, int dy) {
      return std::vector<std::string>{"mousemove", "--sync", std::to_string(r->x + x + dx),
                                      std::to_string(r->y + y + dy), "sleep", "0.3"};
    };
    std::vector<std::string> words{"xdotool"};
    for (const auto& step : {X11Desktop::pointerTo(r->x + x, r->y + y),
                             {"sleep", "0.3", "mousedown", "1", "sleep", "0.3"}, at(40, -60),
                             at(150, -150), {"sleep", "1"}})
      words.insert(words.end(), step.begin(), step.end());
    return desktop.tool(words).status == 0;
  }
  bool keys(const std::string& k) { return desktop.key(k); }
  // Whether w has the keyboard (where keys go), waited for a while; a
  // failure saying which window has it when not.
  bool focused(X11Desktop::Window w) {
    X11Desktop::Window has = 0;
    for (int i = 0; i < 50 && (has = desktop.focusedWindow()) != w; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (has == w) return true;
    ADD_FAILURE() << "the keys would go to \"" << (has ? desktop.title(has) : "") << "\", not to \""
                  << desktop.title(w) << "\"";
    return false;
  }
  bool type(const std::string& t) { return desktop.type(t); }

 protected:
  void SetUp() override {
    ConsoleOnDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (GetParam().rows) {
      ASSERT_NO_FATAL_FAILURE(makeDatabase(GetParam().rows));
    }
    startWithConsole();
  }
};

TEST_P(SigtermWithAWindowOpen, EndsOrderlyWithStatusZero) {
  const ModalCase& c = GetParam();
  const X11Desktop::Window w = c.open(*this);
  ASSERT_NE(w, 0u) << output();
  if (c.openBox) {
    ASSERT_TRUE(c.openBox(*this, w));
  }
  if (*c.box) {
    ASSERT_NE(onTop(c.box), 0u);
  }
  desktop.picture(std::string("sigterm-") + c.name);
  // Idle: whatever the window started has settled.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(terminate(), 0) << output();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_THAT(output(), HasSubstr("Exit: database closed"));
  EXPECT_THAT(output(), HasSubstr("Kelbrook ended"));
  EXPECT_THAT(output(), ::testing::Not(HasSubstr("did not end the program in time")));
  if (c.logged) {
    EXPECT_THAT(output(), ::testing::ContainsRegex(c.logged));
  }
  // How long the exit took is reported, not judged: a loaded machine may
  // take longer than the program's second, and the program's own watch
  // (tested apart) is what holds it to that.
  RecordProperty("exit_ms",
                 static_cast<int>(
                     std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

// Where the boxes' controls lie, in the windows' client areas.
bool portRefused(SigtermWithAWindowOpen& k, X11Desktop::Window w) {
  return k.click(w, 516, 294) && k.click(w, 516, 294)  // Start, Next
         && k.click(w, 183, 64) && k.click(w, 430, 64) && k.keys("ctrl+a") && k.type("0") &&
         k.click(w, 516, 294);
}
bool passwordsDiffer(SigtermWithAWindowOpen& k, X11Desktop::Window w) {
  return k.click(w, 214, 127) && k.type("a") && k.click(w, 304, 359);  // a password, OK
}
bool deviceExists(SigtermWithAWindowOpen& k, X11Desktop::Window w) {
  // The device the database holds, again, by the keys to Finish.
  return k.focused(w) && k.keys("Return") && k.type("OFFICE") && k.keys("Return") &&
         k.type("router1") && k.keys("Return") && k.type("10.0.0.1") && k.keys("Return") &&
         k.type("Router") && k.keys("Return") && k.keys("Home") && k.keys("Return") &&
         k.keys("Return");
}

bool dragMessageText(SigtermWithAWindowOpen& k, X11Desktop::Window w) {
  return k.click(w, 300, 280) && k.type("drag me") && k.keys("ctrl+a") && k.dragFrom(w, 110, 268);
}

bool inspect(SigtermWithAWindowOpen& k, X11Desktop::Window w) {
  return k.focused(w) && k.keys("Return") && k.keys("Return");  // Next, then the inspection
}

bool saveToRepository(SigtermWithAWindowOpen& k, X11Desktop::Window w) {
  return k.click(w, 68, 500);  // "Save to Repository"
}

auto menu(std::vector<std::string> path, std::string title) {
  return [=](SigtermWithAWindowOpen& k) { return k.fromMenu(path, title); };
}

const ModalCase kSigtermCases[] = {
    {"SetupWizard", menu({"Wizards", "Setup..."}, "^Setup Wizard$")},
    {"SetupWizardAndABox", menu({"Wizards", "Setup..."}, "^Setup Wizard$"), portRefused,
     "^Warning$"},
    {"GenericDeviceWizard", menu({"Wizards", "Generic Device..."}, "^New Gerneric Device$")},
    {"GenericDeviceWizardAndABox", menu({"Wizards", "Generic Device..."}, "^New Gerneric Device$"),
     deviceExists, "^Information$", kRouter1},
    {"SystemDiscoveryWizard",
     menu({"Wizards", "System Discovery..."}, "^System Discovery Wizard$")},
    {"Preferences", menu({"Tools", "Options..."}, "^Preferences$")},
    {"PreferencesAndABox", menu({"Tools", "Options..."}, "^Preferences$"), passwordsDiffer,
     "^Warning$"},
    {"NotificationManager", menu({"Tools", "Default Notifications..."}, "Notifi")},
    {"NotificationManagerAndATextDrag", menu({"Tools", "Default Notifications..."}, "Notifi"),
     dragMessageText, "Notifi"},
    {"ItemsManager", [](SigtermWithAWindowOpen& k) { return k.itemsManager(); }, {}, "", kRouter1},
    {"ItemsManagerAndItsRepositoryDialog",
     [](SigtermWithAWindowOpen& k) { return k.itemsManager(); }, saveToRepository,
     "^Monitoring Items Repository$", kRouter1},
    {"MonitoringItemsWizard",
     [](SigtermWithAWindowOpen& k) { return k.itemsWizard(); },
     {},
     "",
     kServer},
    // The inspection's end (stopped by the exit, or done before it) is logged.
    {"MonitoringItemsWizardInspecting", [](SigtermWithAWindowOpen& k) { return k.itemsWizard(); },
     inspect, "", kServer, "Monitoring Items Wizard: (stopped|inspected) OFFICE"},
};

void PrintTo(const ModalCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(EachModalWindow, SigtermWithAWindowOpen, ::testing::ValuesIn(kSigtermCases),
                         [](const ::testing::TestParamInfo<ModalCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
