// Templates dragged by the mouse from the console's repository panel onto
// a generic device of the running program, the confirmation answered by
// the keyboard. A drop is all or nothing: killed (SIGKILL) at any moment
// of a large drop, or failing half-way, the program leaves the device with
// the whole template or with what it had before, and a sound database.

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/tregistry.h"
#include "tests/engine/console_windows_on_desktop.h"

namespace {

using testing_support::X11Desktop;

using testing_support::Point;
// In the console's client area, with the monitored systems' view and the
// repository panel shown: the device (alone in the view), the first
// monitoring template and the first notification template.
constexpr Point kDevice{testing_support::kFirstMonitoredX, testing_support::kFirstMonitoredY};
constexpr Point kMonitoringTemplate{629, 118}, kNotificationTemplate{629, 342};

constexpr int kTemplateItems = 3000;

// Beside the device (kRouter1): "Ports", a monitoring template of 3,000
// TCP/IP items; "Pager", a notification template whose e-mail and sound
// actions replace the device's own, which also has a visual one.
constexpr const char* kTemplates =
    "INSERT INTO MonitoringItemsRepository (MonItemsRepName, MonItemsRepComment) "
    "VALUES ('Ports', 'every port'); "
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
    "INSERT INTO MonitoringItemsRepositoryItems (MonRepItemName, MonRepItemType, MonRepDef1, "
    "MonRepDef2, MonRepDef3, MonRepDef4, MonRepDef5) "
    "SELECT 'Ports', 'TCP/IP', 'Variable', 'Variable', i, '-', '-' FROM n; "
    "INSERT INTO NotificationItemsRepository (NotItemsRepName, NotItemsRepComment) "
    "VALUES ('Pager', 'on call'); "
    "INSERT INTO NotificationItemsRepositoryItems (NotRepItemName, NotRepItemType, NotRepDef1) "
    "VALUES ('Pager', 'Email', 'oncall@example.test'), ('Pager', 'WAV', 'siren.wav'); "
    "INSERT INTO Notifications (NotDomainServer, NotServer, NotDomain, NotType, NotDef1) "
    "VALUES ('OFFICErouter1', 'router1', 'OFFICE', 'Email', 'admin@example.test'), "
    "('OFFICErouter1', 'router1', 'OFFICE', 'WAV', 'ding.wav'), "
    "('OFFICErouter1', 'router1', 'OFFICE', 'Visual', 'Router down');";

constexpr const char* kItemsOfTheDevice =
    "SELECT COUNT(*) FROM CurrentMonitoringItems WHERE ServerDomainName = 'OFFICErouter1';";
constexpr const char* kActionsOfTheDevice =
    "SELECT NotType || ' ' || NotDef1 FROM Notifications "
    "WHERE NotDomainServer = 'OFFICErouter1' ORDER BY NotType;";
constexpr const char* kActionsBefore =
    "Email admin@example.test\nVisual Router down\nWAV ding.wav\n";

class TemplateDropByHand : public testing_support::ConsoleOnDesktop {
 protected:
  void SetUp() override {
    ConsoleOnDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(makeDatabase(std::string(testing_support::kRouter1) + kTemplates));
    // The repository panel shown from the start.
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(kConsoleSettingsKey, true));
    ASSERT_TRUE(registry.WriteString("Panel24.Width", "200"));
    ASSERT_TRUE(registry.WriteString("ShowHideRespository1.Checked", "True"));
  }
  // The next test of this process starts with the console's first layout.
  void TearDown() override {
    ConsoleOnDesktop::TearDown();
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    registry.DeleteKey(kConsoleSettingsKey);
  }

  // The program started, its console on the monitored systems.
  void startOnTheDevice() {
    startWithConsole();
    ASSERT_TRUE(showMonitoredSystems());
  }

  // The template at from dragged onto the device by the mouse (pressed,
  // moved in steps, released), and the question that follows answered Yes.
  ::testing::AssertionResult dropOnTheDevice(Point from, const std::string& picture) {
    if (auto top = desktop.waitOnTop(console); !top) return top;
    const auto r = desktop.geometry(console);
    if (!r) return ::testing::AssertionFailure() << "the console has no place";
    std::vector<std::string> words{"xdotool"};
    auto add = [&words](const std::vector<std::string>& step) {
      words.insert(words.end(), step.begin(), step.end());
    };
    add(X11Desktop::pointerTo(r->x + from.x, r->y + from.y));
    add({"sleep", "0.2", "mousedown", "1", "sleep", "0.2"});
    for (int i = 1; i <= 8; ++i) {
      const int x = from.x + (kDevice.x - from.x) * i / 8,
                y = from.y + (kDevice.y - from.y) * i / 8;
      add({"mousemove", "--sync", std::to_string(r->x + x), std::to_string(r->y + y), "sleep",
           "0.1"});
    }
    add({"sleep", "0.3", "mouseup", "1"});
    if (const auto run = desktop.tool(words); run.status != 0)
      return ::testing::AssertionFailure() << "xdotool: " << run.output;
    return answerBox("^Confirm$", "Return", picture);
  }

  // A number the database gives, read as another program reads it while
  // the program writes (waiting for its lock, if need be).
  int count(const std::string& query) const {
    const auto run = testing_support::runProgram(
        {"/usr/bin/sqlite3", "-cmd", ".timeout 10000", databaseFile(), query},
        testing_support::environmentWithout({}), std::chrono::seconds(30));
    try {
      return std::stoi(run.output);
    } catch (const std::exception&) {
      ADD_FAILURE() << query << ": " << run.output;
      return -1;
    }
  }

  void killTheProgram() {
    ASSERT_TRUE(kelbrook);
    ::kill(kelbrook->pid(), SIGKILL);
    EXPECT_EQ(waitExit(), 128 + SIGKILL);
  }

  void expectASoundDatabase() { EXPECT_EQ(sql("PRAGMA integrity_check;"), "ok\n"); }
};

// Each round starts the program, drops "Ports" and kills the program at one
// moment after the answer: as soon as the first item is seen by another
// program, or after a delay. The first round must see the drop land (a drop
// that never writes anything would pass every other round) and, as another
// program sees no item before the whole drop is written, keep all of it.
TEST_F(TemplateDropByHand, KilledDuringAMonitoringDropTheDeviceHasAllItemsOrNone) {
  struct Moment {
    const char* name;
    int afterMs;  // -1: once the device's first item shows
  };
  const Moment moments[] = {
      {"first item seen", -1}, {"at once", 0}, {"300 ms", 300}, {"800 ms", 800}, {"1500 ms", 1500}};
  int whole = 0;
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.name);
    const int before = count(kItemsOfTheDevice);
    ASSERT_NO_FATAL_FAILURE(startOnTheDevice());
    ASSERT_TRUE(dropOnTheDevice(kMonitoringTemplate, ""));
    bool seen = false;
    if (m.afterMs < 0) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!(seen = count(kItemsOfTheDevice) != before) &&
             std::chrono::steady_clock::now() < end) {
      }
      EXPECT_TRUE(seen) << "no item of the drop was written within 20 s";
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(m.afterMs));
    }
    killTheProgram();
    const int after = count(kItemsOfTheDevice);
    if (seen) {
      EXPECT_EQ(after, before + kTemplateItems) << "the drop seen did not stay whole";
    } else {
      EXPECT_TRUE(after == before || after == before + kTemplateItems)
          << "the device kept " << after - before << " items of " << kTemplateItems;
    }
    whole += after == before + kTemplateItems;
    expectASoundDatabase();
  }
  RecordProperty("whole_drops", whole);
}

struct FailingCase {
  const char* name;
  Point from;
  // A trigger that makes one write of the drop fail, as a full disk would.
  const char* failure;
  const char* query;
  const char* before;
};

class FailingDrop : public TemplateDropByHand, public ::testing::WithParamInterface<FailingCase> {};

TEST_P(FailingDrop, LeavesTheDeviceAsItWasAndSaysSo) {
  const FailingCase& c = GetParam();
  sql(std::string("CREATE TRIGGER full_disk BEFORE INSERT ON ") + c.failure);
  ASSERT_NO_FATAL_FAILURE(startOnTheDevice());
  ASSERT_TRUE(dropOnTheDevice(c.from, std::string("template-drop-") + c.name));
  EXPECT_TRUE(answerBox("^Error$", "Return", std::string("template-drop-failed-") + c.name));
  EXPECT_EQ(sql(c.query), c.before);
  EXPECT_THAT(output(), ::testing::HasSubstr("database or disk is full"));
  EXPECT_EQ(terminate(), 0) << output();
  expectASoundDatabase();
}

const FailingCase kFailingCases[] = {
    {"MonitoringItems", kMonitoringTemplate,
     "CurrentMonitoringItems WHEN NEW.Def3 = '1500' BEGIN "
     "SELECT RAISE(ABORT, 'database or disk is full'); END;",
     kItemsOfTheDevice, "0\n"},
    {"NotificationActions", kNotificationTemplate,
     "Notifications WHEN NEW.NotType = 'WAV' BEGIN "
     "SELECT RAISE(ABORT, 'database or disk is full'); END;",
     kActionsOfTheDevice, kActionsBefore},
};

void PrintTo(const FailingCase& c, std::ostream* out) {
  *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(EachTemplateKind, FailingDrop, ::testing::ValuesIn(kFailingCases),
                         [](const ::testing::TestParamInfo<FailingCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
