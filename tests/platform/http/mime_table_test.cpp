#include "platform/http/mime_table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace {

using http::TMimeTable;

TEST(MimeTable, ParsesMimeTypesText) {
  TMimeTable table = TMimeTable::FromText(
      "# comment line text/plain txt\n"
      "text/html\t\t\thtml htm shtml\n"
      "image/gif gif   # trailing comment\n"
      "application/x-first dup\n"
      "application/x-second dup\n"
      "notatype foo\n"
      "text/x-empty\n"
      "Image/PNG PNG\r\n");
  struct Case {
    const char* file;
    const char* type;
  } cases[] = {
      {"index.html", "text/html"},
      {"/web/images/INDEX.HTM", "text/html"},
      {"C:\\web\\logo.Gif", "image/gif"},
      {"a.png", "image/png"},
      {"twice.dup", "application/x-first"},
      {"x.foo", "application/octet-stream"},
      {"x.txt", "application/octet-stream"},
      {"README", "application/octet-stream"},
      {"trailing.", "application/octet-stream"},
      {"/folder.html/file", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(table.GetFileMIMEType(c.file), c.type) << c.file;
}

TEST(MimeTable, SystemTableAndBuiltInFallback) {
  TMimeTable system;
  if (std::filesystem::exists(http::kSystemMimeTypesFile)) {
    EXPECT_GT(system.Count(), 100);
  }
  EXPECT_EQ(system.GetFileMIMEType("a.html"), "text/html");
  EXPECT_EQ(system.GetFileMIMEType("a.css"), "text/css");

  testing_support::TempDir dir;
  TMimeTable fallback = TMimeTable::FromText("x/y z\n");
  EXPECT_FALSE(fallback.LoadFromFile((dir.path() / "missing.types").string()));
  EXPECT_EQ(fallback.GetFileMIMEType("a.htm"), "text/html");
  EXPECT_EQ(fallback.GetFileMIMEType("a.gif"), "image/gif");
  EXPECT_EQ(fallback.GetFileMIMEType("a.z"), "application/octet-stream");

  EXPECT_TRUE(fallback.LoadFromFile(dir.write("m.types", "x/y z\n").string()));
  EXPECT_EQ(fallback.GetFileMIMEType("a.z"), "x/y");
  EXPECT_EQ(fallback.GetFileMIMEType("a.htm"), "application/octet-stream");
}

}  // namespace
