#pragma once
// Parsers of the /proc texts that this computer's performance objects come
// from. They take the text as read and never touch the file system, so they
// are tested on literal input and fuzzed; proc_read.h reads the files.
// Malformed lines are skipped, never trusted: a parser returns what it could
// read and nothing it could not.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winapi::proc {

// One "cpu" line of /proc/stat, in clock ticks.
struct CpuTimes {
  int cpu = -1;  // -1 for the "cpu" line of all processors
  std::uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0,
                steal = 0;
  std::uint64_t total() const {
    return user + nice + system + idle + iowait + irq + softirq + steal;
  }
  // Time not spent running anything.
  std::uint64_t idleAll() const { return idle + iowait; }
};

struct Stat {
  std::vector<CpuTimes> cpus;  // the "cpu" line first when present, then cpuN in file order
  std::uint64_t contextSwitches = 0;
  std::uint64_t interrupts = 0;
  std::uint64_t bootTime = 0;  // seconds since 1970
  std::uint64_t processesCreated = 0;
  std::uint64_t running = 0;  // procs_running
  std::uint64_t blocked = 0;  // procs_blocked
};
Stat parseStat(std::string_view text);

// /proc/meminfo and /proc/vmstat: "Name: number [kB]" and "name number";
// kB values are returned in bytes.
std::map<std::string, std::uint64_t> parseMeminfo(std::string_view text);
std::map<std::string, std::uint64_t> parseVmstat(std::string_view text);

// /proc/PID/stat. The command name sits between the first "(" and the LAST
// ")": a name may itself hold parentheses and blanks ("a) b (c").
struct ProcessStat {
  int pid = 0;
  std::string comm;
  char state = '?';
  int ppid = 0;
  std::uint64_t utime = 0, stime = 0;  // clock ticks
  std::uint64_t numThreads = 0;
  std::uint64_t startTime = 0;  // clock ticks after boot
  std::uint64_t vsize = 0;      // bytes
  std::uint64_t rss = 0;        // pages
  std::uint64_t minorFaults = 0, majorFaults = 0;
  int priority = 0;
};
std::optional<ProcessStat> parseProcessStat(std::string_view text);

// The kernel keeps a program's name cut to 15 characters (the comm of
// /proc/PID/stat). The full name, from the file part of the first word of
// /proc/PID/cmdline, else of the /proc/PID/exe link's target, when comm is
// that long and the full name is longer and begins with it; "" otherwise.
constexpr std::size_t kKernelNameLength = 15;
std::string fullProgramName(std::string_view comm, std::string_view cmdline,
                            std::string_view exeTarget);

// /proc/net/dev: one entry per interface in file order.
struct NetDevice {
  std::string name;
  std::uint64_t rxBytes = 0, rxPackets = 0, rxErrors = 0, rxDropped = 0;
  std::uint64_t txBytes = 0, txPackets = 0, txErrors = 0, txDropped = 0;
};
std::vector<NetDevice> parseNetDev(std::string_view text);

// /proc/uptime: seconds since boot.
std::optional<double> parseUptime(std::string_view text);

// /proc/loadavg: runnable entities and all entities ("3/412").
struct LoadAvg {
  std::uint64_t runnable = 0;
  std::uint64_t entities = 0;
};
std::optional<LoadAvg> parseLoadAvg(std::string_view text);

// /proc/swaps: one entry per swap area in file order (the header line
// skipped). The kernel writes blanks and backslashes of a name as octal
// escapes ("\040"); they are read back. Sizes are kB in the file, bytes here.
struct SwapArea {
  std::string name;
  std::string type;  // "partition", "file"
  std::uint64_t size = 0;
  std::uint64_t used = 0;
  std::int64_t priority = 0;
};
std::vector<SwapArea> parseSwaps(std::string_view text);

}  // namespace winapi::proc
