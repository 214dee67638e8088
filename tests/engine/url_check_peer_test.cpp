// The URL check in the real pass against Python's http.server on loopback:
// the final page must hold the text, and a failed request raises one error
// alert with the component's text.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/checks/network_probes.h"
#include "tests/engine/network_check_fixture.h"
#include "tests/peers/daemon.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Clock = std::chrono::steady_clock;

// Each test gets its own Python server on a free loopback port, serving two small pages from a
// folder that lasts as long as the test.
class UrlCheck : public ::testing::Test, protected monitoring_testing::NetworkCheckFixture {
 protected:
  UrlCheck() {
    web_.write("index.html", "<html>All systems Nominal</html>");
    std::filesystem::create_directories(web_.path() / "sub");
    web_.write("sub/index.html", "<html>The Sub page</html>");
    const std::uint16_t port = peers::freeLoopbackPort();
    // The port is picked before the server starts, so the same number goes into its command line,
    // to Daemon and into address_.
    server_ = std::make_unique<peers::Daemon>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1",
                                 "--directory", web_.str(), std::to_string(port)},
        port);
    address_ = "127.0.0.1:" + std::to_string(port);
  }
  // The timeout is a static shared by every test in the process. ASilentServerTimesOut lowers it,
  // and putting it back here works even when a test ends early on a failed assertion.
  ~UrlCheck() override {
    engine::NetworkProbes::urlTimeoutSeconds = engine::NetworkProbes::kUrlTimeoutSeconds;
  }

  testing_support::TempDir web_;
  // Declared after web_, so it is destroyed first and the folder outlives the server that reads
  // from it.
  std::unique_ptr<peers::Daemon> server_;
  std::string address_;
};

// A listener that never accepts: the connection is made and the request
// sent, but no answer ever comes.
struct SilentServer {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::uint16_t port = 0;
  // The address is bound with port 0, so the kernel picks a free one. The listen backlog lets
  // clients connect although nothing calls accept.
  SilentServer() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 8);
    // getsockname overwrites the address with the one really bound, which is where the chosen port
    // comes from.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~SilentServer() { ::close(fd); }
};

TEST_F(UrlCheck, TheFinalPageMustHoldTheText) {
  struct Case {
    std::string path, text;
    bool alerts;
  };
  const std::vector<Case> cases{
      {"/", "Nominal", false},
      {"/index.html", "nominal", true},  // letter case counts
      {"/", "Failure", true},
      {"/", "", true},                   // an empty text never matches
      {"/sub", "The Sub page", false},   // redirected to "/sub/"
      {"/sub", "Directory listing", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " / " + c.text);
    add("WEB", "URL", {address_ + c.path, c.text});
    const auto alerts = pass();
    if (c.alerts)
      EXPECT_THAT(alerts, ElementsAre("URL: Http://" + address_ + c.path +
                                      " did not provide correct responce"));
    else
      EXPECT_THAT(alerts, IsEmpty());
    // Takes this case's row out again, or the next pass would check it too and could raise a
    // second alert.
    host->module->CurrentMonitoringItems->Delete();
  }
  EXPECT_THAT(host->statusTexts,
              ::testing::Contains("Now Checking: DOM\\\\WEB - URL: http://" + address_ + "/"));
}

TEST_F(UrlCheck, AFailedRequestRaisesTheErrorAlertOnce) {
  // Nothing is started on this port, so the connection is refused instead of left waiting.
  const std::string refused = "127.0.0.1:" + std::to_string(peers::freeLoopbackPort());
  add("MISSING", "URL", {address_ + "/missing.html", "x"});
  add("REFUSED", "URL", {refused + "/", "x"});
  const auto alerts = pass();
  // Fatal, because the lines below index both alerts. A count of two also shows that neither
  // failure raised a further alert about the missing text.
  ASSERT_EQ(alerts.size(), 2u) << ::testing::PrintToString(alerts);
  EXPECT_EQ(alerts[0], "URL: Http://" + address_ + "/missing.html, 404 File not found");
  EXPECT_EQ(alerts[1], "URL: Http://" + refused + "/, [10061] Connection refused");
}

TEST_F(UrlCheck, ASilentServerTimesOut) {
  engine::NetworkProbes::urlTimeoutSeconds = 1;
  SilentServer silent;
  const std::string address = "127.0.0.1:" + std::to_string(silent.port);
  add("SILENT", "URL", {address + "/", "x"});
  const auto start = Clock::now();
  EXPECT_THAT(pass(), ElementsAre("URL: Http://" + address + "/, Timeout."));
  // The lower bound, a little under the one-second timeout, shows that the request really waited;
  // the upper one leaves room for a slow run.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST_F(UrlCheck, AnInterruptedRequestEndsAtOnceAndRaisesNothing) {
  SilentServer silent;
  add("SILENT", "URL", {"127.0.0.1:" + std::to_string(silent.port) + "/", "x"});
  std::atomic<bool> done{false};
  // As stopping monitoring does, from another thread, until the pass ends.
  std::thread stopper([&] {
    // Repeated because a single interrupt could come before the request has begun and so end
    // nothing.
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      engine::NetworkProbes::InterruptUrlRequests();
    }
  });
  const auto start = Clock::now();
  const auto alerts = pass();
  // Set only once the pass has returned. The join must follow, since the thread uses done and
  // destroying a joinable std::thread ends the program.
  done = true;
  stopper.join();
  EXPECT_THAT(alerts, IsEmpty());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

}  // namespace
