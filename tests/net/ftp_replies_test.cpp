// The FTP client's texts: reply judging, PASV, PWD and listing lines.

#include "net/ftp_replies.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

namespace {

using Verdict = net::FtpReplyJudge::Verdict;

std::vector<Verdict> judge(const std::vector<std::string>& lines, bool afterAbort = false) {
  net::FtpReplyJudge j;
  j.Start(afterAbort);
  std::vector<Verdict> out;
  for (const auto& l : lines) out.push_back(j.Line(l));
  return out;
}

TEST(FtpRepliesTest, Judging) {
  EXPECT_EQ(judge({"230-Welcome", "free text", "230-more", "230 Logged in."}),
            (std::vector<Verdict>{Verdict::Wait, Verdict::Wait, Verdict::Wait, Verdict::Success}));
  EXPECT_EQ(judge({"150 Opening", "226 Done"}), (std::vector<Verdict>{Verdict::Wait, Verdict::Success}));
  EXPECT_EQ(judge({"426 Aborted", "226 Abort ok"}, true), (std::vector<Verdict>{Verdict::Wait, Verdict::Success}));
  EXPECT_EQ(judge({"426 Aborted"}), (std::vector<Verdict>{Verdict::Failure}));
  EXPECT_EQ(judge({"550 No such file"}), (std::vector<Verdict>{Verdict::Failure}));
  EXPECT_EQ(judge({"x"}), (std::vector<Verdict>{Verdict::Failure}));
  EXPECT_EQ(judge({"331 Password"}), (std::vector<Verdict>{Verdict::Success}));
  EXPECT_EQ(judge({"211-Status", "211"}), (std::vector<Verdict>{Verdict::Wait, Verdict::Success}));
}

TEST(FtpRepliesTest, PasvAndPwd) {
  uint32_t address = 0;
  uint16_t port = 0;
  ASSERT_TRUE(net::ParsePasvReply("227 Entering Passive Mode (10,0,0,5,19,137).", address, port));
  EXPECT_EQ(address, inet_addr("10.0.0.5"));
  EXPECT_EQ(port, 5001);
  EXPECT_FALSE(net::ParsePasvReply("227 Entering Passive Mode 10,0,0,5,19,137", address, port));
  EXPECT_FALSE(net::ParsePasvReply("200 (1,2,3,4,5,6)", address, port));
  EXPECT_FALSE(net::ParsePasvReply("227 (1,2,3", address, port));
  std::string path = "/old";
  EXPECT_TRUE(net::ParsePwdReply("257 \"/home/ftp\" is current", path));
  EXPECT_EQ(path, "/home/ftp");
  EXPECT_FALSE(net::ParsePwdReply("257 \"", path));
  EXPECT_EQ(path, "/home/ftp");
}

TEST(FtpRepliesTest, ListingLines) {
  struct Case {
    const char* line;
    bool event, isDir;
    int32_t size;
    const char* time;
    const char* name;
  } cases[] = {
      {"drwxr-xr-x 2 owner group 4096 Jan 1 12:00 my dir", true, true, 4096, "Jan 1 12:00", "my dir"},
      {"drwxr-xr-x 2 owner 4096 Jan 1 12:00 my dir", true, true, 4096, "Jan 1 12:00", "my dir"},
      {"-rw-r--r--   1 ftp  100  12345 Feb 28  2020 data.bin", true, false, 12345, "Feb 28 2020", "data.bin"},
      {"01-02-20  10:00AM       <DIR>          Reports", true, true, 0, "01-02-20 10:00AM", "Reports"},
      {"01-02-20  10:00AM              2048 a b.txt", true, false, 2048, "01-02-20 10:00AM", "a b.txt"},
      {"total 12", false, false, 0, "", ""},
  };
  for (const auto& c : cases) {
    net::FtpDirEntry e;
    EXPECT_EQ(net::ParseFtpListLine(c.line, true, e), c.event) << c.line;
    if (!c.event) continue;
    EXPECT_EQ(e.isDir, c.isDir) << c.line;
    EXPECT_EQ(e.size, c.size) << c.line;
    EXPECT_EQ(e.time, c.time) << c.line;
    EXPECT_EQ(e.name, c.name) << c.line;
  }
  net::FtpDirEntry e;
  EXPECT_TRUE(net::ParseFtpListLine("total.txt", false, e));
  EXPECT_EQ(e.name, "total.txt");
}

}  // namespace
