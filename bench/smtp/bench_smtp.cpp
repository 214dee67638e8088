// Sending alert mail: 200 messages of 4 KB to aiosmtpd, one connection each,
// through TinetSMTP, through the same dialogue on plain blocking sockets
// written as a good client writes (TCP_NODELAY, the message and its end in
// one send), through Python's smtplib and through msmtp (one process per
// message, its start included) in the same run; and building and sending an
// HTML mail with three 100 KB images. Compare the "per_mail_us" counters.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/smtp/smtplib_client.h"
#include "bench/support/source_tree.h"
#include "mail/html_mailer.h"
#include "mail/smtp_component.h"

extern char** environ;

namespace {

constexpr int kMessages = 200;

// aiosmtpd from tests/peers/smtp_server.py, saving into a scratch folder.
class Peer {
 public:
  Peer() {
    char tmpl[] = "/tmp/bench_smtp.XXXXXX";
    folder_ = mkdtemp(tmpl);
    const std::string script = bench_support::sourceFile("tests/peers/smtp_server.py");
    std::vector<std::string> words{"/usr/bin/python3", script, "serve", folder_};
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t a;
    posix_spawn_file_actions_init(&a);
    posix_spawn_file_actions_adddup2(&a, fds[1], 1);
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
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

std::string body4k() {
  std::string s;
  while (s.size() < 4096) s += "Service W3SVC on WEB1 stopped; restart attempted at 10:00.\r\n";
  return s.substr(0, 4096);
}

// The same dialogue on a plain blocking socket.
class Plain {
 public:
  explicit Plain(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect");
  }
  ~Plain() { ::close(fd_); }
  // Reads a whole reply (continuation lines included); its code.
  int reply() {
    for (;;) {
      const size_t end = in_.find("\r\n");
      if (end != std::string::npos) {
        const std::string line = in_.substr(0, end);
        in_.erase(0, end + 2);
        if (line.size() >= 4 && line[3] == '-') continue;
        return std::atoi(line.c_str());
      }
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return -1;
      in_.append(buf, static_cast<size_t>(n));
    }
  }
  int command(const std::string& line) {
    send(line + "\r\n");
    return reply();
  }
  void send(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) done += static_cast<size_t>(::send(fd_, s.data() + done, s.size() - done, MSG_NOSIGNAL));
  }

 private:
  int fd_ = -1;
  std::string in_;
};

// The wall time of a benchmark's iterations, per mail.
class PerMail {
 public:
  explicit PerMail(benchmark::State& state) : state_(state) {}
  ~PerMail() {
    if (seconds_ < 0)
      seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double mails = static_cast<double>(state_.iterations()) * kMessages;
    if (mails > 0) state_.counters["per_mail_us"] = seconds_ * 1e6 / mails;
  }
  // For a benchmark timing itself: the seconds it reports, summed.
  void add(double seconds) { seconds_ = (seconds_ < 0 ? 0 : seconds_) + seconds; }

 private:
  benchmark::State& state_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  double seconds_ = -1;
};

void BM_PlainSocketSend(benchmark::State& state) {
  const std::string body = body4k();
  PerMail perMail(state);
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      Plain p(peer().port());
      p.reply();
      p.command("EHLO bench");
      p.command("RSET");
      p.command("MAIL FROM:<monitor@example.test>");
      p.command("RCPT TO:<ann@example.test>");
      p.command("DATA");
      // The message and the line that ends it in one send.
      if (p.command("To: ann@example.test\r\nFrom: monitor@example.test\r\nSubject: alert\r\n\r\n" +
                    body + "\r\n.") != 250)
        state.SkipWithError("refused");
      p.command("QUIT");
    }
  }
}
BENCHMARK(BM_PlainSocketSend)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// smtplib, one connection per message as above; the interpreter's start is
// left out (it times its own loop).
void BM_Smtplib(benchmark::State& state) {
  const std::string message =
      "To: ann@example.test\r\nFrom: monitor@example.test\r\nSubject: alert\r\n\r\n" + body4k();
  PerMail perMail(state);
  for (auto _ : state) {
    const double seconds = bench_mail::smtplibSeconds(peer().port(), kMessages, message);
    if (seconds < 0) {
      state.SkipWithError("smtplib failed");
      return;
    }
    state.SetIterationTime(seconds);
    perMail.add(seconds);
  }
}
BENCHMARK(BM_Smtplib)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

// msmtp, one process per message: what a mail sent by starting a program
// costs (its start included).
void BM_Msmtp(benchmark::State& state) {
  const std::string message =
      "To: ann@example.test\nFrom: monitor@example.test\nSubject: alert\n\n" + body4k();
  PerMail perMail(state);
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      int status = 0;
      bench_mail::output({"/usr/bin/msmtp", "--host=127.0.0.1",
                          "--port=" + std::to_string(peer().port()), "--auth=off", "--tls=off",
                          "--domain=bench", "--from=monitor@example.test", "ann@example.test"},
                         message, status);
      if (status != 0) {
        state.SkipWithError("msmtp failed");
        return;
      }
    }
  }
}
BENCHMARK(BM_Msmtp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_TinetSMTPSend(benchmark::State& state) {
  mail::TinetSMTP smtp(nullptr);
  smtp.SetMailServer("127.0.0.1");
  smtp.SetMailPort(peer().port());
  smtp.SetTimeout(10);
  smtp.SetHello("bench");
  smtp.SetFrom("monitor@example.test");
  smtp.SetSendTo("ann@example.test");
  smtp.SetSubject("alert");
  smtp.SetMessageText(body4k());
  PerMail perMail(state);
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      smtp.Send();
      smtp.Disconnect();
    }
  }
}
BENCHMARK(BM_TinetSMTPSend)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_HtmlMailThreeImages(benchmark::State& state) {
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) {
    const std::string f = peer().folder() + "/image" + std::to_string(i) + ".gif";
    std::ofstream out(f, std::ios::binary);
    for (int k = 0; k < 100 * 1024; ++k) out.put(static_cast<char>(k * 31 + i));
    files.push_back(f);
  }
  mail::TinetHTMLMailer mailer(nullptr);
  mailer.SetMailServer("127.0.0.1");
  mailer.SetMailPort(peer().port());
  mailer.SetTimeout(10);
  mailer.SetFrom("monitor@example.test");
  mailer.SetSendTo("ann@example.test");
  mailer.SetSubject("alert");
  for (auto _ : state) {
    mailer.SetMessageHTML("<html><body><p>WEB1 is down</p><img src=\"" + files[0] + "\"><img src=\"" +
                          files[1] + "\"><img src=\"" + files[2] + "\"></body></html>");
    mailer.Send();
  }
}
BENCHMARK(BM_HtmlMailThreeImages)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
