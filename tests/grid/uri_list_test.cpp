// The files of a dropped URI list: only this machine's file: URIs,
// percent-decoded.

#include <gtest/gtest.h>

#include "grid/uri_list.h"

namespace {

using Files = std::vector<std::string>;

TEST(UriList, OnlyThisMachinesFilesPercentDecoded) {
  const struct {
    const char* text;
    Files files;
  } cases[] = {
      {"file:///tmp/DATA.CSV\r\n", {"/tmp/DATA.CSV"}},
      {"file:///tmp/a%20b.csv\nfile://localhost/x.csv", {"/tmp/a b.csv", "/x.csv"}},
      {"# a comment\r\nfile:///one\r\n\r\nfile:/two\r\n", {"/one", "/two"}},
      {"FILE:///upper", {"/upper"}},
      {"file://thishost/here\nfile://elsewhere/there", {"/here"}},
      {"http://example.test/a.csv\nsmb://host/share/b.csv", {}},
      {"file:///bad%2\nfile:///bad%zz\nfile:///nul%00x\nfile:///ok%2Fslash", {"/ok/slash"}},
      {"file://\nfile:relative\nfile:///q?x=1\nfile:///f#frag", {}},
      {"", {}},
      {"file:///c d\nfile:///tab\there\nfile:///e", {"/e"}},
  };
  for (const auto& c : cases) EXPECT_EQ(grid::ReadUriList(c.text, "thishost"), c.files) << c.text;
  // A raw NUL is no part of a URI.
  const std::string withNul("file:///a\0b\nfile:///e", 21);
  EXPECT_EQ(grid::ReadUriList(withNul, ""), Files{"/e"});
  // Without a known host name only the empty host and localhost count.
  EXPECT_EQ(grid::ReadUriList("file://thishost/here", ""), Files{});
}

}  // namespace
