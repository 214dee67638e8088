// The Linux facts behind this computer's name, user and machine id.
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/winapi/host_model.h"
#include "platform/winapi/system_info.h"

namespace winapi::linux_facts {

std::string hostLabel() {
  char buf[256] = {};
  // The last byte is held back and stays zero, so the name is terminated even if it was cut short.
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  std::string name(buf);
  // Without a dot, find gives npos and the whole name is kept.
  return upperName(name.substr(0, name.find('.')));
}

std::string loginName() {
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  // A user without an entry returns 0 with found null, hence both tests. The name lies in buf and
  // is copied into the returned string before buf goes.
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : "";
}

std::string machineSidPart() {
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(file);
    std::string id;
    // A missing, short or non-hex id moves on to the next file.
    if (!(in >> id) || id.size() < 24) continue;
    bool hex = true;
    for (std::size_t i = 0; i < 24; ++i)
      hex = hex && std::isxdigit(static_cast<unsigned char>(id[i]));
    if (!hex) continue;
    std::string out;
    for (int part = 0; part < 3; ++part) {
      // Eight hex digits fit 32 bits: 0000000a gives 10, ffffffff gives 4294967295.
      unsigned long n = std::stoul(id.substr(static_cast<std::size_t>(part) * 8, 8), nullptr, 16);
      out += (part ? "-" : "") + std::to_string(n);
    }
    return out;
  }
  return "0-0-0";
}

}  // namespace winapi::linux_facts
