// This computer's registry: platform/registry's hives, with the Windows keys
// this computer has facts for laid over them, read-only.
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "platform/registry/registry.h"
#include "platform/winapi/registry_api.h"
#include "platform/winapi/registry_view.h"

namespace winapi::registry {
namespace {

// Answers for this computer's registry by laying a tree of computed facts over the stored hives. A
// fact is a key path, a value name and a function that yields the text; the built-in ones are set
// up with the shared list, and addLocalFact appends more under its mutex. For each
// HKEY_LOCAL_MACHINE lookup linuxView has factTree build a fresh tree, reads the key from it with
// treeView and from the hives with hiveView, and merges the two with the facts on top.
struct Fact {
  std::vector<std::string> path;
  std::string value;
  std::function<std::optional<std::string>()> read;
};

std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t cut = path.find('\\', start);
    std::string part =
        path.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    // Empty parts are dropped, so leading, doubled and trailing backslashes do not matter: "A\\B\"
    // gives A and B.
    if (!part.empty()) parts.push_back(part);
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  return parts;
}

std::string fullHostName() {
  char buf[256] = {};
  // The last byte of the zeroed buffer is kept out of the call, so the name ends in a zero even if
  // it fills the rest. A failure gives an empty name.
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

struct Facts {
  std::mutex mutex;
  std::vector<Fact> list;
  Facts() {
    const std::string tcpip = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
    list.push_back({splitPath(tcpip), "Hostname", [] {
                      // The part before the first dot: "pc.example.org" gives "pc", and a name
                      // without a dot is taken whole.
                      std::string n = fullHostName();
                      return std::optional<std::string>(n.substr(0, n.find('.')));
                    }});
    list.push_back({splitPath(tcpip), "Domain", [] {
                      std::string n = fullHostName();
                      // The rest after that dot, "example.org" for the same name; without a dot
                      // the value exists but is empty.
                      std::size_t dot = n.find('.');
                      return std::optional<std::string>(
                          dot == std::string::npos ? "" : n.substr(dot + 1));
                    }});
    // The drive map's C: is the root of this computer's files.
    list.push_back({splitPath("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"), "SystemRoot",
                    [] { return std::optional<std::string>("C:\\"); }});
  }
};

Facts& facts() {
  // Built on first use, so addLocalFact may be called while other static objects are still being
  // set up.
  static Facts f;
  return f;
}

// The view of the facts as a tree, built now (values read now).
RegNode factTree() {
  RegNode root;
  Facts& f = facts();
  // The lock is held while the read functions run, so a read function must not call addLocalFact
  // or ask for this view: the mutex is not recursive.
  std::lock_guard guard(f.mutex);
  for (const Fact& fact : f.list) {
    RegNode* node = &root;
    for (const std::string& part : fact.path) {
      auto it = std::find_if(node->children.begin(), node->children.end(), [&](const RegNode& c) {
        return upperName(c.name) == upperName(part);
      });
      if (it == node->children.end()) {
        RegNode child;
        child.name = part;
        // Children are inserted in upper-cased order because treeView copies them as they stand
        // and linuxView searches the result by halves.
        auto at = std::lower_bound(
            node->children.begin(), node->children.end(), upperName(part),
            [](const RegNode& c, const std::string& k) { return upperName(c.name) < k; });
        it = node->children.insert(at, std::move(child));
      }
      node = &*it;
    }
    std::optional<std::string> text = fact.read();
    // The key's nodes were made before the read, so a fact without a value still leaves its key
    // visible.
    if (!text) continue;
    std::string data = *text;
    data.push_back('\0');
    node->values.push_back(RegNode::Value{fact.value, reg::REG_SZ, std::move(data)});
  }
  return root;
}

LONG hiveView(HKEY root, const std::vector<std::string>& path, KeyView& view) {
  std::string joined;
  for (const std::string& p : path) joined += (joined.empty() ? "" : "\\") + p;
  reg::HKEY key = nullptr;
  LONG rc = reg::RegOpenKeyEx(root, joined.c_str(), 0, reg::KEY_READ, &key);
  if (rc != reg::ERROR_SUCCESS) return rc;
  std::vector<char> name(16384);
  for (reg::DWORD i = 0;; ++i) {
    // The call replaces size with the length of the name, so the full capacity must be given again
    // on each turn.
    reg::DWORD size = static_cast<reg::DWORD>(name.size());
    rc = reg::RegEnumKeyEx(key, i, name.data(), &size, nullptr, nullptr, nullptr, nullptr);
    if (rc != reg::ERROR_SUCCESS) break;
    view.subkeys.emplace_back(name.data(), size);
  }
  for (reg::DWORD i = 0;; ++i) {
    reg::DWORD nameSize = static_cast<reg::DWORD>(name.size()), type = 0, dataSize = 0;
    // No data buffer is passed here: this call yields the name, type and data size, and the query
    // below fetches the data into a string of that size.
    rc = reg::RegEnumValue(key, i, name.data(), &nameSize, nullptr, &type, nullptr, &dataSize);
    if (rc != reg::ERROR_SUCCESS) break;
    std::string valueName(name.data(), nameSize);
    std::string data(dataSize, '\0');
    reg::RegQueryValueEx(key, valueName.c_str(), nullptr, &type,
                         reinterpret_cast<reg::BYTE*>(data.data()), &dataSize);
    data.resize(dataSize);
    view.values.push_back(RegNode::Value{valueName, type, std::move(data)});
  }
  reg::RegCloseKey(key);
  return 0;
}

}  // namespace

void addLocalFact(const std::string& keyPath, const std::string& valueName,
                  std::function<std::optional<std::string>()> read) {
  Facts& f = facts();
  std::lock_guard guard(f.mutex);
  f.list.push_back(Fact{splitPath(keyPath), valueName, std::move(read)});
}

LONG linuxView(HKEY root, const std::vector<std::string>& path, KeyView& view) {
  KeyView overlay, real;
  LONG overlayRc = static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  // Facts exist only under HKEY_LOCAL_MACHINE; for other roots the overlay stays "not found" and
  // the hives alone decide.
  if (root == reg::HKEY_LOCAL_MACHINE) overlayRc = treeView(factTree(), path, overlay);
  LONG realRc = hiveView(root, path, real);
  // A hive error other than "not found" reaches the caller only if the facts do not have the key;
  // otherwise the key is shown from the facts.
  if (realRc != 0 && realRc != static_cast<LONG>(ERROR_FILE_NOT_FOUND) && overlayRc != 0)
    return realRc;
  if (overlayRc != 0 && realRc != 0) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  // The facts go in first, so their spelling of a sub-key and their values win over those of the
  // hives.
  view = std::move(overlay);
  for (std::string& s : real.subkeys) {
    auto at = std::lower_bound(
        view.subkeys.begin(), view.subkeys.end(), upperName(s),
        [](const std::string& a, const std::string& k) { return upperName(a) < k; });
    if (at == view.subkeys.end() || upperName(*at) != upperName(s))
      view.subkeys.insert(at, std::move(s));
  }
  for (RegNode::Value& v : real.values) {
    bool shadowed = std::any_of(
        view.values.begin(), view.values.end(),
        [&](const RegNode::Value& o) { return upperName(o.name) == upperName(v.name); });
    if (!shadowed) view.values.push_back(std::move(v));
  }
  return 0;
}

}  // namespace winapi::registry
