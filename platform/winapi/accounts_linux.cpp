// This computer's users from passwd, as Windows accounts of this computer.
#include <pwd.h>

#include <vector>

#include "platform/winapi/accounts.h"
#include "platform/winapi/system_info.h"

namespace winapi::accounts {

std::string linuxDomainSid() {
  return "S-1-5-21-" + linux_facts::machineSidPart();
}

namespace {

constexpr std::uint32_t kFirstRid = 1000;

// Shifts the uid by 1000 to keep it clear of the low RIDs: root (uid 0) becomes 1000 and uid 1000
// becomes 2000. linuxBySid undoes the same shift, so both must change together.
AccountRecord recordOf(const struct passwd& pw) {
  std::uint32_t rid = kFirstRid + static_cast<std::uint32_t>(pw.pw_uid);
  return AccountRecord{*sid::fromText(linuxDomainSid() + "-" + std::to_string(rid)), pw.pw_name,
                       localComputerName(), SidTypeUser};
}

}  // namespace

std::optional<AccountRecord> linuxByName(std::string_view domain, std::string_view name) {
  // passwd users belong to this computer alone, so any other domain finds nothing. The user name
  // itself goes to getpwnam_r as typed.
  if (!domain.empty() && upperName(domain) != upperName(localComputerName())) return std::nullopt;
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::string key(name);
  // getpwnam_r returns 0 with found null when there is no such user, hence both tests. The strings
  // in pw point into buf, which must live until recordOf has copied them.
  if (getpwnam_r(key.c_str(), &pw, buf.data(), buf.size(), &found) != 0 || !found)
    return std::nullopt;
  return recordOf(pw);
}

std::optional<AccountRecord> linuxBySid(const SidBytes& s) {
  std::string text = sid::toText(s);
  // The closing dash makes the match end on a whole number, so a machine part ending in 12 does
  // not match one ending in 123.
  std::string prefix = linuxDomainSid() + "-";
  if (text.rfind(prefix, 0) != 0) return std::nullopt;
  std::string ridText = text.substr(prefix.size());
  // The domain SID must be followed by exactly one number. That also means stoull gets plain
  // digits.
  if (ridText.empty() || ridText.find('-') != std::string::npos) return std::nullopt;
  std::uint64_t rid = std::stoull(ridText);
  if (rid < kFirstRid) return std::nullopt;
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (getpwuid_r(static_cast<uid_t>(rid - kFirstRid), &pw, buf.data(), buf.size(), &found) != 0 ||
      !found)
    return std::nullopt;
  return recordOf(pw);
}

}  // namespace winapi::accounts
