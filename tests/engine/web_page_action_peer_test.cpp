// "WEBPage" rows with FTP against pyftpdlib and vsftpd: pages fetched back
// byte-equal with curl, the temporary folder left empty, failures shown.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/engine/alert_actions_fixture.h"
#include "tests/peers/daemon.h"
#include "tests/peers/ftp_server.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using alert_actions_testing::Context;
using alert_actions_testing::row;
using alert_actions_testing::runRows;
using testing_support::readFile;

// Only the program's output is returned and curl's exit status is not looked at, so a failed
// transfer shows up as a mismatch in the caller's comparison. With -s no progress meter is
// printed, and --noproxy * makes curl go straight to the loopback server even where a proxy is
// configured.
std::string curlGet(const std::string& url) {
  auto run = testing_support::runProgram({"/usr/bin/curl", "-s", "--noproxy", "*", url},
                                         testing_support::environmentWithout({}),
                                         std::chrono::seconds(20));
  return run.output;
}

// A Temp folder that was never created counts as empty. The existence test has to come first,
// because is_empty throws on a path that does not exist.
bool tempEmpty(const testing_support::TempDir& dir) {
  const auto temp = dir.path() / "webs/Temp";
  return !std::filesystem::exists(temp) || std::filesystem::is_empty(temp);
}

struct Install {
  testing_support::TempDir dir;
  Context context;
  std::string source;
  Install() {
    context.facilities.installPath = dir.str() + "/";
    std::filesystem::create_directories(dir.path() / "web");
    // The single LF at the end tells the two kinds of page apart: "Static" must keep these bytes
    // as they are, while "Dynamic" replaces both tokens and ends the line with CRLF.
    source = dir.write("src/page.htm", "<p><%AlertServer%> <%AlertResult%></p>\n").string();
  }
};

TEST(WebPageActionPeer, StaticAndDynamicPagesReachPyftpdlibWithAndWithoutAFolder) {
  peers::PyFtpServer server;
  std::filesystem::create_directory(server.dir().path() / "pages");
  Install in;
  in.context.facilities.ftpPort = server.port();
  // The user comes last with a default, so the refused login further down differs from a good row
  // in that one field.
  const auto ftpRow = [&](const char* kind, const char* folder, const char* name,
                          const char* user = "user") {
    return row("WEBPage",
               {in.source, kind, "FTP", "127.0.0.1", folder, name, user, "secret", "secret"});
  };
  // The result counts the rows that succeeded, so 2 means both uploads went through. The fetches
  // below depend on that, hence ASSERT.
  ASSERT_EQ(runRows({ftpRow("Static", "", "static.htm"), ftpRow("Dynamic", "pages", "dyn.htm")},
                    in.context),
            2);
  EXPECT_EQ(curlGet(server.url("/static.htm")), readFile(in.source));
  // The doubled escapes stand for two backslashes, so the page reads \\SRV1.
  EXPECT_EQ(curlGet(server.url("/pages/dyn.htm")), "<p>\\\\SRV1 Spooler is stopped</p>\r\n");
  // "Static" also copied the page for the web console.
  EXPECT_EQ(readFile(in.dir.path() / "web/page.htm"), readFile(in.source));
  EXPECT_TRUE(tempEmpty(in.dir));
  EXPECT_TRUE(in.context.facilities.boxes().empty());

  // A refused login fails the row; the temporary page goes all the same,
  // and the next publication starts clean.
  EXPECT_EQ(runRows({ftpRow("Dynamic", "", "x.htm", "nobody")}, in.context), 0);
  EXPECT_TRUE(tempEmpty(in.dir));
  EXPECT_EQ(runRows({ftpRow("Dynamic", "", "again.htm")}, in.context), 1);
  EXPECT_EQ(curlGet(server.url("/again.htm")), "<p>\\\\SRV1 Spooler is stopped</p>\r\n");
}

TEST(WebPageActionPeer, PagesReachVsftpdInItsUploadFolder) {
  peers::Vsftpd server;
  Install in;
  in.context.facilities.ftpPort = server.port();
  const auto ftpRow = [&](const char* kind, const char* name) {
    return row("WEBPage",
               {in.source, kind, "FTP", "127.0.0.1", "pub", name, "anonymous", "", ""});
  };
  ASSERT_EQ(runRows({ftpRow("Static", "s.htm"), ftpRow("Dynamic", "d.htm")}, in.context), 2);
  EXPECT_EQ(curlGet("ftp://127.0.0.1:" + std::to_string(server.port()) + "/pub/s.htm"), readFile(in.source));
  EXPECT_EQ(curlGet("ftp://127.0.0.1:" + std::to_string(server.port()) + "/pub/d.htm"), "<p>\\\\SRV1 Spooler is stopped</p>\r\n");
  EXPECT_TRUE(tempEmpty(in.dir));
}

TEST(WebPageActionPeer, NoServerAtTheHostShowsTheFtpMessage) {
  Install in;
  // The port is taken from the free ones and no server is started on it, so the upload finds
  // nobody to talk to.
  in.context.facilities.ftpPort = peers::freeLoopbackPort();
  runRows({row("WEBPage", {in.source, "Dynamic", "FTP", "127.0.0.1", "", "p.htm", "user", "pw"})},
          in.context);
  const auto boxes = in.context.facilities.boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // A match of rfind at position 0 is a prefix test. The size check after it demands that some
  // reason follows the fixed text. The ASSERT on the count keeps boxes[0] from being read when no
  // box was shown.
  EXPECT_EQ(boxes[0].rfind("Unable to publish file to FTP server. ", 0), 0u) << boxes[0];
  EXPECT_GT(boxes[0].size(), std::string("Unable to publish file to FTP server. ").size());
  EXPECT_TRUE(tempEmpty(in.dir));
}

}  // namespace
