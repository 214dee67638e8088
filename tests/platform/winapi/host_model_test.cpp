// The model file: loading, errors with their JSON path, changes by other
// writers, the journal, and safety against damage and killed writers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "platform/runtime/log.h"
#include "platform/winapi/host_model.h"
#include "platform/winapi/journal.h"
#include "platform/winapi/system_info.h"
#include "tests/platform/winapi/winapi_test_util.h"
#include "tests/support/fifo.h"
#include "tests/support/held_lock.h"
#include "tests/support/log_capture.h"

namespace {

using namespace winapi;
using winapi_test::WinHostModel;

// Covers how the model file is parsed, how changes to it reach model::current, and how
// Journal::append adds entries under a lock. Tests that need the file write or remove it at their
// start, since they all share one path. Without a file the model has no hosts or domains, and the
// facilities tried do not use it. Later tests set a lock holder, two appending processes and a
// killed writer against the file, which must stay readable and complete.
TEST(HostModel, MissingFileIsAnEmptyNetworkOnLinuxFacts) {
  WinHostModel::remove();
  ModelPtr m = model::current();
  EXPECT_TRUE(m->hosts.empty());
  EXPECT_TRUE(m->domains.empty());
  for (const char* facility : {"accounts", "registry", "services", "anything"})
    EXPECT_FALSE(m->local.usesModel(facility)) << facility;
  EXPECT_EQ(m->local.platform, 2u);
  EXPECT_EQ(m->local.major, 5u);
  EXPECT_EQ(m->local.minor, 1u);
}

// The path leads to the offending value, with array positions counted from 0: a second host
// without a name gives /hosts/1/name. It is empty when the text as a whole is at fault, as with a
// top-level array, cut-off JSON or no text.
TEST(HostModel, ErrorsNameTheirJsonPath) {
  struct Case {
    const char* text;
    const char* path;
  };
  const Case cases[] = {
      {R"({"hosts":[{"name":"A","reachable":"yes"}]})", "/hosts/0/reachable"},
      {R"({"hosts":[{"name":"A"},{"domain":"D"}]})", "/hosts/1/name"},
      {R"({"local":{"backends":{"registry":"windows"}}})", "/local/backends/registry"},
      {R"({"local":{"os":{"major":-1}}})", "/local/os/major"},
      {R"({"network":{"domains":[{"name":"D","pdc":5}]}})", "/network/domains/0/pdc"},
      {R"({"hosts":[{"name":"A","registry":{"SOFTWARE\\X":{"v":{"hex":"0g"}}}}]})",
       "/hosts/0/registry/SOFTWARE\\X/v/hex"},
      {R"({"hosts":[{"name":"A","accounts":[{"name":"x","admin":1}]}]})",
       "/hosts/0/accounts/0/admin"},
      {R"({"hosts":{}})", "/hosts"},
      {R"([1,2])", ""},
      {R"({"hosts": [)", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    ParseError error;
    EXPECT_EQ(parseModel(c.text, &error), nullptr) << c.text;
    EXPECT_EQ(error.path, c.path) << c.text;
    EXPECT_FALSE(error.message.empty()) << c.text;
  }
  std::string deep(100, '[');
  ParseError error;
  EXPECT_EQ(parseModel(deep + std::string(100, ']'), &error), nullptr);
}

// A key path is split at its backslashes and the keys on the way are created, so one entry for App
// implies SOFTWARE and Vendor. The second entry, spelled in lower case, adds its value to the same
// Vendor key.
TEST(HostModel, RegistryValuesAndImpliedKeys) {
  auto m = parseModel(R"({"hosts":[{"name":"\\\\h1","registry":{
      "SOFTWARE\\Vendor\\App": {"Path":"C:\\app","Count":7,"List":["a","b"],"Raw":{"type":3,"hex":"01ff"}},
      "software\\vendor": {"Other":"x"}}}]})");
  ASSERT_NE(m, nullptr);
  const Host* h = m->findHost("H1");  // leading backslashes dropped, any case
  ASSERT_NE(h, nullptr);
  const RegNode* vendor =
      h->registry.child("SOFTWARE") ? h->registry.child("SOFTWARE")->child("VENDOR") : nullptr;
  ASSERT_NE(vendor, nullptr);
  // Values are kept as raw registry bytes, so lengths are spelled out here and below. "x" takes 2
  // bytes with its ending zero, the number 7 takes 4 bytes with the lowest first, and the list a,
  // b takes 5 with the zero that closes it.
  EXPECT_EQ(vendor->value("other")->data, std::string("x\0", 2));
  const RegNode* app = vendor->child("app");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->value("Path")->type, reg::REG_SZ);
  EXPECT_EQ(app->value("Count")->type, reg::REG_DWORD);
  EXPECT_EQ(app->value("Count")->data, std::string("\x07\0\0\0", 4));
  EXPECT_EQ(app->value("List")->data, std::string("a\0b\0\0", 5));
  // A value given as type and hex is taken as it stands, here type 3 with the bytes 01 and ff.
  EXPECT_EQ(app->value("Raw")->type, 3u);
  EXPECT_EQ(app->value("Raw")->data, "\x01\xff");
}

// No reload is asked for: model::current itself has to notice that the file has changed.
TEST(HostModel, AChangedFileShowsAtTheNextCall) {
  WinHostModel m;
  m.addHost("ALPHA");
  m.write();
  EXPECT_NE(model::current()->findHost("ALPHA"), nullptr);
  m.host("ALPHA")["name"] = "BETA";
  m.write();
  EXPECT_EQ(model::current()->findHost("ALPHA"), nullptr);
  EXPECT_NE(model::current()->findHost("BETA"), nullptr);
  // Rewritten in place (same inode): the size tells it.
  m.host("BETA")["name"] = "GAMMA2";
  // GAMMA2 is two characters longer than BETA, so the size differs from the last write. The
  // temporary stream closes at the end of the statement, before the model is read again.
  std::ofstream(WinHostModel::path(), std::ios::trunc) << m.doc().dump();
  EXPECT_NE(model::current()->findHost("GAMMA2"), nullptr);
}

TEST(HostModel, ADamagedFileKeepsTheLastGoodModelAndIsNeverOverwritten) {
  WinHostModel m;
  m.addHost("ALPHA");
  m.write();
  ASSERT_NE(model::current()->findHost("ALPHA"), nullptr);
  int warnings = 0;
  // Counts just the lines that name both the damage and its path. The sink refers to a local
  // variable, so the previous one must be put back before the test returns.
  auto previous = rtl::log::setSink([&](rtl::log::Level, const std::string& line) {
    if (line.find("is damaged") != std::string::npos &&
        line.find("/hosts/0/reachable") != std::string::npos)
      ++warnings;
  });
  rtl::log::setQuiet(true);
  const std::string damaged = R"({"hosts":[{"name":"ALPHA","reachable":"maybe"}]})";
  WinHostModel::writeText(damaged);
  EXPECT_NE(model::current()->findHost("ALPHA"), nullptr);
  // Reading the same damaged file again must not warn again; the count of 1 below depends on it.
  EXPECT_NE(model::current()->findHost("ALPHA"), nullptr);
  // Writing now would replace the damaged text with the older model and lose what was edited, so
  // the append is refused.
  EXPECT_EQ(Journal::append("test", "ALPHA", "", "refused"), ERROR_BADDB);
  EXPECT_EQ(WinHostModel::text(), damaged);
  rtl::log::setSink(previous);
  rtl::log::setQuiet(false);
  EXPECT_EQ(warnings, 1);
  // Mended: writes work again.
  m.write();
  EXPECT_EQ(Journal::append("test", "ALPHA", "", "written"), ERROR_SUCCESS);
}

// A writer never waits on the lock without end: a lock another holder
// keeps past the bound, or a lock file that is no regular file, refuses
// the write (the file stays as it was) and says why; once the lock is let
// go, writes go through.
TEST(HostModel, AWriteIsRefusedRatherThanHeldUpByItsLock) {
  WinHostModel m;
  m.write();
  // The lock is a separate file beside the model, so it can be obstructed while the model itself
  // stays intact.
  const std::string lockFile = WinHostModel::path() + ".lock";
  struct Case {
    const char* name;
    // Returns the holder of the obstacle; dropping it ends the hold.
    std::function<std::shared_ptr<void>()> tamper;
    std::string said;
  };
  const Case cases[] = {
      {"kept locked",
       [&] {
         return std::static_pointer_cast<void>(
             std::make_shared<testing_support::HeldLock>(lockFile));
       },
       "its lock " + lockFile + " is held by process " + std::to_string(::getpid()) +
           " for more than 2 seconds"},
      {"a FIFO",
       [&] {
         // A FIFO cannot be made where a file already exists, and an earlier write may have left
         // the lock file there.
         std::filesystem::remove(lockFile);
         return std::static_pointer_cast<void>(std::make_shared<testing_support::Fifo>(lockFile));
       },
       "its lock file " + lockFile + " cannot be used: a FIFO, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = WinHostModel::text();
    {
      // Declared inside the loop's block, so it sees this one attempt, which must log its refusal
      // exactly once.
      testing_support::LogCapture log(rtl::log::Level::Warning);
      const std::shared_ptr<void> tampered = c.tamper();
      EXPECT_EQ(Journal::append("test", "ALPHA", "", "refused"), ERROR_SHARING_VIOLATION);
      EXPECT_EQ(log.count("host model " + WinHostModel::path() + " is not written: " + c.said), 1)
          << log.joined();
    }
    EXPECT_EQ(WinHostModel::text(), before);
    // Clears whatever is left at the lock's path, so the next append has to get by without an
    // existing lock file.
    std::filesystem::remove(lockFile);
    EXPECT_EQ(Journal::append("test", "ALPHA", "", "written"), ERROR_SUCCESS);
  }
}

// The file starts at the limit of 10000 entries, with details "0" to "9999". One more pushes out
// the oldest, so the first entry left is "1".
TEST(HostModel, TheJournalKeepsTheNewest10000Entries) {
  WinHostModel m;
  for (int i = 0; i < 10000; ++i)
    m.doc()["journal"].push_back({{"kind", "old"}, {"details", std::to_string(i)}});
  m.write();
  ASSERT_EQ(Journal::append("new", "HOST", "CORP\\user", "last"), ERROR_SUCCESS);
  std::vector<JournalEntry> j = Journal::entries();
  ASSERT_EQ(j.size(), Journal::kMaxEntries);
  EXPECT_EQ(j.front().details, "1");
  EXPECT_EQ(j.back().kind, "new");
  EXPECT_EQ(j.back().identity, "CORP\\user");
}

// Each append reads the file, adds an entry and writes it back. If two processes could overlap in
// that cycle, one would overwrite the other's entry and the total would fall below 400.
TEST(HostModel, TwoProcessesAppendingLoseNothing) {
  WinHostModel().write();
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < 200; ++i)
        if (Journal::append("append", "HOST", "", std::to_string(i)) != ERROR_SUCCESS) _exit(1);
      // _exit ends the child at once, without running the exit handlers it inherited from the test
      // process.
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto doc = WinHostModel::read();
  ASSERT_TRUE(doc.is_object());
  // Entries carry the pid of their writer, so losses can be told apart by child and not just seen
  // in the total.
  std::map<long, int> perPid;
  for (const auto& e : doc["journal"]) ++perPid[e["pid"].get<long>()];
  EXPECT_EQ(doc["journal"].size(), 400u);
  EXPECT_EQ(perPid[children[0]], 200);
  EXPECT_EQ(perPid[children[1]], 200);
}

TEST(HostModel, AWriterKilledMidWriteLeavesTheOldOrTheNewFile) {
  WinHostModel m;
  // A file large enough that a write takes a while.
  for (int i = 0; i < 3000; ++i)
    m.doc()["journal"].push_back({{"kind", "seed"}, {"details", std::string(40, 'x')}});
  m.write();
  for (int round = 0; round < 6; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) Journal::append("loop", "HOST", "", "x");
    }
    // The waits grow from 5 to 40 ms in steps of 7, so the kill falls at different points of the
    // child's writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
    kill(child, SIGKILL);
    // Once the child has been reaped it can no longer touch the file that is parsed next.
    waitpid(child, nullptr, 0);
    ParseError error;
    auto parsed = parseModel(WinHostModel::text(), &error);
    ASSERT_NE(parsed, nullptr) << "round " << round << ": " << error.message;
    // Children may have added entries before they were killed, so 3000 is the lower bound set by
    // the seed.
    EXPECT_GE(parsed->doc["journal"].size(), 3000u);
  }
  // And this process still writes.
  EXPECT_EQ(Journal::append("after", "HOST", "", ""), ERROR_SUCCESS);
}

}  // namespace
