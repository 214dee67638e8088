// Locks other holders keep: taken within a bound or refused, and the holder
// named from the kernel's list of locks.

#include "platform/runtime/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "platform/runtime/unique_fd.h"
#include "tests/support/held_lock.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

TEST(FileLock, ALockKeptPastTheBoundIsRefusedAndItsHolderNamed) {
  TempDir dir;
  const std::string path = dir.write("store", "").string();
  rtl::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(fd.valid());
  {
    testing_support::HeldLock held(path, std::chrono::seconds(30));
    for (const int operation : {LOCK_SH, LOCK_EX}) {
      SCOPED_TRACE(operation);
      EXPECT_EQ(rtl::lockWithin(fd.get(), operation, std::chrono::milliseconds(100)), EWOULDBLOCK);
    }
    EXPECT_EQ(rtl::flockHolder(fd.get()), ::getpid());
  }
  // Let go: taken at once, and held by nobody else.
  EXPECT_EQ(rtl::lockWithin(fd.get(), LOCK_EX, std::chrono::milliseconds(0)), 0);
  ASSERT_EQ(::flock(fd.get(), LOCK_UN), 0);
  EXPECT_EQ(rtl::flockHolder(fd.get()), 0);
  // A lock let go while a taker waits is taken.
  {
    testing_support::HeldLock held(path, std::chrono::milliseconds(200));
    EXPECT_EQ(rtl::lockWithin(fd.get(), LOCK_EX, std::chrono::seconds(30)), 0);
  }
}

TEST(FileLock, TheHolderIsReadFromTheKernelsList) {
  const std::string list =
      "1: POSIX  ADVISORY  WRITE 111 08:02:42 0 EOF\n"
      "2: FLOCK  ADVISORY  WRITE 222 08:03:42 0 EOF\n"
      "3: -> FLOCK  ADVISORY  WRITE 333 fd:02:42 0 EOF\n"
      "4: FLOCK  ADVISORY  READ 444 fd:02:42 0 EOF\n"
      "5: OFDLCK ADVISORY  WRITE -1 fd:02:43 0 EOF\n"
      "6: FLOCK  ADVISORY  WRITE 666 fd:02:4200 0 EOF\n"
      "7: FLOCK\n";
  struct Case {
    unsigned major, minor;
    std::uint64_t inode;
    pid_t holder;
  };
  const Case cases[] = {
      {0xfd, 2, 42, 444},    // the waiter ("->") is no holder; the device is hex
      {8, 3, 42, 222},       // another device's file of the same inode
      {8, 2, 42, 0},         // a POSIX lock is not a flock
      {0xfd, 2, 43, 0},      // nor an open file description's lock
      {0xfd, 2, 4200, 666},  // the inode is decimal, whole
      {0xfd, 2, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + ":" + std::to_string(c.minor) + ":" +
                 std::to_string(c.inode));
    EXPECT_EQ(rtl::flockHolderIn(list, c.major, c.minor, c.inode), c.holder);
  }
  EXPECT_EQ(rtl::flockHolderIn("", 8, 2, 42), 0);
  EXPECT_EQ(rtl::holderText(1234), "process 1234");
  EXPECT_EQ(rtl::holderText(0), "another process");
}

}  // namespace
