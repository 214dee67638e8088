// "WEBPage" rows without FTP: a page built from a template into
// webs/Published, a page copied into the web console's folder.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/runtime/date_time.h"
#include "tests/engine/alert_actions_fixture.h"
#include "tests/support/fifo.h"
#include "tests/support/log_capture.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using alert_actions_testing::Context;
using alert_actions_testing::row;
using alert_actions_testing::runRows;
using testing_support::readFile;

struct Install {
  testing_support::TempDir dir;
  Context context;
  Install() {
    context.facilities.installPath = dir.str() + "/";
    std::filesystem::create_directories(dir.path() / "web");
  }
};

TEST(WebPageAction, DynamicPageHasEveryTokenReplacedOnEveryLineWithCrLfEnds) {
  Install in;
  const std::string source =
      in.dir.write("src/status.htm",
                   "<h1><%AlertServer%> <%AlertDomain%></h1>\n"
                   "<%AlertType%>/<%AlertType%>: <%AlertResult%>\r\n"
                   "<%alerttype%> <%AlertDate%> <%AlertTime%>\n"
                   "updated <%PageLastUpdated%>\n")
          .string();
  in.context.now = rtl::EncodeDate(2026, 12, 14) + rtl::EncodeTime(9, 5, 3, 0);
  ASSERT_EQ(runRows({row("WEBPage", {source, "Dynamic", "NoFTP"})}, in.context), 1);
  const std::string date = rtl::DateToStr(in.context.now);
  const std::string time = rtl::TimeToStr(in.context.now);
  EXPECT_EQ(readFile(in.dir.path() / "webs/Published/status.htm"),
            "<h1>\\\\SRV1 OFFICE</h1>\r\n"
            "Service/Service: Spooler is stopped\r\n"
            "<%alerttype%> " + date + " " + time + "\r\n"
            "updated " + date + " " + time + "\r\n");
  // A source that cannot be read fails the row.
  EXPECT_EQ(runRows({row("WEBPage", {in.dir.str() + "/src/none.htm", "Dynamic", "NoFTP"})},
                    in.context),
            0);
}

TEST(WebPageAction, StaticPageReplacesThePublishedOneAndAFailedCopyKeepsIt) {
  Install in;
  const auto published = in.dir.path() / "web/page.htm";
  const std::string first = in.dir.write("a/page.htm", "first").string();
  const std::string second = in.dir.write("b/page.htm", "second").string();
  ASSERT_EQ(runRows({row("WEBPage", {first, "Static", "NoFTP"})}, in.context), 1);
  EXPECT_EQ(readFile(published), "first");
  ASSERT_EQ(runRows({row("WEBPage", {second, "Static", "NoFTP"})}, in.context), 1);
  EXPECT_EQ(readFile(published), "second");
  EXPECT_TRUE(in.context.facilities.boxes().empty());

  // A missing source: the box, the row fails with the reason (nothing was
  // published), and the old page stays.
  {
    testing_support::LogCapture log;
    EXPECT_EQ(
        runRows({row("WEBPage", {in.dir.str() + "/c/page.htm", "Static", "NoFTP"})}, in.context),
        0);
    EXPECT_TRUE(log.contains("/c/page.htm\" not copied to the web folder")) << log.joined();
    EXPECT_FALSE(log.contains("carried out")) << log.joined();
  }
  EXPECT_EQ(in.context.facilities.boxes(),
            std::vector<std::string>{"Unable to publish file to Vantorel Web server."});
  EXPECT_EQ(readFile(published), "second");
  // The published page as its own source: nothing to do, nothing lost.
  ASSERT_EQ(runRows({row("WEBPage", {published.string(), "Static", "NoFTP"})}, in.context), 1);
  EXPECT_EQ(readFile(published), "second");
  EXPECT_EQ(in.context.facilities.boxes().size(), 1u);
  // No half-copied leftovers in the web folder.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(in.dir.path() / "web"))
    ++files;
  EXPECT_EQ(files, 1);
}

// A FIFO or a device named as the page is refused at once: the row fails
// and the alert goes on (it is never waited on, nor read without end).
void expectRefusedAtOnce(Install& in, const std::string& source) {
  for (const char* kind : {"Dynamic", "Static"}) {
    SCOPED_TRACE(source + " " + kind);
    testing_support::LogCapture log;
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(runRows({row("WEBPage", {source, kind, "NoFTP"})}, in.context), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    EXPECT_TRUE(log.contains("not a regular file")) << log.joined();
  }
}

TEST(WebPageAction, AFifoAsTheSourceFailsTheRowAtOnce) {
  Install in;
  testing_support::Fifo fifo(in.dir.str() + "/page.htm");
  expectRefusedAtOnce(in, fifo.path());
}

TEST(WebPageAction, ADeviceAsTheSourceFailsTheRowAtOnce) {
  Install in;
  expectRefusedAtOnce(in, "/dev/zero");
}

}  // namespace
