// What the items manager's TCP/IP and URL tabs take, typed through the X
// server into the running program: a custom port outside 1-65535 is
// refused where it is typed, with the preferences' message for their port;
// the search text's limit of 254 counts characters, not the bytes they
// take. What was stored is read from the database.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/engine/console_windows_on_desktop.h"

namespace {

using testing_support::X11Desktop;

using testing_support::Point;
// In the items manager of the device (kRouter1): the tabs, the custom port's radio
// button, field and Add, the URL field, the search text field and its Add.
constexpr Point kTcpipTab{40, 22}, kCustomPort{479, 167}, kPortField{507, 191}, kPortAdd{581, 243};
constexpr Point kUrlTab{148, 22}, kUrlField{294, 65}, kSearchText{274, 243}, kSearchAdd{575, 243};

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

struct Typed {
  const char* name;
  std::string text;
  bool taken;
};

class TypedLimits : public testing_support::ConsoleOnDesktop {
 protected:
  void SetUp() override {
    ConsoleOnDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(makeDatabase(testing_support::kRouter1));
    startWithConsole();
    ASSERT_TRUE(showMonitoredSystems());
    ASSERT_TRUE(desktop.doubleClick(console, testing_support::kFirstMonitoredX,
                                    testing_support::kFirstMonitoredY));
    manager = onTop("^router1$");
    ASSERT_NE(manager, 0u);
  }

  ::testing::AssertionResult click(Point p) { return desktop.click(manager, p.x, p.y); }

  // Types text into the field at p, replacing what it holds, and clicks
  // add; a refusal is a warning box, answered.
  void typeAndAdd(Point field, const Typed& typed, Point add, const std::string& picture) {
    SCOPED_TRACE(typed.name);
    ASSERT_TRUE(click(field));
    ASSERT_TRUE(desktop.key("ctrl+a"));
    ASSERT_TRUE(desktop.type(typed.text));
    ASSERT_TRUE(click(add));
    if (typed.taken) {
      // Nothing to answer: the manager stays on top.
      EXPECT_TRUE(desktop.waitOnTop(manager, std::chrono::seconds(3)));
    } else {
      EXPECT_TRUE(answerBox("^Warning$", "Return", picture));
    }
  }

  // The device's items of a type: one parameter of each, a line apiece.
  std::string stored(const std::string& type, const std::string& field) const {
    return sql("SELECT " + field +
               " FROM CurrentMonitoringItems WHERE ServerDomainName = "
               "'OFFICErouter1' AND MonitorType = '" +
               type + "' ORDER BY MonitorRef;");
  }

  X11Desktop::Window manager = 0;
};

TEST_F(TypedLimits, ACustomPortOutsideOneTo65535IsRefused) {
  ASSERT_TRUE(click(kTcpipTab));
  // The ports' group is enabled once the scan of the device has ended.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(click(kCustomPort));
  const Typed ports[] = {{"99999", "99999", false},
                         {"0", "0", false},
                         {"65536", "65536", false},
                         {"65535", "65535", true},
                         {"1", "1", true}};
  for (const Typed& port : ports)
    ASSERT_NO_FATAL_FAILURE(typeAndAdd(kPortField, port, kPortAdd, "custom-port-refused"));
  EXPECT_EQ(stored("TCP/IP", "Def3"), "65535\n1\n");
  EXPECT_EQ(terminate(), 0) << output();
}

TEST_F(TypedLimits, TheSearchTextLimitCountsCharacters) {
  ASSERT_TRUE(click(kUrlTab));
  ASSERT_TRUE(click(kUrlField));
  ASSERT_TRUE(desktop.type("127.0.0.1/"));

  // "±" (two bytes in UTF-8) has a key of its own on the desktop's
  // keyboard.
  const Typed texts[] = {{"130 \"±\" (260 bytes)", repeated("±", 130), true},
                         {"254 \"±\"", repeated("±", 254), true},
                         {"255 \"a\"", repeated("a", 255), false},
                         {"255 \"±\"", repeated("±", 255), false}};
  for (const Typed& text : texts)
    ASSERT_NO_FATAL_FAILURE(typeAndAdd(kSearchText, text, kSearchAdd, "search-text-refused"));
  EXPECT_EQ(stored("URL", "Def2"), texts[0].text + "\n" + texts[1].text + "\n");
  EXPECT_EQ(terminate(), 0) << output();
}

}  // namespace
