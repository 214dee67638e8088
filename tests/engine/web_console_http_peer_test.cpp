// The web console on a real port, asked by curl and openssl as a browser
// would: each path's answer, authentication, files and the folders they must
// never leave, HTTPS with the certificate a new installation makes, the
// port already in use, and the commands and dismissals that change state.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/program_wiring.h"
#include "tests/engine/web_console_fixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::Not;
using web_console_test::fetch;
using web_console_test::Reply;
using web_console_test::rowWith;
using web_console_test::WebConsoleTest;

class WebConsolePeer : public WebConsoleTest {};

TEST_F(WebConsolePeer, EachPathAnswersWithItsPage) {
  item("HOST");
  const std::string ref = alert("HOST", "disk full", "71");
  rebuild();
  startConsole();
  ASSERT_GT(port(), 0);

  const struct {
    const char* target;
    int status;
    const char* text;  // in the body; "" for an empty body
    const char* type;
  } cases[] = {
      {"/", 200, "Welcome to the Vantorel Web Interface.", "text/html"},
      {"/overview", 200, "Monitoring Status (Compact)", "text/html"},
      {"/overviewsmall", 200, "<body topmargin=\"0\" leftmargin=\"0\">", "text/html"},
      {"/control", 200, "Start Monitoring", "text/html"},
      {"/serverdetail?DOM%5C%5CHOST", 200, "System Details", "text/html"},
      {"/dismissalert?1", 200, "Dismiss This Alert:", "text/html"},
      // The pages that work on something build nothing without it.
      {"/serverdetail", 200, "", "text/html"},
      {"/maintenance", 200, "", "text/html"},
      {"/command", 200, "", "text/html"},
      {"/session", 200, "<p color=#FF000>No session</p>", "text/HTML"},
      {"/SESSIONS/list", 200, "<html><head><title>Virtual folder</title></head><body>",
       "text/HTML"},
      {"/sessions?action=Close", 200,
       "<h1>Session cleared</h1><p><a href=\"/sessions\">Back</a></p></body></html>", "text/HTML"},
      {"/index.html", 200, "<title>Vantorel</title>", "text/html"},
      {"/images/tick.gif", 200, "GIF89a", "image/gif"},
      // Pages are named with case; anything else is a file.
      {"/Overview", 404,
       "<html><head><title>Error</title></head><body><h1>Not Found</h1></body></html>",
       "text/html"},
      {"/missing.html", 404, "<h1>Not Found</h1>", "text/html"},
      {"/images/", 404, "<h1>Not Found</h1>", "text/html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    Reply reply = fetch(url(c.target));
    EXPECT_EQ(reply.status, c.status) << reply.error;
    if (*c.text)
      EXPECT_THAT(reply.body, HasSubstr(c.text));
    else
      EXPECT_EQ(reply.body, "");
    EXPECT_EQ(reply.header("Content-Type"), c.type);
  }
  // Nothing was dismissed by looking.
  db::TTable& alerts = *engine::Form20->AlertingServers;
  ASSERT_TRUE(alerts.Locate("AlertRef", ref));
  EXPECT_EQ(alerts.FieldByName("Accepted").AsString(), "False");

  // A folder holding an index page answers with it, with or without the slash.
  fs::path index = web() / "images" / "index.html";
  { std::ofstream(index) << "<p>the pictures</p>"; }
  for (const char* target : {"/images", "/images/", "/images/./"}) {
    SCOPED_TRACE(target);
    Reply reply = fetch(url(target));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "<p>the pictures</p>");
  }
}

// A file larger than the socket takes at once comes whole and unchanged
// (sent straight from the file), and the connection carries a second
// request after it; links that stay inside the web folder are followed.
TEST_F(WebConsolePeer, FilesComeWholeAndThroughLinksInsideTheFolder) {
  std::string data;
  for (int i = 0; data.size() < 700 * 1024; ++i) data += static_cast<char>((i * 131) % 251);
  { std::ofstream(web() / "big.bin", std::ios::binary) << data; }
  fs::create_symlink("big.bin", web() / "relative.bin");
  fs::create_symlink(web() / "big.bin", web() / "absolute.bin");
  startConsole();

  for (const char* target : {"/big.bin", "/relative.bin", "/absolute.bin"}) {
    SCOPED_TRACE(target);
    Reply reply = fetch(url(target));
    EXPECT_EQ(reply.status, 200) << reply.error;
    EXPECT_EQ(reply.header("Content-Length"), std::to_string(data.size()));
    EXPECT_TRUE(reply.body == data) << reply.body.size() << " bytes";
  }
  // Two requests on one connection: the second's answer follows the whole
  // first one.
  http_test::ProcessResult two = http_test::runProcess(
      {"curl", "-sS", "--noproxy", "*", "--max-time", "30", "-o", "/dev/null", "-o", "-",
       url("/big.bin"), url("/index.html"), "-w", "%{num_connects}"});
  EXPECT_THAT(two.out, HasSubstr("<title>Vantorel</title>"));
  EXPECT_TRUE(two.out.ends_with("0")) << "the second request made a connection of its own";
}

TEST_F(WebConsolePeer, HeadGivesTypeAndLengthWithoutTheBody) {
  startConsole();
  for (const char* file : {"images/about.gif", "index.html"}) {
    SCOPED_TRACE(file);
    Reply reply = fetch(url(std::string("/") + file), {"-I"});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Type"),
              std::string(file).ends_with(".gif") ? "image/gif" : "text/html");
    EXPECT_EQ(reply.header("Content-Length"), std::to_string(fs::file_size(web() / file)));
    EXPECT_EQ(reply.body, "");
  }
}

TEST_F(WebConsolePeer, AuthenticationGuardsPagesCommandsAndFiles) {
  console::Form9->CheckBox20->SetChecked(true);
  console::Form9->Edit15->SetText("admin");
  console::Form9->Edit16->SetText("s3cret:x");
  monitoring = true;
  startConsole();

  for (const char* target : {"/overview", "/command?stopmonitoring", "/images/tick.gif",
                             "/confimdismissalert?1", "/session", "/missing"}) {
    SCOPED_TRACE(target);
    for (const std::vector<std::string>& credentials :
         {std::vector<std::string>{}, {"-u", "admin:badpass"}, {"-u", "Admin:s3cret:x"}}) {
      Reply refused = fetch(url(target), credentials);
      EXPECT_EQ(refused.status, 401);
      EXPECT_EQ(refused.header("WWW-Authenticate"), "Basic realm=\"Indy http server demo\"");
      EXPECT_THAT(refused.body, HasSubstr("<h1>Authentication failed</h1>\r"));
      EXPECT_TRUE(monitoring) << "a refused command ran";
    }
  }
  EXPECT_EQ(fetch(url("/overview"), {"-u", "admin:s3cret:x"}).status, 200);
  EXPECT_EQ(fetch(url("/images/tick.gif"), {"-u", "admin:s3cret:x"}).status, 200);
  Reply command = fetch(url("/command?stopmonitoring"), {"-u", "admin:s3cret:x"});
  EXPECT_EQ(command.status, 200);
  EXPECT_FALSE(monitoring);
  EXPECT_THAT(rowWith(command.body, "Stop Monitoring"), HasSubstr("leftarrow.gif"));

  // The log names refusals, never the password tried.
  bool logged = false;
  for (const std::string& line : logLines()) {
    EXPECT_THAT(line, Not(HasSubstr("badpass")));
    EXPECT_THAT(line, Not(HasSubstr("s3cret")));
    if (line.find("refused GET /command from 127.0.0.1") != std::string::npos &&
        line.find("with 401") != std::string::npos)
      logged = true;
  }
  EXPECT_TRUE(logged);
}

TEST_F(WebConsolePeer, NoPathReachesAFileOutsideTheWebFolder) {
  install_.write("secret.txt", "TOP SECRET");
  install_.write("webs/Published/page.html", "SIBLING PAGE");
  install_.write("webfiles/index.html", "SIBLING INDEX");
  fs::create_symlink(install_.path() / "secret.txt", web() / "link.txt");
  fs::create_directory_symlink(install_.path(), web() / "up");
  startConsole();

  const struct {
    const char* target;
    int status;
  } cases[] = {
      {"/../secret.txt", 403},
      {"/%2e%2e/secret.txt", 403},
      {"/%2E%2E%2Fsecret.txt", 403},
      {"/images/../../secret.txt", 403},
      {"/images/%2e%2e/%2e%2e/secret.txt", 403},
      {"//..//secret.txt", 403},
      {"/../webs/Published/page.html", 403},  // a sibling whose name starts with "web"
      {"/../webfiles/", 403},
      {"/../database/Vantorel.db", 403},
      {"/../../../../../../../../etc/passwd", 403},
      {"/link.txt", 403},  // links are followed before the check
      {"/up/secret.txt", 403},
      // Outside whether or not anything is there: the answer tells nothing.
      {"/WEB/../../secret.txt", 403},  // climbs through a folder that does not exist
      {"/../missing.txt", 403},
      {"/../nofolder/missing.txt", 403},
      {"/up/missing.txt", 403},
      {"/images/missing.gif", 404},  // missing inside the web folder
      {"/nofolder/missing.txt", 404},
      {"/%252e%252e/secret.txt", 404},  // decoded once: "%2e%2e" is a name
      {"/..\\secret.txt", 404},
      {"/images/..%5c..%5csecret.txt", 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    Reply reply = fetch(url(c.target));
    EXPECT_EQ(reply.status, c.status);
    if (c.status == 403) {
      EXPECT_THAT(reply.body, HasSubstr("<h1>Access denied</h1>\rYou do not have sufficient "
                                        "priviligies to access this document."));
    }
    for (const char* leaked : {"TOP SECRET", "SIBLING", "root:", "SQLite"})
      EXPECT_THAT(reply.body, Not(HasSubstr(leaked)));
  }
}

TEST_F(WebConsolePeer, TheCertificateFolderIsNeverServed) {
  ASSERT_TRUE(engine::ensureWebCertificate((web() / "cert").string()));
  fs::create_symlink(web() / "cert" / "Pelqkey.pem", web() / "key.pem");
  startConsole();
  for (const char* target :
       {"/cert/Pelqkey.pem", "/cert/Pelqcert.pem", "/cert/CAcert.pem", "/cert/", "/cert",
        "/CERT/Pelqkey.pem", "/Cert/missing.pem", "/images/../cert/Pelqkey.pem",
        "/./cert//Pelqkey.pem", "/%63ert/Pelqkey.pem", "/key.pem"}) {
    SCOPED_TRACE(target);
    Reply reply = fetch(url(target));
    EXPECT_EQ(reply.status, 403);
    EXPECT_THAT(reply.body, Not(HasSubstr("-----BEGIN")));
  }
}

TEST_F(WebConsolePeer, HttpsServesWithTheCertificateItMadeOnFirstStart) {
  console::Form9->CheckBox18->SetChecked(true);
  EXPECT_EQ(console::Form9->Edit4->Text(), "443");
  console::Form9->Edit4->SetText("0");
  ASSERT_FALSE(fs::exists(web() / "cert" / "Pelqcert.pem"));
  startConsole();
  ASSERT_GT(port(), 0) << engine::fmHTTPServerMain->StatusText();
  EXPECT_THAT(engine::fmHTTPServerMain->StatusText(), HasSubstr("(HTTPS)"));
  const fs::path key = web() / "cert" / "Pelqkey.pem";
  ASSERT_TRUE(fs::exists(key));

  Reply reply = fetch(url("/overview", "https"), {"-k"});
  EXPECT_EQ(reply.status, 200) << reply.error;
  EXPECT_THAT(reply.body, HasSubstr("Monitoring Status"));
  EXPECT_EQ(fetch(url("/overview"), {}).status, 0);  // plain HTTP is not spoken there

  http_test::ProcessResult client =
      http_test::runProcess({"openssl", "s_client", "-connect",
                             "127.0.0.1:" + std::to_string(port()), "-quiet", "-ign_eof"},
                            "GET /control HTTP/1.0\r\nHost: localhost\r\n\r\n");
  EXPECT_THAT(client.out, HasSubstr("HTTP/1.1 200"));
  EXPECT_THAT(client.out, HasSubstr("Start Monitoring"));

  // The key opens with the pass phrase and nothing else.
  EXPECT_EQ(http_test::runProcess(
                {"openssl", "pkey", "-in", key.string(), "-passin", "pass:zoqv", "-noout"})
                .exitCode,
            0);
  EXPECT_NE(http_test::runProcess(
                {"openssl", "pkey", "-in", key.string(), "-passin", "pass:wrong", "-noout"})
                .exitCode,
            0);
}

TEST_F(WebConsolePeer, APortInUseIsReportedAndTheFirstServerGoesOn) {
  startConsole();
  const int taken = port();
  console::Form9->Edit4->SetText(std::to_string(taken));
  auto* second = new engine::TfmHTTPServerMain(nullptr);
  EXPECT_FALSE(second->acActivate.Checked);
  EXPECT_EQ(second->ListeningPort(), 0);
  EXPECT_THAT(second->StatusText(), HasSubstr("Not running"));
  EXPECT_THAT(second->StatusText(), HasSubstr(std::to_string(taken)));
  EXPECT_THAT(second->StatusText(), HasSubstr("Address already in use"));
  EXPECT_EQ(console::Form9->Label50->Caption(), second->StatusText());
  bool logged = false;
  for (const std::string& line : logLines())
    if (line.find("Address already in use") != std::string::npos) logged = true;
  EXPECT_TRUE(logged);
  second->Free();

  EXPECT_EQ(fetch(url("/control")).status, 200);

  // A port setting that is no port number is reported the same way.
  console::Form9->Edit4->SetText("80x");
  auto* third = new engine::TfmHTTPServerMain(nullptr);
  EXPECT_THAT(third->StatusText(), HasSubstr("\"80x\" is not a port number"));
  third->Free();
}

TEST_F(WebConsolePeer, ThePreferencesBoxStartsAndStopsTheConsole) {
  engine::connectWebConsole();
  engine::connectPreferencesForm(*console::Form9);
  console::Form9->CheckBox19->SetChecked(true);
  ASSERT_NE(engine::fmHTTPServerMain, nullptr);
  const int listening = port();
  ASSERT_GT(listening, 0);
  EXPECT_EQ(console::Form9->Label50->Caption(),
            "Listening on port " + std::to_string(listening) + " (HTTP).");
  EXPECT_EQ(fetch(url("/overview")).status, 200);

  console::Form9->CheckBox19->SetChecked(false);
  EXPECT_EQ(engine::fmHTTPServerMain, nullptr);
  EXPECT_EQ(console::Form9->Label50->Caption(), "Stopped.");
  EXPECT_EQ(fetch("http://127.0.0.1:" + std::to_string(listening) + "/overview").status, 0);

  // The port is free for the next one.
  console::Form9->Edit4->SetText(std::to_string(listening));
  console::Form9->CheckBox19->SetChecked(true);
  ASSERT_NE(engine::fmHTTPServerMain, nullptr);
  EXPECT_EQ(port(), listening);
}

TEST_F(WebConsolePeer, CommandsReachTheSchedulerAndMoveTheMarker) {
  monitoring = true;
  startConsole();
  Reply control = fetch(url("/control"));
  EXPECT_THAT(rowWith(control.body, "Start Monitoring"), HasSubstr("leftarrow.gif"));

  Reply stopped = fetch(url("/command?stopmonitoring"));
  EXPECT_EQ(stopped.status, 200);
  EXPECT_FALSE(monitoring);
  EXPECT_THAT(rowWith(stopped.body, "Stop Monitoring"), HasSubstr("leftarrow.gif"));
  EXPECT_THAT(rowWith(stopped.body, "Start Monitoring"), Not(HasSubstr("leftarrow.gif")));

  EXPECT_EQ(fetch(url("/command?monitornow")).status, 200);
  EXPECT_EQ(passes, 1);
  EXPECT_FALSE(monitoring);  // one pass does not switch monitoring on
  fetch(url("/command?startmonitoring"));
  EXPECT_TRUE(monitoring);
}

TEST_F(WebConsolePeer, DismissingAnAlertAcceptsItAndRemovesItsItemRow) {
  item("HOST");
  const std::string ref = alert("HOST", "disk full", "81");
  rebuild();
  startConsole();

  Reply confirm = fetch(url("/dismissalert?" + ref));
  EXPECT_THAT(confirm.body, HasSubstr("confimdismissalert?" + ref));
  Reply done = fetch(url("/confimdismissalert?" + ref));
  EXPECT_EQ(done.status, 200);
  EXPECT_THAT(rowWith(done.body, "System Status"), HasSubstr("tick.gif"));

  EXPECT_FALSE(engine::Form20->AlertingMonitors->Locate("monitemref", "81"));
  db::TTable& alerts = *engine::Form20->AlertingServers;
  ASSERT_TRUE(alerts.Locate("AlertRef", ref));
  EXPECT_EQ(alerts.FieldByName("Accepted").AsString(), "True");
  EXPECT_THAT(rowWith(fetch(url("/overview")).body, "&nbsp;\\\\HOST"), HasSubstr("tick.gif"));
}

// A link checker or a prefetching proxy asks with HEAD: nothing may change.
TEST_F(WebConsolePeer, HeadOnThePagesThatActChangesNothing) {
  item("HOST");
  const std::string ref = alert("HOST", "disk full", "81");
  rebuild();
  monitoring = true;
  startConsole();
  for (const std::string& target :
       std::vector<std::string>{"/maintenance?DOM%5C%5CHOST", "/confimdismissalert?" + ref,
                                "/command?stopmonitoring", "/command?monitornow"}) {
    SCOPED_TRACE(target);
    Reply reply = fetch(url(target), {"-I"});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Type"), "text/html");
    EXPECT_EQ(reply.body, "");
  }
  EXPECT_EQ(engine::Form20->MaintenanceMode->RecordCount(), 0);
  EXPECT_TRUE(engine::Form20->AlertingMonitors->Locate("monitemref", "81"));
  db::TTable& alerts = *engine::Form20->AlertingServers;
  ASSERT_TRUE(alerts.Locate("AlertRef", ref));
  EXPECT_EQ(alerts.FieldByName("Accepted").AsString(), "False");
  EXPECT_TRUE(monitoring);
  EXPECT_EQ(passes, 0);

  // GET still acts.
  EXPECT_EQ(fetch(url("/maintenance?DOM%5C%5CHOST")).status, 200);
  EXPECT_EQ(engine::Form20->MaintenanceMode->RecordCount(), 1);
}

TEST_F(WebConsolePeer, MaintenanceForAKeyNoSystemHasAddsNothing) {
  item("HOST");
  systemInfo("KNOWN", "Server", "Linux");
  rebuild();
  startConsole();
  for (const char* target : {"/maintenance?anything%20at%20all", "/maintenance?DOM%5C%5Chost",
                             "/maintenance?DOM%5C%5CNOBODY"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(fetch(url(target)).status, 200);
    EXPECT_EQ(engine::Form20->MaintenanceMode->RecordCount(), 0);
  }
  // A system known only by its facts (no items yet) can be switched.
  EXPECT_EQ(fetch(url("/maintenance?DOM%5C%5CKNOWN")).status, 200);
  EXPECT_TRUE(engine::Form20->MaintenanceMode->Locate("ServerDomainName", key("KNOWN")));
}

// All local addresses: IPv6 and IPv4 clients alike.
TEST_F(WebConsolePeer, ListensOnIPv6AndIPv4) {
  if (!http_test::hasIPv6Loopback()) GTEST_SKIP() << "this computer has no IPv6 loopback";
  item("HOST");
  rebuild();
  startConsole();
  const std::string v6 = "http://[::1]:" + std::to_string(port());
  Reply overIPv6 = fetch(v6 + "/overview", {"-g"});
  EXPECT_EQ(overIPv6.status, 200) << overIPv6.error;
  EXPECT_THAT(overIPv6.body, HasSubstr("&nbsp;\\\\HOST"));
  EXPECT_EQ(fetch(url("/overview")).status, 200);
  EXPECT_EQ(fetch(v6 + "/missing", {"-g"}).status, 404);
  bool logged = false;
  for (const std::string& line : logLines())
    logged = logged || line.find("refused GET /missing from ::1:") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(WebConsolePeer, ASystemNameHoldingScriptComesOutEscaped) {
  item("<script>alert(1)</script>");
  rebuild();
  startConsole();
  Reply reply = fetch(url("/overview"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_THAT(reply.body, Not(HasSubstr("<script>")));
  EXPECT_THAT(reply.body, HasSubstr("&nbsp;\\\\&lt;script&gt;alert(1)&lt;/script&gt;"));
  // Its link leads back to it.
  Reply detail = fetch(url("/serverdetail?DOM%5C%5C%3Cscript%3Ealert%281%29%3C%2Fscript%3E"));
  EXPECT_THAT(rowWith(detail.body, "System Name:"), HasSubstr("\\\\&lt;script&gt;"));
}

TEST_F(WebConsolePeer, ConcurrentRequestsEachGetTheirOwnPage) {
  for (int i = 0; i < 20; ++i) item("HOST" + std::to_string(i));
  rebuild();
  startConsole();
  // Each client asks for the same page many times over one connection.
  const char* pages[][2] = {{"/overview", "Monitoring Status (Compact)"},
                            {"/control", "Start Monitoring"},
                            {"/overviewsmall", "<body topmargin"},
                            {"/", "Please Select:"}};
  std::vector<std::thread> clients;
  std::vector<http_test::ProcessResult> runs(8);
  for (int c = 0; c < 8; ++c) {
    clients.emplace_back([&, c] {
      std::vector<std::string> args = {
          "curl", "-sS", "--noproxy", "*", "--max-time", "60", "-w", "\n@@END %{http_code}@@\n"};
      for (int i = 0; i < 15; ++i) args.push_back(url(pages[c % 4][0]));
      runs[c] = http_test::runProcess(args);
    });
  }
  for (auto& t : clients) t.join();
  for (int c = 0; c < 8; ++c) {
    SCOPED_TRACE(std::string(pages[c % 4][0]) + (runs[c].timedOut ? " (curl killed)" : "") +
                 ": " + runs[c].err);
    const std::string& out = runs[c].out;
    EXPECT_EQ(web_console_test::count(out, "@@END 200@@"), 15);
    EXPECT_EQ(web_console_test::count(out, pages[c % 4][1]), 15);
    for (int other = 0; other < 4; ++other)
      if (other != c % 4) {
        EXPECT_EQ(web_console_test::count(out, pages[other][1]), 0);
      }
  }
}

}  // namespace
