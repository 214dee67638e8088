// This computer's performance objects against procps, coreutils and getconf.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <gtest/gtest.h>

#include "platform/winapi/counter_query.h"
#include "platform/winapi/perf_source.h"
#include "tests/platform/winapi/winapi_test_util.h"

// Holds the sampled performance objects against the same figures taken from shell tools at nearly
// the same moment. Tests that need processes they know start copies of /bin/sleep under chosen
// names, wait until /proc shows those names, and only then take a sample or add a counter path.
// The fixture keeps the started pids and the directory of copies, and clears both away after each
// test. Values that can move between the two readings are compared with a tolerance, the others
// exactly.
extern char** environ;

namespace {

using namespace winapi;
using namespace winapi::perf;
using winapi_test::runShell;

class PerfLinux : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::WinHostModel m;
    // The model must name the linux back end and be written before a test takes its first sample.
    m.local()["backends"]["performance"] = "linux";
    m.write();
    // The pid in the directory name keeps test processes running at the same time out of each
    // other's copies.
    dir_ = std::filesystem::temp_directory_path() / ("perf" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // Killing alone is not enough: a child stays in /proc as a zombie until waitpid collects it.
    // The wait is short because SIGKILL does not let the 30 seconds of sleep run out.
    for (pid_t p : children_) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }
  // Gives a process a chosen name by running a copy of /bin/sleep whose file name is that name. A
  // second start with the same name reuses the copy, since copy_file fails on a target that
  // exists. The pid is recorded for awaitNames and TearDown.
  pid_t start(const std::string& name) {
    std::filesystem::path copy = dir_ / name;
    if (!std::filesystem::exists(copy)) std::filesystem::copy_file("/bin/sleep", copy);
    std::string file = copy.string();
    char* argv[] = {file.data(), const_cast<char*>("30"), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv, environ), 0);
    children_.push_back(pid);
    return pid;
  }
  // The pointer leads into the object's own list, so it holds only while the sample lives; a
  // missing name gives null.
  static const Instance* instance(const Object& o, const std::string& name) {
    for (const Instance& i : o.instances)
      if (i.name == name) return &i;
    return nullptr;
  }
  // An unknown counter marks the test as failed but does not stop it: the caller goes on with
  // index 0, so the first message about a missing counter is the one to read.
  static std::size_t counter(const Object& o, const std::string& name) {
    for (std::size_t j = 0; j < o.counters.size(); ++j)
      if (o.counters[j].name == name) return j;
    ADD_FAILURE() << "no counter " << name;
    return 0;
  }
  // Waits until the children have exec'd (their comm is the copy's name).
  void awaitNames(const std::string& name, std::size_t count) {
    // Up to 200 rounds with 10 ms of sleep between them, so at least two seconds in all. Running
    // out of rounds is not reported here; the checks after the call then fail.
    for (int i = 0; i < 200; ++i) {
      std::size_t n = 0;
      for (pid_t p : children_)
        n += winapi_test::firstLine(runShell("cat /proc/" + std::to_string(p) + "/comm")) == name;
      if (n >= count) return;
      usleep(10000);
    }
  }
  std::filesystem::path dir_;
  std::vector<pid_t> children_;
};

TEST_F(PerfLinux, ProcessInstancesInPidOrderWithTheirThreadCounts) {
  // "vs" and a pid stay below the kernel's 15 characters, so the name arrives whole, and the pid
  // sets it apart from other programs.
  const std::string name = "vs" + std::to_string(getpid());
  std::vector<pid_t> pids = {start(name), start(name), start(name)};
  start("a) b (c");
  awaitNames(name, 3);
  Sample s;
  ASSERT_EQ(sampleOf("", s), ERROR_SUCCESS);
  const Object* p = s.find("Process");
  ASSERT_TRUE(p);
  // Copies of one name are numbered by pid, not by the order of starting, and pids can wrap
  // around. Sorted pids 812, 815 and 820 must be name, name#1 and name#2.
  std::sort(pids.begin(), pids.end());
  const char* suffix[] = {"", "#1", "#2"};
  for (int k = 0; k < 3; ++k) {
    const Instance* i = instance(*p, name + suffix[k]);
    ASSERT_TRUE(i) << name + suffix[k];
    EXPECT_EQ(i->values[counter(*p, "ID Process")], pids[k]);
    // The "=" after nlwp leaves out the heading, so the output is just the number.
    std::string nlwp = runShell("ps -o nlwp= -p " + std::to_string(pids[k]));
    EXPECT_EQ(i->values[counter(*p, "Thread Count")], std::stoll(nlwp));
  }
  EXPECT_FALSE(instance(*p, name + "#3"));
  EXPECT_TRUE(instance(*p, "a) b (c"));
  EXPECT_TRUE(instance(*p, "_Total"));
}

// The kernel cuts a program's name to 15 characters: a counter path names
// such a process by its full name as well, each full name numbered among
// its own copies.
TEST_F(PerfLinux, ProcessesWithLongNamesAreFoundByTheirFullNames) {
  // With pid 4321 the name is "vantorel-long-4321-a", cut to "vantorel-long-4". The two names
  // differ only in their last letter, so the cut makes them equal.
  const std::string a = "vantorel-long-" + std::to_string(getpid()) + "-a";
  const std::string b = "vantorel-long-" + std::to_string(getpid()) + "-b";
  const std::string cut = a.substr(0, 15);
  ASSERT_EQ(cut, b.substr(0, 15));
  start(a);
  start(a);
  start(b);
  // The comm file shows the cut name, so all three children are awaited under it.
  awaitNames(cut, 3);
  CounterQuery q;
  // An empty result means either that the path was refused or that it has no value after the
  // collection. The paths gather in one query, each under its own id.
  const auto threads = [&q](const std::string& instance) -> std::optional<double> {
    int id = 0;
    if (q.add("\\Process(" + instance + ")\\Thread Count", id) != ERROR_SUCCESS) return {};
    q.collect();
    return q.value(id);
  };
  // The full names number two copies of a and one of b, while the cut name numbers all three. A
  // sleep has a single thread, so each path must give 1.
  for (const std::string& instance : {a, a + "#1", b, cut, cut + "#1", cut + "#2"}) {
    SCOPED_TRACE(instance);
    const std::optional<double> value = threads(instance);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 1.0);
  }
  // The cut name has a "#2", but a has only two copies and b only one, so numbering by full name
  // must not run on across both.
  EXPECT_FALSE(threads(a + "#2").has_value());
  EXPECT_FALSE(threads(b + "#1").has_value());
}

TEST_F(PerfLinux, ProcessorsMemoryAndDiskAgreeWithTheSystemTools) {
  Sample s;
  ASSERT_EQ(sampleOf("", s), ERROR_SUCCESS);
  const Object* cpu = s.find("Processor");
  ASSERT_TRUE(cpu);
  long online = std::stol(runShell("getconf _NPROCESSORS_ONLN"));
  // One instance for each online processor and then the total, which comes last.
  EXPECT_EQ(cpu->instances.size(), static_cast<std::size_t>(online) + 1);
  EXPECT_EQ(cpu->instances.back().name, "_Total");

  const Object* mem = s.find("Memory");
  ASSERT_TRUE(mem);
  // The seventh column of the Mem line is the available memory. It changes between the two
  // readings, hence the five percent below.
  std::string free = runShell("free -b | awk '/^Mem:/ {print $7}'");
  double available = std::stod(free);
  double ours = static_cast<double>(mem->values[counter(*mem, "Available Bytes")]);
  EXPECT_NEAR(ours, available, available * 0.05);

  const Object* disk = s.find("LogicalDisk");
  ASSERT_TRUE(disk);
  const Instance* c = instance(*disk, "C:");
  ASSERT_TRUE(c);
  double dfFree = std::stod(runShell("df -B1M --output=avail / | tail -1"));
  double freeMb = static_cast<double>(c->values[counter(*disk, "Free Megabytes")]);
  // The slack is one percent but at least 2 MB: 50000 MB free allows 500, 100 MB free allows 2.
  EXPECT_NEAR(freeMb, dfFree, std::max(2.0, dfFree * 0.01));
  double dfSize = std::stod(runShell("df -B1M --output=size / | tail -1"));
  // The base of the free share is the size of the disk in megabytes, so it is compared with df's
  // size column for the root file system.
  EXPECT_NEAR(static_cast<double>(c->values[counter(*disk, "% Free Space Base")]), dfSize,
              std::max(2.0, dfSize * 0.01));

  const Object* sys = s.find("System");
  ASSERT_TRUE(sys);
  EXPECT_GT(sys->values[counter(*sys, "Processes")], 1);
  EXPECT_GE(sys->values[counter(*sys, "Threads")], sys->values[counter(*sys, "Processes")]);
  const Object* thread = s.find("Thread");
  ASSERT_TRUE(thread);
  ASSERT_FALSE(thread->instances.empty());
  EXPECT_EQ(thread->instances[0].parentObject, "Process");
  ASSERT_TRUE(s.find("Network Interface"));
  EXPECT_TRUE(instance(*s.find("Network Interface"), "lo"));
}

// What the items manager's gauges read besides the counters above.
TEST_F(PerfLinux, CommitShareHandlesAndPagingFiles) {
  const pid_t child = start("vh" + std::to_string(getpid()));
  awaitNames("vh" + std::to_string(getpid()), 1);
  Sample s;
  ASSERT_EQ(sampleOf("", s), ERROR_SUCCESS);
  const Object* mem = s.find("Memory");
  ASSERT_TRUE(mem);
  // A raw fraction with its base: Committed_AS of CommitLimit.
  const std::size_t share = counter(*mem, "% Committed Bytes In Use");
  EXPECT_EQ(mem->counters[share].type, kLargeRawFraction);
  // The raw fraction holds the part, and the counter right after it holds the whole, which is why
  // share + 1 is read next.
  EXPECT_EQ(mem->values[share], mem->values[counter(*mem, "Committed Bytes")]);
  EXPECT_EQ(mem->values[share + 1], mem->values[counter(*mem, "Commit Limit")]);
  const double limitKb = std::stod(runShell("awk '/^CommitLimit:/ {print $2}' /proc/meminfo"));
  // /proc/meminfo counts in kB and the counter in bytes; 1024 brings them together exactly.
  EXPECT_EQ(static_cast<double>(mem->values[counter(*mem, "Commit Limit")]) / 1024, limitKb);

  // Handles: the descriptors of a process, summed in the total; another's
  // that cannot be listed count 0.
  const Object* p = s.find("Process");
  ASSERT_TRUE(p);
  const std::size_t handles = counter(*p, "Handle Count");
  const Instance* sleeper = nullptr;
  for (const Instance& i : p->instances)
    if (i.values[counter(*p, "ID Process")] == child) sleeper = &i;
  ASSERT_TRUE(sleeper);
  // The child inherits open descriptors from the test process, so the count is asked for instead
  // of being written down as a fixed number.
  const std::string fds = runShell("ls /proc/" + std::to_string(child) + "/fd | wc -l");
  EXPECT_EQ(sleeper->values[handles], std::stoll(fds));
  // Total and parts come from one sample, so processes that start or end meanwhile cannot upset
  // the sum.
  std::int64_t sum = 0;
  for (const Instance& i : p->instances)
    if (i.name != "_Total") sum += i.values[handles];
  EXPECT_EQ(instance(*p, "_Total")->values[handles], sum);

  // Paging files: one instance per swap area and the total, none without
  // swap; the share used, of the size.
  const Object* paging = s.find("Paging File");
  ASSERT_TRUE(paging);
  const std::string areas = runShell("tail -n +2 /proc/swaps | wc -l");
  if (std::stoll(areas) == 0) {
    EXPECT_TRUE(paging->instances.empty());
    CounterQuery q;
    int id = 0;
    // Without swap the plain call refuses the path. With true as the last argument the same path
    // is accepted although its instance is missing, and it simply has no value after a collection.
    EXPECT_EQ(q.add("\\Paging File(_Total)\\% Usage", id), kNoInstance);
    EXPECT_EQ(q.add("\\Paging File(_Total)\\% Usage", id, true), ERROR_SUCCESS);
    q.collect();
    EXPECT_FALSE(q.value(id).has_value());
  } else {
    EXPECT_EQ(paging->instances.size(), static_cast<std::size_t>(std::stoll(areas)) + 1);
    EXPECT_EQ(paging->counters[0].type, kLargeRawFraction);
  }
}

}  // namespace
