// What the notification walk adds to the mail it sends: one alert raised
// with 10 Plain "Email" rows to aiosmtpd, beside the same 10 messages (one
// session each, closed by QUIT) sent through TinetSMTP directly.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/alert_raising.h"
#include "engine/notification_dispatch.h"
#include "engine/text_templates.h"
#include "mail/smtp_component.h"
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
    // The build tree sits in the source tree: build/bench/<program>.
    const std::string script = (std::filesystem::canonical("/proc/self/exe").parent_path() /
                                "../../tests/peers/smtp_server.py")
                                   .string();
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

}  // namespace
