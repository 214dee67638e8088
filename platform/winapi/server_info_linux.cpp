// This computer's server facts: the texts of /etc/machine-info and
// /proc/uptime read apart from their parsing, and the users of utmp.

#include <utmpx.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

#include "platform/winapi/server_info.h"

namespace winapi::linux_facts {

// Gathers facts about this Linux machine. The three parsers take text the caller has already read,
// so they open no files and can be run on sample strings; bad or absent input gives an empty
// string, a zero or untouched outputs rather than an error. The session walk is the exception: it
// reads the live utmp database under a lock of its own.
std::string prettyHostname(const std::string& machineInfo) {
  std::istringstream in(machineInfo);
  std::string line, found;
  while (std::getline(in, line)) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 16, "PRETTY_HOSTNAME=") != 0) continue;
    std::string value = line.substr(start + 16);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
    // Shell quoting: '...' keeps everything, "..." and bare words take \x.
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
      char c = value[i];
      if (quote == '\'') {
        if (c == '\'') quote = 0;
        else out += c;
      } else if (c == '\\' && i + 1 < value.size()) {
        out += value[++i];
      } else if (quote == '"') {
        if (c == '"') quote = 0;
        else out += c;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else {
        out += c;
      }
    }
    found = out;  // the last assignment wins, as in a shell
  }
  return found;
}

std::uint64_t uptimeMillis(const std::string& procUptime) {
  std::size_t i = 0;
  while (i < procUptime.size() && std::isspace(static_cast<unsigned char>(procUptime[i]))) ++i;
  std::uint64_t whole = 0, millis = 0;
  bool any = false;
  for (; i < procUptime.size() && std::isdigit(static_cast<unsigned char>(procUptime[i])); ++i) {
    // Checked before multiplying, so an absurdly long digit run gives 0 instead of overflowing.
    if (whole > 1'000'000'000'000ull) return 0;
    whole = whole * 10 + static_cast<std::uint64_t>(procUptime[i] - '0');
    any = true;
  }
  if (!any) return 0;
  if (i < procUptime.size() && procUptime[i] == '.') {
    // Digits weigh 100, 10, 1 and then 0, so "12345.67" gives 12345670 and figures past the third
    // decimal add nothing.
    std::uint64_t scale = 100;
    for (++i; i < procUptime.size() && std::isdigit(static_cast<unsigned char>(procUptime[i])); ++i) {
      millis += static_cast<std::uint64_t>(procUptime[i] - '0') * scale;
      scale /= 10;
    }
  }
  return whole * 1000 + millis;
}

void kernelVersion(const std::string& release, DWORD& major, DWORD& minor) {
  char* end = nullptr;
  unsigned long a = std::strtoul(release.c_str(), &end, 10);
  // With no leading digits both outputs keep the caller's values, so set defaults before calling.
  if (end == release.c_str()) return;
  major = static_cast<DWORD>(a);
  minor = 0;
  if (*end == '.') minor = static_cast<DWORD>(std::strtoul(end + 1, nullptr, 10));
}

std::vector<std::string> loggedOnUsers() {
  // The utmp walk keeps its position in the C library: one walker at a time.
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  std::vector<std::string> users;
  setutxent();
  while (const utmpx* u = getutxent()) {
    if (u->ut_type != USER_PROCESS) continue;
    // ut_user need not end in a NUL when the name fills the field, hence the bounded length.
    std::string name(u->ut_user, strnlen(u->ut_user, sizeof u->ut_user));
    if (!name.empty()) users.push_back(name);
  }
  endutxent();
  return users;
}

}  // namespace winapi::linux_facts
