/*
 * Turns the text of /proc files into plain structs and maps. Nothing here opens a file or keeps
 * state between calls: the caller passes the text, and the results own copies of their strings, so
 * the text may go away afterwards. The parsers of line tables cut the text with eachLine, take
 * words with nextWord and convert them with toNumber or toSigned; a line that does not fit is
 * dropped and the rest still counts. The parsers of a single record return nullopt instead.
 */
#include "platform/winapi/proc_parse.h"

#include <charconv>
#include <cstdlib>

namespace winapi::proc {
namespace {

// Splits text into lines, calling fn for each (without its newline).
template <typename Fn>
void eachLine(std::string_view text, Fn fn) {
  // "a\nb" and "a\nb\n" both give the two lines "a" and "b": a last line without a newline is
  // delivered, and a final newline adds no empty line.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    fn(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// The newline is not a blank. eachLine has already removed it, but a parser that works on the
// whole text gets it as part of the last word.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// Next blank-separated word of s, consumed; empty at the end.
std::string_view nextWord(std::string_view& s) {
  std::size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  std::size_t j = i;
  while (j < s.size() && !isBlank(s[j])) ++j;
  std::string_view word = s.substr(i, j - i);
  // Drops the blanks before the word and the word itself, so repeated calls walk through the
  // columns.
  s.remove_prefix(j);
  return word;
}

// The whole word has to be digits: "12x", "-1" and a number beyond 64 bits all fail. out may have
// been written even so ("12x" leaves 12), so it counts only when the result is true.
bool toNumber(std::string_view word, std::uint64_t& out) {
  if (word.empty()) return false;
  auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && p == word.data() + word.size();
}

bool toSigned(std::string_view word, std::int64_t& out) {
  if (word.empty()) return false;
  auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && p == word.data() + word.size();
}

// Kilobytes to bytes, 2 to 2048. A product that does not fit becomes UINT64_MAX instead of
// wrapping to a small number.
std::uint64_t saturatingKb(std::uint64_t kb) {
  return kb > UINT64_MAX / 1024 ? UINT64_MAX : kb * 1024;
}

}  // namespace

Stat parseStat(std::string_view text) {
  Stat st;
  eachLine(text, [&](std::string_view line) {
    std::string_view rest = line;
    std::string_view key = nextWord(rest);
    // "cpu3" sets the number 3, while a bare "cpu" leaves c.cpu as constructed; sampleThisComputer
    // tells the line for all processors by a negative number there.
    if (key.substr(0, 3) == "cpu") {
      CpuTimes c;
      if (key.size() > 3) {
        std::uint64_t n = 0;
        if (!toNumber(key.substr(3), n) || n > 65535) return;
        c.cpu = static_cast<int>(n);
      }
      std::uint64_t* fields[] = {&c.user, &c.nice,    &c.system,  &c.idle,
                                 &c.iowait, &c.irq, &c.softirq, &c.steal};
      // A line may end early, since older kernels write fewer columns; the fields not reached keep
      // their initial values. A word that is not a number drops the line.
      int read = 0;
      for (std::uint64_t* f : fields) {
        std::string_view w = nextWord(rest);
        if (w.empty()) break;
        if (!toNumber(w, *f)) return;
        ++read;
      }
      if (read < 4) return;  // user, nice, system and idle exist on every kernel
      st.cpus.push_back(c);
      return;
    }
    // Only the first number is read. On the "intr" line that is the total, and the counts per
    // interrupt after it are ignored.
    std::uint64_t v = 0;
    if (!toNumber(nextWord(rest), v)) return;
    if (key == "ctxt") st.contextSwitches = v;
    else if (key == "intr") st.interrupts = v;
    else if (key == "btime") st.bootTime = v;
    else if (key == "processes") st.processesCreated = v;
    else if (key == "procs_running") st.running = v;
    else if (key == "procs_blocked") st.blocked = v;
  });
  return st;
}

std::map<std::string, std::uint64_t> parseMeminfo(std::string_view text) {
  std::map<std::string, std::uint64_t> out;
  eachLine(text, [&](std::string_view line) {
    std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return;
    std::string_view rest = line.substr(colon + 1);
    std::uint64_t v = 0;
    if (!toNumber(nextWord(rest), v)) return;
    std::string_view unit = nextWord(rest);
    // "MemTotal: 16384 kB" is stored as 16,777,216. A line without a unit, such as a count of huge
    // pages, is stored as it stands, and one with another unit is dropped because its scale is not
    // known.
    if (unit == "kB") v = saturatingKb(v);
    else if (!unit.empty()) return;
    out.emplace(std::string(line.substr(0, colon)), v);
  });
  return out;
}

std::map<std::string, std::uint64_t> parseVmstat(std::string_view text) {
  std::map<std::string, std::uint64_t> out;
  eachLine(text, [&](std::string_view line) {
    std::string_view rest = line;
    std::string_view key = nextWord(rest);
    std::uint64_t v = 0;
    if (key.empty() || !toNumber(nextWord(rest), v)) return;
    // Numbers stay in the unit the kernel uses for each key. emplace keeps the first value if a
    // key is repeated.
    out.emplace(std::string(key), v);
  });
  return out;
}

std::optional<ProcessStat> parseProcessStat(std::string_view text) {
  // The program name may itself hold blanks and parentheses, so it runs from the first "(" to the
  // last ")": "42 (a) b) S 1" has the name "a) b". Splitting the line at blanks would shift the
  // fields after it.
  std::size_t open = text.find('(');
  std::size_t close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return std::nullopt;
  ProcessStat p;
  std::string_view head = text.substr(0, open);
  std::uint64_t pid = 0;
  std::string_view pidWord = nextWord(head);
  // Before the name there must be exactly one word, a positive number that fits an int.
  if (!toNumber(pidWord, pid) || pid == 0 || pid > 0x7fffffff || !nextWord(head).empty())
    return std::nullopt;
  p.pid = static_cast<int>(pid);
  p.comm = std::string(text.substr(open + 1, close - open - 1));
  std::string_view rest = text.substr(close + 1);
  // Fields from the state on, numbered as proc(5) does (state is 3).
  std::vector<std::string_view> f;
  for (std::string_view w = nextWord(rest); !w.empty() && f.size() < 30; w = nextWord(rest))
    f.push_back(w);
  // 22 words reach from field 3 to field 24, the last one read below, so the field lookups stay in
  // range.
  if (f.size() < 22 || f[0].size() != 1) return std::nullopt;
  // Field 14 is f[11], because the list starts at field 3.
  auto field = [&](int n) { return f[static_cast<std::size_t>(n - 3)]; };
  p.state = f[0][0];
  std::int64_t s = 0;
  if (!toSigned(field(4), s)) return std::nullopt;
  p.ppid = static_cast<int>(s);
  if (!toNumber(field(10), p.minorFaults) || !toNumber(field(12), p.majorFaults) ||
      !toNumber(field(14), p.utime) || !toNumber(field(15), p.stime) ||
      !toNumber(field(20), p.numThreads) || !toNumber(field(22), p.startTime) ||
      !toNumber(field(23), p.vsize))
    return std::nullopt;
  if (!toSigned(field(18), s)) return std::nullopt;
  p.priority = static_cast<int>(s);
  if (f.size() >= 22) {
    std::int64_t rss = 0;
    if (!toSigned(field(24), rss)) return std::nullopt;
    // Still a count of pages; sampleThisComputer multiplies it by the page size.
    p.rss = rss < 0 ? 0 : static_cast<std::uint64_t>(rss);
  }
  return p;
}

std::vector<NetDevice> parseNetDev(std::string_view text) {
  std::vector<NetDevice> out;
  eachLine(text, [&](std::string_view line) {
    // The last colon ends the name, so an alias such as "eth0:1" stays whole. The heading lines
    // have no colon and drop out here.
    std::size_t colon = line.rfind(':');
    if (colon == std::string_view::npos) return;
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && isBlank(name.front())) name.remove_prefix(1);
    if (name.empty() || name.find('|') != std::string_view::npos) return;
    std::string_view rest = line.substr(colon + 1);
    // Eight receive columns come first, then eight transmit columns, so sent bytes are v[8]. All
    // sixteen must be numbers, though only the first four of each half are kept.
    std::uint64_t v[16] = {};
    for (std::uint64_t& x : v)
      if (!toNumber(nextWord(rest), x)) return;
    NetDevice d;
    d.name = std::string(name);
    d.rxBytes = v[0];
    d.rxPackets = v[1];
    d.rxErrors = v[2];
    d.rxDropped = v[3];
    d.txBytes = v[8];
    d.txPackets = v[9];
    d.txErrors = v[10];
    d.txDropped = v[11];
    out.push_back(std::move(d));
  });
  return out;
}

std::optional<double> parseUptime(std::string_view text) {
  std::string_view rest = text;
  // Copied because strtod needs a terminating NUL, which a view does not have.
  std::string word(nextWord(rest));
  if (word.empty() || word.size() > 40) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(word.c_str(), &end);
  // The negated comparison also rejects "nan", which strtod accepts, and the upper limit rejects
  // "inf".
  if (end != word.c_str() + word.size() || !(v >= 0) || v > 1e12) return std::nullopt;
  return v;
}

std::optional<LoadAvg> parseLoadAvg(std::string_view text) {
  std::string_view rest = text;
  // The three load averages are stepped over without being parsed.
  for (int i = 0; i < 3; ++i)
    if (nextWord(rest).empty()) return std::nullopt;
  // "2/345" means 2 runnable out of 345 scheduling entities.
  std::string_view pair = nextWord(rest);
  std::size_t slash = pair.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  LoadAvg l;
  if (!toNumber(pair.substr(0, slash), l.runnable) || !toNumber(pair.substr(slash + 1), l.entities))
    return std::nullopt;
  return l;
}

namespace {

// "\ooo" escapes of a name the kernel wrote, read back; anything else as is.
std::string unescapeOctal(std::string_view word) {
  std::string out;
  for (std::size_t i = 0; i < word.size(); ++i) {
    // Three more characters must follow the backslash. "\040" gives 4 * 8 = 32, a space; "\777"
    // would be 511, more than a byte holds, and stays as written. A decoded backslash is not
    // looked at again, so "\134040" becomes "\040".
    if (word[i] == '\\' && i + 3 < word.size()) {
      const std::string_view digits = word.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string_view::npos) {
        const int v = (digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0');
        if (v <= 0xFF) {
          out.push_back(static_cast<char>(v));
          i += 3;
          continue;
        }
      }
    }
    out.push_back(word[i]);
  }
  return out;
}

}  // namespace

std::vector<SwapArea> parseSwaps(std::string_view text) {
  std::vector<SwapArea> out;
  eachLine(text, [&](std::string_view line) {
    std::string_view rest = line;
    const std::string_view name = nextWord(rest);
    // The heading line begins with the word "Filename".
    if (name.empty() || name == "Filename") return;
    SwapArea a;
    a.type = std::string(nextWord(rest));
    if (a.type.empty()) return;
    std::uint64_t size = 0, used = 0;
    // The operands run from left to right, which is what matches size and used to their columns.
    if (!toNumber(nextWord(rest), size) || !toNumber(nextWord(rest), used)) return;
    if (!toSigned(nextWord(rest), a.priority)) return;
    // Decoded after the line was split, so a space in the path cannot break it into two words.
    a.name = unescapeOctal(name);
    a.size = saturatingKb(size);
    a.used = saturatingKb(used);
    out.push_back(std::move(a));
  });
  return out;
}

std::string fullProgramName(std::string_view comm, std::string_view cmdline,
                            std::string_view exeTarget) {
  // A shorter name was not cut by the kernel, so there is nothing to complete.
  if (comm.size() != kKernelNameLength) return {};
  const auto filePart = [](std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
  };
  // The first word of cmdline ends at its NUL.
  const std::string_view first = cmdline.substr(0, cmdline.find('\0'));
  // A deleted program's link ends in " (deleted)".
  std::string_view exe = exeTarget;
  constexpr std::string_view kDeleted = " (deleted)";
  if (exe.size() > kDeleted.size() && exe.substr(exe.size() - kDeleted.size()) == kDeleted)
    exe.remove_suffix(kDeleted.size());
  // The command line is tried before the link. "systemd-resolve" with
  // "/usr/lib/systemd/systemd-resolved" gives "systemd-resolved". A candidate must be longer than
  // the kernel's name and begin with it, so an interpreter's path does not pass for a script's
  // name, and a name of exactly 15 characters gives "".
  for (const std::string_view candidate : {filePart(first), filePart(exe)})
    if (candidate.size() > comm.size() && candidate.substr(0, comm.size()) == comm)
      return std::string(candidate);
  return {};
}

}  // namespace winapi::proc
