// The monitoring items wizard's port scan and ping for real, inside network
// namespaces of the test's own (raw sockets and routes need root): socat
// listening on ports 21 and 80, a silent ping, a blackhole route, closing
// during a ping; and an inspection of this computer on its Linux facts,
// with its name resolved by a hosts file of the test's own.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages/clock.h"
#include "tests/console/items_wizard_fixture.h"
#include "tests/peers/net_namespace.h"
#include "tests/peers/private_etc.h"
#include "tests/peers/socat.h"
#include "tests/support/program_runner.h"
#include "winadmin/nt_common.h"

extern char** environ;

namespace {

using console::TForm36;
using console::WizardFlag;
using console_testing::tcpipHost;
using console_testing::WinHostModel;
using ::testing::Contains;
using ::testing::HasSubstr;

// The wizard in a client namespace behind a router; this thread (and so the
// wizard's worker, and socat) works inside it.
class ItemsWizardRoot : public console_testing::ItemsWizardTest {
 protected:
  void SetUp() override {
    ItemsWizardTest::SetUp();
    inside_ = std::make_unique<peers::EnterNamespace>(net_.client());
  }
  void TearDown() override {
    ItemsWizardTest::TearDown();
    inside_.reset();
  }

  TForm36& openFor(const std::string& address) {
    WinHostModel model;
    tcpipHost(model, "SRV1", address);
    model.write();
    return open("\\\\SRV1");
  }
  static std::vector<WizardFlag> networkFlags(const TForm36& w) {
    std::vector<WizardFlag> set;
    for (const console::CatalogueEntry& e : console::ItemsWizardCatalogue())
      if (w.Flags[e.flag] &&
          (e.kind == console::ProbeKind::Port || e.kind == console::ProbeKind::Ping))
        set.push_back(e.flag);
    return set;
  }

  peers::RoutedClient net_;
  std::unique_ptr<peers::EnterNamespace> inside_;
};

TEST_F(ItemsWizardRoot, ListenersOn21And80SetTheirFlagsAndLoopbackAnswersThePing) {
  peers::SocatOnPort ftp(21, "SYSTEM:true"), http(80, "SYSTEM:true");
  TForm36& w = openFor("127.0.0.1");
  inspect(w);
  EXPECT_EQ(networkFlags(w), (std::vector<WizardFlag>{WizardFlag::IPPING, WizardFlag::IPPort21,
                                                      WizardFlag::IPPort80}));
}

TEST_F(ItemsWizardRoot, ASilentPingLeavesItsFlagAndTheScanEnds) {
  net_.client().run({"sysctl", "-q", "-w", "net.ipv4.icmp_echo_ignore_all=1"});
  TForm36& w = openFor("127.0.0.1");
  inspect(w);
  EXPECT_FALSE(w.Flags[WizardFlag::IPPING]);
  EXPECT_TRUE(w.Label20->Visible());
  EXPECT_THAT(LogTexts(), Contains(HasSubstr("no answer to a ping of 127.0.0.1")));
}

TEST_F(ItemsWizardRoot, ABlackholeRouteEndsEachPortAtTheLimitAndClosesTheAttempt) {
  net_.router().run({"ip", "route", "add", "blackhole", "10.214.0.0/24"});
  constexpr std::int64_t kLimit = 300;
  console::itemsWizardLimits().portWaitMs = kLimit;
  TForm36& w = openFor("10.214.0.5");
  const std::int64_t start = msg::tickCount64();
  inspect(w);
  // Nine unanswered attempts, each given up at the limit, none earlier.
  EXPECT_GE(msg::tickCount64() - start, 9 * kLimit);
  EXPECT_TRUE(networkFlags(w).empty());
  const std::string pending =
      testing_support::runProgram({peers::systemProgram("ss"), "-tnH", "state", "syn-sent"},
                                  testing_support::environmentWithout({}), std::chrono::seconds(5))
          .output;
  EXPECT_EQ(pending.find("10.214.0.5"), std::string::npos) << pending;
}

// Closing while the ping waits for an answer ends that wait at once (the
// component's own limit is a minute here); the Inspect page is rendered
// meanwhile.
TEST_F(ItemsWizardRoot, ClosingDuringThePingEndsItAndFreesTheWizard) {
  net_.client().run({"sysctl", "-q", "-w", "net.ipv4.icmp_echo_ignore_all=1"});
  console::itemsWizardLimits().pingTimeoutSeconds = 60;
  TForm36& w = openFor("127.0.0.1");
  w.Button1->Click();
  w.RadioButton3->SetChecked(true);
  w.Button1->Click();
  ASSERT_TRUE(PumpUntil([&] { return w.Label19->Caption() == "TCP/IP PING"; }));
  ProcessMessages();
  RenderToPng(w, "items_wizard_inspect_scanning");
  EXPECT_FALSE(w.Button1->Enabled());
  EXPECT_FALSE(w.Button2->Enabled());
  w.Close();
  EXPECT_EQ(wizards().size(), 1u);
  const std::int64_t closed = msg::tickCount64();
  ASSERT_TRUE(PumpUntil([&] { return wizards().empty(); }, 20000));
  EXPECT_LT(msg::tickCount64() - closed, 20000);
  EXPECT_THAT(LogTexts(), Contains(HasSubstr("Monitoring Items Wizard: stopped DOM\\\\SRV1")));
}

// This computer on its real facts: the registry's name and domain are the
// machine's host name, which a private hosts file maps to 127.0.0.1; the
// inspection runs in a child test program inside that file's namespace.
TEST(ItemsWizardThisComputer, ItsInspectionEndsAndFindsTheCpuCounter) {
  if (std::getenv("VANTOREL_WIZARD_CHILD")) GTEST_SKIP() << "the child's own run";
  char name[256] = {};
  ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
  const std::string full = name;
  const std::string bare = full.substr(0, full.find('.'));
  testing_support::TempDir etc;
  const std::string out = peers::inPrivateEtc(
      etc,
      [] {
        std::vector<std::string> env = testing_support::environmentWithout({"VANTOREL_"});
        env.push_back("VANTOREL_WIZARD_CHILD=1");
        return testing_support::runProgram(
                   {"/proc/self/exe", "--gtest_filter=ItemsWizardThisComputerChild.*"}, env,
                   std::chrono::seconds(60))
            .output;
      },
      "127.0.0.1 localhost " + bare + " " + full + "\n");
  EXPECT_THAT(out, HasSubstr("[  PASSED  ] 1 test")) << out;
}

class ItemsWizardThisComputerChild : public vcl_testing::GuiTest {};

TEST_F(ItemsWizardThisComputerChild, Inspect) {
  if (!std::getenv("VANTOREL_WIZARD_CHILD")) GTEST_SKIP() << "run by ItemsWizardThisComputer";
  winadmin::BindAll();
  console::itemsWizardLimits().pingSettleMs = 0;
  auto* w = new TForm36(vcl::Application);
  winadmin::TNTPersistent local(nullptr);
  w->Label13->SetCaption("\\\\" + local.GetLocalComputer());
  w->Button1->Click();
  w->Button1->Click();
  ASSERT_TRUE(PumpUntil([&] { return !w->Scanning() && w->Button1->Enabled(); }, 50000));
  EXPECT_EQ(w->HostAddress, "127.0.0.1");
  EXPECT_TRUE(w->Flags[WizardFlag::PerfTotalCPU]);
  EXPECT_TRUE(w->Flags[WizardFlag::IPPING]);
  w->Free();
  winadmin::ReleaseAll();
}

}  // namespace
