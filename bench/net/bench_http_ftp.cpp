// HTTP/1.0 GETs of a 10 KB page from nginx, and 10 MB FTP uploads and
// downloads to pyftpdlib: TinetHTTP and TinetFTP beside curl against the
// same servers in the same run. curl fetches a batch of URLs in one
// process (curl -0 for HTTP/1.0), so its start-up is spread over the batch.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "net/ftp_client.h"
#include "net/http_client.h"
#include "tests/peers/daemon.h"

extern char** environ;

namespace {

std::string makeFolder() {
  char name[] = "/tmp/vantorel-bench-XXXXXX";
  return mkdtemp(name) ? name : "/tmp";
}

void writeFile(const std::string& path, const std::string& content) { std::ofstream(path) << content; }

int run(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

struct Nginx {
  std::string dir = makeFolder();
  std::unique_ptr<peers::Daemon> daemon;
  Nginx() {
    writeFile(dir + "/page.html", std::string(10240, 'n'));
    const uint16_t port = peers::freeLoopbackPort();
    writeFile(dir + "/nginx.conf",
              "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + dir + "/nginx.pid;\nerror_log " + dir +
                  "/error.log;\nevents { worker_connections 1024; }\nhttp {\n access_log off;\n client_body_temp_path " +
                  dir + ";\n proxy_temp_path " + dir + ";\n fastcgi_temp_path " + dir + ";\n uwsgi_temp_path " + dir +
                  ";\n scgi_temp_path " + dir + ";\n server { listen 127.0.0.1:" + std::to_string(port) +
                  "; root " + dir + "; }\n}\n");
    daemon = std::make_unique<peers::Daemon>(
        std::vector<std::string>{"/usr/sbin/nginx", "-c", dir + "/nginx.conf", "-p", dir}, port);
  }
  ~Nginx() {
    daemon.reset();
    std::filesystem::remove_all(dir);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(daemon->port()) + "/page.html"; }
};

Nginx& nginx() {
  static Nginx server;
  return server;
}

void BM_HttpGet_Curl(benchmark::State& state) {
  const int batch = 100;
  std::vector<std::string> words{"/usr/bin/curl", "-0", "-s", "--noproxy", "*"};
  for (int i = 0; i < batch; ++i) words.insert(words.end(), {"-o", "/dev/null", nginx().url()});
  while (state.KeepRunningBatch(batch)) run(words);
}
BENCHMARK(BM_HttpGet_Curl)->UseRealTime()->MinTime(2.0);

void BM_HttpGet_TinetHTTP(benchmark::State& state) {
  net::TinetHTTP http(nullptr);
  http.SetTimeout(5);
  const std::string url = nginx().url();
  for (auto _ : state) {
    http.Get(url);
    if (http.TransferredData().size() != 4096) state.SkipWithError("short body");
  }
}
BENCHMARK(BM_HttpGet_TinetHTTP)->UseRealTime()->MinTime(2.0);

struct FtpServer {
  std::string dir = makeFolder();
  std::string local = makeFolder();
  std::unique_ptr<peers::Daemon> daemon;
  FtpServer() {
    writeFile(local + "/ten.bin", std::string(10 << 20, 'f'));
    writeFile(dir + "/ten.bin", std::string(10 << 20, 'f'));
    const uint16_t port = peers::freeLoopbackPort();
    daemon = std::make_unique<peers::Daemon>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p",
                                 std::to_string(port), "-w", "-d", dir, "-u", "user", "-P", "secret"},
        port);
  }
  ~FtpServer() {
    daemon.reset();
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(local);
  }
  std::string url(const std::string& name) const {
    return "ftp://user:secret@127.0.0.1:" + std::to_string(daemon->port()) + "/" + name;
  }
};

FtpServer& ftpServer() {
  static FtpServer server;
  return server;
}

void BM_Ftp10MB_Curl(benchmark::State& state) {
  const bool upload = state.range(0) == 1;
  FtpServer& s = ftpServer();
  for (auto _ : state) {
    if (upload) run({"/usr/bin/curl", "-s", "--noproxy", "*", "-T", s.local + "/ten.bin", s.url("curl.bin")});
    else run({"/usr/bin/curl", "-s", "--noproxy", "*", "-o", "/dev/null", s.url("ten.bin")});
  }
  state.SetBytesProcessed(state.iterations() * (10 << 20));
}
BENCHMARK(BM_Ftp10MB_Curl)->Arg(0)->Arg(1)->ArgNames({"upload"})->UseRealTime()->MinTime(2.0);

void BM_Ftp10MB_TinetFTP(benchmark::State& state) {
  const bool upload = state.range(0) == 1;
  FtpServer& s = ftpServer();
  net::TinetFTP ftp(nullptr);
  ftp.SetRemoteHost("127.0.0.1");
  ftp.SetRemotePort(s.daemon->port());
  ftp.SetUser("user");
  ftp.SetPassword("secret");
  ftp.SetPassive(true);
  ftp.SetTransferMode(net::TinetftpTransferModes::tmBinary);
  ftp.SetTimeout(30);
  int64_t last = 0;
  ftp.OnTransfer = [&](vcl::TObject*, int bytes, std::string_view) { last = bytes; };
  for (auto _ : state) {
    // Each transfer as curl does it: log on, transfer, log off.
    ftp.Logon();
    if (upload) {
      ftp.SetLocalFile(s.local + "/ten.bin");
      ftp.SetRemoteFile("component.bin");
      ftp.Upload();
    } else {
      ftp.SetLocalFile("/dev/null");
      ftp.SetRemoteFile("ten.bin");
      ftp.Download();
    }
    ftp.Logoff();
    if (last != (10 << 20)) state.SkipWithError("incomplete transfer");
  }
  state.SetBytesProcessed(state.iterations() * (10 << 20));
}
BENCHMARK(BM_Ftp10MB_TinetFTP)->Arg(0)->Arg(1)->ArgNames({"upload"})->UseRealTime()->MinTime(2.0);

}  // namespace
