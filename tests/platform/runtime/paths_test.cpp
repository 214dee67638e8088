/*
 * Checks how Windows path text becomes a path on this system, through a base folder or a drive
 * map, with existing names matched whatever their case. It also covers finding a program by its
 * Windows name and the file-name helpers, which split and change text. The drive map is shared by
 * the whole process, so the fixture saves it before each test and puts it back afterwards.
 */
#include "platform/runtime/paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = rtl::driveMap(); }
  void TearDown() override { rtl::setDriveMap(saved_); }

  rtl::DriveMap saved_;
};

TEST_F(PathsTest, RelativePathsResolveUnderBaseFolderMatchingCase) {
  TempDir base;
  base.write("web/index.html", "<html>");
  base.write("web/images/logo.gif", "GIF");
  fs::create_directories(base.path() / "database");
  fs::create_directories(base.path() / "Webs/Published");
  const std::string b = base.str();

  struct Case {
    const char* text;
    std::string expected;
  };
  // Parts that exist take their spelling from the disk and the rest keep the one given: in
  // "webs\published\Temp\" the first two become "Webs/Published" while "Temp" stays. Doubled
  // separators shrink to one, a trailing one survives, and ".." is kept rather than resolved.
  const Case cases[] = {
      {"database\\", b + "/database/"},
      {"DATABASE\\Vantorel.db", b + "/database/Vantorel.db"},
      {"WEB\\index.html", b + "/web/index.html"},
      {"Web\\INDEX.HTML", b + "/web/index.html"},
      {"Web\\NewPage.html", b + "/web/NewPage.html"},
      {"web\\cert\\CAcert.pem", b + "/web/cert/CAcert.pem"},
      {"webs\\published\\Temp\\", b + "/Webs/Published/Temp/"},
      {"Web\\\\Images/LOGO.gif", b + "/web/images/logo.gif"},
      {"Web\\..\\Database\\", b + "/web/../database/"},
      {"", b},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rtl::mapWindowsPath(c.text, b), c.expected) << c.text;
  }
}

TEST_F(PathsTest, RelativePathWithoutBaseStaysRelative) {
  EXPECT_EQ(rtl::mapWindowsPath("no-such-folder-here\\x.db"), "no-such-folder-here/x.db");
}

TEST_F(PathsTest, ExactSpellingWinsAndCaseTiesPickTheSmallestName) {
  TempDir base;
  // Both spellings can exist side by side only on a case-sensitive file system.
  fs::create_directories(base.path() / "data");
  fs::create_directories(base.path() / "Data");
  EXPECT_EQ(rtl::mapWindowsPath("data\\", base.str()), base.str() + "/data/");
  EXPECT_EQ(rtl::mapWindowsPath("Data\\", base.str()), base.str() + "/Data/");
  // Neither folder is spelled this way, so the tie goes to the smaller name: 'D' (0x44) sorts
  // before 'd' (0x64).
  EXPECT_EQ(rtl::mapWindowsPath("DATA\\", base.str()), base.str() + "/Data/");
}

TEST_F(PathsTest, DrivesGoThroughTheDriveMap) {
  TempDir c, d;
  fs::create_directories(c.path() / "Logs");
  // The lower-case key must still serve drive C, and the slash ending D's folder must not show up
  // doubled in results.
  rtl::setDriveMap({{'c', c.str()}, {'D', d.str() + "/"}});

  struct Case {
    std::string text;
    std::string expected;
  };
  // A leading backslash, or a drive letter without one, starts at the drive's folder. A leading
  // forward slash marks a path of this system, where only the case is matched. The base folder
  // plays no part in these cases.
  const Case cases[] = {
      {"C:\\logs\\Vantorel.Log", c.str() + "/Logs/Vantorel.Log"},
      {"c:/LOGS/", c.str() + "/Logs/"},
      {"C:logs", c.str() + "/Logs"},
      {"\\logs\\a.txt", c.str() + "/Logs/a.txt"},
      {"C:\\", c.str() + "/"},
      {"d:\\New Folder\\x.txt", d.str() + "/New Folder/x.txt"},
      {c.str() + "/LOGS/b.txt", c.str() + "/Logs/b.txt"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(rtl::mapWindowsPath(k.text, "/unused"), k.expected) << k.text;
  }
  EXPECT_EQ(rtl::driveMap().count('C'), 1u);
}

TEST_F(PathsTest, DefaultDriveMapPutsDriveCAtTheRoot) {
  // saved_ is the map SetUp found, which is the default only as long as other tests restore what
  // they change.
  rtl::setDriveMap(saved_);
  EXPECT_EQ(rtl::mapWindowsPath("C:\\"), "/");
  EXPECT_EQ(rtl::mapWindowsPath("c:\\PROC\\self\\"), "/proc/self/");
}

TEST_F(PathsTest, UnreachablePathsRaiseAClearError) {
  // Only C is mapped, so Q has nowhere to go; network paths are refused with either kind of slash.
  rtl::setDriveMap({{'C', "/"}});
  for (const char* text : {"Q:\\data\\x.txt", "\\\\server\\share\\x.log", "//server/share"}) {
    EXPECT_THROW(rtl::mapWindowsPath(text, "/tmp"), rtl::EPathError) << text;
  }
}

TEST_F(PathsTest, OwnProgramsAreFoundBesideEachOther) {
  TempDir bin;
  bin.write("Mibfill", "#!/bin/sh\n");
  bin.write("kelbrook.exe", "");
  fs::create_directories(bin.path() / "Mibfill.exe");  // a folder is no program

  struct Case {
    const char* name;
    std::optional<std::string> expected;
  };
  // Only the last part of the name counts, in any case and with or without a final ".exe".
  // "Mibfill.exe.bak" does not end that way, so it finds nothing.
  const Case cases[] = {
      {"Mibfill.exe", bin.str() + "/Mibfill"},
      {"C:\\Program Files\\Vantorel\\MIBFILL.EXE", bin.str() + "/Mibfill"},
      {"mibfill", bin.str() + "/Mibfill"},
      {"Kelbrook.exe", bin.str() + "/kelbrook.exe"},
      {"notepad.exe", std::nullopt},
      {"Mibfill.exe.bak", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rtl::findProgram(c.name, bin.str()), c.expected) << c.name;
  }
  TempDir empty;
  EXPECT_EQ(rtl::findProgram("Mibfill.exe", empty.str()), std::nullopt);
}

TEST_F(PathsTest, ExecutableFolderHoldsTheRunningTestProgram) {
  // The invocation name may carry a path, so only its last part is used. The check then compares
  // the files themselves, not their spelling.
  fs::path self = fs::path(rtl::executableFolder()) / fs::path(program_invocation_name).filename();
  EXPECT_TRUE(fs::equivalent(self, "/proc/self/exe")) << self;
  EXPECT_NE(rtl::executableFolder().back(), '/');
}

TEST_F(PathsTest, ProgramPathsForStarting) {
  TempDir c;
  rtl::setDriveMap({{'C', c.str()}});
  const std::string beside = rtl::executableFolder();
  // Drive D is not mapped, yet this does not throw: the program is looked for beside the running
  // one, and that folder is also used when it is not there.
  EXPECT_EQ(rtl::mapProgramPath("D:\\Old\\Place\\Mibfill.exe"),
            rtl::findProgram("Mibfill").value_or(beside + "/Mibfill"));
  EXPECT_EQ(rtl::mapProgramPath("C:\\Tools\\check.exe"), c.str() + "/Tools/check.exe");
  EXPECT_EQ(rtl::mapProgramPath("logger"), "logger");
}

TEST_F(PathsTest, FileNameHelpers) {
  struct Case {
    const char* name;
    const char* path;
    const char* file;
    const char* ext;
    const char* asLog;
  };
  // The folder part ends at the last backslash, slash or colon, so folder plus file gives back the
  // whole name. A dot in a folder name starts no extension, and only the last dot of "x.tar.gz"
  // counts.
  const Case cases[] = {
      {"C:\\a\\b.txt", "C:\\a\\", "b.txt", ".txt", "C:\\a\\b.log"},
      {"C:b.txt", "C:", "b.txt", ".txt", "C:b.log"},
      {"dir.d\\noext", "dir.d\\", "noext", "", "dir.d\\noext.log"},
      {"/home/u/x.tar.gz", "/home/u/", "x.tar.gz", ".gz", "/home/u/x.tar.log"},
      {"Web\\", "Web\\", "", "", "Web\\.log"},
      {"plain", "", "plain", "", "plain.log"},
      {"", "", "", "", ".log"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rtl::ExtractFilePath(c.name), c.path) << c.name;
    EXPECT_EQ(rtl::ExtractFileName(c.name), c.file) << c.name;
    EXPECT_EQ(rtl::ExtractFileExt(c.name), c.ext) << c.name;
    EXPECT_EQ(rtl::ChangeFileExt(c.name, ".log"), c.asLog) << c.name;
  }
  EXPECT_EQ(rtl::IncludeTrailingBackslash("C:\\Vantorel"), "C:\\Vantorel\\");
  EXPECT_EQ(rtl::IncludeTrailingBackslash("C:\\Vantorel\\"), "C:\\Vantorel\\");
  EXPECT_EQ(rtl::IncludeTrailingBackslash("/opt/vantorel/"), "/opt/vantorel/");
  // An empty path stays empty; a separator added here would turn it into the root.
  EXPECT_EQ(rtl::IncludeTrailingBackslash(""), "");
}

}  // namespace
