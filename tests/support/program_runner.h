#pragma once
// Runs one of our executables as a user would: a separate process whose
// standard output and standard error are read into a string. A program that
// never ends is killed: a hang is a failure, never a stuck test.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

struct ProgramRun {
  int status = -1;     // the exit status; 128 + signal when killed
  std::string output;  // standard output and standard error
  bool reachedMark = false;
};

// This process's environment less the entries whose names start with one of
// prefixes (e.g. "DISPLAY=").
inline std::vector<std::string> environmentWithout(const std::vector<std::string>& prefixes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool dropped = false;
    for (const std::string& prefix : prefixes) dropped = dropped || entry.rfind(prefix, 0) == 0;
    if (!dropped) env.push_back(entry);
  }
  return env;
}

// Runs words[0] with words as its arguments and env as its environment, and
// waits for its end, killing it after limit. Once ready (when given) says
// yes to the output so far: atMark runs, then the program gets
// signalAtMark.
inline ProgramRun runProgramUntil(std::vector<std::string> words, std::vector<std::string> env,
                                  std::chrono::seconds limit,
                                  const std::function<bool(const std::string&)>& ready,
                                  const std::function<void()>& atMark = {},
                                  int signalAtMark = SIGTERM) {
  ProgramRun run;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    run.output = "posix_spawn failed";
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool terminated = false;
  char buf[4096];
  for (;;) {
    if (ready && !terminated && ready(run.output)) {
      run.reachedMark = true;
      if (atMark) atMark();
      kill(pid, signalAtMark);
      terminated = true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      run.output += "\n[killed: still running after " + std::to_string(limit.count()) + " s]";
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    run.output.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// As runProgramUntil, the signal sent once the output holds mark.
inline ProgramRun runProgram(std::vector<std::string> words, std::vector<std::string> env,
                             std::chrono::seconds limit, const std::string& mark = {},
                             const std::function<void()>& atMark = {}, int signalAtMark = SIGTERM) {
  std::function<bool(const std::string&)> ready;
  if (!mark.empty())
    ready = [mark](const std::string& output) { return output.find(mark) != std::string::npos; };
  return runProgramUntil(std::move(words), std::move(env), limit, ready, atMark, signalAtMark);
}

}  // namespace testing_support
