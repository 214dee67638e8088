// The model file's text to a snapshot. Kept apart from the file handling so
// that it can be fuzzed alone.
#include <algorithm>
#include <cctype>

#include "platform/winapi/host_model.h"

namespace winapi {

namespace {

// Deeper documents are refused before parsing: nothing in the model nests
// this far, and the parser's and the writer's work stay bounded.
constexpr int kMaxDepth = 64;
// As in the registry itself; it also bounds the work of walking a tree.
constexpr std::size_t kMaxKeyDepth = 512;

// Thrown by the readers below and turned into a ParseError by modelFromJson, so that no reader has
// to pass an error back. path is the JSON pointer of the member at fault, such as "/hosts/0/name".
struct Bad {
  std::string path;
  std::string message;
};

// Escapes a key for use in a JSON pointer: "a/b~c" becomes "a~1b~0c". Going character by character
// keeps the "~" of a new escape from being escaped again.
std::string escapeKey(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

std::string at(const std::string& path, std::string_view key) {
  return path + "/" + escapeKey(key);
}
std::string at(const std::string& path, std::size_t index) {
  return path + "/" + std::to_string(index);
}

// The pointer leads into the document itself and copies nothing. A member whose value is null
// counts as present, so the typed readers refuse it instead of keeping the default.
const Json* member(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

void expectObject(const Json& j, const std::string& path) {
  if (!j.is_object()) throw Bad{path, "expected an object"};
}
void expectArray(const Json& j, const std::string& path) {
  if (!j.is_array()) throw Bad{path, "expected an array"};
}

// An absent member leaves out as it was, so the caller's initial value is the default. readBool
// and readDword work the same way; a member of the wrong type is an error, never a default.
void readString(const Json& object, const char* key, std::string& out, const std::string& path) {
  if (const Json* j = member(object, key)) {
    if (!j->is_string()) throw Bad{at(path, key), "expected a string"};
    out = j->get<std::string>();
  }
}

void readBool(const Json& object, const char* key, bool& out, const std::string& path) {
  if (const Json* j = member(object, key)) {
    if (!j->is_boolean()) throw Bad{at(path, key), "expected true or false"};
    out = j->get<bool>();
  }
}

void readDword(const Json& object, const char* key, DWORD& out, const std::string& path) {
  if (const Json* j = member(object, key)) {
    // The parser holds -1 as a signed number and 1.0 as a floating one, so both are refused here.
    // The kind is tested first because the range test reads the value as unsigned.
    if (!j->is_number_unsigned() || j->get<std::uint64_t>() > 0xFFFFFFFFu)
      throw Bad{at(path, key), "expected a number from 0 to 4294967295"};
    out = static_cast<DWORD>(j->get<std::uint64_t>());
  }
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Chooses the registry type from the kind of JSON value and stores the data as the raw bytes the
// registry would hold, terminators included. Numbers that are negative, fractional or above 32
// bits match no branch and are refused.
RegNode::Value regValue(const std::string& name, const Json& j, const std::string& path) {
  RegNode::Value v;
  v.name = name;
  if (j.is_string()) {
    v.type = reg::REG_SZ;
    v.data = j.get<std::string>();
    v.data.push_back('\0');
  } else if (j.is_number_unsigned() && j.get<std::uint64_t>() <= 0xFFFFFFFFu) {
    v.type = reg::REG_DWORD;
    auto n = static_cast<DWORD>(j.get<std::uint64_t>());
    // Lowest byte first: 258 (0x102) is stored as 02 01 00 00.
    for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  } else if (j.is_array()) {
    v.type = reg::REG_MULTI_SZ;
    for (std::size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_string()) throw Bad{at(path, i), "expected a string"};
      v.data += j[i].get<std::string>();
      v.data.push_back('\0');
    }
    // The extra NUL ends the list: ["a","b"] becomes a, NUL, b, NUL, NUL, and an empty list is a
    // single NUL.
    v.data.push_back('\0');
  } else if (j.is_object()) {
    // {"type": 3, "hex": "01ff"}: any type with any bytes.
    readDword(j, "type", v.type, path);
    std::string hex;
    readString(j, "hex", hex, path);
    // The loop below takes two digits at a time, so an odd length would make hex[i + 1] run past
    // the last digit.
    if (hex.size() % 2) throw Bad{at(path, "hex"), "expected an even number of hex digits"};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
      if (hi < 0 || lo < 0) throw Bad{at(path, "hex"), "expected hex digits"};
      // "01ff" gives 0 * 16 + 1 = 1 and then 15 * 16 + 15 = 255.
      v.data.push_back(static_cast<char>(hi * 16 + lo));
    }
  } else {
    throw Bad{path, "expected a string, a number, a list of strings or {\"type\", \"hex\"}"};
  }
  return v;
}

// Finds or adds a direct child. The new node goes in at the lower bound, which keeps the children
// sorted by upper-cased name; RegNode::child searches by halves and would miss keys without that
// order. A key met again in another case is the same node and keeps its first spelling.
RegNode* childFor(RegNode& node, const std::string& name) {
  std::string key = upperName(name);
  auto it = std::lower_bound(
      node.children.begin(), node.children.end(), key,
      [](const RegNode& n, const std::string& k) { return upperName(n.name) < k; });
  if (it != node.children.end() && upperName(it->name) == key) return &*it;
  it = node.children.insert(it, RegNode{});
  it->name = name;
  return &*it;
}

// {"Key\\Path": {"Value": data, ...}, ...}: parents are implied.
void readRegistry(const Json& object, RegNode& root, const std::string& path) {
  const Json* reg = member(object, "registry");
  if (!reg) return;
  std::string rpath = at(path, "registry");
  expectObject(*reg, rpath);
  for (auto it = reg->begin(); it != reg->end(); ++it) {
    std::string kpath = at(rpath, it.key());
    expectObject(it.value(), kpath);
    // The walk starts at the root for each path, so no node pointer is held while another path
    // inserts keys. An empty path puts its values on the root, and two paths that name the same
    // key add their values to one node.
    RegNode* node = &root;
    std::string_view rest = it.key();
    std::size_t depth = 0;
    while (!rest.empty()) {
      std::size_t cut = rest.find('\\');
      std::string part(rest.substr(0, cut));
      rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
      // Leading, doubled and trailing backslashes give empty parts, which are skipped and do not
      // count as levels.
      if (part.empty()) continue;
      if (part.size() > 255) throw Bad{kpath, "key name longer than 255 characters"};
      if (++depth > kMaxKeyDepth) throw Bad{kpath, "key path deeper than 512 levels"};
      node = childFor(*node, part);
    }
    for (auto v = it.value().begin(); v != it.value().end(); ++v) {
      RegNode::Value value = regValue(v.key(), v.value(), at(kpath, v.key()));
      // Value names are compared without case, though the JSON object may hold both "Path" and
      // "PATH". The one met later replaces the earlier one in its place, so a node has one value
      // for a name.
      auto same = std::find_if(node->values.begin(), node->values.end(), [&](const auto& x) {
        return upperName(x.name) == upperName(value.name);
      });
      if (same != node->values.end())
        *same = std::move(value);
      else
        node->values.push_back(std::move(value));
    }
  }
}

// Shared by the local computer and the hosts; path tells which of them an error belongs to. No
// list gives no accounts, while one faulty entry refuses the whole model.
std::vector<Account> readAccounts(const Json& object, const std::string& path) {
  std::vector<Account> accounts;
  const Json* list = member(object, "accounts");
  if (!list) return accounts;
  std::string apath = at(path, "accounts");
  expectArray(*list, apath);
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Json& a = (*list)[i];
    std::string p = at(apath, i);
    expectObject(a, p);
    Account account;
    readString(a, "name", account.name, p);
    if (account.name.empty()) throw Bad{at(p, "name"), "an account needs a name"};
    readString(a, "password", account.password, p);
    readString(a, "sid", account.sid, p);
    readBool(a, "admin", account.admin, p);
    readBool(a, "group", account.group, p);
    accounts.push_back(std::move(account));
  }
  return accounts;
}

void readLocal(const Json& doc, LocalFacts& local) {
  const Json* j = member(doc, "local");
  if (!j) return;
  const std::string path = "/local";
  expectObject(*j, path);
  // Points into the model's own document, so it holds just as long as that document is neither
  // moved nor changed.
  local.raw = j;
  readString(*j, "name", local.name, path);
  readString(*j, "domain", local.domain, path);
  readString(*j, "user", local.user, path);
  readBool(*j, "admin", local.admin, path);
  readString(*j, "domain_sid", local.domainSid, path);
  readBool(*j, "allow_shutdown", local.allowShutdown, path);
  readBool(*j, "allow_service_control", local.allowServiceControl, path);
  if (const Json* os = member(*j, "os")) {
    expectObject(*os, at(path, "os"));
    readDword(*os, "platform", local.platform, at(path, "os"));
    readDword(*os, "major", local.major, at(path, "os"));
    readDword(*os, "minor", local.minor, at(path, "os"));
  }
  if (const Json* b = member(*j, "backends")) {
    std::string bpath = at(path, "backends");
    expectObject(*b, bpath);
    for (auto it = b->begin(); it != b->end(); ++it) {
      // The kind is tested before the text is compared. The facility name is not checked: it is
      // kept as written, case included, and usesModel looks it up in that same form.
      if (!it.value().is_string() ||
          (it.value() != "linux" && it.value() != "model" && it.value() != "systemd"))
        throw Bad{at(bpath, it.key()), "expected \"linux\", \"model\" or \"systemd\""};
      local.backends[it.key()] = it.value().get<std::string>();
    }
  }
  if (const Json* p = member(*j, "privileges")) {
    std::string ppath = at(path, "privileges");
    expectObject(*p, ppath);
    // Set even when the object is empty, so a model that lists no privileges differs from one that
    // says nothing about them.
    local.privileges.emplace();
    for (auto it = p->begin(); it != p->end(); ++it) {
      if (!it.value().is_boolean())
        throw Bad{at(ppath, it.key()), "expected true (enabled) or false"};
      (*local.privileges)[it.key()] = it.value().get<bool>();
    }
  }
  local.accounts = readAccounts(*j, path);
  readRegistry(*j, local.registry, path);
  if (const Json* c = member(*j, "connections")) {
    std::string cpath = at(path, "connections");
    expectArray(*c, cpath);
    for (std::size_t i = 0; i < c->size(); ++i) {
      std::string p = at(cpath, i);
      expectObject((*c)[i], p);
      RememberedConnection rc;
      readString((*c)[i], "remote", rc.remote, p);
      readString((*c)[i], "local", rc.local, p);
      readString((*c)[i], "user", rc.user, p);
      local.connections.push_back(std::move(rc));
    }
  }
}

// Reads the domains into the model. The providers are merely checked to be a list here, and their
// entries are not looked at.
void readNetwork(const Json& doc, Model& m) {
  const Json* net = member(doc, "network");
  if (!net) return;
  expectObject(*net, "/network");
  if (const Json* ps = member(*net, "providers")) expectArray(*ps, "/network/providers");
  const Json* ds = member(*net, "domains");
  if (!ds) return;
  expectArray(*ds, "/network/domains");
  for (std::size_t i = 0; i < ds->size(); ++i) {
    std::string p = at("/network/domains", i);
    expectObject((*ds)[i], p);
    Domain d;
    readString((*ds)[i], "name", d.name, p);
    readString((*ds)[i], "provider", d.provider, p);
    readString((*ds)[i], "comment", d.comment, p);
    readString((*ds)[i], "pdc", d.pdc, p);
    if (const Json* es = member((*ds)[i], "entries")) {
      const std::string ep = p + "/entries";
      expectArray(*es, ep);
      for (std::size_t k = 0; k < es->size(); ++k) {
        const std::string q = at(ep, k);
        expectObject((*es)[k], q);
        Domain::Entry e;
        readString((*es)[k], "name", e.name, q);
        readDword((*es)[k], "display_type", e.displayType, q);
        d.entries.push_back(std::move(e));
      }
    }
    if (d.name.empty()) throw Bad{at(p, "name"), "a domain needs a name"};
    m.domains.push_back(std::move(d));
  }
}

// An absent member means "none". Any other word is refused, so a misspelt level cannot pass for a
// lower or higher one.
Trust readTrust(const Json& object, const std::string& path) {
  std::string text = "none";
  readString(object, "trust_current_user", text, path);
  if (text == "none") return Trust::None;
  if (text == "user") return Trust::User;
  if (text == "admin") return Trust::Admin;
  throw Bad{at(path, "trust_current_user"), "expected \"none\", \"user\" or \"admin\""};
}

void readHosts(const Json& doc, Model& m) {
  const Json* hs = member(doc, "hosts");
  if (!hs) return;
  expectArray(*hs, "/hosts");
  m.hosts.reserve(hs->size());
  for (std::size_t i = 0; i < hs->size(); ++i) {
    const Json& j = (*hs)[i];
    std::string p = at("/hosts", i);
    expectObject(j, p);
    Host h;
    // Refers to the entry in the document, not to the local Host, so it stays right when h is
    // moved into the list.
    h.raw = &j;
    readString(j, "name", h.name, p);
    while (h.name.size() >= 2 && h.name[0] == '\\' && h.name[1] == '\\') h.name.erase(0, 2);
    // Tested after the leading backslash pairs are gone: "\\HOST" is kept as "HOST", and a name
    // made of one pair alone is empty and refused.
    if (h.name.empty()) throw Bad{at(p, "name"), "a host needs a name"};
    if (h.name.size() > 255) throw Bad{at(p, "name"), "name longer than 255 characters"};
    readString(j, "domain", h.domain, p);
    readBool(j, "reachable", h.reachable, p);
    readBool(j, "null_session", h.nullSession, p);
    readString(j, "domain_sid", h.domainSid, p);
    h.trustCurrentUser = readTrust(j, p);
    readBool(j, "server", h.server, p);
    readBool(j, "remote_registry", h.remoteRegistry, p);
    readBool(j, "eventlog", h.eventLog, p);
    readBool(j, "messenger", h.messenger, p);
    h.accounts = readAccounts(j, p);
    if (const Json* shares = member(j, "shares")) {
      std::string sp = at(p, "shares");
      expectArray(*shares, sp);
      for (std::size_t k = 0; k < shares->size(); ++k) {
        expectObject((*shares)[k], at(sp, k));
        std::string name;
        readString((*shares)[k], "name", name, at(sp, k));
        // One name is added for each entry, even an empty one, so the indexes match those of the
        // JSON list.
        h.shares.push_back(name);
      }
    }
    readRegistry(j, h.registry, p);
    // The size before push_back is the index this host is about to get, so the two statements must
    // stay in this order.
    m.hostIndex.emplace(upperName(h.name), m.hosts.size());  // the first of a name wins
    m.hosts.push_back(std::move(h));
  }
}

// Counts open brackets outside strings, without building anything: {"a":[1]} gives 2, while
// brackets inside a string count for nothing. It does not check that brackets match; that is left
// to the parser.
int maxDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

// Changes a to z alone and leaves other bytes as they are, whatever the locale. Sorting, searching
// and the host index all compare names in this form, so a change here has to suit all of them.
std::string upperName(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Looks for a direct child by halves, relying on the order childFor keeps. A path with backslashes
// is not split here; the caller has to go down level by level.
const RegNode* RegNode::child(std::string_view n) const {
  std::string key = upperName(n);
  auto it = std::lower_bound(
      children.begin(), children.end(), key,
      [](const RegNode& c, const std::string& k) { return upperName(c.name) < k; });
  return it != children.end() && upperName(it->name) == key ? &*it : nullptr;
}

// Values keep the order in which they were read, not a sorted one, hence the plain scan.
const RegNode::Value* RegNode::value(std::string_view n) const {
  std::string key = upperName(n);
  for (const Value& v : values)
    if (upperName(v.name) == key) return &v;
  return nullptr;
}

// A facility's own entry goes before "*": with "*" set to "model" and "eventlog" to "linux",
// eventlog gives false and the others true. With neither entry the answer is false.
bool LocalFacts::usesModel(std::string_view facility) const {
  auto it = backends.find(std::string(facility));
  if (it == backends.end()) it = backends.find("*");
  return it != backends.end() && it->second == "model";
}

const Host* Model::findHost(std::string_view name) const {
  auto it = hostIndex.find(upperName(name));
  return it == hostIndex.end() ? nullptr : &hosts[it->second];
}

// Names may repeat in the list, and the first one is found, as with hosts.
const Domain* Model::findDomain(std::string_view name) const {
  std::string key = upperName(name);
  for (const Domain& d : domains)
    if (upperName(d.name) == key) return &d;
  return nullptr;
}

std::shared_ptr<Model> modelFromJson(Json doc, ParseError* error) {
  auto m = std::make_shared<Model>();
  // The document has to be in its final place before reading starts, because the raw pointers of
  // the local facts and the hosts are taken from it.
  m->doc = std::move(doc);
  try {
    expectObject(m->doc, "");
    readLocal(m->doc, m->local);
    readNetwork(m->doc, *m);
    readHosts(m->doc, *m);
    // Only the kind is checked, so that a later user can rely on a list.
    if (const Json* journal = member(m->doc, "journal")) expectArray(*journal, "/journal");
  } catch (const Bad& bad) {
    if (error) *error = ParseError{bad.path, bad.message};
    return nullptr;
  } catch (const std::exception& e) {
    // Errors of the JSON library and the like carry no pointer, so the path stays empty.
    if (error) *error = ParseError{"", e.what()};
    return nullptr;
  }
  return m;
}

std::shared_ptr<Model> parseModel(std::string_view text, ParseError* error) {
  // Done before parsing, so that the nesting of the text cannot drive the parser's work. A depth
  // of 64 still passes.
  if (maxDepth(text) > kMaxDepth) {
    if (error)
      *error = ParseError{"", "nested deeper than " + std::to_string(kMaxDepth) + " levels"};
    return nullptr;
  }
  Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) {
    // Parse again with exceptions for the position of the fault.
    try {
      Json again = Json::parse(text.begin(), text.end());
      (void)again;
    } catch (const Json::parse_error& e) {
      if (error) *error = ParseError{"", e.what()};
      return nullptr;
    } catch (...) {
    }
    // Reached when the second parse gives no parse_error to report.
    if (error) *error = ParseError{"", "not JSON"};
    return nullptr;
  }
  return modelFromJson(std::move(doc), error);
}

}  // namespace winapi
