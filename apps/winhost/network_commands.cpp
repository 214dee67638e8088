// The tool's share, disk, browsing and message commands.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "apps/winhost/winhost_commands.h"
#include "platform/runtime/paths.h"
#include "platform/winapi/access.h"
#include "platform/winapi/browse.h"
#include "platform/winapi/disks.h"
#include "platform/winapi/host_model.h"
#include "platform/winapi/net_message.h"
#include "platform/winapi/netapi.h"
#include "platform/winapi/shares.h"
#include "platform/winapi/system_info.h"
#include "platform/winapi/wide_text.h"

namespace winhost {
namespace {

using namespace winapi;

// Gives the name without leading backslashes, so callers can add them again without doubling:
// "\\SRV1" and "SRV1" both give "SRV1".
std::string bare(const std::string& target) {
  return target.rfind("\\\\", 0) == 0 ? target.substr(2) : target;
}

// "", "." and this computer's name are this computer.
bool isLocal(const std::string& target) {
  std::string name = bare(target);
  return name.empty() || name == "." || upperName(name) == upperName(localComputerName());
}

// Connects to a remote share, on a drive letter if local is given and without one otherwise.
// Without credentials both pointers are null, which asks for the current user's own.
DWORD connectAs(const std::string& remote, const Credentials& as, const char* local = nullptr) {
  NETRESOURCEA r{};
  // The structure wants writable strings, so these copies must live until the call returns.
  std::string rem = remote, loc = local ? local : "";
  r.dwType = RESOURCETYPE_ANY;
  r.lpRemoteName = rem.data();
  r.lpLocalName = loc.empty() ? nullptr : loc.data();
  return WNetAddConnection2A(&r, as.given ? as.password.c_str() : nullptr,
                             as.given ? as.user.c_str() : nullptr, 0);
}

const char* shareTypeText(DWORD type) {
  // Has to come before the next test: the IPC$ share carries the special flag as well and would be
  // shown as "special".
  if (type == (STYPE_SPECIAL | STYPE_IPC)) return "ipc";
  if (type & STYPE_SPECIAL) return "special";
  // The kind is in the low byte, and the flags above it are dropped. A temporary disk share,
  // 0x40000000, gives 0 and is shown as "disk".
  switch (type & 0xFF) {
    case STYPE_DISKTREE: return "disk";
    case 1: return "print";
    case 2: return "device";
    case STYPE_IPC: return "ipc";
  }
  return "other";
}

DWORD shares(const std::string& target, std::ostream& out) {
  std::u16string server = toWide(isLocal(target) ? "" : "\\\\" + bare(target));
  LPBYTE buffer = nullptr;
  DWORD read = 0, total = 0;
  // The preferred length asks for the whole list at once, so one call is enough and no resume
  // handle is passed.
  DWORD rc = NetShareEnum(server.data(), 1, &buffer, MAX_PREFERRED_LENGTH, &read, &total, nullptr);
  if (rc) return rc;
  auto* info = reinterpret_cast<SHARE_INFO_1*>(buffer);
  for (DWORD i = 0; i < read; ++i) {
    std::string remark = fromWide(wideView(info[i].shi1_remark));
    out << fromWide(wideView(info[i].shi1_netname)) << "  " << shareTypeText(info[i].shi1_type)
        << (remark.empty() ? "" : "  " + remark) << "\n";
  }
  // The names and remarks lie in this buffer, so it is freed only after the last line is written.
  NetApiBufferFree(buffer);
  return ERROR_SUCCESS;
}

bool parseBytes(const std::string& text, std::uint64_t& value) {
  // Nineteen digits are at most 9999999999999999999, which still fits in 64 bits, so the
  // conversion below cannot overflow. Signs and blanks are refused, because every character must
  // be a digit.
  if (text.empty() || !std::all_of(text.begin(), text.end(), ::isdigit) || text.size() > 19)
    return false;
  value = std::stoull(text);
  return true;
}

// The host's disk figures in the model.
DWORD setDisk(const std::string& host, char letter, const std::uint64_t* total,
              const std::uint64_t* free) {
  bool found = false;
  DWORD rc = model::update([&](Json& doc) {
    auto hosts = doc.find("hosts");
    if (hosts == doc.end() || !hosts->is_array()) return false;
    for (Json& h : *hosts) {
      if (!h.is_object() || !h.contains("name") || !h["name"].is_string() ||
          upperName(h["name"].get<std::string>()) != upperName(host))
        continue;
      // Indexing creates the disk table and the letter's entry if they are absent, so a drive can
      // be added this way. An entry that is not an object is replaced by an empty one.
      Json& disk = h["disks"][std::string(1, letter)];
      if (!disk.is_object()) disk = Json::object();
      // A null pointer means the figure was not given, and the stored one stays.
      if (total) disk["total"] = *total;
      if (free) disk["free"] = *free;
      found = true;
    }
    return found;
  });
  if (rc) return rc;
  // The update can go through without meeting the host, so that case gets its own code.
  return found ? ERROR_SUCCESS : ERROR_BAD_NETPATH;
}

// A letter neither mapped here nor connected, from Z: down.
std::string spareLetter() {
  auto map = rtl::driveMap();
  // Stops at D, so A, B and C are never offered.
  for (char l = 'Z'; l >= 'D'; --l) {
    std::string root = std::string(1, l) + ":\\";
    // A letter must pass both tests: no drive answers at its root, and the program's own drive map
    // does not hold it.
    if (GetDriveTypeA(root.c_str()) == DRIVE_NO_ROOT_DIR && !map.count(l))
      return std::string(1, l) + ":";
  }
  return "";
}

DWORD disk(const std::vector<std::string>& args, const Credentials& as, std::ostream& out) {
  // Only the first character counts, so "c", "C:" and "c:\" all mean drive C. The cast is needed
  // because isalpha is undefined for negative char values.
  if (args.size() < 3 || args[2].empty() || !std::isalpha(static_cast<unsigned char>(args[2][0])))
    return ERROR_INVALID_PARAMETER;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(args[2][0])));
  std::uint64_t total = 0, free = 0;
  bool haveTotal = false, haveFree = false;
  // Options come in pairs of name and value. A name without a value is refused, and so is a value
  // that parseBytes does not accept, through the last branch.
  for (std::size_t i = 3; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return ERROR_INVALID_PARAMETER;
    if (args[i] == "--total" && parseBytes(args[i + 1], total))
      haveTotal = true;
    else if (args[i] == "--free" && parseBytes(args[i + 1], free))
      haveFree = true;
    else
      return ERROR_INVALID_PARAMETER;
  }
  disks::Volume v;
  if (isLocal(args[1])) {
    if (haveTotal || haveFree) return ERROR_INVALID_PARAMETER;  // this computer's disks are real
    if (DWORD rc = disks::query(std::string(1, letter) + ":\\", v)) return rc;
  } else {
    std::string host = bare(args[1]);
    if (haveTotal || haveFree) {
      // New figures are stored before the drive is read, so a command that sets them goes on to
      // the same query as one that only asks.
      if (DWORD rc = setDisk(host, letter, haveTotal ? &total : nullptr, haveFree ? &free : nullptr))
        return rc;
    }
    // Read as the Disk check does: a spare letter on the drive's admin share.
    std::string device = spareLetter();
    if (device.empty()) return ERROR_ALREADY_ASSIGNED;
    // For host SRV1 and drive C this is "\\SRV1\C$".
    std::string remote = "\\\\" + host + "\\" + std::string(1, letter) + "$";
    if (DWORD rc = connectAs(remote, as, device.c_str())) return rc;
    DWORD rc = disks::query(device + "\\", v);
    // Disconnects before rc is tested, so the borrowed letter is given back after a failed query
    // too. TRUE closes the connection even if something on it is still open.
    WNetCancelConnection2A(device.c_str(), 0, TRUE);
    if (rc) return rc;
  }
  out << "total " << v.total << "\nfree " << v.free << "\n";
  return ERROR_SUCCESS;
}

const char* displayText(DWORD display) {
  switch (display) {
    case RESOURCEDISPLAYTYPE_DOMAIN: return "domain";
    case RESOURCEDISPLAYTYPE_SERVER: return "server";
    case RESOURCEDISPLAYTYPE_SHARE: return "share";
    case RESOURCEDISPLAYTYPE_NETWORK: return "network";
  }
  return "generic";
}

// Lists what lies below a network name, or the top of the network if no name is given.
DWORD browse(const std::vector<std::string>& args, const Credentials& as, std::ostream& out) {
  if (args.size() > 2) return ERROR_INVALID_PARAMETER;
  std::string name = args.size() == 2 ? args[1] : "";
  if (as.given && name.rfind("\\\\", 0) == 0) {
    // Credentials are for a server, so the share part is cut off: "\\SRV1\data" connects to
    // "\\SRV1\IPC$". Without a further backslash, find gives npos and the whole name is kept.
    std::string server = "\\\\" + bare(name).substr(0, bare(name).find('\\'));
    if (DWORD rc = connectAs(server + "\\IPC$", as)) return rc;
  }
  NETRESOURCEA r{};
  r.lpRemoteName = name.data();
  HANDLE_ENUM handle = nullptr;
  // An empty name passes a null resource, which starts at the root of the network.
  if (DWORD rc = WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, name.empty() ? nullptr : &r,
                               &handle))
    return rc;
  std::vector<char> buffer(16384);
  DWORD rc;
  for (;;) {
    // The count asks for as many entries as fit. Both values are overwritten by the call, so they
    // are set anew in each round.
    DWORD count = 0xFFFFFFFF, size = static_cast<DWORD>(buffer.size());
    rc = WNetEnumResourceA(handle, &count, buffer.data(), &size);
    // Not even one entry fitted, and size now tells the room needed. The buffer grows and the same
    // entry is asked for again.
    if (rc == ERROR_MORE_DATA && count == 0 && size > buffer.size()) {
      buffer.resize(size);
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    // The records' strings lie in the same buffer, so they are printed before the next call
    // overwrites it.
    auto* records = reinterpret_cast<NETRESOURCEA*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      std::string comment(byteView(records[i].lpComment));
      out << byteView(records[i].lpRemoteName) << "  " << displayText(records[i].dwDisplayType)
          << (comment.empty() ? "" : "  " + comment) << "\n";
    }
  }
  WNetCloseEnum(handle);
  // Running out of entries is the normal end. Any other code also leaves the loop, and is returned
  // once the handle is closed.
  return rc == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : rc;
}

DWORD send(const std::vector<std::string>& args, const Credentials& as, std::ostream& out) {
  if (args.size() != 4) return ERROR_INVALID_PARAMETER;
  bool local = isLocal(args[1]);
  if (as.given && !local)
    if (DWORD rc = connectAs("\\\\" + bare(args[1]) + "\\IPC$", as)) return rc;
  std::u16string server = toWide(local ? "" : "\\\\" + bare(args[1])), to = toWide(args[2]),
                 text = toWide(args[3]);
  // The length is in bytes and includes the closing zero: "Hi" has (2 + 1) * 2 = 6.
  DWORD rc = NetMessageBufferSend(local ? nullptr : server.c_str(), to.c_str(), nullptr,
                                  reinterpret_cast<LPBYTE>(text.data()),
                                  static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  if (rc) return rc;
  out << "sent to " << args[2] << "\n";
  return ERROR_SUCCESS;
}

DWORD inbox(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 2) return ERROR_INVALID_PARAMETER;
  ModelPtr m = model::current();
  // The messages are read from the model: this computer's own section, or that of the named host.
  // An unknown host is an error, while a known one without an inbox simply prints nothing.
  const Json* owner = m->local.raw;
  if (!isLocal(args[1])) {
    const Host* h = m->findHost(bare(args[1]));
    if (!h) return ERROR_BAD_NETPATH;
    owner = h->raw;
  }
  if (!owner || !owner->is_object()) return ERROR_SUCCESS;
  auto box = owner->find("inbox");
  if (box == owner->end() || !box->is_array()) return ERROR_SUCCESS;
  // A field that is absent or not a string gives empty text, so an incomplete message is still
  // listed.
  auto text = [](const Json& e, const char* key) {
    auto it = e.find(key);
    return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  for (const Json& e : *box)
    if (e.is_object())
      out << text(e, "time") << " " << text(e, "from") << " -> " << text(e, "to") << ": "
          << text(e, "text") << "\n";
  return ERROR_SUCCESS;
}

}  // namespace

// Returns false if the command is not one of these, leaving rc untouched so that the caller can
// try elsewhere. args must hold at least the command word.
bool runNetworkCommand(const std::vector<std::string>& args, const Credentials& as,
                       std::ostream& out, winapi::DWORD& rc) {
  const std::string& command = args[0];
  if (command == "shares") {
    if (args.size() != 2) rc = ERROR_INVALID_PARAMETER;
    else if (as.given && !isLocal(args[1]))
      rc = connectAs("\\\\" + bare(args[1]) + "\\IPC$", as);
    else
      rc = ERROR_SUCCESS;
    // Runs only if the count was right and any connection succeeded. With a wrong count, args[1]
    // may not exist.
    if (rc == ERROR_SUCCESS) rc = shares(args[1], out);
  } else if (command == "disk") {
    rc = disk(args, as, out);
  } else if (command == "browse") {
    rc = browse(args, as, out);
  } else if (command == "send") {
    rc = send(args, as, out);
  } else if (command == "inbox") {
    rc = inbox(args, out);
  } else {
    return false;
  }
  return true;
}

}  // namespace winhost
