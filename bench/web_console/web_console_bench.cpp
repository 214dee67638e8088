// Requests per second of the web console's status overview, measured by wrk
// over loopback (wrk -t2 -c16), against the program as it runs: Kelbrook
// started without a display (the engine window, the console's main window
// and the web console, all as a start makes them, the web console's refresh
// rebuilding the overview every 10 s), 500 systems with one Process item
// each (a model network answers them; one in ten alerts), one pass done.
// Beside it in the same run: the page's very bytes as a static file of the
// same server, and the same bytes from nginx with a configuration made here
// (worker_processes auto, sendfile on, access_log off, keepalive_requests
// 1000), the best there is at sending bytes.
//
// Also, in process: the page's building alone, from its kept text and after
// a change of the overview table; and, with 100,000 items on 20,000 systems
// added, how long the overview's refresh tick keeps the thread it ticks on
// (the main thread).
//
// Kelbrook, wrk, nginx, curl and sqlite3 run as child processes; the
// network traffic stays on 127.0.0.1.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/preferences_form.h"
#include "engine/database_module.h"
#include "engine/install_folder.h"
#include "engine/update_web.h"
#include "engine/web/web_console_form.h"
#include "platform/registry/tregistry.h"
#include "platform/runtime/log.h"
#include "tests/platform/http/http_test_util.h"

extern char** environ;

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

int freePort() {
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

fs::path makeFolder() {
  std::string pattern = (fs::temp_directory_path() / "vantorel-web-bench-XXXXXX").string();
  return mkdtemp(pattern.data());
}

// What curl gets for url: the body, "" when the status is not 200.
std::string fetch(const std::string& url) {
  http_test::ProcessResult got = http_test::runProcess(
      {"curl", "-s", "--noproxy", "*", "-w", "\n%{http_code}", url}, "", 30000);
  const size_t end = got.out.rfind('\n');
  if (end == std::string::npos || got.out.substr(end + 1) != "200") return std::string();
  return got.out.substr(0, end);
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// nginx serving a folder on a free port, from a configuration of its own.
class Nginx {
 public:
  explicit Nginx(const fs::path& root) : folder_(makeFolder()), port_(freePort()) {
    const fs::path conf = folder_ / "nginx.conf";
    std::ofstream(conf) << (geteuid() == 0 ? "user root;\n" : "")
                        << "worker_processes auto;\n"
                           "daemon off;\n"
                           "pid "
                        << (folder_ / "nginx.pid").string()
                        << ";\n"
                           "error_log "
                        << (folder_ / "nginx-error.log").string()
                        << ";\n"
                           "events { worker_connections 1024; }\n"
                           "http {\n"
                           "  sendfile on;\n"
                           "  access_log off;\n"
                           "  keepalive_requests 1000;\n"
                           "  default_type text/html;\n"
                           "  client_body_temp_path "
                        << (folder_ / "nginx-tmp").string()
                        << ";\n"
                           "  server {\n"
                           "    listen 127.0.0.1:"
                        << port_
                        << ";\n"
                           "    root "
                        << root.string()
                        << ";\n"
                           "  }\n"
                           "}\n";
    fs::create_directories(folder_ / "nginx-tmp");
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      execlp("nginx", "nginx", "-p", folder_.c_str(), "-c", conf.c_str(), nullptr);
      _exit(127);
    }
  }
  ~Nginx() {
    if (pid_ > 0) {
      kill(-pid_, SIGTERM);
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  // The base URL once it answers for file, "" when it does not.
  std::string Url(const std::string& file) {
    const std::string url = "http://127.0.0.1:" + std::to_string(port_) + "/" + file;
    for (int i = 0; i < 100; ++i) {
      if (!fetch(url).empty()) return url;
      usleep(50000);
    }
    return std::string();
  }

 private:
  fs::path folder_;
  int port_;
  pid_t pid_ = -1;
};

// ---- the program as it runs

// Kelbrook, started twice on an installation of its own: the first start
// makes the installation and its database, into which the systems and
// their items then go; the second runs, with the web console listening,
// one pass asked for through the web console, until the benchmarks end.
class Program {
 public:
  Program() : folder_(makeFolder()), port_(freePort()) {
    environment_ = {"VANTOREL_REGISTRY=" + (folder_ / "registry").string(),
                    "VANTOREL_WINHOST=" + (folder_ / "winhost.json").string(),
                    "XDG_DATA_HOME=" + (folder_ / "data").string()};
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool ours = false;
      for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=",
                               "VANTOREL_REGISTRY=", "VANTOREL_WINHOST=", "XDG_DATA_HOME="})
        ours = ours || entry.rfind(name, 0) == 0;
      if (!ours) environment_.push_back(entry);
    }
    writeSettings();
    writeNetwork();
    if (!start() || !stop()) return;
    if (!addSystems() || !start()) return;
    // One pass, as the web console's "Monitor Now" asks for it; done once
    // it has ended, every system shows and the page holds still.
    fetch(Url("/command?monitornow"));
    std::string last;
    for (int i = 0; i < 600 && page_.empty(); ++i) {
      usleep(200000);
      if (output().find("Monitoring pass ended") == std::string::npos) continue;
      std::string page = fetch(Url("/overview"));
      if (count(page, "serverdetail?") == kSystems && page == last) page_ = page;
      last = std::move(page);
    }
    if (page_.empty()) {
      failure_ = "the pass did not end in time";
      return;
    }
    // The same bytes as a file, for our server and for nginx.
    std::ofstream(installation() / "web" / "overview_copy.html", std::ios::binary) << page_;
  }
  ~Program() {
    stop();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // Why the program is not running as it should; "" when it is.
  const std::string& Failure() const { return failure_; }
  std::string Url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(port_) + target;
  }
  const std::string& Page() const { return page_; }
  fs::path installation() const { return folder_ / "data" / "vantorel"; }

 private:
  // The web console on, on a port of ours, refreshing the overview as
  // often as it can be set to; the console as a user left it after the
  // first start.
  void writeSettings() {
    const char* before = getenv("VANTOREL_REGISTRY");
    const std::string saved = before ? before : "";
    setenv("VANTOREL_REGISTRY", (folder_ / "registry").c_str(), 1);
    {
      reg::TRegistry registry;
      registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
      const std::string app = "\\Software\\Ombrelec\\Vantorel\\Application\\";
      registry.OpenKey(app + "Form1.psPropSaver1", true);
      registry.WriteString("CheckBox1.Checked", "False");
      registry.CloseKey();
      registry.OpenKey(app + "Form9.psPropSaver1", true);
      registry.WriteString("CheckBox19.Checked", "True");
      registry.WriteString("Edit4.Text", std::to_string(port_));
      // The shortest refresh the preferences take: it rebuilds during
      // every wrk run.
      registry.WriteString("SpinEdit1.Text", "10");
      registry.CloseKey();
    }
    if (before)
      setenv("VANTOREL_REGISTRY", saved.c_str(), 1);
    else
      unsetenv("VANTOREL_REGISTRY");
  }

  // Every system answers, and runs two "svchost"; the item of one system
  // in ten looks for a program that does not run, and alerts.
  void writeNetwork() {
    std::ofstream out(folder_ / "winhost.json");
    out << "{\"local\": {\"name\": \"BENCHPC\", \"user\": \"bench\", \"admin\": true, "
           "\"backends\": {\"*\": \"model\"}},\n"
           " \"network\": {\"providers\": [], \"domains\": []},\n"
           " \"journal\": [],\n"
           " \"hosts\": [\n";
    for (int i = 0; i < kSystems; ++i)
      out << (i ? ",\n" : "") << "  {\"name\": \"SERVER" << i
          << "\", \"domain\": \"WORKGROUP\", \"reachable\": true, \"accounts\": [], "
             "\"trust_current_user\": \"user\", "
             "\"performance\": {\"processes\": {\"svchost\": 2}}}";
    out << "]}\n";
  }

  // The systems go in with sqlite3 while the program is not running, as
  // a restored database would: one Process item each, one in fifty in
  // maintenance.
  bool addSystems() {
    fs::path database;
    for (const auto& entry : fs::directory_iterator(installation() / "database"))
      if (entry.path().extension() != ".db-wal" && entry.path().extension() != ".db-shm" &&
          http_test::runProcess({"sqlite3", entry.path().string(), ".tables"})
                  .out.find("CurrentMonitoringItems") != std::string::npos)
        database = entry.path();
    if (database.empty()) {
      failure_ = "the first start made no database";
      return false;
    }
    std::string sql = "BEGIN;";
    for (int i = 0; i < kSystems; ++i) {
      const std::string server = "\\\\SERVER" + std::to_string(i);
      const std::string process = i % 10 == 3 ? "missing" : "svchost";
      sql +=
          "INSERT INTO CurrentMonitoringItems (ServerDomainName, ServerName, DomainName, "
          "MonitorType, Def1, Def2, Def3, Def4, Def5) VALUES ('WORKGROUP" +
          server + "', '" + server + "', 'WORKGROUP', 'Process', '" + process +
          "', 'Less Than', '1', '-', '-');";
      if (i % 50 == 7)
        sql +=
            "INSERT INTO MaintenanceMode (ServerDomainName, ServerName, MaintDomain) VALUES "
            "('WORKGROUP" +
            server + "', '" + server + "', 'WORKGROUP');";
    }
    sql += "COMMIT;";
    http_test::ProcessResult done = http_test::runProcess({"sqlite3", database.string(), sql});
    if (done.exitCode != 0) {
      failure_ = "sqlite3: " + done.err;
      return false;
    }
    return true;
  }

  // Starts Kelbrook without a display; true once the web console listens.
  bool start() {
    const fs::path outputFile = folder_ / "kelbrook-output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> words = {KELBROOK_PROGRAM, "--headless"};
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : environment_) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      pid_ = -1;
      failure_ = "Kelbrook did not start";
      return false;
    }
    for (int i = 0; i < 600; ++i) {
      if (output().find("Web console: Listening on port") != std::string::npos) return true;
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        failure_ = "Kelbrook ended: " + output();
        return false;
      }
      usleep(100000);
    }
    failure_ = "the web console did not listen";
    return false;
  }

  // What the running program has written to its standard output and error.
  std::string output() const {
    std::ifstream in(folder_ / "kelbrook-output.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // SIGTERM, as a user's "Exit Vantorel"; true when the program ended by
  // itself.
  bool stop() {
    if (pid_ <= 0) return true;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 600; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      usleep(100000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    failure_ = "Kelbrook did not end on SIGTERM";
    return false;
  }

  fs::path folder_;
  int port_;
  std::vector<std::string> environment_;
  pid_t pid_ = -1;
  std::string page_;
  std::string failure_;
};

Program& program() {
  static Program p;
  return p;
}

Nginx& nginx() {
  static Nginx n(program().installation() / "web");
  return n;
}

// One wrk run: 2 threads, 16 connections, kWrkSeconds seconds.
void runWrk(benchmark::State& state, const std::string& url, size_t bodyBytes) {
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
  state.counters["body_bytes"] = static_cast<double>(bodyBytes);
}

bool programRuns(benchmark::State& state) {
  if (program().Failure().empty()) return true;
  state.SkipWithError(program().Failure().c_str());
  for (auto _ : state) {
  }
  return false;
}

void BM_ProgramOverviewPageOverHttp(benchmark::State& state) {
  if (!programRuns(state)) return;
  runWrk(state, program().Url("/overview"), program().Page().size());
}
BENCHMARK(BM_ProgramOverviewPageOverHttp)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ProgramOverviewBytesAsFileOverHttp(benchmark::State& state) {
  if (!programRuns(state)) return;
  runWrk(state, program().Url("/overview_copy.html"), program().Page().size());
}
BENCHMARK(BM_ProgramOverviewBytesAsFileOverHttp)->Iterations(1)->Unit(benchmark::kSecond);

void BM_NginxOverviewBytesAsFile(benchmark::State& state) {
  if (!programRuns(state)) return;
  const std::string url = nginx().Url("overview_copy.html");
  if (url.empty() || fetch(url) != program().Page()) {
    state.SkipWithError("nginx did not serve the page's bytes");
    for (auto _ : state) {
    }
    return;
  }
  runWrk(state, url, program().Page().size());
}
BENCHMARK(BM_NginxOverviewBytesAsFile)->Iterations(1)->Unit(benchmark::kSecond);

// ---- in process: the database module and the web console alone, with an
// installation of their own: 500 systems, one in ten alerting and one in
// fifty in maintenance.
struct Setup {
  Setup() {
    folder = makeFolder();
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
  }
  ~Setup() {
    server->Free();
    vcl::FreeAndNil(console::Form9);
    vcl::FreeAndNil(engine::Form20);
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  fs::path folder;
  engine::TfmHTTPServerMain* server = nullptr;
};

Setup& setup() {
  static Setup s;
  return s;
}

// The page built in process, without HTTP: the database walk and the text.
void BM_BuildOverviewPage(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    engine::TWebPage page;
    s.server->CreateOverviewPage(page);
    benchmark::DoNotOptimize(page.TakePieces());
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
    benchmark::DoNotOptimize(page.TakePieces());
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
