// End to end, as the administrator does it: "Default Notifications..." in
// the console, two addresses, a log folder and a program, OK; then "Monitor
// Now" runs the real monitoring pass, whose log-file check finds its text
// and raises an alert that mails each address (aiosmtpd on the standard
// port, inside a network namespace of the test's own), writes the log line
// and runs the program. With the primary mail server dead, the manager's
// "Test" and then the pass reach the secondary, each address once.

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/console/notification_manager_fixture.h"
#include "tests/peers/net_namespace.h"
#include "tests/peers/smtp_server.h"

namespace {

namespace fs = std::filesystem;
using console::Form1;
using console::Form10;
using console::TForm10;
using console::TForm15;
using nlohmann::json;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class DefaultNotificationsEndToEnd : public console_testing::NotificationManagerTest {
 protected:
  // The whole test, the pass's thread included, lives in the namespace: the
  // mail server may take port 25 there, where the engine mails.
  DefaultNotificationsEndToEnd()
      : net_("nm"), inside_(std::make_unique<peers::EnterNamespace>(net_)) {}
  ~DefaultNotificationsEndToEnd() override { inside_.reset(); }

  void addAddress(TForm10& f, const std::string& address) {
    f.SpeedButton1->Click();
    TForm15& dialog = newest<TForm15>(f);
    TypeText(*dialog.Edit1, address);
    dialog.Button1->Click();
    ProcessMessages();
  }

  // "Default Notifications..." with two addresses and a message naming the
  // alert's server and result.
  TForm10& openMailingTwo() {
    TForm10& f = openDefault();
    addAddress(f, "ann@example.test");
    addAddress(f, "bob@example.test");
    f.Edit1->SetText("Vantorel alert");
    f.Edit2->SetText("monitor@example.test");
    f.Memo1->SetText("<%AlertServer%>: <%AlertResult%>");
    return f;
  }
  // A failing log-file item of \\PC1 that alerts whenever a pass runs.
  void addFailingItem() {
    const fs::path watched = dir_.path() / "app.log";
    std::ofstream(watched) << "12:00:01 FATAL the disk is full\n";
    addItem({"WORKGROUP\\\\PC1", "\\\\PC1", "WORKGROUP", "LogFile", watched.string(), "FATAL", "-",
             "-", "-"});
  }
  // "Monitor Now", until the pass has ended.
  void monitorNow(const std::function<bool()>& done) {
    engine::TEngine& e = *engine::Engine;
    Form1->SpeedButton2->Click();
    ASSERT_TRUE(PumpUntil(done, 60000));
    ASSERT_TRUE(PumpUntil([&] { return !e.CurrentlyMonitoring && !e.RefreshMonitoring; }));
    ASSERT_TRUE(e.StopPassBeforeExit());
    e.ReleaseTablesAfterExit();
  }

  peers::NetNamespace net_;
  std::unique_ptr<peers::EnterNamespace> inside_;
  testing_support::TempDir dir_;
};

TEST_F(DefaultNotificationsEndToEnd, AnAlertOfMonitorNowCarriesOutTheDefaultSet) {
  peers::SmtpServer::Options onPort25;
  onPort25.port = 25;
  peers::SmtpServer smtp(dir_.path() / "mail", onPort25);
  console::Form9->Edit5->SetText("127.0.0.1");
  console::Form9->CheckBox6->SetChecked(true);
  const fs::path logFolder = dir_.path() / "alerts";
  fs::create_directories(logFolder);
  const fs::path ran = dir_.path() / "ran";

  addFailingItem();

  // The administrator's part.
  TForm10& f = openMailingTwo();
  f.PageControl1->SetActivePage(f.TabSheet7);
  f.CheckBox7->SetChecked(true);
  TypeText(*f.Edit13, logFolder.string());
  f.Memo2->SetText("Alert of <%AlertServer%>: <%AlertResult%>");
  f.PageControl1->SetActivePage(f.TabSheet9);
  f.CheckBox8->SetChecked(true);
  TypeText(*f.Edit15, "/bin/sh");
  f.Edit16->SetText("-c \"echo ran > '" + ran.string() + "'\"");
  ExpectMessageBox("Notification Items Repository", vcl::mrNo);
  f.OK->Click();
  ProcessMessages();
  ASSERT_EQ(Form10, nullptr);
  EXPECT_TRUE(Form1->Enabled());

  // "Monitor Now".
  monitorNow([&] { return smtp.count() == 2 && readFile(ran) == "ran\n"; });

  EXPECT_EQ(engine::Form20->AlertingServers->RecordCount(), 1);
  EXPECT_EQ(smtp.envelope(1)["to"], json({"ann@example.test"}));
  EXPECT_EQ(smtp.envelope(2)["to"], json({"bob@example.test"}));
  const json message = smtp.parsed(1);
  ASSERT_FALSE(message.contains("error")) << message.dump();
  EXPECT_EQ(message["headers"]["Subject"], "Vantorel alert");
  EXPECT_EQ(message["text"], "\\\\PC1: FATAL found in log file\r\n");
  EXPECT_EQ(readFile(logFolder / "Vantorel.Log"), "Alert of \\\\PC1: FATAL found in log file\r\n");
}

TEST_F(DefaultNotificationsEndToEnd, TheTestAndThePassReachTheSecondaryPastADeadPrimary) {
  peers::SmtpServer::Options onPort25;
  onPort25.port = 25;
  peers::SmtpServer secondary(dir_.path() / "mail", onPort25);
  console::Form9->Edit5->SetText("127.0.0.2");  // nothing listens there
  console::Form9->Edit6->SetText("127.0.0.1");
  console::Form9->CheckBox6->SetChecked(true);
  addFailingItem();

  TForm10& f = openMailingTwo();
  ExpectMessageBox("Primary Email server not available.", vcl::mrOk);
  ExpectMessageBox("Finnished sending Test Email.", vcl::mrOk);
  f.Button2->Click();
  ASSERT_EQ(secondary.count(), 2);
  ExpectMessageBox("Notification Items Repository", vcl::mrNo);
  f.OK->Click();
  ProcessMessages();
  ASSERT_EQ(Form10, nullptr);

  monitorNow([&] { return secondary.count() == 4; });
  for (int n = 1; n <= 4; ++n)
    EXPECT_EQ(secondary.envelope(n)["to"], json({n % 2 ? "ann@example.test" : "bob@example.test"})) << n;
  EXPECT_EQ(secondary.parsed(1)["text"], "<%AlertServer%>: <%AlertResult%>\r\n");
  EXPECT_EQ(secondary.parsed(3)["text"], "\\\\PC1: FATAL found in log file\r\n");
}

}  // namespace
