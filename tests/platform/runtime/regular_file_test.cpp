// Files a user names: only regular files, opened without blocking, read as
// they were at open.

#include "platform/runtime/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/support/fifo.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

TEST(RegularFile, ReadsAFileAsItWasAtOpen) {
  TempDir dir;
  const std::string path = dir.write("app.log", "first line\n").string();
  const rtl::RegularFile file = rtl::openRegularFile(path);
  EXPECT_EQ(file.size, 11);
  std::ofstream(path, std::ios::app) << "written later\n";
  EXPECT_EQ(rtl::readAt(file, 0, static_cast<std::size_t>(file.size), path), "first line\n");
  EXPECT_EQ(rtl::readAt(file, 6, 4, path), "line");
  EXPECT_EQ(rtl::readRegularFile(path), "first line\nwritten later\n");
}

TEST(RegularFile, RefusesAtOnceWhatIsNoRegularFile) {
  TempDir dir;
  testing_support::Fifo fifo(dir.str() + "/pipe");
  struct Case {
    std::string path;
    const char* reason;
  };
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
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
  }
}

TEST(RegularFile, AppendsToRegularFilesOnly) {
  TempDir dir;
  const std::string path = dir.str() + "/Vantorel.Log";
  {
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
  EXPECT_THROW(rtl::openRegularFileForAppend("/dev/null"), rtl::EFileRefused);
}

}  // namespace
