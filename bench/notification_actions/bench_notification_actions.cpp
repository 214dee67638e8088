// What the notification walk adds to the mail it sends: one alert raised
// with 10 Plain "Email" rows to aiosmtpd, beside the same 10 messages (one
// session each, closed by QUIT) sent through TinetSMTP directly; 100 alerts
// raised with one "Default" Plain "Email" row, beside Python's smtplib
// sending the same 100 messages (compare "per_mail_us"). Then the
// "WEBPage" rows: a 1 MB "Static" page published to pyftpdlib beside curl -T
// of the same file to the same server, and a "Dynamic" page made from a
// 1 MB template (bytes of template per second).

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/smtp/smtplib_client.h"
#include "bench/support/source_tree.h"
#include "engine/alert_raising.h"
#include "engine/notification_dispatch.h"
#include "engine/text_templates.h"
#include "mail/smtp_component.h"
#include "platform/runtime/log.h"
#include "tests/engine/alert_actions_fixture.h"
#include "tests/engine/monitoring_test_host.h"

extern char** environ;

namespace {

constexpr int kRows = 10;
const std::string kBody =
    "Server <%AlertServer%> in domain <%AlertDomain%> raised a <%AlertType%> alert at "
    "<%AlertTime%> on <%AlertDate%>.\r\nDescription: <%AlertResult%>\r\n";

// aiosmtpd from tests/peers/smtp_server.py, saving into a scratch folder.
class Peer {
 public:
  Peer() {
    char tmpl[] = "/tmp/bench_notification_actions.XXXXXX";
    folder_ = mkdtemp(tmpl);
    const std::string script = bench_support::sourceFile("tests/peers/smtp_server.py");
    std::vector<std::string> words{"/usr/bin/python3", script, "serve", folder_ + "/box"};
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t a;
    posix_spawn_file_actions_init(&a);
    posix_spawn_file_actions_adddup2(&a, fds[1], 1);
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::filesystem::create_directories(folder_ + "/box");
    posix_spawn(&pid_, argv[0], &a, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&a);
    close(fds[1]);
    std::string line;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    if (line.rfind("PORT ", 0) != 0) throw std::runtime_error("aiosmtpd did not start");
    port_ = static_cast<uint16_t>(std::stoi(line.substr(5)));
  }
  ~Peer() {
    kill(pid_, SIGTERM);
    int st;
    waitpid(pid_, &st, 0);
    std::filesystem::remove_all(folder_);
  }
  uint16_t port() const { return port_; }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

Peer& peer() {
  static Peer p;
  return p;
}

void BM_AlertWithTenEmailRows(benchmark::State& state) {
  const std::string folder = peer().folder() + "/install";
  std::filesystem::create_directories(folder + "/database");
  {
    monitoring_testing::TestHost host(folder);
    engine::registerBuiltInActions(host.actions);
    host.actionContext.primary = "127.0.0.1";
    host.actionContext.mailPort = peer().port();
    for (int i = 0; i < kRows; ++i)
      monitoring_testing::TestHost::addRow(
          *host.module->Notifications,
          {"Default", "Default", "Default", "Email",
           "ops" + std::to_string(i) + "@example.test;", "Alert <%AlertType%>",
           "monitor@example.test", "Plain", "", "", "", "", "", kBody});
    for (auto _ : state)
      engine::RaiseAlert(host, "\\\\WEB1", "DOM", "PING", "Request timed out", "7");
    state.SetItemsProcessed(state.iterations() * kRows);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AlertWithTenEmailRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TenMessagesThroughTinetSMTP(benchmark::State& state) {
  mail::TinetSMTP smtp(nullptr);
  smtp.SetMailPort(peer().port());
  smtp.SetTimeout(30);
  const std::string text = engine::DynamicText(kBody, "\\\\WEB1", "DOM", "PING", "Request timed out");
  for (auto _ : state) {
    for (int i = 0; i < kRows; ++i) {
      smtp.SetSendTo("ops" + std::to_string(i) + "@example.test");
      smtp.SetSubject("Alert <%AlertType%>");
      smtp.SetFrom("monitor@example.test");
      smtp.SetMessageText(text);
      smtp.SetMailServer("127.0.0.1");
      smtp.Send();
      smtp.Disconnect();
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TenMessagesThroughTinetSMTP)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kAlertMails = 100;

void BM_HundredAlertMailsThroughADefaultRow(benchmark::State& state) {
  rtl::log::setQuiet(true);  // a line per mail would bury the figures
  const std::string folder = peer().folder() + "/install-default-row";
  std::filesystem::create_directories(folder + "/database");
  {
    monitoring_testing::TestHost host(folder);
    engine::registerBuiltInActions(host.actions);
    host.actionContext.primary = "127.0.0.1";
    host.actionContext.mailPort = peer().port();
    monitoring_testing::TestHost::addRow(
        *host.module->Notifications,
        {"Default", "Default", "Default", "Email", "ops@example.test;", "Alert <%AlertType%>",
         "monitor@example.test", "Plain", "", "", "", "", "", kBody});
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
      for (int i = 0; i < kAlertMails; ++i)
        engine::RaiseAlert(host, "\\\\WEB1", "DOM", "PING", "Request timed out", std::to_string(i));
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    state.counters["per_mail_us"] =
        spent.count() / (static_cast<double>(state.iterations()) * kAlertMails);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HundredAlertMailsThroughADefaultRow)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The same 100 messages through smtplib, one connection each.
void BM_HundredMailsThroughSmtplib(benchmark::State& state) {
  const std::string message =
      "To: ops@example.test\r\nFrom: monitor@example.test\r\nSubject: Alert PING\r\n\r\n" +
      engine::DynamicText(kBody, "\\\\WEB1", "DOM", "PING", "Request timed out");
  double seconds = 0;
  for (auto _ : state) {
    const double s = bench_mail::smtplibSeconds(peer().port(), kAlertMails, message);
    if (s < 0) {
      state.SkipWithError("smtplib failed");
      return;
    }
    state.SetIterationTime(s);
    seconds += s;
  }
  state.counters["per_mail_us"] =
      seconds * 1e6 / (static_cast<double>(state.iterations()) * kAlertMails);
}
BENCHMARK(BM_HundredMailsThroughSmtplib)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// Starts a program with its output and complaints dropped.
pid_t spawn(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t a;
  posix_spawn_file_actions_init(&a);
  posix_spawn_file_actions_addopen(&a, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&a, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &a, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&a);
  if (failed != 0) throw std::runtime_error("cannot start " + words[0]);
  return pid;
}

int waitFor(pid_t pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

uint16_t freePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

bool accepts(uint16_t port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// pyftpdlib with a writable user, an installation folder for the action,
// and the 1 MB page and template.
class FtpPeer {
 public:
  FtpPeer() {
    // One line per publication would bury the figures.
    rtl::log::setQuiet(true);
    char tmpl[] = "/tmp/bench_notification_pages.XXXXXX";
    folder_ = mkdtemp(tmpl);
    std::filesystem::create_directories(folder_ + "/ftp");
    std::filesystem::create_directories(folder_ + "/install/web");
    port_ = freePort();
    pid_ = spawn({"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p",
                  std::to_string(port_), "-w", "-d", folder_ + "/ftp", "-u", "user", "-P",
                  "secret"});
    for (int i = 0; i < 200 && !accepts(port_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (!accepts(port_)) throw std::runtime_error("pyftpdlib did not start");
    std::string line = "<tr><td>0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUV</td></tr>\r\n";
    std::string dynamicLine =
        "<tr><td><%AlertServer%></td><td><%AlertType%></td><td><%AlertResult%></td></tr>\r\n";
    std::ofstream page(this->page(), std::ios::binary), templ(templatePage(), std::ios::binary);
    while (pageBytes_ < (1 << 20)) {
      page << line;
      pageBytes_ += static_cast<int64_t>(line.size());
    }
    while (templateBytes_ < (1 << 20)) {
      templ << dynamicLine;
      templateBytes_ += static_cast<int64_t>(dynamicLine.size());
    }
  }
  ~FtpPeer() {
    kill(pid_, SIGTERM);
    waitFor(pid_);
    std::filesystem::remove_all(folder_);
  }
  uint16_t port() const { return port_; }
  std::string install() const { return folder_ + "/install/"; }
  std::string page() const { return folder_ + "/page.htm"; }
  std::string templatePage() const { return folder_ + "/template.htm"; }
  int64_t pageBytes() const { return pageBytes_; }
  int64_t templateBytes() const { return templateBytes_; }

 private:
  std::string folder_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  int64_t pageBytes_ = 0;
  int64_t templateBytes_ = 0;
};

FtpPeer& ftpPeer() {
  static FtpPeer p;
  return p;
}

void BM_StaticPageToPyftpdlib(benchmark::State& state) {
  alert_actions_testing::Context context;
  context.facilities.installPath = ftpPeer().install();
  context.facilities.ftpPort = ftpPeer().port();
  const auto row = alert_actions_testing::row(
      "WEBPage", {ftpPeer().page(), "Static", "FTP", "127.0.0.1", "", "static.htm", "user",
                  "secret", "secret"});
  for (auto _ : state)
    if (alert_actions_testing::runRows({row}, context) != 1)
      state.SkipWithError("the publication failed");
  state.SetBytesProcessed(state.iterations() * ftpPeer().pageBytes());
}
BENCHMARK(BM_StaticPageToPyftpdlib)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlUploadToPyftpdlib(benchmark::State& state) {
  const std::string url =
      "ftp://user:secret@127.0.0.1:" + std::to_string(ftpPeer().port()) + "/curl.htm";
  for (auto _ : state)
    if (waitFor(spawn({"/usr/bin/curl", "-s", "--noproxy", "*", "-T", ftpPeer().page(), url})) != 0)
      state.SkipWithError("curl failed");
  state.SetBytesProcessed(state.iterations() * ftpPeer().pageBytes());
}
BENCHMARK(BM_CurlUploadToPyftpdlib)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DynamicPageFromTemplate(benchmark::State& state) {
  alert_actions_testing::Context context;
  context.facilities.installPath = ftpPeer().install();
  const auto row =
      alert_actions_testing::row("WEBPage", {ftpPeer().templatePage(), "Dynamic", "NoFTP"});
  for (auto _ : state)
    if (alert_actions_testing::runRows({row}, context) != 1)
      state.SkipWithError("the page was not made");
  state.SetBytesProcessed(state.iterations() * ftpPeer().templateBytes());
}
BENCHMARK(BM_DynamicPageFromTemplate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
