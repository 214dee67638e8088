// Requests per second of the web console's status overview with 500
// monitored systems, measured by wrk over loopback (wrk -t2 -c16), beside a
// static file of the same size served by the same server (what building the
// page from the database costs over sending bytes) and by nginx from a
// configuration made here (worker_processes auto, sendfile on, access_log
// off, keepalive_requests 1000): what our server costs over the best there
// is. Also the page's building alone, in process, from its kept text and
// after a change of the overview table; and, last, with 100,000 items on
// 20,000 systems added, how long the overview's refresh tick keeps the
// thread it ticks on (the main thread).
//
// wrk and nginx run as child processes against 127.0.0.1 only.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "console/preferences_form.h"
#include "engine/database_module.h"
#include "engine/update_web.h"
#include "engine/web/web_console_form.h"
#include "platform/runtime/log.h"
#include "tests/platform/http/http_test_util.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSystems = 500;
constexpr const char* kWrkSeconds = "10";

void addRow(db::TTable& t, const std::vector<std::string>& values) {
  t.Append();
  for (size_t i = 0; i < values.size(); ++i)
    t.Fields[static_cast<int>(i) + 1].SetAsString(values[i]);
  t.Post();
}

// An installation of its own: 500 systems, one in ten alerting and one in
// fifty in maintenance, and the web console listening on a free port.
struct Setup {
  Setup() {
    std::string pattern = (fs::temp_directory_path() / "vantorel-web-bench-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    setenv("VANTOREL_REGISTRY", (folder / "registry").c_str(), 1);
    setenv("VANTOREL_WINHOST", (folder / "winhost.json").c_str(), 1);
    rtl::log::setQuiet(true);
    fs::create_directories(folder / "database");
    fs::create_directories(folder / "web" / "cert");

    engine::Form20 = new engine::TForm20(nullptr);
    engine::Form20->EngineInstallPath = [this] { return folder.string() + "/"; };
    engine::Form20->Button1->Click();
    db::TTable& items = *engine::Form20->CurrentMonitoringItems;
    engine::Form20->Database1->StartTransaction();
    for (int i = 0; i < kSystems; ++i) {
      const std::string server = "\\\\SERVER" + std::to_string(i);
      addRow(items,
             {"WORKGROUP" + server, server, "WORKGROUP", "PING", "10.0.0.1", "-", "-", "-", "-"});
      if (i % 10 == 3)
        addRow(*engine::Form20->AlertingServers,
               {"WORKGROUP" + server, server, "WORKGROUP", "10:00:00", "12/12/2026", "PING",
                "No reply within 500 ms", "False", std::to_string(i)});
      if (i % 50 == 7)
        addRow(*engine::Form20->MaintenanceMode, {"WORKGROUP" + server, server, "WORKGROUP"});
    }
    engine::Form20->Database1->Commit();
    engine::rebuildOverView(*engine::Form20);

    console::Form9 = new console::TForm9(nullptr);
    console::Form9->Timer1->SetEnabled(false);
    console::Form9->Edit4->SetText("0");
    server = new engine::TfmHTTPServerMain(nullptr);
    server->Timer1->SetEnabled(false);

    engine::TWebPage page;
    server->CreateOverviewPage(page);
    pageBytes = page.Text().size();
    std::ofstream(folder / "web" / "same_size.html") << std::string(pageBytes, 'x');
  }
  ~Setup() {
    stopNginx();
    server->Free();
    vcl::FreeAndNil(console::Form9);
    vcl::FreeAndNil(engine::Form20);
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  std::string url(const char* target) const {
    return "http://127.0.0.1:" + std::to_string(server->ListeningPort()) + target;
  }

  // nginx serving the web folder on a free port; 0 when it cannot start.
  int nginxPort() {
    if (nginxPid_ > 0 || nginxFailed_) return nginxFailed_ ? 0 : nginxPort_;
    nginxFailed_ = true;
    nginxPort_ = freePort();
    const fs::path conf = folder / "nginx.conf";
    std::ofstream(conf) << (geteuid() == 0 ? "user root;\n" : "")
                        << "worker_processes auto;\n"
                           "daemon off;\n"
                           "pid "
                        << (folder / "nginx.pid").string()
                        << ";\n"
                           "error_log "
                        << (folder / "nginx-error.log").string()
                        << ";\n"
                           "events { worker_connections 1024; }\n"
                           "http {\n"
                           "  sendfile on;\n"
                           "  access_log off;\n"
                           "  keepalive_requests 1000;\n"
                           "  default_type text/html;\n"
                           "  client_body_temp_path "
                        << (folder / "nginx-tmp").string()
                        << ";\n"
                           "  server {\n"
                           "    listen 127.0.0.1:"
                        << nginxPort_
                        << ";\n"
                           "    root "
                        << (folder / "web").string()
                        << ";\n"
                           "  }\n"
                           "}\n";
    fs::create_directories(folder / "nginx-tmp");
    nginxPid_ = fork();
    if (nginxPid_ == 0) {
      setpgid(0, 0);
      execlp("nginx", "nginx", "-p", folder.c_str(), "-c", conf.c_str(), nullptr);
      _exit(127);
    }
    // Up once it answers.
    for (int i = 0; i < 100; ++i) {
      http_test::ProcessResult probe = http_test::runProcess(
          {"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--noproxy", "*",
           "http://127.0.0.1:" + std::to_string(nginxPort_) + "/same_size.html"},
          "", 5000);
      if (probe.out == "200") {
        nginxFailed_ = false;
        return nginxPort_;
      }
      usleep(50000);
    }
    stopNginx();
    return 0;
  }
  void stopNginx() {
    if (nginxPid_ <= 0) return;
    kill(-nginxPid_, SIGTERM);
    waitpid(nginxPid_, nullptr, 0);
    nginxPid_ = -1;
  }
  static int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
  }

  fs::path folder;
  engine::TfmHTTPServerMain* server = nullptr;
  size_t pageBytes = 0;

 private:
  pid_t nginxPid_ = -1;
  int nginxPort_ = 0;
  bool nginxFailed_ = false;
};

Setup& setup() {
  static Setup s;
  return s;
}

// One wrk run: 2 threads, 16 connections, kWrkSeconds seconds.
void runWrk(benchmark::State& state, const std::string& url) {
  Setup& s = setup();
  double perSecond = 0;
  for (auto _ : state) {
    http_test::ProcessResult run = http_test::runProcess(
        {"wrk", "-t2", "-c16", std::string("-d") + kWrkSeconds + "s", url}, "", 60000);
    std::smatch m;
    if (run.timedOut ||
        !std::regex_search(run.out, m, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) {
      state.SkipWithError(("wrk failed: " + run.err).c_str());
      return;
    }
    perSecond = std::stod(m[1]);
    if (run.out.find("Non-2xx") != std::string::npos) state.SkipWithError("wrk saw errors");
  }
  state.counters["requests_per_s"] = perSecond;
  state.counters["body_bytes"] = static_cast<double>(s.pageBytes);
}

void BM_OverviewPageOverHttp(benchmark::State& state) {
  runWrk(state, setup().url("/overview"));
}
BENCHMARK(BM_OverviewPageOverHttp)->Iterations(1)->Unit(benchmark::kSecond);

void BM_StaticFileOfTheSameSizeOverHttp(benchmark::State& state) {
  runWrk(state, setup().url("/same_size.html"));
}
BENCHMARK(BM_StaticFileOfTheSameSizeOverHttp)->Iterations(1)->Unit(benchmark::kSecond);

void BM_NginxStaticFileOfTheSameSize(benchmark::State& state) {
  const int port = setup().nginxPort();
  if (port == 0) {
    state.SkipWithError("nginx did not start");
    for (auto _ : state) {
    }
    return;
  }
  runWrk(state, "http://127.0.0.1:" + std::to_string(port) + "/same_size.html");
}
BENCHMARK(BM_NginxStaticFileOfTheSameSize)->Iterations(1)->Unit(benchmark::kSecond);

// The page built in process, without HTTP: the database walk and the text.
void BM_BuildOverviewPage(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    engine::TWebPage page;
    s.server->CreateOverviewPage(page);
    benchmark::DoNotOptimize(page.Text().data());
  }
}
BENCHMARK(BM_BuildOverviewPage)->Unit(benchmark::kMicrosecond);

// The same after every change of the overview table: read and written anew.
void BM_BuildOverviewPageAfterAChange(benchmark::State& state) {
  Setup& s = setup();
  db::TTable& overview = *engine::Form20->OverView;
  for (auto _ : state) {
    state.PauseTiming();
    overview.First();
    overview.Edit();
    overview.Fields[5].SetAsString(overview.Fields[5].AsString() == "-" ? "x" : "-");
    overview.Post();
    state.ResumeTiming();
    engine::TWebPage page;
    s.server->CreateOverviewPage(page);
    benchmark::DoNotOptimize(page.Text().data());
  }
}
BENCHMARK(BM_BuildOverviewPageAfterAChange)->Unit(benchmark::kMicrosecond);

// ---- 100,000 items on 20,000 systems (added to the installation above)

void BM_RefreshTickAt100kItems(benchmark::State& state) {
  Setup& s = setup();
  static const bool filled = [] {
    db::TTable& items = *engine::Form20->CurrentMonitoringItems;
    engine::Form20->Database1->StartTransaction();
    for (int i = 0; i < 100000; ++i) {
      const std::string server = "\\\\HOST" + std::to_string(i % 20000);
      addRow(items,
             {"WORKGROUP" + server, server, "WORKGROUP", "PING", "10.0.0.1", "-", "-", "-", "-"});
    }
    engine::Form20->Database1->Commit();
    return true;
  }();
  benchmark::DoNotOptimize(filled);
  for (auto _ : state) {
    s.server->Timer1->OnTimer(s.server->Timer1);
    state.PauseTiming();
    // The rebuild holds the overview's lock: once it has begun, taking the
    // lock waits for its end. Its own cost is in bench_monitoring_pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    { auto waited = engine::Form20->OverView->Lock(); }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RefreshTickAt100kItems)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
