// The /proc parsers on literal text: what each keeps, and what a damaged
// line loses (only itself).
#include <gtest/gtest.h>

#include "platform/winapi/proc_parse.h"

namespace {

using namespace winapi::proc;

// Feeds fixed text in the layout of the /proc files to the parsers, so the results do not depend
// on the machine. Parsers of many lines get sound and damaged ones mixed and must return the sound
// ones in the order of the text or under their names. Parsers of a single record return an
// optional that is empty when the text cannot be used.
TEST(ProcParse, StatReadsEveryProcessorAndTheSystemLines) {
  Stat st = parseStat(
      "cpu  100 5 50 1000 20 1 2 3 0 0\n"
      "cpu0 60 5 30 400 10 1 1 2 0 0\n"
      "cpu1 40 0 20 600 10 0 1 1\n"
      "cpu2 garbage\n"
      "cpuX 1 2 3 4\n"
      "intr 12345 1 2 3\n"
      "ctxt 99999\n"
      "btime 1700000000\n"
      "processes 4242\n"
      "procs_running 3\n"
      "procs_blocked 1\n");
  // The total, cpu0 and cpu1 remain; "garbage" is no number and "cpuX" has no processor number.
  ASSERT_EQ(st.cpus.size(), 3u);
  // The line of all processors together carries -1 in place of a number.
  EXPECT_EQ(st.cpus[0].cpu, -1);
  // The sum is 1181, from the first eight columns. Idle time below is 1000 idle and 20 waiting for
  // I/O.
  EXPECT_EQ(st.cpus[0].total(), 100u + 5 + 50 + 1000 + 20 + 1 + 2 + 3);
  EXPECT_EQ(st.cpus[0].idleAll(), 1020u);
  EXPECT_EQ(st.cpus[1].cpu, 0);
  EXPECT_EQ(st.cpus[2].cpu, 1);
  // This line ends at its eighth column, steal, without the two guest columns of the others.
  EXPECT_EQ(st.cpus[2].steal, 1u);
  EXPECT_EQ(st.interrupts, 12345u);
  EXPECT_EQ(st.contextSwitches, 99999u);
  EXPECT_EQ(st.bootTime, 1700000000u);
  EXPECT_EQ(st.processesCreated, 4242u);
  EXPECT_EQ(st.running, 3u);
  EXPECT_EQ(st.blocked, 1u);
  // An old kernel's four fields are enough.
  EXPECT_EQ(parseStat("cpu0 1 2 3 4\n").cpus.size(), 1u);
  EXPECT_TRUE(parseStat("cpu0 1 2 3\n").cpus.empty());
}

TEST(ProcParse, MeminfoInBytesAndVmstat) {
  auto m = parseMeminfo(
      "MemTotal:       16318412 kB\n"
      "MemAvailable:    8000000 kB\n"
      "HugePages_Total:       0\n"
      "Broken line\n"
      "Odd:  12 MB\n"
      "Huge: 99999999999999999999 kB\n");
  // Amounts in kB come back as bytes, while a line without a unit, such as HugePages_Total, keeps
  // its plain count.
  EXPECT_EQ(m.at("MemTotal"), 16318412ull * 1024);
  EXPECT_EQ(m.at("MemAvailable"), 8000000ull * 1024);
  EXPECT_EQ(m.at("HugePages_Total"), 0u);
  // An unknown unit drops the line, since its number could not be turned into bytes.
  EXPECT_EQ(m.count("Odd"), 0u);
  EXPECT_EQ(m.count("Huge"), 0u);  // does not fit 64 bits: not guessed at
  auto v = parseVmstat("pgfault 123\npgpgin 7\nnr_free_pages\n");
  EXPECT_EQ(v.at("pgfault"), 123u);
  EXPECT_EQ(v.at("pgpgin"), 7u);
  EXPECT_EQ(v.count("nr_free_pages"), 0u);
}

TEST(ProcParse, ProcessStatNamesHoldingParenthesesAndBlanks) {
  // Starts at the state, the first field after the name. In "500 0 2 0 70 30" stand the minor and
  // major faults, each followed by the count for the children, and then user and system time.
  const std::string tail =
      " S 1 100 100 0 -1 4194560 500 0 2 0 70 30 0 0 20 0 3 0 123456 10485760 256 "
      "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 1 0 0 0 0 0";
  // The name runs from the first opening parenthesis to the last closing one. Stopping at the
  // first closing one would read "42 (a) b (c)" as "a" and take "b" for the state.
  struct Case {
    std::string text;
    std::string comm;
  } cases[] = {{"42 (sleep)" + tail, "sleep"},
               {"42 (a) b (c)" + tail, "a) b (c"},
               {"42 ((sd-pam))" + tail, "(sd-pam)"},
               {"42 ()" + tail, ""},
               {"42 (x) S)" + tail, "x) S"}};
  for (const Case& c : cases) {
    auto p = parseProcessStat(c.text);
    ASSERT_TRUE(p) << c.text;
    EXPECT_EQ(p->comm, c.comm);
    EXPECT_EQ(p->pid, 42);
    EXPECT_EQ(p->state, 'S');
    EXPECT_EQ(p->ppid, 1);
    EXPECT_EQ(p->minorFaults, 500u);
    EXPECT_EQ(p->majorFaults, 2u);
    EXPECT_EQ(p->utime, 70u);
    EXPECT_EQ(p->stime, 30u);
    EXPECT_EQ(p->priority, 20);
    EXPECT_EQ(p->numThreads, 3u);
    EXPECT_EQ(p->startTime, 123456u);
    EXPECT_EQ(p->vsize, 10485760u);
    // The resident size stays in pages as the kernel writes it, while vsize is in bytes.
    EXPECT_EQ(p->rss, 256u);
  }
  // In turn: no text, no parentheses, a pid that is no number, too few fields, a pid of 0, and a
  // name that never closes. The fifth has fields enough, so only its pid rules it out.
  for (const char* bad : {"", "42 sleep S 1", "x (sleep) S 1 2 3", "42 (sleep) S 1 2",
                          "0 (sleep) S 1 100 100 0 -1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17",
                          "42 (sleep"})
    EXPECT_FALSE(parseProcessStat(bad)) << bad;
}

// The name ends at the colon, so "eth0:2000" without a blank still splits into name and first
// number. bad0 has three numbers and is dropped.
TEST(ProcParse, NetDevSkipsItsHeadingsAndShortLines) {
  auto d = parseNetDev(
      "Inter-|   Receive                                                |  Transmit\n"
      " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs "
      "drop fifo colls carrier compressed\n"
      "    lo: 1000 10 0 0 0 0 0 0 1000 10 0 0 0 0 0 0\n"
      "  eth0:2000 20 1 2 0 0 0 0 3000 30 3 4 0 0 0 0\n"
      "  bad0: 1 2 3\n");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].name, "lo");
  EXPECT_EQ(d[1].name, "eth0");
  EXPECT_EQ(d[1].rxBytes, 2000u);
  EXPECT_EQ(d[1].rxPackets, 20u);
  EXPECT_EQ(d[1].rxErrors, 1u);
  EXPECT_EQ(d[1].rxDropped, 2u);
  // Sending starts at the ninth number, after eight columns for receiving.
  EXPECT_EQ(d[1].txBytes, 3000u);
  EXPECT_EQ(d[1].txPackets, 30u);
  EXPECT_EQ(d[1].txErrors, 3u);
  EXPECT_EQ(d[1].txDropped, 4u);
}

TEST(ProcParse, UptimeAndLoadAvg) {
  EXPECT_DOUBLE_EQ(*parseUptime("12345.67 98765.43\n"), 12345.67);
  // Empty, negative and "nan" texts give no value, so a caller need not test for an odd number.
  EXPECT_FALSE(parseUptime(""));
  EXPECT_FALSE(parseUptime("-1 2"));
  EXPECT_FALSE(parseUptime("nan 2"));
  auto l = parseLoadAvg("0.52 0.58 0.59 3/412 12345\n");
  ASSERT_TRUE(l);
  // The fourth field "3/412" holds two numbers parted by a slash; with a hyphen instead the whole
  // text is refused.
  EXPECT_EQ(l->runnable, 3u);
  EXPECT_EQ(l->entities, 412u);
  EXPECT_FALSE(parseLoadAvg("0.52 0.58 0.59 3-412"));
}

TEST(ProcParse, SwapsInBytesWithEscapedNamesAndNoneWithoutSwap) {
  const std::string text =
      "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
      "/dev/sda2                               partition\t2097148\t\t1024\t\t-2\n"
      "/swap\\040file                          file\t\t1000\t\t376\t\t10\n"
      "/dev/broken partition 12\n"
      "/dev/sdb1 partition many 3 -1\n";
  const auto areas = winapi::proc::parseSwaps(text);
  // The third area lacks its last columns and the fourth has "many" as its size, so both are left
  // out.
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0].name, "/dev/sda2");
  EXPECT_EQ(areas[0].type, "partition");
  // Sizes are listed in kB: 2097148 becomes 2147479552 bytes.
  EXPECT_EQ(areas[0].size, 2097148u * 1024);
  EXPECT_EQ(areas[0].used, 1024u * 1024);
  EXPECT_EQ(areas[0].priority, -2);
  // The kernel writes a blank in a file name as \040, its octal code, because blanks separate the
  // columns.
  EXPECT_EQ(areas[1].name, "/swap file");
  EXPECT_EQ(areas[1].used, 376u * 1024);
  EXPECT_TRUE(winapi::proc::parseSwaps("Filename\tType\tSize\tUsed\tPriority\n").empty());
  EXPECT_TRUE(winapi::proc::parseSwaps("").empty());
}

}  // namespace
