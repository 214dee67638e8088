// The shares, sessions and open files of model hosts and of this computer,
// read from the model document.
#include <cctype>
#include <set>

#include "platform/runtime/paths.h"
#include "platform/winapi/local_shares.h"

namespace winapi::shares {
namespace {

std::string text(const Json& o, const char* key, const std::string& def = "") {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : def;
}

// Negative numbers wrap: -1 becomes 0xFFFFFFFF, the same value max_uses has by default. A fraction
// is cut off, so 2.9 reads as 2.
DWORD number(const Json& o, const char* key, DWORD def = 0) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number()) return def;
  if (it->is_number_unsigned()) return static_cast<DWORD>(it->get<std::uint64_t>());
  if (it->is_number_integer()) return static_cast<DWORD>(it->get<std::int64_t>());
  return static_cast<DWORD>(it->get<double>());
}

// Gives nullptr unless owner is an object and the key holds an array, so callers can loop over the
// result without further checks.
const Json* section(const Json* owner, const char* key) {
  if (!owner || !owner->is_object()) return nullptr;
  auto it = owner->find(key);
  return it != owner->end() && it->is_array() ? &*it : nullptr;
}

// Turns pairs of digits into bytes: "1F" gives 1 * 16 + 15 = 31. One bad pair empties the whole
// result, and a single digit left at the end is ignored.
std::string hexBytes(const std::string& hex) {
  std::string out;
  auto val = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    int a = val(hex[i]), b = val(hex[i + 1]);
    if (a < 0 || b < 0) return {};
    out += static_cast<char>(a * 16 + b);
  }
  return out;
}

// A share every Windows computer has (type: further bits beside STYPE_SPECIAL).
Share special(std::string name, std::string remark, std::string path, DWORD type = 0) {
  Share s;
  s.name = std::move(name);
  // The low byte keeps the kind of share beside the special bit: IPC$ gets 0x80000000 | 3 =
  // 0x80000003, a drive share 0x80000000.
  s.type = STYPE_SPECIAL | type;
  s.remark = std::move(remark);
  s.path = std::move(path);
  return s;
}

}  // namespace

// Built-in shares come first, then those of the document, in document order. The result holds
// copies and does not depend on the model afterwards.
std::vector<Share> sharesOf(const Model& model, const Host* host) {
  const Json* owner = host ? host->raw : model.local.raw;
  std::set<std::string> removed;
  if (const Json* r = section(owner, "removed_shares"))
    for (const Json& n : *r)
      if (n.is_string()) removed.insert(upperName(n.get<std::string>()));
  std::vector<Share> out;
  // Both built-in and listed shares pass through here, so "c$" in removed_shares hides C$ as well.
  // Two shares of the same name are both kept.
  auto add = [&](Share s) {
    if (!removed.count(upperName(s.name))) out.push_back(std::move(s));
  };
  if (host) {
    // The set sorts the letters and folds duplicates, and C is there even without disks. Disks
    // "d", "C" and "data" give C$ and D$, as longer keys are skipped.
    std::set<char> letters{'C'};
    if (owner && owner->contains("disks") && (*owner)["disks"].is_object())
      for (auto& [k, v] : (*owner)["disks"].items())
        if (k.size() == 1 && std::isalpha(static_cast<unsigned char>(k[0])))
          letters.insert(static_cast<char>(std::toupper(static_cast<unsigned char>(k[0]))));
    for (char l : letters)
      add(special(std::string(1, l) + "$", "Default share", std::string(1, l) + ":\\"));
    add(special("ADMIN$", "Remote Admin", "C:\\WINDOWS"));
  } else {
    // This computer takes its letters from the drive map, and ADMIN$ is added for model hosts
    // alone.
    for (auto& [l, folder] : rtl::driveMap())
      add(special(std::string(1, l) + "$", "Default share", std::string(1, l) + ":\\"));
  }
  add(special("IPC$", "Remote IPC", "", STYPE_IPC));
  if (const Json* list = section(owner, "shares")) {
    for (const Json& j : *list) {
      if (!j.is_object()) continue;
      Share s;
      s.name = text(j, "name");
      if (s.name.empty()) continue;
      s.type = number(j, "type", STYPE_DISKTREE);
      s.remark = text(j, "remark");
      s.path = text(j, "path");
      s.maxUses = number(j, "max_uses", 0xFFFFFFFF);
      s.currentUses = number(j, "current_uses");
      s.descriptor = hexBytes(text(j, "security_descriptor"));
      add(std::move(s));
    }
  }
  return out;
}

std::vector<Session> sessionsOf(const Model& model, const Host* host) {
  std::vector<Session> out;
  if (const Json* list = section(host ? host->raw : model.local.raw, "sessions"))
    for (const Json& j : *list) {
      if (!j.is_object()) continue;
      // The values are matched to the members of Session by position, so this order must follow
      // any change to the struct. Missing keys read as "" or 0.
      out.push_back(Session{text(j, "client"), text(j, "user"), text(j, "client_type"),
                            text(j, "transport"), number(j, "opens"), number(j, "time"),
                            number(j, "idle"), number(j, "flags")});
    }
  return out;
}

std::vector<OpenFile> filesOf(const Model& model, const Host* host) {
  std::vector<OpenFile> out;
  if (const Json* list = section(host ? host->raw : model.local.raw, "files"))
    for (const Json& j : *list) {
      if (!j.is_object()) continue;
      // Matched by position too, here with the numbers before the strings.
      out.push_back(OpenFile{number(j, "id"), number(j, "permissions"), number(j, "locks"),
                             text(j, "path"), text(j, "user")});
    }
  return out;
}

// The host pointer just tells a model host from this computer; the entry is looked up again by
// hostName, because edits go into doc and not into the model's own data.
Json* sectionOf(Json& doc, const Host* host, const std::string& hostName) {
  if (!host) {
    // A missing or malformed local entry is replaced by an empty object, so this computer has a
    // section to write to. Hosts are not created: an unknown one gives nullptr.
    if (!doc.contains("local") || !doc["local"].is_object()) doc["local"] = Json::object();
    return &doc["local"];
  }
  if (!doc.contains("hosts") || !doc["hosts"].is_array()) return nullptr;
  for (Json& h : doc["hosts"])
    if (h.is_object() && h.contains("name") && h["name"].is_string() &&
        upperName(h["name"].get<std::string>()) == upperName(hostName))
      return &h;
  return nullptr;
}

}  // namespace winapi::shares

namespace winapi {

// The caller must pass the share name already in upper case, since just the names from the list
// are folded here. When the answer is false, folder is unchanged.
bool localShareFolder(const std::string& upperShare, std::string& folder) {
  ModelPtr m = model::current();
  for (const shares::Share& s : shares::sharesOf(*m, nullptr)) {
    // The mask drops the special bit: C$ (0x80000000) counts as a disk share, while IPC$
    // (0x80000003) leaves 3 and is skipped.
    if (upperName(s.name) != upperShare || (s.type & 0xFF) != STYPE_DISKTREE) continue;
    // The first disk share of that name decides, even when it has no path or its path cannot be
    // mapped; a later one of the same name is not tried.
    if (s.path.empty()) return false;
    try {
      folder = rtl::mapWindowsPath(s.path);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  return false;
}

}  // namespace winapi
