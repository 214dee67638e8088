// "WEBPage" rows: a page built from a template into webs/Published, a page
// copied into the web console's folder, and uploads that a scripted FTP
// server refuses.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/runtime/date_time.h"
#include "tests/engine/alert_actions_fixture.h"
#include "tests/support/fifo.h"
#include "tests/peers/scripted_ftp_server.h"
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

// What a monitored server answered is text in the page, never markup; the
// template's own markup stays. The page replaces the old one in one step:
// a reader that has the old page open keeps it whole, and nothing is left
// beside it.
TEST(WebPageAction, DynamicPageEscapesTheValuesAndReplacesTheOldPageWhole) {
  Install in;
  const std::string source =
      in.dir.write("src/status.htm", "<p><%AlertResult%></p>\n<b><%AlertServer%></b>\n").string();
  ASSERT_EQ(runRows({row("WEBPage", {source, "Dynamic", "NoFTP"})}, in.context), 1);
  const auto page = in.dir.path() / "webs/Published/status.htm";
  const std::string before = readFile(page);
  std::ifstream reader(page, std::ios::binary);
  ASSERT_TRUE(reader);

  const engine::AlertInfo hostile{"\\\\<b>SRV</b>", "OFFICE", "URL",
                                  "<script>alert(\"x\")</script> & 'more'", "7"};
  ASSERT_EQ(runRows({row("WEBPage", {source, "Dynamic", "NoFTP"})}, in.context, hostile), 1);
  EXPECT_EQ(readFile(page),
            "<p>&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;more&#39;</p>\r\n"
            "<b>\\\\&lt;b&gt;SRV&lt;/b&gt;</b>\r\n");
  const std::string kept((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, before);
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(page.parent_path()))
    ++files;
  EXPECT_EQ(files, 1);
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

// A FIFO where a page's part file goes. A writer that opened it would
// wait for a reader for ever: after ten seconds one comes, so such a
// writer fails its test rather than hang it.
class PartFifo {
 public:
  explicit PartFifo(std::string path) : path_(std::move(path)) {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
    reader_ = std::thread([this] {
      std::unique_lock lock(mu_);
      if (cv_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) return;
      const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      cv_.wait(lock, [this] { return done_; });
      if (fd >= 0) ::close(fd);
    });
  }
  ~PartFifo() {
    {
      std::lock_guard lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
    reader_.join();
  }

 private:
  std::string path_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread reader_;
};

// A FIFO (or a file) left at the name a page is made under before it
// replaces the published one never holds the alert up: it is replaced, and
// the page is published whole.
TEST(WebPageAction, WhateverSitsAtThePartNameIsReplacedAndThePagePublished) {
  Install in;
  const std::string source = in.dir.write("src/status.htm", "<p><%AlertResult%></p>\n").string();
  std::filesystem::create_directories(in.dir.path() / "webs/Published");
  struct Case {
    const char* kind;
    std::filesystem::path page;
    std::string content;
  };
  const Case cases[] = {
      {"Dynamic", in.dir.path() / "webs/Published/status.htm", "<p>Spooler is stopped</p>\r\n"},
      {"Static", in.dir.path() / "web/status.htm", "<p><%AlertResult%></p>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::filesystem::path part = c.page.parent_path() / ".status.htm.part";
    {
      PartFifo fifo(part.string());
      EXPECT_EQ(runRows({row("WEBPage", {source, c.kind, "NoFTP"})}, in.context), 1);
    }
    // A FIFO moved over the page would hold this read up.
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(c.page)));
    EXPECT_EQ(readFile(c.page), c.content);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(part)));
  }
}

// A failed upload ends with the failure that ended it in the log (the
// server's refusal, a reset with its text), and its QUIT is a courtesy of
// one second: a server that no longer answers does not hold the alert up
// for another whole time-out.
TEST(WebPageAction, AFailedUploadLogsItsCauseAndQuitsWithinASecond) {
  using testing_support::ScriptedFtpServer;
  struct Case {
    const char* name;
    std::string answerToStor;
    const char* logged;
  };
  const Case cases[] = {
      {"refused", "550 Denied\r\n", "141: 550 Denied"},
      {"reset", ScriptedFtpServer::kReset, "Connection reset by peer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install in;
    const std::string source = in.dir.write("src/page.htm", "page").string();
    const std::string answer = c.answerToStor;
    ScriptedFtpServer server([answer](ScriptedFtpServer&, const std::string& command)
                                 -> std::optional<std::string> {
      if (command.rfind("STOR", 0) == 0) return answer;
      if (command == "QUIT") return std::string(ScriptedFtpServer::kSilent);
      return std::nullopt;
    });
    in.context.facilities.ftpPort = server.port();
    testing_support::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runRows({row("WEBPage", {source, "Static", "FTP", "127.0.0.1", "", "page.htm", "u",
                                       "p"})},
                      in.context),
              0);
    // The bound itself (1 s, against the upload's 30), with room for a
    // loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_TRUE(log.contains(c.logged)) << log.joined();
  }
}

}  // namespace
