// Starting programs and waiting for them (TsfAppExec) with real child
// processes: result and exit codes, the Windows command-line rules, what the
// child inherits, and what the waiting thread does meanwhile.

#include "winadmin/program_start.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/messages/send.h"
#include "platform/messages/wait.h"
#include "platform/vcl/forms.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using winadmin::TsfAppExec;

class ProgramStart : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = new vcl::TForm(nullptr);
    exec_ = new TsfAppExec(form_);
  }
  void TearDown() override { form_->Free(); }

  // Runs sh with a script; the script's own words follow it.
  void runShell(const std::string& script, const std::string& more = "") {
    exec_->SetApplicationName("/bin/sh");
    exec_->SetParameters("-c \"" + script + "\"" + more);
    exec_->Execute();
  }

  vcl::TForm* form_ = nullptr;
  TsfAppExec* exec_ = nullptr;
  testing_support::TempDir dir_;
};

TEST_F(ProgramStart, ResultAndExitCodes) {
  struct Case {
    const char* name;
    std::string application;
    std::string parameters;
    bool wait;
    int result;
    int exitCode;  // the value ExitCode had before: 77
  } cases[] = {
      {"missing program", "/no/such/folder/program", "", true, 2, 77},
      {"missing program on PATH", "no-such-program-anywhere", "", true, 2, 77},
      {"exit code 3", "/bin/sh", "-c \"exit 3\"", true, -1, 3},
      {"exit code 0", "/bin/true", "", true, -1, 0},
      {"no waiting", "/bin/sh", "-c \"exit 3\"", false, -1, 77},
      {"ended by a signal", "/bin/sh", "-c \"kill -KILL $$\"", true, -1, 128 + SIGKILL},
      {"not a program", "/etc/passwd", "", true, 5, 77},
      {"empty command line", "", "", true, 2, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh component for each: ExitCode keeps the last run's value.
    TsfAppExec* exec = new TsfAppExec(form_);
    exec->SetApplicationName("/bin/sh");
    exec->SetParameters("-c \"exit 77\"");
    exec->Execute();
    ASSERT_EQ(exec->ExitCode(), 77);
    exec->SetApplicationName(c.application);
    exec->SetParameters(c.parameters);
    exec->SetWait(c.wait);
    exec->Execute();
    EXPECT_EQ(exec->ResultCode(), c.result);
    EXPECT_EQ(exec->ExitCode(), c.exitCode);
    exec->Free();
  }
}

TEST_F(ProgramStart, TheCommandLineIsSplitByTheWindowsRules) {
  const fs::path out = dir_.path() / "args.txt";
  // ApplicationName, a space, Parameters: quotes group, \" is a quote.
  exec_->SetApplicationName("\"/bin/sh\"");
  exec_->SetParameters("-c \"printf '[%s]' \\\"$@\\\" > " + out.string() +
                       "\" sh \"two words\" plain \"say \\\"hi\\\"\" \"\"");
  exec_->Execute();
  ASSERT_EQ(exec_->ResultCode(), -1);
  ASSERT_EQ(exec_->ExitCode(), 0);
  EXPECT_EQ(testing_support::readFile(out), "[two words][plain][say \"hi\"][]");

  // Empty Parameters still add the space, which adds no word.
  exec_->SetApplicationName("/bin/true");
  exec_->SetParameters("");
  exec_->Execute();
  EXPECT_EQ(exec_->ResultCode(), -1);
  EXPECT_EQ(exec_->ExitCode(), 0);
}

// The child is in a group of its own, gets none of our blocked signals and
// none of our ignored ones, and is reaped also when nobody waits for it.
TEST_F(ProgramStart, TheChildStartsCleanAndIsAlwaysReaped) {
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  struct sigaction ignore {
  }, oldPipe{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &oldPipe);

  const fs::path out = dir_.path() / "status.txt";
  // The masks are read by the shell's own builtins: while a shell forks a
  // command it blocks every signal for a moment, which an outside reader
  // such as grep would see.
  runShell("echo $$ > " + out.string() +
           "; while IFS= read -r l; do case $l in SigBlk*|SigIgn*) echo \\\"$l\\\";; esac; done"
           " < /proc/$$/status >> " + out.string() + "; cut -d' ' -f5 /proc/$$/stat >> " +
           out.string());
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  sigaction(SIGPIPE, &oldPipe, nullptr);
  ASSERT_EQ(exec_->ResultCode(), -1);
  ASSERT_EQ(exec_->ExitCode(), 0);

  std::istringstream lines(testing_support::readFile(out));
  std::string pid, sigBlk, sigIgn, group;
  std::getline(lines, pid);
  std::getline(lines, sigBlk);
  std::getline(lines, sigIgn);
  std::getline(lines, group);
  EXPECT_EQ(sigBlk, "SigBlk:\t0000000000000000");
  // A shell ignores nothing by itself that the test could mistake: SIGPIPE
  // (bit 13) must not be inherited as ignored.
  ASSERT_EQ(sigIgn.rfind("SigIgn:\t", 0), 0u) << sigIgn;
  unsigned long long ignored = std::stoull(sigIgn.substr(8), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
  EXPECT_EQ(group, pid) << "the child leads a process group of its own";

  // Not waited for: still reaped, so no zombie is left behind.
  exec_->SetWait(false);
  exec_->SetApplicationName("/bin/sh");
  exec_->SetParameters("-c \"echo $$ > " + out.string() + "\"");
  exec_->Execute();
  ASSERT_EQ(exec_->ResultCode(), -1);
  std::string child;
  for (int i = 0; i < 2000 && child.empty(); ++i) {
    child = testing_support::readFile(out);
    if (child.empty() || child.back() != '\n') {
      child.clear();
      usleep(5000);
    }
  }
  ASSERT_FALSE(child.empty());
  const fs::path proc = "/proc/" + child.substr(0, child.size() - 1);
  for (int i = 0; i < 2000 && fs::exists(proc); ++i) usleep(5000);
  EXPECT_FALSE(fs::exists(proc)) << "the child was not reaped";
}

// While it waits, the thread runs the calls other threads send to it (so a
// thread that needs it does not hang), but nothing posted to it.
TEST_F(ProgramStart, WaitingRunsSentCallsButNotPostedWork) {
  msg::setGuiThread();
  const fs::path go = dir_.path() / "go";
  std::atomic<bool> sentRan{false};
  bool postedRan = false;
  msg::postToGuiThread([&] { postedRan = true; });
  std::thread other([&] {
    msg::runOnGuiThread([&] { sentRan = true; });
    // Only once the call came back may the child end.
    std::ofstream(go.string()) << "go";
  });
  runShell("while [ ! -e " + go.string() + " ]; do sleep 0.01; done");
  other.join();
  EXPECT_EQ(exec_->ResultCode(), -1);
  EXPECT_TRUE(sentRan);
  EXPECT_FALSE(postedRan) << "posted work ran inside the wait";
  for (int i = 0; i < 100 && !postedRan; ++i) msg::waitStep(10);
  EXPECT_TRUE(postedRan);
}

TEST(ProgramStartOwner, OnlyAFormMayOwnIt) {
  vcl::TComponent owner(nullptr);
  EXPECT_THROW(TsfAppExec{&owner}, vcl::EComponentError);
}

}  // namespace
