// This computer's performance objects, from /proc. The readers return the
// parsed structs of proc_parse.h; sampleThisComputer turns them into objects.
#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>

#include "platform/runtime/unique_fd.h"
#include "platform/winapi/host_model.h"
#include "platform/winapi/perf_source.h"
#include "platform/winapi/proc_parse.h"

namespace winapi::perf {
namespace {

// The whole of a /proc file (they report no size); "" when unreadable.
std::string readProcFile(const std::string& path) {
  // An open that fails gives an empty string, which the parsers of proc_parse.cpp take as a file
  // without records, so callers need no error check of their own.
  rtl::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return {};
  std::string out;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    // A read interrupted by a signal is tried again. Another error ends the loop just as the end
    // of the file does, and keeps what was read so far.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    // The cap of 64 MiB is tested after the append, so the result can pass it by up to one buffer.
    if (out.size() > (64u << 20)) break;
  }
  return out;
}

// CLOCK_BOOTTIME counts from boot and includes time spent suspended. Process start times in /proc
// count from the same zero, so one can be subtracted from the other. 12 s and 345 ns give
// 120,000,000 + 3 = 120,000,003.
std::int64_t bootClock100ns() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 10'000'000 + ts.tv_nsec / 100;
}

// One process as readTasks found it. threads is in thread ID order and stays empty when threads
// were not asked for.
struct Task {
  proc::ProcessStat stat;
  std::vector<proc::ProcessStat> threads;
  std::string fullName;  // see proc::fullProgramName
  std::int64_t handles = 0;  // open descriptors; 0 when they cannot be listed
};

// The entries of a process's descriptor table (its "handles"); 0 when the
// directory cannot be read (another user's process, one that has ended).
std::int64_t descriptorCount(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  std::int64_t n = 0;
  // Names that begin with a dot are the directory's own "." and ".." entries; the others stand for
  // one open descriptor each.
  while (dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') ++n;
  ::closedir(d);
  return n;
}

std::string readLink(const std::string& path) {
  char target[4096];
  // readlink writes no terminating NUL, so the string is built from the returned length. A failure
  // (-1) gives "", and a target longer than the buffer is cut to its size.
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

std::vector<int> numericEntries(const std::string& dir) {
  std::vector<int> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    char* end = nullptr;
    // The whole name has to be a number: "self" stops strtol at once and "12ab" stops it at the
    // "a", so both leave *end non-zero and are passed over.
    long v = std::strtol(e->d_name, &end, 10);
    if (*e->d_name && *end == '\0' && v > 0) out.push_back(static_cast<int>(v));
  }
  ::closedir(d);
  // readdir promises no order. The numbering of programs with the same name in the Process object
  // rests on this sort.
  std::sort(out.begin(), out.end());
  return out;
}

// Processes in PID order; one that ends while it is read is left out.
std::vector<Task> readTasks(bool withThreads) {
  std::vector<Task> out;
  for (int pid : numericEntries("/proc")) {
    std::string base = "/proc/" + std::to_string(pid);
    // This read decides whether the process is listed. If the process ends after it, the later
    // reads give 0 descriptors or empty texts and the entry stays.
    auto st = proc::parseProcessStat(readProcFile(base + "/stat"));
    if (!st) continue;
    Task t{*st, {}, {}, descriptorCount(base + "/fd")};
    // Only a name the kernel may have cut costs the two further reads.
    if (st->comm.size() == proc::kKernelNameLength)
      t.fullName = proc::fullProgramName(st->comm, readProcFile(base + "/cmdline"),
                                         readLink(base + "/exe"));
    if (withThreads) {
      for (int tid : numericEntries(base + "/task")) {
        auto ts = proc::parseProcessStat(readProcFile(base + "/task/" + std::to_string(tid) + "/stat"));
        // A thread that ended between the listing and this read is dropped, so threads can hold
        // fewer entries than stat.numThreads says.
        if (ts) t.threads.push_back(*ts);
      }
    }
    out.push_back(std::move(t));
  }
  return out;
}

// The key is the upper-cased letter, so "c:" and "C:" are one drive and the later entry wins. The
// map also hands the drives out in sorted order.
std::map<std::string, std::string> driveMap() {
  std::map<std::string, std::string> drives;
  ModelPtr m = model::current();
  if (m->local.raw && m->local.raw->is_object()) {
    auto it = m->local.raw->find("drives");
    if (it != m->local.raw->end() && it->is_object())
      for (auto& [letter, path] : it->items())
        if (path.is_string() && letter.size() == 2 && letter[1] == ':')
          drives[upperName(letter)] = path.get<std::string>();
  }
  // Reached as well when the model has a drive section but no usable entry in it, for example a
  // key such as "CD:" or a path that is not a string.
  if (drives.empty()) drives["C:"] = "/";
  return drives;
}

Counter c(const char* name, const char* help, DWORD type) {
  return Counter{name, help, type};
}

}  // namespace

// Each block below adds one object whose values stand in the same order as its counters. They are
// paired by position alone, so a counter added in the middle needs its value added at the same
// place. Timers and per-second counters hold running totals; a reader gets the rate from the
// difference of two samples.
Sample sampleThisComputer(const std::string& systemName, const SampleOptions& options) {
  // sysconf returns -1 when it cannot answer. The fallback keeps the division in ticks away from
  // zero and negative values.
  const std::int64_t tick = sysconf(_SC_CLK_TCK) > 0 ? sysconf(_SC_CLK_TCK) : 100;
  const std::int64_t page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
  // Converts kernel clock ticks to 100 ns units. At 100 ticks a second one tick is 100,000 units,
  // so 250 ticks become 25,000,000, which is 2.5 s.
  auto ticks = [&](std::uint64_t t) { return static_cast<std::int64_t>(t) * (10'000'000 / tick); };
  Sample s;
  s.system = systemName;
  // Taken once, before the /proc reads below, and copied into every object as perfTime, so the
  // whole sample shares one time base.
  s.time100ns = bootClock100ns();
  // The reference returned points into s.objects and holds until the next call, whose push_back
  // may move the storage. Each block below therefore uses its reference only within its own scope.
  auto object = [&](const char* name, const char* help) -> Object& {
    Object o;
    o.name = name;
    o.help = help;
    o.perfTime = s.time100ns;
    s.objects.push_back(std::move(o));
    return s.objects.back();
  };

  // One read of /proc/stat serves both Processor and System, and one task list serves System,
  // Process and Thread. That keeps their figures consistent and lets Thread refer to a process by
  // its position in the list.
  proc::Stat stat = proc::parseStat(readProcFile("/proc/stat"));
  std::vector<Task> tasks = readTasks(options.threads);

  {
    Object& o = object("Processor", "Time the processors of this computer spend working.");
    o.counters = {c("% Processor Time", "Share of the interval a processor was busy.", kTimer100nsInv),
                  c("% User Time", "Share of the interval spent in user mode.", kTimer100ns),
                  c("% Privileged Time", "Share of the interval spent in the kernel.", kTimer100ns),
                  c("% Idle Time", "Share of the interval a processor was idle.", kTimer100ns),
                  c("Interrupts/sec", "Interrupts served per second (all processors).", kBulkCount)};
    // Points into stat.cpus, which must not change while it is in use. The total is set aside here
    // so that _Total follows the numbered processors.
    const proc::CpuTimes* all = nullptr;
    std::int64_t online = 0;
    for (const proc::CpuTimes& t : stat.cpus) online += t.cpu >= 0;
    for (const proc::CpuTimes& t : stat.cpus) {
      if (t.cpu < 0) {
        all = &t;
        continue;
      }
      // Idle time fills both the first and the fourth value. The first has the inverse timer type,
      // so a processor idle for 30% of the interval shows 70 there and 30 in the fourth.
      // Interrupts are 0 because the count read covers all processors together.
      o.instances.push_back({std::to_string(t.cpu), "", 0,
                             {ticks(t.idleAll()), ticks(t.user + t.nice),
                              ticks(t.system + t.irq + t.softirq), ticks(t.idleAll()), 0}});
    }
    // With 4 processors idle for one second each, the total grows by 40,000,000; divided by 4 it
    // is 10,000,000, or 100% of that second instead of 400%. Interrupts are not divided. The test
    // on online also prevents a division by zero.
    if (all && online > 0) {
      // The total is the average processor, so it reads like each instance.
      o.instances.push_back({"_Total", "", 0,
                             {ticks(all->idleAll()) / online, ticks(all->user + all->nice) / online,
                              ticks(all->system + all->irq + all->softirq) / online,
                              ticks(all->idleAll()) / online,
                              static_cast<std::int64_t>(stat.interrupts)}});
    }
  }
  {
    auto mem = proc::parseMeminfo(readProcFile("/proc/meminfo"));
    auto vm = proc::parseVmstat(readProcFile("/proc/vmstat"));
    // A key the kernel does not report counts as 0, so the values keep their number and their
    // places.
    auto get = [](const std::map<std::string, std::uint64_t>& m, const char* k) {
      auto it = m.find(k);
      return it == m.end() ? std::int64_t{0} : static_cast<std::int64_t>(it->second);
    };
    Object& o = object("Memory", "Physical and virtual memory of this computer.");
    o.hasInstances = false;
    o.counters = {c("Available Bytes", "Memory that programs can have without swapping.", kLargeRawCount),
                  c("Available KBytes", "Available Bytes in kilobytes.", kLargeRawCount),
                  c("Available MBytes", "Available Bytes in megabytes.", kLargeRawCount),
                  c("Committed Bytes", "Memory promised to programs.", kLargeRawCount),
                  c("Commit Limit", "Memory that can be promised without exceeding the overcommit limit.", kLargeRawCount),
                  c("% Committed Bytes In Use", "Committed Bytes as a share of the Commit Limit.", kLargeRawFraction),
                  c("% Committed Bytes In Use Base", "The Commit Limit, base of the share.", kLargeRawBase),
                  c("Cache Bytes", "Memory used for the file cache.", kLargeRawCount),
                  c("Page Faults/sec", "Page faults per second.", kBulkCount),
                  c("Pages/sec", "Pages read from or written to disk per second.", kBulkCount),
                  c("Free Swap Bytes", "Unused swap space.", kLargeRawCount)};
    std::int64_t avail = get(mem, "MemAvailable");
    // Committed_AS and CommitLimit appear twice: first as plain byte counts, then as a fraction
    // and its base. The base has to follow its fraction directly; 6 GB committed of an 8 GB limit
    // shows as 75%.
    o.values = {avail,
                avail / 1024,
                avail / (1024 * 1024),
                get(mem, "Committed_AS"),
                get(mem, "CommitLimit"),
                get(mem, "Committed_AS"),
                get(mem, "CommitLimit"),
                get(mem, "Cached"),
                get(vm, "pgfault"),
                get(vm, "pgpgin") + get(vm, "pgpgout"),
                get(mem, "SwapFree")};
  }
  {
    Object& o = object("System", "This computer as a whole.");
    o.hasInstances = false;
    o.counters = {c("Processor Queue Length", "Threads ready to run beyond those running.", kLargeRawCount),
                  c("Processes", "Processes now.", kLargeRawCount),
                  c("Threads", "Threads now.", kLargeRawCount),
                  c("System Up Time", "Seconds since this computer started.", kElapsedTime),
                  c("Context Switches/sec", "Switches between threads per second.", kBulkCount)};
    // Summed from each process's own thread count, so the figure does not depend on
    // options.threads.
    std::int64_t threads = 0;
    for (const Task& t : tasks) threads += static_cast<std::int64_t>(t.stat.numThreads);
    // stat.cpus holds the line for all processors besides one per processor, hence the minus 1:
    // five entries mean four processors. The lower bound of 1 covers an unreadable /proc/stat.
    std::int64_t online = std::max<std::int64_t>(1, static_cast<std::int64_t>(stat.cpus.size()) - 1);
    // The kernel's count includes the threads now on a processor. 6 runnable on 4 processors leave
    // a queue of 2, while 3 on 4 would give -1 and are raised to 0.
    std::int64_t queue = std::max<std::int64_t>(0, static_cast<std::int64_t>(stat.running) - online);
    // The 0 is the up time's start: the sample's clock begins at boot, so perfTime minus 0 is the
    // time since then.
    o.values = {queue, static_cast<std::int64_t>(tasks.size()), threads, 0,
                static_cast<std::int64_t>(stat.contextSwitches)};
  }
  {
    Object& o = object("Process", "Programs running on this computer.");
    o.counters = {c("% Processor Time", "Share of one processor the process used.", kTimer100ns),
                  c("% User Time", "Share of one processor used in user mode.", kTimer100ns),
                  c("% Privileged Time", "Share of one processor used in the kernel.", kTimer100ns),
                  c("Thread Count", "Threads of the process.", kLargeRawCount),
                  c("Working Set", "Resident memory of the process in bytes.", kLargeRawCount),
                  c("Virtual Bytes", "Virtual address space of the process in bytes.", kLargeRawCount),
                  c("ID Process", "Process identifier.", kLargeRawCount),
                  c("Creating Process ID", "Identifier of the parent process.", kLargeRawCount),
                  c("Page Faults/sec", "Page faults of the process per second.", kBulkCount),
                  c("Elapsed Time", "Seconds the process has run.", kElapsedTime),
                  c("Priority Base", "Scheduling priority.", kLargeRawCount),
                  c("Handle Count", "Open file descriptors of the process.", kLargeRawCount)};
    // Two separate numberings. Programs "my-long-program-a" and "my-long-program-b" both have the
    // kernel name "my-long-program", so they become "my-long-program" and "my-long-program#1", yet
    // each keeps its full name without a number.
    std::map<std::string, int> seen, seenFull;
    std::vector<std::int64_t> total(o.counters.size(), 0);
    for (const Task& t : tasks) {
      const proc::ProcessStat& p = t.stat;
      int n = seen[p.comm]++;
      // Elapsed Time holds the start, not the age: a process started 500 s after boot and sampled
      // at 800 s shows 300 s. Resident memory comes in pages and is multiplied by the page size.
      std::vector<std::int64_t> v = {ticks(p.utime + p.stime),
                                     ticks(p.utime),
                                     ticks(p.stime),
                                     static_cast<std::int64_t>(p.numThreads),
                                     static_cast<std::int64_t>(p.rss) * page,
                                     static_cast<std::int64_t>(p.vsize),
                                     p.pid,
                                     p.ppid,
                                     static_cast<std::int64_t>(p.minorFaults + p.majorFaults),
                                     ticks(p.startTime),
                                     p.priority,
                                     t.handles};
      // Positions 6, 7, 9 and 10 are the two process IDs, the start time and the priority, for
      // which a sum means nothing. These numbers, and total[9] below, must follow when the counter
      // list changes.
      for (std::size_t j = 0; j < v.size(); ++j)
        if (j != 6 && j != 7 && j != 9 && j != 10) total[j] += v[j];
      std::string fullName;
      if (!t.fullName.empty()) {
        const int k = seenFull[t.fullName]++;
        fullName = k == 0 ? t.fullName : t.fullName + "#" + std::to_string(k);
      }
      o.instances.push_back({n == 0 ? p.comm : p.comm + "#" + std::to_string(n), "", 0,
                             std::move(v), std::move(fullName)});
    }
    // perfTime minus itself shows 0 s. The 0 left by the loop would show the time since boot
    // instead.
    total[9] = s.time100ns;  // the total has no age
    o.instances.push_back({"_Total", "", 0, std::move(total)});
  }
  if (options.threads) {
    Object& o = object("Thread", "Threads of the processes on this computer.");
    o.counters = {c("% Processor Time", "Share of one processor the thread used.", kTimer100ns),
                  c("ID Thread", "Thread identifier.", kLargeRawCount),
                  c("ID Process", "Identifier of the thread's process.", kLargeRawCount),
                  c("Priority Current", "Scheduling priority.", kLargeRawCount)};
    // i doubles as the parent instance: the Process object got one instance per task in this same
    // order, with _Total after them. Filtering or sorting either list alone would attach threads
    // to the wrong process.
    for (std::size_t i = 0; i < tasks.size(); ++i) {
      const Task& t = tasks[i];
      for (std::size_t k = 0; k < t.threads.size(); ++k) {
        const proc::ProcessStat& th = t.threads[k];
        // Thread names restart at "0" in each process, so only the parent instance tells two
        // threads named "0" apart.
        o.instances.push_back({std::to_string(k), "Process", static_cast<DWORD>(i),
                               {ticks(th.utime + th.stime), th.pid, t.stat.pid, th.priority}});
      }
    }
  }
  {
    Object& o = object("LogicalDisk", "Drives of this computer, by the drive map.");
    o.counters = {c("% Free Space", "Share of the drive that is free.", kLargeRawFraction),
                  c("% Free Space Base", "Size of the drive in megabytes.", kLargeRawBase),
                  c("Free Megabytes", "Free space of the drive in megabytes.", kLargeRawCount)};
    std::int64_t freeAll = 0, sizeAll = 0;
    for (const auto& [letter, path] : driveMap()) {
      struct statvfs v {};
      // A path that cannot be queried leaves its drive out of both the instances and the total.
      if (::statvfs(path.c_str(), &v) != 0) continue;
      // Block counts are in units of f_frsize; f_bsize stands in when a file system reports 0
      // there.
      std::int64_t unit = static_cast<std::int64_t>(v.f_frsize ? v.f_frsize : v.f_bsize);
      // f_bavail counts the blocks open to unprivileged users, so space reserved for root is not
      // shown as free. 26,214,400 blocks of 4096 bytes make 102,400 megabytes.
      std::int64_t freeMb = static_cast<std::int64_t>(v.f_bavail) * unit / (1 << 20);
      std::int64_t sizeMb = static_cast<std::int64_t>(v.f_blocks) * unit / (1 << 20);
      freeAll += freeMb;
      sizeAll += sizeMb;
      // Free space is given twice, as the fraction over the size and as a plain count.
      o.instances.push_back({letter, "", 0, {freeMb, sizeMb, freeMb}});
    }
    o.instances.push_back({"_Total", "", 0, {freeAll, sizeAll, freeAll}});
  }
  {
    // No swap, no instance: a counter of the total reads nothing.
    Object& o = object("Paging File", "Swap areas of this computer.");
    o.counters = {c("% Usage", "Share of the swap area in use.", kLargeRawFraction),
                  c("% Usage Base", "Size of the swap area in bytes.", kLargeRawBase)};
    const std::vector<proc::SwapArea> areas = proc::parseSwaps(readProcFile("/proc/swaps"));
    std::int64_t usedAll = 0, sizeAll = 0;
    for (const proc::SwapArea& a : areas) {
      // parseSwaps can return UINT64_MAX for a size too large to hold, which a plain cast would
      // turn into -1. The limit of a quarter of the range also leaves room to add up four such
      // areas without overflow.
      const auto used = static_cast<std::int64_t>(std::min<std::uint64_t>(a.used, INT64_MAX / 4));
      const auto size = static_cast<std::int64_t>(std::min<std::uint64_t>(a.size, INT64_MAX / 4));
      usedAll += used;
      sizeAll += size;
      o.instances.push_back({a.name, "", 0, {used, size}});
    }
    if (!areas.empty()) o.instances.push_back({"_Total", "", 0, {usedAll, sizeAll}});
  }
  {
    Object& o = object("Network Interface", "Network interfaces of this computer.");
    o.counters = {c("Bytes Received/sec", "Bytes received per second.", kBulkCount),
                  c("Bytes Sent/sec", "Bytes sent per second.", kBulkCount),
                  c("Bytes Total/sec", "Bytes received and sent per second.", kBulkCount),
                  c("Packets Received/sec", "Packets received per second.", kBulkCount),
                  c("Packets Sent/sec", "Packets sent per second.", kBulkCount),
                  c("Packets Received Errors", "Received packets with errors.", kLargeRawCount),
                  c("Packets Outbound Errors", "Packets that could not be sent.", kLargeRawCount),
                  c("Packets Received Discarded", "Received packets dropped.", kLargeRawCount),
                  c("Packets Outbound Discarded", "Outgoing packets dropped.", kLargeRawCount)};
    // The values are totals since the interface came up, in the order of the counters above.
    // Received and sent bytes are added while still unsigned, where a wrap is well defined.
    for (const proc::NetDevice& d : proc::parseNetDev(readProcFile("/proc/net/dev"))) {
      auto n = [](std::uint64_t v) { return static_cast<std::int64_t>(v); };
      o.instances.push_back({d.name, "", 0,
                             {n(d.rxBytes), n(d.txBytes), n(d.rxBytes + d.txBytes), n(d.rxPackets),
                              n(d.txPackets), n(d.rxErrors), n(d.txErrors), n(d.rxDropped),
                              n(d.txDropped)}});
    }
  }
  return s;
}

}  // namespace winapi::perf
