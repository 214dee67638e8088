// Files a user names: only regular files, opened without blocking, read as
// they were at open.

#include "platform/runtime/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/fifo.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

TEST(RegularFile, ReadsAFileAsItWasAtOpen) {
  TempDir dir;
  const std::string path = dir.write("app.log", "first line\n").string();
  const rtl::RegularFile file = rtl::openRegularFile(path);
  // Ten characters and the line break make 11 bytes.
  EXPECT_EQ(file.size, 11);
  // The file grows to 25 bytes, but the size taken at open stays 11, so a read of that length
  // leaves the later text out.
  std::ofstream(path, std::ios::app) << "written later\n";
  EXPECT_EQ(rtl::readAt(file, 0, static_cast<std::size_t>(file.size), path), "first line\n");
  // Offsets count from zero: "first " fills bytes 0 to 5.
  EXPECT_EQ(rtl::readAt(file, 6, 4, path), "line");
  EXPECT_EQ(rtl::readRegularFile(path), "first line\nwritten later\n");
}

TEST(RegularFile, RefusesAtOnceWhatIsNoRegularFile) {
  TempDir dir;
  // A plain open of a FIFO for reading waits until a writer comes, which is what the refusal has
  // to avoid.
  testing_support::Fifo fifo(dir.str() + "/pipe");
  struct Case {
    std::string path;
    const char* reason;
  };
  // Each refusal names the path and the reason; a missing file gives the system's own error text
  // under the same exception type.
  const Case cases[] = {
      {fifo.path(), "a FIFO, not a regular file"},
      {"/dev/zero", "a device, not a regular file"},
      {dir.str(), "a folder, not a regular file"},
      {dir.str() + "/missing", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto began = std::chrono::steady_clock::now();
    try {
      rtl::readRegularFile(c.path);
      ADD_FAILURE() << "read";
    } catch (const rtl::EFileRefused& e) {
      EXPECT_EQ(std::string(e.what()), "\"" + c.path + "\": " + c.reason);
    }
    // Catches a slow refusal; a call that never returned would hang the test before it got here.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
  }
}

TEST(RegularFile, AppendsToRegularFilesOnly) {
  TempDir dir;
  const std::string path = dir.str() + "/Vantorel.Log";
  {
    // The folder is new, so this first open must create the file, while the second must add to it.
    // Each block closes its descriptor before the next step.
    rtl::UniqueFd fd = rtl::openRegularFileForAppend(path);
    ASSERT_EQ(::write(fd.get(), "one\n", 4), 4);
  }
  {
    rtl::UniqueFd fd = rtl::openRegularFileForAppend(path);
    ASSERT_EQ(::write(fd.get(), "two\n", 4), 4);
  }
  EXPECT_EQ(rtl::readRegularFile(path), "one\ntwo\n");
  testing_support::Fifo fifo(dir.str() + "/pipe.log");
  EXPECT_THROW(rtl::openRegularFileForAppend(fifo.path()), rtl::EFileRefused);
  // Writing to this device would succeed, but it is no regular file and so is refused too.
  EXPECT_THROW(rtl::openRegularFileForAppend("/dev/null"), rtl::EFileRefused);
  try {
    rtl::openRegularFileForAppend(dir.str());
    ADD_FAILURE() << "a folder opened for appending";
  } catch (const rtl::EFileRefused& e) {
    EXPECT_EQ(std::string(e.what()), "\"" + dir.str() + "\": a folder, not a regular file");
  }
}

// Whatever sits at the name (a file left by an earlier run, a FIFO that an
// open for writing would wait on, a link) is replaced by a new file of the
// mode asked for; what a link pointed to is left alone. A folder stays, and
// the write is refused naming it.
TEST(RegularFile, ANewFileReplacesWhateverIsThere) {
  TempDir dir;
  const std::string path = dir.str() + "/.page.part";
  const std::string target = dir.write("elsewhere", "kept").string();
  struct Case {
    const char* name;
    // Run inside the loop, since every case puts its own thing at the same path and the loop's end
    // removes the result.
    std::function<void()> place;
  };
  // The file left behind is longer than "page", so writing over it without dropping the old
  // content would leave a tail.
  const Case cases[] = {
      {"nothing", [] {}},
      {"a file left behind", [&] { std::ofstream(path) << "an older, longer page"; }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"a link", [&] { ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.place();
    rtl::writeNewFile(path, "page", 0600);
    struct stat st {};
    // lstat looks at the name itself; stat would follow a link still in place and report its
    // target as a regular file.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(rtl::readRegularFile(path), "page");
    // Writing through the link would have changed "kept" to "page".
    EXPECT_EQ(rtl::readRegularFile(target), "kept");
    ::unlink(path.c_str());
  }
  // The last round has unlinked the path, so the name is free for a folder.
  std::filesystem::create_directory(path);
  EXPECT_THROW(rtl::writeNewFile(path, "page"), rtl::EFileRefused);
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

}  // namespace
