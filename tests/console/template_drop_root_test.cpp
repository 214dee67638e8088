// The template drop's host lookup against a resolver that never answers:
// the drop gives up at its limit with "0.0.0.0", refuses a second drop
// while it waits, and a lookup that outlives the "Resolving IP Address"
// window ends without touching it. The drops run in a child test program
// inside a network namespace of the test's own, whose resolver (a UDP
// socket on 127.0.0.1:53 there) never answers, with private /etc files
// that send any name missing from the hosts file to it. Root only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/messages/clock.h"
#include "tests/console/template_drop_fixture.h"
#include "tests/peers/in_child.h"
#include "tests/peers/net_namespace.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using ::testing::HasSubstr;
using ::testing::SizeIs;

constexpr const char* kChildFlag = "VANTOREL_DROP_CHILD";

// In a child: a network namespace with loopback up and a resolver that
// takes queries and never answers, /etc files of dir; then the child tests.
std::string runChildTests(testing_support::TempDir& dir) {
  dir.write("hosts", "127.0.0.1 localhost\n");
  dir.write("nsswitch.conf", "hosts: files dns\n");
  dir.write("resolv.conf", "nameserver 127.0.0.1\noptions timeout:2 attempts:1\n");
  return peers::inChild([&]() -> std::string {
    auto bind = [&](const char* file, const char* target) {
      return ::mount((dir.str() + "/" + file).c_str(), target, nullptr, MS_BIND, nullptr) == 0;
    };
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        !bind("hosts", "/etc/hosts") || !bind("nsswitch.conf", "/etc/nsswitch.conf") ||
        !bind("resolv.conf", "/etc/resolv.conf"))
      return "private namespace set-up failed";
    try {
      peers::runOrThrow({"ip", "link", "set", "lo", "up"});
    } catch (const std::exception& e) {
      return e.what();
    }
    const int resolver = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(53);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (::bind(resolver, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
      return "silent resolver cannot bind";
    std::vector<std::string> env = testing_support::environmentWithout({"VANTOREL_"});
    env.push_back(std::string(kChildFlag) + "=1");
    const std::string out =
        testing_support::runProgram(
            {"/proc/self/exe", "--gtest_filter=TemplateDropSilentResolverChild.*"}, env,
            std::chrono::seconds(90))
            .output;
    ::close(resolver);
    return out;
  });
}

TEST(TemplateDropSilentResolver, TheChildDropsEndAndRefuseWhatTheyMust) {
  if (std::getenv(kChildFlag)) GTEST_SKIP() << "the child's own run";
  testing_support::TempDir dir;
  const std::string out = runChildTests(dir);
  EXPECT_THAT(out, HasSubstr("[  PASSED  ] 3 tests")) << out;
}

class TemplateDropSilentResolverChild : public console_testing::TemplateDrop {
 protected:
  void SetUp() override {
    if (!std::getenv(kChildFlag)) GTEST_SKIP() << "run by TemplateDropSilentResolver";
    setUp_ = true;
    TemplateDrop::SetUp();
    setTcpipNames("ALPHA", "silent", "vantorel.test");
    model.write();
    browseOffice();
  }

  void TearDown() override {
    if (setUp_) TemplateDrop::TearDown();
  }

  // Runs fn once from the message loop, as soon as it is pumped.
  void soon(std::function<void()> fn) {
    auto* t = new vcl::TTimer(form);
    t->SetInterval(50);
    t->OnTimer = [t, fn](vcl::TObject*) {
      t->SetEnabled(false);
      fn();
    };
    t->SetEnabled(true);
  }

  bool setUp_ = false;
};

TEST_F(TemplateDropSilentResolverChild, ALookupThatNeverAnswersEndsAtTheLimitWithNoAddress) {
  form->HostLookupLimitMs = 500;
  ExpectMessageBox("Would you like to add \"Web servers\" to \\\\ALPHA?", vcl::mrYes);
  const std::int64_t start = msg::tickCount64();
  EXPECT_TRUE(drop(form->ListView1, "Web servers", form->serverview, "\\\\ALPHA"));
  EXPECT_GE(msg::tickCount64() - start, 500);
  EXPECT_EQ(console::Form34, nullptr);
  // One lookup, given up: the later rows try again, each to the limit.
  const std::vector<std::string> items = itemsOf("OFFICE\\\\ALPHA");
  ASSERT_THAT(items, SizeIs(5));
  EXPECT_THAT(items, ::testing::Contains("TCP/IP|0.0.0.0|silent|80|-|-"));
  EXPECT_THAT(items, ::testing::Contains("SNMP|0.0.0.0|public|1.3.6.1.2.1.1.3.0|100|-"));
  // The abandoned lookups never report: nothing reaches a later drop.
  PumpUntil([] { return false; }, 2500);
  EXPECT_EQ(lookups, 0);
  EXPECT_FALSE(form->DropRunning());
}

TEST_F(TemplateDropSilentResolverChild, ASecondDropDuringTheWaitIsRefused) {
  form->HostLookupLimitMs = 800;
  bool secondTaken = true;
  soon([&] {
    ASSERT_TRUE(form->DropRunning());
    ASSERT_NE(console::Form34, nullptr);
    secondTaken = drop(form->ListView2, "Mail alerts", form->serverview, "\\\\BETA");
  });
  ExpectMessageBox("Would you like to add \"Web servers\" to \\\\ALPHA?", vcl::mrYes);
  EXPECT_TRUE(drop(form->ListView1, "Web servers", form->serverview, "\\\\ALPHA"));
  EXPECT_FALSE(secondTaken);
  // The running drop kept its template; the refused one left no trace.
  EXPECT_EQ(form->DragItemType, "MonitoringItem");
  EXPECT_EQ(form->DragItemName, "Web servers");
  EXPECT_EQ(engine::Form20->Notifications->RecordCount(), 0);
  EXPECT_THAT(itemsOf("OFFICE\\\\ALPHA"), SizeIs(5));
  // Afterwards drops are taken again.
  ExpectMessageBox("Would you like to add the Notification \"Mail alerts\"", vcl::mrNo);
  EXPECT_TRUE(drop(form->ListView2, "Mail alerts", form->serverview, "\\\\BETA"));
}

TEST_F(TemplateDropSilentResolverChild, ALookupOutlivingTheResolvingWindowLeavesItAlone) {
  // The resolver gives up after 2 s; the window is made to close first.
  form->HostLookupLimitMs = 10000;
  bool windowClosedItself = false;
  soon([&] {
    ASSERT_NE(console::Form34, nullptr);
    console::Form34->Timer1->SetInterval(1);
  });
  auto complete = form->inetIPInfo1->OnError;
  form->inetIPInfo1->OnError = [&, complete](vcl::TObject* s, int code, const std::string& text) {
    windowClosedItself = console::Form34 == nullptr;
    complete(s, code, text);
  };
  auto done = form->inetIPInfo1->OnRequestComplete;
  form->inetIPInfo1->OnRequestComplete = [&, done](vcl::TObject* s, int id, int status,
                                                   const std::string& text) {
    windowClosedItself = console::Form34 == nullptr;
    done(s, id, status, text);
  };
  // Only the PING row's address is looked up here.
  engine::TForm20& m = *engine::Form20;
  addRow(*m.MonitoringItemsRepository, {"Ping only", ""});
  addRow(*m.MonitoringItemsRepositoryItems, {"Ping only", "PING", "Variable", "700", "-", "-", "-"});
  form->AddMonitoringTemplate("Ping only", "");
  ExpectMessageBox("Would you like to add \"Ping only\" to \\\\ALPHA?", vcl::mrYes);
  EXPECT_TRUE(drop(form->ListView1, "Ping only", form->serverview, "\\\\ALPHA"));
  EXPECT_TRUE(windowClosedItself);
  EXPECT_THAT(itemsOf("OFFICE\\\\ALPHA"), ::testing::Contains("PING|0.0.0.0|700|-|-|-"));
  EXPECT_EQ(console::Form34, nullptr);
}

}  // namespace
