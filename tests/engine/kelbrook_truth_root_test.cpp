// Kelbrook end to end, headless, as a user with no console runs it, in a
// network namespace of the test's own (its mail server on port 25): a
// second engine started on the running one's installation ends at once; a
// LogFile item naming a FIFO alerts at once, a Disk item of a model host
// without disks alerts, a burst of 100 traps is matched whole, and the
// mail of an alert that the server accepts (250) before resetting the
// connection counts as sent, once. Items and notification rows are written
// with sqlite3, as docs/monitoring-without-the-console.md tells users.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/install_folder.h"
#include "platform/registry/tregistry.h"
#include "tests/peers/daemon.h"
#include "tests/peers/net_namespace.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/smtp_server.h"
#include "tests/peers/v1_trap.h"
#include "tests/support/fifo.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::ProgramRun;

std::vector<std::string> environment() {
  return testing_support::environmentWithout({"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
}

std::string run(const std::vector<std::string>& words) {
  return testing_support::runProgram(words, environment(), std::chrono::seconds(30)).output;
}

void sendTrap(int port, int specific) {
  const std::string bytes = peers::v1TrapDatagram(specific);
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  ::close(s);
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

TEST(KelbrookTruth, AlertsMailAndLogTellWhatHappened) {
  peers::NetNamespace net("tr");
  peers::EnterNamespace inside(net);
  testing_support::TempDir work;
  const int webPort = peers::freeLoopbackPort();
  const int trapPort = testing_support::freeUdpPort();
  ::setenv("VANTOREL_SNMP_TRAP_PORT", std::to_string(trapPort).c_str(), 1);
  {
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    const std::string app = "\\Software\\Ombrelec\\Vantorel\\Application\\";
    ASSERT_TRUE(registry.OpenKey(app + "Form9.psPropSaver1", true));
    ASSERT_TRUE(registry.WriteString("CheckBox19.Checked", "True"));
    ASSERT_TRUE(registry.WriteString("Edit4.Text", std::to_string(webPort)));
    ASSERT_TRUE(registry.WriteString("CheckBox6.Checked", "True"));
    ASSERT_TRUE(registry.WriteString("CheckBox21.Checked", "True"));
    ASSERT_TRUE(registry.WriteString("Edit5.Text", "127.0.0.1"));
  }
  testing_support::WinHostModel model;
  model.addHost("BARE", "DOM")["trust_current_user"] = "admin";  // no "disks"
  model.write();
  // The mail server accepts each message and answers the QUIT after it
  // with a reset of the connection.
  peers::SmtpServer::Options options;
  options.resetAfterData = true;
  options.port = 25;
  peers::SmtpServer mail(work.path() / "mail", options);
  testing_support::Fifo fifo(work.str() + "/app.log", std::chrono::seconds(20));

  const std::vector<std::string> kelbrook = {KELBROOK_PROGRAM, "--headless"};
  // A first start makes the installation and its database.
  ProgramRun first =
      testing_support::runProgram(kelbrook, environment(), std::chrono::seconds(90), "Start-up complete");
  ASSERT_TRUE(first.reachedMark) << first.output;
  const std::string install = engine::defaultInstallFolder();
  const std::string db = install + "database/Vantorel.db";
  std::string sql;
  const auto item = [&](const std::string& system, const std::vector<std::string>& defs) {
    sql += "INSERT INTO CurrentMonitoringItems (ServerDomainName, ServerName, DomainName, "
           "MonitorType, Def1, Def2, Def3, Def4, Def5) VALUES ('DOM\\\\" + system + "', '\\\\" +
           system + "', 'DOM'";
    for (const std::string& d : defs) sql += ", " + quoted(d);
    sql += ");";
  };
  item("FILES", {"LogFile", fifo.path(), "ERROR", "-", "-", "-"});
  item("BARE", {"Disk", "C$", "10", "-", "-", "-"});
  item("AGENT", {"SNMP", "127.0.0.1", "1.3.6.1.4.1.11*", "*", "burst trap", "-"});
  sql += "INSERT INTO Notifications (NotDomainServer, NotServer, NotDomain, NotType, NotDef1, "
         "NotDef2, NotDef3, NotDef4, NotDef10) VALUES ('DOM\\\\FILES', '\\\\FILES', 'DOM', 'Email', "
         "'ops@example.test;', 'Vantorel alert', 'monitor@example.test', 'HTML', "
         "'<html><body><p>An alert</p></body></html>');";
  const std::string inserted = run({"/usr/bin/sqlite3", db, sql});
  ASSERT_EQ(inserted, "");

  ProgramRun second;
  std::string log;
  ProgramRun running = testing_support::runProgram(
      kelbrook, environment(), std::chrono::seconds(90), "Start-up complete", [&] {
        second = testing_support::runProgram(kelbrook, environment(), std::chrono::seconds(30));
        for (int i = 0; i < 100; ++i) sendTrap(trapPort, i);
        // Read by the listener within moments; the pass matches what is listed.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        run({"/usr/bin/curl", "-s", "-o", "/dev/null",
             "http://127.0.0.1:" + std::to_string(webPort) + "/command?monitornow"});
        for (int i = 0; i < 300; ++i) {
          log = testing_support::readFile(fs::path(install) / "log/kelbrook.log");
          if (log.find("Monitoring pass ended") != std::string::npos) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      });
  ASSERT_TRUE(running.reachedMark) << running.output;
  EXPECT_EQ(running.status, 0) << running.output;

  // The second engine ended at once, naming the first, and changed nothing.
  EXPECT_EQ(second.status, 1) << second.output;
  EXPECT_THAT(second.output, HasSubstr("Kelbrook is already running on the installation"));
  EXPECT_THAT(log, HasSubstr("Kelbrook is already running on the installation"));

  const std::string alerts = run(
      {"/usr/bin/sqlite3", db,
       "SELECT AlertType || ': ' || Responce || ' x' || COUNT(*) FROM AlertingServers "
       "GROUP BY AlertType, Responce ORDER BY 1;"});
  EXPECT_EQ(alerts, "Disk Space: Unable to obtain disk space info x1\n"
                    "Log File: Unable to open log file " + fifo.path() + " x1\n"
                    "SNMP: burst trap x100\n")
      << running.output;
  // The mail the server accepted counts as sent, once; no retry, no failure.
  EXPECT_EQ(mail.count(), 1);
  EXPECT_THAT(log, HasSubstr("carried out to ops@example.test"));
  EXPECT_THAT(log, Not(HasSubstr("no mail went out")));
  EXPECT_THAT(log, Not(HasSubstr("dropped by the system")));
  EXPECT_THAT(log, HasSubstr("Monitoring pass ended: 3 item(s) walked, 3 checked, 102 alert(s) raised"));
}

}  // namespace
