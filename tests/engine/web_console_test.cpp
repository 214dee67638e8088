// The web console's pages built from fixture rows of a real database, what
// dismissal and maintenance change, the escaping of what comes from the
// database or a request, and the certificate a new installation makes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "console/main_window.h"
#include "platform/http/errors.h"
#include "platform/http/ssl_intercept.h"
#include "tests/engine/web_console_fixture.h"

namespace {

using engine::TWebPage;
using ::testing::HasSubstr;
using ::testing::Not;
using web_console_test::addRow;
using web_console_test::count;
using web_console_test::rowWith;
using web_console_test::WebConsoleTest;

TEST(WebConsoleText, EscapesMarkupAndEncodesLinksLeavingPlainTextAlone) {
  const struct {
    const char* text;
    const char* html;
    const char* url;
  } cases[] = {
      {"SERVER01", "SERVER01", "SERVER01"},
      {"a-b.c_d~e", "a-b.c_d~e", "a-b.c_d~e"},
      {"DOM\\\\HOST", "DOM\\\\HOST", "DOM%5C%5CHOST"},
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;",
       "%3Cscript%3Ealert%28%27x%27%29%3C%2Fscript%3E"},
      {"a&b=\"c\"", "a&amp;b=&quot;c&quot;", "a%26b%3D%22c%22"},
      {"two words+plus", "two words+plus", "two%20words%2Bplus"},
      {"caf\xC3\xA9", "caf\xC3\xA9", "caf%C3%A9"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(engine::htmlEscape(c.text), c.html);
    EXPECT_EQ(engine::urlEncode(c.text), c.url);
  }
}

TEST(WebConsoleText, SplitsASystemKeyAtItsTwoBackslashes) {
  using Parts = std::pair<std::string, std::string>;
  EXPECT_EQ(engine::splitSystemKey("DOM\\\\HOST"), Parts("DOM", "\\\\HOST"));
  EXPECT_EQ(engine::splitSystemKey("\\\\HOST"), Parts("", "\\\\HOST"));
  EXPECT_EQ(engine::splitSystemKey("A\\B\\\\C\\\\D"), Parts("A\\B", "\\\\C\\\\D"));
  EXPECT_EQ(engine::splitSystemKey("NOKEY"), Parts("", "NOKEY"));
}

class WebPages : public WebConsoleTest {
 protected:
  void SetUp() override {
    WebConsoleTest::SetUp();
    form_ = startConsole();
  }
  std::string page(void (engine::TfmHTTPServerMain::*builder)(TWebPage&)) {
    TWebPage html;
    (form_->*builder)(html);
    return html.Text();
  }
  std::string page(void (engine::TfmHTTPServerMain::*builder)(TWebPage&, const std::string&),
                   const std::string& argument) {
    TWebPage html;
    (form_->*builder)(html, argument);
    return html.Text();
  }
  std::string overview() { return page(&engine::TfmHTTPServerMain::CreateOverviewPage); }
  std::string detail(const std::string& key) {
    return page(&engine::TfmHTTPServerMain::CreateServerDetailPage, key);
  }

  engine::TfmHTTPServerMain* form_ = nullptr;
};

TEST_F(WebPages, OverviewShowsEachSystemByItsStatus) {
  for (const char* system : {"OKAY", "DOWN", "FIXING"}) item(system);
  alert("DOWN", "no reply", "11", "09:15:00");
  maintenance("FIXING");
  rebuild();
  addRow(*engine::Form20->OverView, {"DOM\\\\ODD", "\\\\ODD", "DOM", "Unknown", "-", "-"});

  const std::string html = overview();
  const std::string ok = rowWith(html, "&nbsp;\\\\OKAY");
  EXPECT_THAT(ok, HasSubstr("<a href=\"serverdetail?DOM%5C%5COKAY\">"));
  EXPECT_THAT(ok, HasSubstr("images/tick.gif\" width=\"32\" height=\"32\""));
  const std::string down = rowWith(html, "&nbsp;\\\\DOWN");
  EXPECT_THAT(down, HasSubstr("bgcolor=\"#FF0000\""));
  EXPECT_THAT(down, HasSubstr("images/cross.gif"));
  EXPECT_THAT(down, HasSubstr("<b>no reply</b>"));
  EXPECT_THAT(down, HasSubstr("<b>09:15:00 12/12/2026</b>"));
  EXPECT_THAT(rowWith(html, "&nbsp;\\\\FIXING"), HasSubstr("images/spanneron.gif"));
  EXPECT_THAT(html, Not(HasSubstr("ODD")));  // a status it does not know: no row
  EXPECT_THAT(html, HasSubstr("Alert Time &amp; Date"));
  EXPECT_THAT(html, HasSubstr("src=\"images\\ombrelec.gif\""));
  EXPECT_THAT(html, HasSubstr("Monitoring Status \r\nOverview</font>"));
  EXPECT_THAT(html, HasSubstr("Last Scan: "));
  EXPECT_THAT(html, HasSubstr("<a href=\"overviewsmall\">Monitoring Status (Compact)</a>"));
  EXPECT_THAT(html, HasSubstr("<a href=\"control\">Control \r\nPanel</a>"));
  EXPECT_THAT(html, Not(HasSubstr("<html")));

  const std::string small = page(&engine::TfmHTTPServerMain::CreateOverviewPageSmall);
  EXPECT_EQ(small.rfind("<body topmargin=\"0\" leftmargin=\"0\">", 0), 0u);
  EXPECT_THAT(rowWith(small, "\\\\OKAY"),
              HasSubstr("images/tick.gif\" width=\"16\" height=\"16\""));
  EXPECT_THAT(rowWith(small, "\\\\FIXING"), HasSubstr("spanneron.gif\" width=\"16\""));
  EXPECT_THAT(rowWith(small, "\\\\DOWN"), HasSubstr("cross.gif\" width=\"32\""));
  EXPECT_THAT(small, Not(HasSubstr("ombrelec.gif")));
  EXPECT_THAT(small, Not(HasSubstr("Last Scan")));
  EXPECT_THAT(small, HasSubstr("<a href=\"overview\">Monitoring Status</a>"));
}

// The overview's table is kept between requests; whatever writes the table,
// through whichever object and thread, the next page shows it.
TEST_F(WebPages, TheOverviewFollowsEveryChangeOfItsTable) {
  item("HOST");
  rebuild();
  const std::string before = overview();
  EXPECT_EQ(overview(), before);
  EXPECT_THAT(rowWith(before, "&nbsp;\\\\HOST"), HasSubstr("tick.gif"));

  std::thread writer([] {
    db::TTable other;
    other.SetDatabase(engine::Form20->Database1);
    other.SetTableName("OverView");
    other.Open();
    ASSERT_TRUE(other.Locate("ServerDomainName", "DOM\\\\HOST"));
    other.Edit();
    other.FieldByName("OverStatus").SetAsString("Alert");
    other.FieldByName("OverAlert").SetAsString("changed elsewhere");
    other.Post();
  });
  writer.join();
  const std::string after = overview();
  EXPECT_THAT(rowWith(after, "&nbsp;\\\\HOST"), HasSubstr("changed elsewhere"));
  EXPECT_THAT(rowWith(page(&engine::TfmHTTPServerMain::CreateOverviewPageSmall), "\\\\HOST"),
              HasSubstr("changed elsewhere"));

  // The rebuild puts it back, and the page is again what it was.
  rebuild();
  EXPECT_EQ(overview(), before);
  engine::Form20->OverView->EmptyTable();
  EXPECT_THAT(overview(), Not(HasSubstr("HOST")));
}

// The table's text is built once and handed, as it stands, to every page
// until "OverView" changes (a rebuild that finds nothing to change writes
// nothing); the change shows at the next request, in a text built anew.
TEST_F(WebPages, ARequestWithoutAChangeBuildsNoTableText) {
  for (const char* system : {"ONE", "TWO"}) item(system);
  rebuild();
  struct Page {
    std::string text;
    TWebPage::Piece table;  // the piece holding the table
  };
  auto take = [this](void (engine::TfmHTTPServerMain::*builder)(TWebPage&)) {
    TWebPage html;
    (form_->*builder)(html);
    Page page{html.Text(), nullptr};
    for (TWebPage::Piece& piece : html.TakePieces())
      if (piece->find("<table border=\"1\"") != std::string::npos) page.table = piece;
    return page;
  };
  for (auto builder : {&engine::TfmHTTPServerMain::CreateOverviewPage,
                       &engine::TfmHTTPServerMain::CreateOverviewPageSmall}) {
    const Page first = take(builder);
    ASSERT_TRUE(first.table);
    const Page second = take(builder);
    EXPECT_EQ(second.table.get(), first.table.get());
    EXPECT_EQ(second.text, first.text);
  }

  const Page before = take(&engine::TfmHTTPServerMain::CreateOverviewPage);
  rebuild();
  EXPECT_EQ(take(&engine::TfmHTTPServerMain::CreateOverviewPage).table.get(), before.table.get());
  alert("TWO", "no reply", "21");
  rebuild();
  const Page after = take(&engine::TfmHTTPServerMain::CreateOverviewPage);
  EXPECT_NE(after.table.get(), before.table.get());
  EXPECT_THAT(rowWith(after.text, "&nbsp;\\\\TWO"), HasSubstr("no reply"));
  EXPECT_THAT(rowWith(before.text, "&nbsp;\\\\TWO"), Not(HasSubstr("no reply")));
  EXPECT_EQ(take(&engine::TfmHTTPServerMain::CreateOverviewPage).table.get(), after.table.get());
}

// A table whose changes cannot be heard (here: no table name) is never
// taken from a kept text: the log says so once, and once it can be heard
// again the page shows the table as it stands.
TEST_F(WebPages, AnOverviewThatCannotFollowItsTableSaysSoOnceAndBuildsEachPage) {
  item("HOST");
  rebuild();
  db::TTable& table = *engine::Form20->OverView;
  table.Close();
  table.SetTableName("");
  for (int i = 0; i < 3; ++i) EXPECT_THAT(overview(), Not(HasSubstr("HOST")));
  int warnings = 0;
  for (const std::string& line : logLines())
    if (line.find("cannot follow the changes of its table") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);

  table.SetTableName("OverView");
  table.Open();
  EXPECT_THAT(rowWith(overview(), "&nbsp;\\\\HOST"), HasSubstr("tick.gif"));
}

TEST_F(WebPages, DatabaseTextIsEscapedOnEveryPageThatShowsIt) {
  const std::string evil = "<script>alert(1)</script>";
  addRow(*engine::Form20->OverView,
         {"DOM\\\\" + evil, "\\\\" + evil, "DOM", "Alert", "<b>" + evil, "x\"y"});
  const std::string ref = alert(evil, evil + " & more", "5");
  addRow(*engine::Form20->SystemInfo, {"DOM\\\\" + evil, "\\\\" + evil, "DOM", evil, evil, ""});

  const std::string pages[] = {
      overview(), page(&engine::TfmHTTPServerMain::CreateOverviewPageSmall),
      detail("DOM\\\\" + evil), page(&engine::TfmHTTPServerMain::DismissAlert, ref)};
  for (const std::string& html : pages) {
    EXPECT_THAT(html, Not(HasSubstr("<script>")));
    EXPECT_THAT(html, HasSubstr("&lt;script&gt;alert(1)&lt;/script&gt;"));
  }
  EXPECT_THAT(pages[0], HasSubstr("serverdetail?DOM%5C%5C%3Cscript%3Ealert%281%29%3C%2Fscript%3E"));
  EXPECT_THAT(pages[0], HasSubstr("x&quot;y"));
  EXPECT_THAT(pages[2], HasSubstr("&lt;script&gt;alert(1)&lt;/script&gt; &amp; more"));
  // A key from the request is shown and linked the same way.
  const std::string unknown = detail("<i>\\\\\"x\"");
  EXPECT_THAT(unknown, HasSubstr("&lt;i&gt;"));
  EXPECT_THAT(unknown, HasSubstr("maintenance?%3Ci%3E%5C%5C%22x%22"));
  EXPECT_THAT(unknown, Not(HasSubstr("<i>")));
}

TEST_F(WebPages, ServerDetailShowsStatusFactsAndOpenAlerts) {
  item("BOTH");
  systemInfo("BOTH", "Server", "Linux 6");
  maintenance("BOTH");
  const std::string first = alert("BOTH", "disk full", "21", "08:00:00");
  const std::string second = alert("BOTH", "no reply", "22", "08:05:00");
  alert("OTHER", "elsewhere", "23");

  std::string html = detail(key("BOTH"));
  // Maintenance wins over the open alerts, which are still listed.
  EXPECT_THAT(rowWith(html, "System Status"), HasSubstr("images/spanneron.gif"));
  EXPECT_THAT(rowWith(html, "System Type:"), HasSubstr("Server"));
  EXPECT_THAT(rowWith(html, "O/S:"), HasSubstr("Linux 6"));
  EXPECT_THAT(rowWith(html, "System Name:"), HasSubstr("\\\\BOTH"));
  EXPECT_THAT(html, HasSubstr("Current Alert Details"));
  EXPECT_EQ(count(html, ">Dismiss</a>"), 2);
  EXPECT_THAT(html, HasSubstr("dismissalert?" + first + "\""));
  EXPECT_THAT(html, HasSubstr("dismissalert?" + second + "\""));
  EXPECT_THAT(rowWith(html, "dismissalert?" + first), HasSubstr("08:00:00 12/12/2026"));
  EXPECT_THAT(html, Not(HasSubstr("elsewhere")));
  EXPECT_THAT(
      rowWith(html, "Remove from Maintenance Mode:"),
      HasSubstr("maintenance?DOM%5C%5CBOTH\"><img border=\"0\" src=\"images/spanneron.gif"));
  EXPECT_THAT(rowWith(html, "Back:"), HasSubstr("<a href=\"overview\">"));

  // Without maintenance: the cross; no SystemInfo row: the key's parts.
  engine::Form20->MaintenanceMode->First();
  engine::Form20->MaintenanceMode->Delete();
  html = detail(key("OTHER"));
  EXPECT_THAT(rowWith(html, "System Status"), HasSubstr("images/cross.gif"));
  EXPECT_THAT(rowWith(html, "System Name:"), HasSubstr("\\\\OTHER"));
  EXPECT_THAT(rowWith(html, "Domain Name:"), HasSubstr(">DOM<"));
  EXPECT_THAT(rowWith(html, "System Type:"), HasSubstr(">-<"));
  EXPECT_THAT(rowWith(html, "Switch to Maintenance Mode:"), HasSubstr("images/spanner.gif"));

  html = detail(key("QUIET"));
  EXPECT_THAT(rowWith(html, "System Status"), HasSubstr("images/tick.gif"));
  EXPECT_THAT(html, Not(HasSubstr("Current Alert Details")));
}

TEST_F(WebPages, DismissingOneOfTwoAlertsAcceptsItAndFreesItsItem) {
  item("HOST");
  const std::string first = alert("HOST", "disk full", "31");
  const std::string second = alert("HOST", "no reply", "32");
  rebuild();

  const std::string confirm = page(&engine::TfmHTTPServerMain::DismissAlert, first);
  EXPECT_THAT(rowWith(confirm, "Alert Message:"), HasSubstr("disk full"));
  EXPECT_THAT(rowWith(confirm, "System Name:"), HasSubstr("\\\\HOST"));
  EXPECT_THAT(rowWith(confirm, "Dismiss This Alert:"),
              HasSubstr("confimdismissalert?" + first + "\"><img border=\"0\" src=\"images/tick"));
  EXPECT_THAT(rowWith(confirm, "Back:"), HasSubstr("serverdetail?DOM%5C%5CHOST"));
  EXPECT_EQ(engine::Form20->AlertingServers->RecordCount(), 2);  // nothing changed yet

  const std::string html = page(&engine::TfmHTTPServerMain::ConfirmDismissAlert, first);
  db::TTable& alerts = *engine::Form20->AlertingServers;
  ASSERT_TRUE(alerts.Locate("AlertRef", first));
  EXPECT_EQ(alerts.FieldByName("Accepted").AsString(), "True");
  ASSERT_TRUE(alerts.Locate("AlertRef", second));
  EXPECT_EQ(alerts.FieldByName("Accepted").AsString(), "False");
  db::TTable& monitors = *engine::Form20->AlertingMonitors;
  EXPECT_FALSE(monitors.Locate("monitemref", "31"));
  EXPECT_TRUE(monitors.Locate("monitemref", "32"));
  // The detail page of its system: one alert left, still the cross.
  EXPECT_THAT(html, HasSubstr("System Details"));
  EXPECT_EQ(count(html, ">Dismiss</a>"), 1);
  EXPECT_THAT(rowWith(html, "System Status"), HasSubstr("cross.gif"));

  // The last one: the overview is rebuilt with the system back to OK.
  page(&engine::TfmHTTPServerMain::ConfirmDismissAlert, second);
  db::TTable& ov = *engine::Form20->OverView;
  ASSERT_TRUE(ov.Locate("ServerDomainName", key("HOST")));
  EXPECT_EQ(ov.FieldByName("OverStatus").AsString(), "OK");
}

// Reloading the dismissal of an alert accepted already changes nothing: the
// item's mark now belongs to its newer open alert, which stays open.
TEST_F(WebPages, DismissingAnAcceptedAlertAgainLeavesTheItemsNewerAlertOpen) {
  item("HOST");
  const std::string old = alert("HOST", "no reply", "51");
  page(&engine::TfmHTTPServerMain::ConfirmDismissAlert, old);
  ASSERT_FALSE(engine::Form20->AlertingMonitors->Locate("monitemref", "51"));
  // The pass checks the item again, and it fails again.
  const std::string newer = alert("HOST", "no reply", "51");

  const std::string html = page(&engine::TfmHTTPServerMain::ConfirmDismissAlert, old);
  EXPECT_THAT(html, HasSubstr("System Details"));
  EXPECT_TRUE(engine::Form20->AlertingMonitors->Locate("monitemref", "51"));
  db::TTable& alerts = *engine::Form20->AlertingServers;
  ASSERT_TRUE(alerts.Locate("AlertRef", newer));
  EXPECT_EQ(alerts.FieldByName("Accepted").AsString(), "False");
  ASSERT_TRUE(alerts.Locate("AlertRef", old));
  EXPECT_EQ(alerts.FieldByName("Accepted").AsString(), "True");
}

TEST_F(WebPages, UnknownAlertReferencesChangeNothing) {
  const std::string ref = alert("HOST", "disk full", "41");
  for (const std::string& bad : {std::string("999"), std::string("abc"), ref + " OR 1=1",
                                 std::string("-1"), std::string("1.0")}) {
    SCOPED_TRACE(bad);
    const std::string confirm = page(&engine::TfmHTTPServerMain::DismissAlert, bad);
    EXPECT_THAT(rowWith(confirm, "System Name:"), HasSubstr(">-<"));
    EXPECT_THAT(rowWith(confirm, "Alert Message:"), HasSubstr(">-<"));
    const std::string html = page(&engine::TfmHTTPServerMain::ConfirmDismissAlert, bad);
    EXPECT_THAT(html, HasSubstr("System Details"));
  }
  db::TTable& alerts = *engine::Form20->AlertingServers;
  ASSERT_TRUE(alerts.Locate("AlertRef", ref));
  EXPECT_EQ(alerts.FieldByName("Accepted").AsString(), "False");
  EXPECT_TRUE(engine::Form20->AlertingMonitors->Locate("monitemref", "41"));
}

TEST_F(WebPages, MaintenanceSwitchesOnAndBackOff) {
  item("HOST");
  rebuild();
  db::TTable& maintenance = *engine::Form20->MaintenanceMode;

  std::string html = page(&engine::TfmHTTPServerMain::SwitchMaintenanceMode, key("HOST"));
  ASSERT_TRUE(maintenance.Locate("ServerDomainName", key("HOST")));
  EXPECT_EQ(maintenance.FieldByName("ServerName").AsString(), "\\\\HOST");
  EXPECT_EQ(maintenance.FieldByName("MaintDomain").AsString(), "DOM");
  EXPECT_THAT(rowWith(html, "System Status"), HasSubstr("spanneron.gif"));
  EXPECT_THAT(html, HasSubstr("Remove from Maintenance Mode:"));
  db::TTable& ov = *engine::Form20->OverView;
  ASSERT_TRUE(ov.Locate("ServerDomainName", key("HOST")));
  EXPECT_EQ(ov.FieldByName("OverStatus").AsString(), "Maint");

  html = page(&engine::TfmHTTPServerMain::SwitchMaintenanceMode, key("HOST"));
  EXPECT_EQ(maintenance.RecordCount(), 0);
  EXPECT_THAT(html, HasSubstr("Switch to Maintenance Mode:"));
  ASSERT_TRUE(ov.Locate("ServerDomainName", key("HOST")));
  EXPECT_EQ(ov.FieldByName("OverStatus").AsString(), "OK");
}

TEST_F(WebPages, ControlPanelMarksTheMonitoringStateAndRunsCommands) {
  std::string html = page(&engine::TfmHTTPServerMain::WebControl);
  EXPECT_THAT(html, HasSubstr("src=\"images/ombrelec.gif\""));  // forward slashes here
  EXPECT_THAT(html, HasSubstr("&nbsp;Monitoring \r\nStatus Overview"));
  EXPECT_THAT(rowWith(html, "Status Overview"), HasSubstr("tick.gif"));
  EXPECT_THAT(rowWith(html, "Stop Monitoring"), HasSubstr("leftarrow.gif"));
  EXPECT_THAT(rowWith(html, "Start Monitoring"), Not(HasSubstr("leftarrow.gif")));
  EXPECT_THAT(rowWith(html, "Start Monitoring"), HasSubstr("command?startmonitoring"));
  EXPECT_THAT(rowWith(html, "Monitor Now"), HasSubstr("command?monitornow\"><img border=\"0\" "
                                                      "src=\"images/refresh.gif"));

  html = page(&engine::TfmHTTPServerMain::CommandManagement, "startmonitoring");
  EXPECT_TRUE(monitoring);
  EXPECT_THAT(rowWith(html, "Start Monitoring"), HasSubstr("leftarrow.gif"));
  EXPECT_THAT(rowWith(html, "Stop Monitoring"), Not(HasSubstr("leftarrow.gif")));

  page(&engine::TfmHTTPServerMain::CommandManagement, "monitornow");
  EXPECT_EQ(passes, 1);
  for (const char* ignored : {"StopMonitoring", "shutdown", ""})
    page(&engine::TfmHTTPServerMain::CommandManagement, ignored);
  EXPECT_TRUE(monitoring);
  EXPECT_EQ(passes, 1);

  alert("HOST", "disk full", "51");
  html = page(&engine::TfmHTTPServerMain::CommandManagement, "stopmonitoring");
  EXPECT_FALSE(monitoring);
  EXPECT_THAT(rowWith(html, "Stop Monitoring"), HasSubstr("leftarrow.gif"));
  EXPECT_THAT(rowWith(html, "Status Overview"), HasSubstr("cross.gif"));
}

TEST_F(WebPages, OnlyTheOverviewsAndTheControlPanelRefreshThemselves) {
  item("HOST");
  rebuild();
  const std::string refresh = "<meta http-equiv=\"refresh\" content=\"60\">\r\n";
  struct Case {
    const char* name;
    std::string html;
    bool refreshes;
  };
  auto all = [&] {
    return std::vector<Case>{
        {"welcome", page(&engine::TfmHTTPServerMain::WelcomePage), false},
        {"overview", overview(), true},
        {"compact", page(&engine::TfmHTTPServerMain::CreateOverviewPageSmall), true},
        {"control", page(&engine::TfmHTTPServerMain::WebControl), true},
        {"detail", detail(key("HOST")), false},
        {"dismiss", page(&engine::TfmHTTPServerMain::DismissAlert, "1"), false},
    };
  };
  for (const Case& c : all()) EXPECT_THAT(c.html, Not(HasSubstr("http-equiv"))) << c.name;
  console::Form9->CheckBox7->SetChecked(true);
  for (const Case& c : all()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.html.rfind(refresh, 0) == 0, c.refreshes);
    if (!c.refreshes) {
      EXPECT_THAT(c.html, Not(HasSubstr("http-equiv")));
    }
  }
}

TEST_F(WebPages, WelcomePageOffersTheControlPanelAndTheOverview) {
  const std::string html = page(&engine::TfmHTTPServerMain::WelcomePage);
  EXPECT_THAT(html, HasSubstr("Web Interface</font>"));
  EXPECT_THAT(html, HasSubstr("<b>&nbsp;Welcome to the Vantorel Web Interface. </b>"));
  EXPECT_THAT(html, HasSubstr("From here you can carry out basic configuration \r\nand monitoring "
                              "tasks."));
  EXPECT_THAT(html, HasSubstr("<b>Please Select:</b>"));
  EXPECT_THAT(html, HasSubstr("<a href=\"control\">Control Panel</a>"));
  EXPECT_THAT(html, HasSubstr("<a href=\"overview\">Monitoring \r\nStatus</a>"));
  EXPECT_THAT(html, Not(HasSubstr("Monitoring Status (Compact)")));  // no footer
}

TEST_F(WebPages, DismissalResetsTheConsoleAlertPanelAndTheOverviewShowsPassTimes) {
  consoleWindow();
  console::Form1->Label6->SetCaption("10:00:00");
  console::Form1->Label7->SetCaption("10:05:00");
  console::Form1->label19->SetCaption("DOM\\\\HOST");
  console::Form1->Memo1->SetText("disk full");
  console::Form1->Panel13->SetColor(vcl::clRed);
  const std::string ref = alert("HOST", "disk full", "61");

  EXPECT_THAT(overview(), HasSubstr("Last Scan: 10:00:00"));
  EXPECT_THAT(overview(), HasSubstr("Next Scan: 10:05:00"));
  page(&engine::TfmHTTPServerMain::ConfirmDismissAlert, ref);
  EXPECT_EQ(console::Form1->label19->Caption(), "-");
  EXPECT_EQ(console::Form1->Memo1->Text(), "-");
  EXPECT_EQ(console::Form1->Panel13->Color(), vcl::clWindow);
}

// ---- the certificate of a new installation

class WebCertificate : public ::testing::Test {
 protected:
  std::shared_ptr<SSL_CTX> load(const std::string& passPhrase) {
    http::TServerInterceptOpenSSL ssl(nullptr);
    ssl.SetCertFile((folder_.path() / engine::kServerCertFile).string());
    ssl.SetKeyFile((folder_.path() / engine::kServerKeyFile).string());
    ssl.SetRootCertFile((folder_.path() / engine::kCACertFile).string());
    ssl.OnGetPassword = [passPhrase](std::string& password) { password = passPhrase; };
    return ssl.CreateContext();
  }
  testing_support::TempDir folder_;
};

TEST_F(WebCertificate, IsMadeOnceWithAKeyOnlyThePassPhraseOpens) {
  const std::string cert = (folder_.path() / "cert" / "Pelqcert.pem").string();
  ASSERT_TRUE(engine::ensureWebCertificate((folder_.path() / "cert").string()));
  const std::string key = testing_support::readFile(folder_.path() / "cert" / "Pelqkey.pem");
  EXPECT_THAT(key, HasSubstr("-----BEGIN ENCRYPTED PRIVATE KEY-----"));
  EXPECT_EQ(testing_support::readFile(folder_.path() / "cert" / "CAcert.pem"),
            testing_support::readFile(cert));

  // Made once: a second start keeps them.
  EXPECT_FALSE(engine::ensureWebCertificate((folder_.path() / "cert").string()));
  EXPECT_EQ(testing_support::readFile(folder_.path() / "cert" / "Pelqkey.pem"), key);
}

TEST_F(WebCertificate, OpensWithThePassPhraseOnly) {
  ASSERT_TRUE(engine::ensureWebCertificate(folder_.str()));
  EXPECT_NE(load("zoqv"), nullptr);
  EXPECT_THROW(load("wrong"), http::ESSLError);
}

TEST_F(WebCertificate, FilesAUserInstalledAreNeverReplaced) {
  folder_.write("Pelqkey.pem", "a key of the user's own");
  EXPECT_FALSE(engine::ensureWebCertificate(folder_.str()));
  EXPECT_EQ(testing_support::readFile(folder_.path() / "Pelqkey.pem"), "a key of the user's own");
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "Pelqcert.pem"));
}

}  // namespace
