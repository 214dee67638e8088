// Several processes on one hive: no write is lost, no reader sees half a
// file, and a writer killed at any moment leaves a whole hive behind.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/hive.h"
#include "tests/platform/registry/registry_test_util.h"

namespace registry_test {
namespace {

namespace fs = std::filesystem;
using testing_support::readFile;

// Checks the hive under concurrency by forking children that write, batch or get killed while the
// parent reads and writes the same file. Results come back by two routes: a child's exit status,
// and the hive itself, read raw as text or through the API. Tests on torn or partial saves write a
// generation number in several places at once, so a mix of two saves shows up as a mismatch.
// Children are forked before they start threads of their own, and report failures by return value
// since the parent does not see their assertions.
class RegistryProcessesTest : public RegistryFolderTest {};

// Runs `body` in a child process; its result is the exit status.
template <typename Body>
pid_t spawn(Body body) {
  pid_t pid = fork();
  // _exit ends the child here without running the exit handlers and static destructors it
  // inherited from the test program. Without it the child would return and run the rest of the
  // test a second time.
  if (pid == 0) _exit(body());
  return pid;
}

// The exit status, or 128 + the signal that ended the child.
int waitFor(pid_t pid) {
  int status = 0;
  // -1 matches no status the tests expect, so a failed wait fails the caller's check. A child
  // ended by SIGKILL (9) gives 128 + 9 = 137.
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads four bytes, lowest first, so `data` must hold at least four: 2a 00 00 00 gives 0x2a. The
// cast to unsigned char stops a byte such as 0x96 from being sign-extended over the higher bits.
DWORD dwordOf(const std::string& data) {
  DWORD v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[i]);
  return v;
}

TEST_F(RegistryProcessesTest, WritersInSeveralProcessesAndThreadsLoseNothing) {
  constexpr int kChildren = 3, kThreads = 2, kWrites = 60;
  std::vector<pid_t> children;
  // The children start before the parent creates "Shared", so it is open which process gets there
  // first. That works because they all create or open the key with the same call.
  for (int c = 0; c < kChildren; ++c) {
    children.push_back(spawn([c] {
      std::vector<std::thread> threads;
      // Each thread counts in its own slot, so no lock is needed, and the slots are read only
      // after the joins.
      std::vector<int> failures(kThreads, 0);
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([c, t, &failures] {
          for (int i = 0; i < kWrites; ++i) {
            HKEY key = nullptr;
            if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                               &key, nullptr) != ERROR_SUCCESS ||
                setValue(
                    key,
                    "c" + std::to_string(c) + "t" + std::to_string(t) + "i" + std::to_string(i),
                    REG_DWORD, dword(i)) != ERROR_SUCCESS)
              ++failures[t];
            RegCloseKey(key);
          }
        });
      }
      for (auto& thread : threads) thread.join();
      return (failures[0] || failures[1]) ? 1 : 0;
    }));
  }
  HKEY key = create(HKEY_LOCAL_MACHINE, "Shared");
  for (int i = 0; i < kWrites; ++i)
    ASSERT_EQ(setValue(key, "parent" + std::to_string(i), REG_DWORD, dword(i)), ERROR_SUCCESS);
  for (pid_t pid : children) EXPECT_EQ(waitFor(pid), 0);

  // This process sees the others' commits without reopening anything.
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                            nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // Every writer uses names of its own, so a lost write lowers the count: 3 * 2 * 60 from the
  // children and 60 from the parent make 420.
  EXPECT_EQ(values, static_cast<DWORD>(kChildren * kThreads * kWrites + kWrites));
  EXPECT_EQ(query(key, "c2t1i59").data, dword(59));
  RegCloseKey(key);
}

// The generation a hive text holds, with its big value checked to match.
int generationOf(const std::string& text) {
  std::optional<reg::detail::Key> root = reg::detail::parseHive(text, "HKEY_LOCAL_MACHINE");
  // Negative results are faults: -1 for text that does not parse, -2 for one value without the
  // other, -3 for mismatched ones. Zero means nothing is committed yet. The reader's `last` starts
  // at 0, so each negative fails its check.
  if (!root) return -1;
  const reg::detail::Key* key = root->findChild("Torn");
  if (!key) return 0;
  const reg::detail::Value* gen = key->findValue("gen");
  const reg::detail::Value* big = key->findValue("big");
  if (!gen && !big) return 0;
  if (!gen || !big) return -2;
  auto g = static_cast<int>(dwordOf(gen->data));
  // The writer fills "big" with the generation as a byte, so an equal-sized run of that byte must
  // match. This works while generations fit in one byte; the writer stops at 150.
  if (big->data != std::string(big->data.size(), static_cast<char>(g))) return -3;
  return g;
}

TEST_F(RegistryProcessesTest, ReaderNeverSeesATornHive) {
  HKEY key = create(HKEY_LOCAL_MACHINE, "Torn");
  RegCloseKey(key);
  pid_t writer = spawn([] {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Torn", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
      return 1;
    for (int g = 1; g <= 150; ++g) {
      // One batch covers both values, so they reach the file in a single commit. Written
      // separately, a new "big" could be seen beside an old "gen".
      Batch batch(HKEY_LOCAL_MACHINE);
      if (setValue(key, "big", REG_BINARY, std::string(200000, static_cast<char>(g))) != 0 ||
          setValue(key, "gen", REG_DWORD, dword(g)) != 0 || batch.Commit() != ERROR_SUCCESS)
        return 2;
    }
    return 0;
  });

  int reads = 0, last = 0;
  int status = 0;
  // Returns 0 while the writer runs. The call that sees it end also reaps it and fills `status`,
  // so the status is examined directly below and waitFor must not be used on this child.
  while (waitpid(writer, &status, WNOHANG) == 0) {
    // Reads the file directly, without going through the registry calls, so only the way writers
    // replace it protects this read.
    int g = generationOf(readFile(hiveFile()));
    ASSERT_GE(g, last) << "torn or stale file after " << reads << " reads";
    last = g;
    Got big = query(HKEY_LOCAL_MACHINE, "x");  // keeps this process's copy fresh
    ASSERT_EQ(big.rc, ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Torn", 0, KEY_READ, &key), ERROR_SUCCESS);
    Got data = query(key, "big");
    RegCloseKey(key);
    // Before the first commit "big" does not exist, which is allowed. Afterwards all its bytes
    // must equal its first one.
    if (data.rc == ERROR_SUCCESS)
      ASSERT_EQ(data.data, std::string(data.data.size(), data.data[0]));
    else
      ASSERT_EQ(data.rc, ERROR_FILE_NOT_FOUND);
    ++reads;
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(generationOf(readFile(hiveFile())), 150);
  // Guards against a writer that finishes before the loop has checked anything.
  EXPECT_GT(reads, 0);
}

// The property storage's save: empty the root key, then write every value.
LONG saveSettings(HKEY root, int generation, int count) {
  for (int i = count - 1; i >= 0; --i) {
    LONG rc = RegDeleteValue(root, ("v" + std::to_string(i)).c_str());
    // A missing value is no error: the first save finds the key empty.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return rc;
  }
  for (int i = 0; i < count; ++i) {
    LONG rc = setValue(root, "v" + std::to_string(i), REG_DWORD, dword(generation));
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

// The generation every value of the settings key holds; -1 when they differ.
int settingsGeneration(HKEY key, int count) {
  // -2 stands for "no value seen yet", so the first value sets the generation and the others must
  // agree with it.
  int generation = -2;
  for (int i = 0; i < count; ++i) {
    Got got = query(key, "v" + std::to_string(i));
    if (got.rc != ERROR_SUCCESS) return -1;
    auto g = static_cast<int>(dwordOf(got.data));
    if (generation != -2 && g != generation) return -1;
    generation = g;
  }
  return generation;
}

TEST_F(RegistryProcessesTest, KilledBatchLeavesThePreviousHiveWhole) {
  constexpr int kValues = 40;
  HKEY key = create(HKEY_LOCAL_MACHINE, "Software\\Ombrelec\\Vantorel\\Application");
  {
    Batch batch(HKEY_LOCAL_MACHINE);
    ASSERT_EQ(saveSettings(key, 1, kValues), ERROR_SUCCESS);
    ASSERT_EQ(batch.Commit(), ERROR_SUCCESS);
  }
  const std::string before = readFile(hiveFile());

  // Killed in the middle of a batch: nothing of it reaches the file, and the
  // lock dies with the process.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = spawn([&] {
    Batch batch(HKEY_LOCAL_MACHINE);
    if (saveSettings(key, 2, kValues) != ERROR_SUCCESS) return 1;
    // Puts a new subkey in the unfinished batch as well, so the comparison with `before` covers
    // keys and not only values.
    RegCloseKey(create(key, "Form9.psPropSaver1"));
    char c = 'r';
    // The byte tells the parent that all the changes are pending. The child then pauses with the
    // batch open, so the kill is sure to land before any commit.
    if (write(ready[1], &c, 1) != 1) return 2;
    pause();
    return 3;
  });
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  kill(child, SIGKILL);
  EXPECT_EQ(waitFor(child), 128 + SIGKILL);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(readFile(hiveFile()), before);
  EXPECT_EQ(settingsGeneration(key, kValues), 1);
  // This write needs the lock the dead child held, so its success shows the lock was released.
  // "after" is not among the names saveSettings deletes or writes.
  ASSERT_EQ(setValue(key, "after", REG_SZ, std::string("x", 2)), ERROR_SUCCESS);

  // Killed at any moment of a stream of commits, a temp file half written
  // included: the hive is always one whole generation, never older.
  std::mt19937 random(12345);
  int last = 1;
  for (int round = 0; round < 12; ++round) {
    pid_t saver = spawn([&] {
      // Runs until killed and returns only on failure. `last` is captured by reference, but the
      // fork gave the child its own copy, so each saver continues from the generation the parent
      // last saw.
      for (int g = last + 1;; ++g) {
        Batch batch(HKEY_LOCAL_MACHINE);
        if (saveSettings(key, g, kValues) != ERROR_SUCCESS || batch.Commit() != ERROR_SUCCESS)
          return 1;
      }
    });
    // Wait for its first commit, then let it run a little longer.
    while (settingsGeneration(key, kValues) == last) {
      int status = 0;
      // Should the saver die early, the generation would never change and this loop would not end.
      ASSERT_EQ(waitpid(saver, &status, WNOHANG), 0) << "the saver ended on its own";
      usleep(200);
    }
    // Up to 5 ms more, so that the kills of the 12 rounds fall at different points of a save.
    usleep(std::uniform_int_distribution<int>(0, 5000)(random));
    kill(saver, SIGKILL);
    EXPECT_EQ(waitFor(saver), 128 + SIGKILL);
    int g = settingsGeneration(key, kValues);
    // The wait above ended on a change from `last`, so a later generation must be there. A mixed
    // or incomplete set gives -1 and fails here too.
    ASSERT_GT(g, last) << "round " << round;
    last = g;
  }
  ASSERT_EQ(setValue(key, "after", REG_SZ, std::string("y", 2)), ERROR_SUCCESS);
  EXPECT_EQ(settingsGeneration(key, kValues), last);
  EXPECT_FALSE(fs::exists(hiveFile().string() + ".tmp"));
  RegCloseKey(key);
}

TEST_F(RegistryProcessesTest, BatchIsPrivateUntilCommittedAndWritesTheHiveOnce) {
  HKEY key = create(HKEY_CURRENT_USER, "Batch");
  const fs::path file = hiveFile("HKEY_CURRENT_USER");
  const std::string before = readFile(file);
  auto seenByAnotherThread = [&](const char* name) {
    LONG rc = -1;
    // Joined at once, so `rc` is safe to read and the query is over before the batch goes on.
    std::thread([&] { rc = query(key, name).rc; }).join();
    return rc == ERROR_SUCCESS;
  };

  {
    Batch batch(key);
    ASSERT_EQ(batch.Status(), ERROR_SUCCESS);
    for (int i = 0; i < 50; ++i)
      ASSERT_EQ(setValue(key, "kept" + std::to_string(i), REG_DWORD, dword(i)), ERROR_SUCCESS);
    HKEY sub = create(key, "Sub");
    EXPECT_EQ(query(key, "kept49").rc, ERROR_SUCCESS) << "the batch's thread sees its writes";
    EXPECT_FALSE(seenByAnotherThread("kept0"));
    EXPECT_EQ(readFile(file), before);

    // Another thread's write waits for the batch and is not lost by it.
    std::thread other([&] { EXPECT_EQ(setValue(key, "other", REG_DWORD, dword(1)), 0); });
    {
      // The inner commit succeeds but writes nothing yet: the file is still equal to `before`
      // until the outer batch commits.
      Batch inner(HKEY_CURRENT_USER);  // joins the outer batch
      ASSERT_EQ(setValue(sub, "inner", REG_DWORD, dword(2)), ERROR_SUCCESS);
      EXPECT_EQ(inner.Commit(), ERROR_SUCCESS);
    }
    EXPECT_EQ(readFile(file), before);
    RegCloseKey(sub);
    EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
    // The join has to follow the commit. The other thread's write waits for this batch, so joining
    // earlier would leave both waiting for each other.
    other.join();
  }
  EXPECT_TRUE(seenByAnotherThread("kept49"));
  EXPECT_TRUE(seenByAnotherThread("other"));
  HKEY sub = nullptr;
  ASSERT_EQ(RegOpenKeyEx(key, "Sub", 0, KEY_READ, &sub), ERROR_SUCCESS);
  EXPECT_EQ(query(sub, "inner").data, dword(2));
  RegCloseKey(sub);

  const std::string committed = readFile(file);
  {
    // Goes out of scope without a Commit, which discards its changes: the file stays as it was,
    // "dropped" is not found and the deleted "Sub" can be opened again.
    Batch dropped(HKEY_CURRENT_USER);
    ASSERT_EQ(RegDeleteKey(key, "Sub"), ERROR_SUCCESS);
    ASSERT_EQ(setValue(key, "dropped", REG_DWORD, dword(3)), ERROR_SUCCESS);
  }
  EXPECT_EQ(readFile(file), committed);
  EXPECT_EQ(query(key, "dropped").rc, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyEx(key, "Sub", 0, KEY_READ, &sub), ERROR_SUCCESS);
  RegCloseKey(sub);
  RegCloseKey(key);

  // `key` was closed just above, so the batch cannot begin. Status tells this at once and Commit
  // repeats the same code.
  Batch invalid(key);
  EXPECT_EQ(invalid.Status(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(invalid.Commit(), ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace registry_test
