// A "Static" page published without FTP is what the running web console
// serves, and a second publication replaces it for the next request.

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/alert_actions_fixture.h"
#include "tests/engine/web_console_fixture.h"

namespace {

using alert_actions_testing::Context;
using alert_actions_testing::row;
using alert_actions_testing::runRows;
using web_console_test::fetch;

// Adds nothing to its base; it gives these tests a suite name of their own, with the console, its
// port and its install folder inherited.
class WebPageOnConsole : public web_console_test::WebConsoleTest {};

TEST_F(WebPageOnConsole, StaticNoFtpPageIsServedAndReplaced) {
  startConsole();
  ASSERT_GT(port(), 0);
  Context context;
  // Rows publish into the same install folder the console was started on; with another path the
  // fetches would never see the page.
  context.facilities.installPath = install_.str() + "/";

  // The 404 beforehand proves that the later 200 comes from the publication.
  EXPECT_EQ(fetch(url("/status.htm")).status, 404);
  // Both sources are named status.htm in separate folders, so the second lands on the same URL as
  // the first.
  const std::string first = install_.write("pages/a/status.htm", "<p>first\r\npage</p>").string();
  const std::string second = install_.write("pages/b/status.htm", "<p>second</p>").string();
  ASSERT_EQ(runRows({row("WEBPage", {first, "Static", "NoFTP"})}, context), 1);
  web_console_test::Reply reply = fetch(url("/status.htm"));
  EXPECT_EQ(reply.status, 200) << reply.error;
  EXPECT_EQ(reply.body, "<p>first\r\npage</p>");
  EXPECT_NE(reply.header("Content-Type").find("text/html"), std::string::npos);

  ASSERT_EQ(runRows({row("WEBPage", {second, "Static", "NoFTP"})}, context), 1);
  reply = fetch(url("/status.htm"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "<p>second</p>");
  EXPECT_TRUE(context.facilities.boxes().empty());
}

}  // namespace
