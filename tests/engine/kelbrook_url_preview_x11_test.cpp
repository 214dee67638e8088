// "Retrive" on the items manager's URL tab in the real program, against a
// hostile server on loopback (one page per row): an endless body, one
// long line of nested tags, tables inside tables, and a body that trickles
// in. The manager is opened by a double click, the tab, the address and
// the button by the mouse and keys; what the Text and Browser views show
// is read as a user copies it (Ctrl+A, Ctrl+C), and SIGTERM, during the
// fetch or after it, must end the program orderly (status 0, no exit
// watch), during the fetch without waiting for the fetch's time-out.
// "Retrive" clicked again while a slow page comes starts no other fetch.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "tests/engine/console_windows_on_desktop.h"
#include "tests/peers/flooding_server.h"
#include "tests/peers/trickling_server.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::X11Desktop;

constexpr const char* kPreviewDevice =
    "INSERT INTO GenericDevice (DeviceHostName, DeviceDomain, DeviceAddress, "
    "DeviceCategory, DeviceImage) VALUES ('router1', 'OFFICE', '127.0.0.1', 'Router', 2); "
    "INSERT INTO SystemInfo (ServerDomainName, ServerName, SysDomain, SysType, SysOS) "
    "VALUES ('OFFICErouter1', 'router1', 'OFFICE', 'Router', 'Generic Device');";

using testing_support::Point;
// In the device's items manager: the URL tab; on it the address, Retrive,
// the Text view's memo, the Browser tab and its view.
constexpr Point kPreviewUrlTab{149, 22}, kAddress{290, 65}, kRetrive{575, 65}, kMemo{310, 164},
    kBrowserTab{103, 117}, kBrowserView{310, 164};

// The browser's line at the end of a page cut short.
constexpr const char* kCutNote = "[The rest of the page is not shown here.]";

struct HostilePage {
  const char* name;
  std::size_t length;  // of the body; 0: endless, no Content-Length
  std::string filler;  // sent over and over
  std::chrono::milliseconds pause{};
  // What the Text view starts and ends with; empty: SIGTERM while the
  // body comes.
  std::string textStart, textEnd;
};

class UrlTabInTheProgram : public testing_support::ConsoleOnDesktop {
 protected:
  void SetUp() override {
    ConsoleOnDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(startKelbrook());  // makes the database
    ASSERT_EQ(terminate(), 0) << output();
    sql(kPreviewDevice);
  }

  // The device's items manager on its URL tab; 0 when it did not come.
  X11Desktop::Window openUrlTab() {
    startWithConsole();
    if (HasFatalFailure() || !showMonitoredSystems()) return 0;
    if (!desktop.doubleClick(console, 250, 110)) return 0;
    const X11Desktop::Window w = onTop("^router1$");
    return w && click(w, kPreviewUrlTab) ? w : 0;
  }
  bool click(X11Desktop::Window w, Point p) { return desktop.click(w, p.x, p.y); }

  // The text of the view at p, as Ctrl+A, Ctrl+C there copy it; empty
  // when the program does not hand it over (a copy not made, a clipboard
  // request not answered within the tool's 30 s).
  std::string copied(X11Desktop::Window w, Point p) {
    if (!click(w, p) || !desktop.key("ctrl+a ctrl+c")) return "";
    const testing_support::ProgramRun run =
        desktop.tool({"/usr/bin/xclip", "-o", "-selection", "clipboard"});
    std::string text = run.status == 0 ? run.output : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }
  // The Text view once the page is in (no more "receiving") and whole
  // (a long text reaches the view in parts: two copies alike); empty when
  // it did not come within a minute.
  std::string pageText(X11Desktop::Window w) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string last;
    while (std::chrono::steady_clock::now() < end) {
      const std::string text = copied(w, kMemo);
      if (!text.empty() && text.rfind("[receiving the page", 0) != 0 && text == last) return text;
      last = text;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return "";
  }

  // SIGTERM; how long the program took to end.
  std::chrono::milliseconds expectOrderlyEnd() {
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(terminate(), 0) << output();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - asked);
    EXPECT_THAT(output(), HasSubstr("Kelbrook ended"));
    EXPECT_THAT(output(), Not(HasSubstr("did not end the program in time")));
    return took;
  }
};

class UrlPreviewInTheProgram : public UrlTabInTheProgram,
                               public ::testing::WithParamInterface<HostilePage> {};

TEST_P(UrlPreviewInTheProgram, ShowsABoundedPreviewAndEndsOrderly) {
  const HostilePage& page = GetParam();
  std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
  if (page.length) head += "Content-Length: " + std::to_string(page.length) + "\r\n";
  const X11Desktop::Window manager = openUrlTab();
  ASSERT_NE(manager, 0u) << output();
  // Started now: it waits 10 s for the connection.
  testing_support::FloodingServer server({{"\r\n\r\n", head + "\r\n"}}, page.filler,
                                         page.length ? page.length : std::size_t{1} << 40,
                                         page.pause, page.length != 0);
  ASSERT_TRUE(click(manager, kAddress));
  ASSERT_TRUE(desktop.type("127.0.0.1:" + std::to_string(server.port()) + "/"));
  ASSERT_TRUE(click(manager, kRetrive));

  if (page.textStart.empty()) {
    for (int i = 0; i < 100 && server.Flooded() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GT(server.Flooded(), 0u) << "the fetch did not start";
    desktop.picture(std::string("url-preview-") + page.name);
    // Not at the fetch's time-out, 10 s after its request: the exit stops
    // the fetch.
    EXPECT_LT(expectOrderlyEnd(), std::chrono::seconds(5));
    return;
  }
  const std::string text = pageText(manager);
  desktop.picture(std::string("url-preview-") + page.name + "-text");
  ASSERT_FALSE(text.empty()) << "the program did not show the page\n" << output();
  // Compared in parts: a view holding megabytes is not printed whole.
  EXPECT_EQ(text.substr(0, page.textStart.size()), page.textStart);
  EXPECT_EQ(text.substr(text.size() - std::min(text.size(), page.textEnd.size())), page.textEnd);
  // The view holds no more than its limits (2 MB, 10,000 lines).
  EXPECT_LE(text.size(), (std::size_t{2} << 20) + 10000 * 8);

  ASSERT_TRUE(click(manager, kBrowserTab));
  const std::string shown = copied(manager, kBrowserView);
  EXPECT_NE(shown.find(kCutNote), std::string::npos)
      << shown.substr(0, 200) << "... (" << shown.size() << " bytes)";
  desktop.picture(std::string("url-preview-") + page.name + "-browser");
  expectOrderlyEnd();
}

// The fetch's wait handles input, so a click on "Retrive" meanwhile would
// start a fetch inside the fetch. It starts none: the slow server sees one
// connection, and the Text view shows how that fetch ended (its time-out,
// 10 s after the request), no word of a second one.
TEST_F(UrlTabInTheProgram, RetriveDuringAFetchStartsNoOtherFetch) {
  const X11Desktop::Window manager = openUrlTab();
  ASSERT_NE(manager, 0u) << output();
  testing_support::TricklingServer server("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n",
                                          "<p>slow</p>\n", std::chrono::milliseconds(300));
  ASSERT_TRUE(click(manager, kAddress));
  ASSERT_TRUE(desktop.type("127.0.0.1:" + std::to_string(server.port()) + "/"));
  ASSERT_TRUE(click(manager, kRetrive));
  for (int i = 0; i < 100 && server.sent() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_GT(server.sent(), 0u) << "the fetch did not start";
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(click(manager, kRetrive));
  ASSERT_EQ(server.open(), 1) << "the clicks came after the fetch";
  desktop.picture("url-preview-retrive-during-fetch");

  const std::string text = pageText(manager);
  EXPECT_THAT(text, HasSubstr("Timeout"));
  EXPECT_THAT(text, Not(HasSubstr("Busy")));
  // Time for a fetch queued behind the first to connect.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ(server.connections(), 1);
  expectOrderlyEnd();
}

std::string times(const std::string& piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

const HostilePage kPages[] = {
    // Stopped at the client's 8 MB: the first 10,000 lines are shown.
    {"EndlessBody",
     0,
     times("<p>an endless page</p>\n", 100),
     {},
     "[the page is longer than the 8388608 bytes fetched; their first 230000 are shown]\n"
     "<p>an endless page</p>\n",
     "<p>an endless page</p>"},
    // One line of 500 KB: shown up to 4 KB.
    {"NestedDivsOnOneLine", 500000, times("<div>", 1000), {}, "<div><div><div>", "<div>< [...]"},
    {"TablesInTables", 300, times("<table><tr><td>", 20), {}, "<table><tr><td><table>", "<td>"},
    {"TricklingBody", 0, "<p>slow</p>\n", std::chrono::milliseconds(200), "", ""},
};

void PrintTo(const HostilePage& page, std::ostream* out) {
  *out << page.name;
}

INSTANTIATE_TEST_SUITE_P(EachHostilePage, UrlPreviewInTheProgram, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<HostilePage>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
