/*
 * Browses the network as a tree of root, providers, domains, servers and shares, built from the
 * model and this computer's own data. locateResource maps a caller's record to a Place in that
 * tree; childrenOf lists what lies below it and resourceParent what lies above. openEnum stores
 * the whole filtered list behind a handle, and enumResource then hands it out piece by piece, so
 * later model changes do not show in an open enumeration. Results leave through bytesOf and
 * writeRecords, which must agree on the buffer layout. The connection figures and provider
 * information are separate queries on the same data.
 */
#include "platform/winapi/browse.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/winapi/access.h"
#include "platform/winapi/handles.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/local_shares.h"
#include "platform/winapi/system_info.h"
#include "platform/winapi/wide_text.h"
#include "platform/winapi/wnet.h"

namespace winapi {
namespace {

// Owns the texts that a NETRESOURCEA merely points to. An empty string here becomes a null pointer
// in the caller's record.
struct Resource {
  DWORD scope = RESOURCE_GLOBALNET;
  DWORD type = RESOURCETYPE_ANY;
  DWORD display = RESOURCEDISPLAYTYPE_GENERIC;
  DWORD usage = RESOURCEUSAGE_CONTAINER;
  std::string local, remote, comment, provider;
};

// items is fixed once the handle exists; next is the index of the first item not yet delivered.
// The mutex keeps two threads sharing a handle from delivering the same items twice.
struct Enumeration {
  std::mutex mutex;
  std::vector<Resource> items;
  std::size_t next = 0;
};

struct Provider {
  std::string name;
  DWORD type = 0x00020000;  // the LAN Manager network
  DWORD version = 1;
};

// A missing key and a value of another type both read as empty, so a malformed model entry is not
// an error.
std::string textOf(const Json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Falls back to def unless the value is an integer. The cast keeps the low 32 bits, so -1 becomes
// 0xFFFFFFFF.
DWORD numberOf(const Json& o, const char* key, DWORD def) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number_integer()) return def;
  return static_cast<DWORD>(it->get<std::int64_t>());
}

// An entry may be a bare name or an object. A bare name takes the default type and version, and
// entries without a name are dropped. The order counts, because firstProvider takes the front one
// as the default.
std::vector<Provider> providersOf(const Model& m) {
  std::vector<Provider> out;
  auto net = m.doc.find("network");
  if (net == m.doc.end() || !net->is_object()) return out;
  auto list = net->find("providers");
  if (list == net->end() || !list->is_array()) return out;
  for (const Json& p : *list) {
    Provider one;
    if (p.is_string()) {
      one.name = p.get<std::string>();
    } else if (p.is_object()) {
      one.name = textOf(p, "name");
      one.type = numberOf(p, "type", one.type);
      one.version = numberOf(p, "version", one.version);
    }
    if (!one.name.empty()) out.push_back(one);
  }
  return out;
}

// The result points into list, so callers must keep the vector in a variable while they use it.
const Provider* findProvider(const std::vector<Provider>& list, std::string_view name) {
  for (const Provider& p : list)
    if (upperName(p.name) == upperName(name)) return &p;
  return nullptr;
}

std::string firstProvider(const Model& m) {
  auto list = providersOf(m);
  return list.empty() ? kWindowsNetworkProvider : list.front().name;
}

// A domain without a provider of its own, and a group that is no model domain at all, belongs to
// the first provider.
std::string providerOfDomain(const Model& m, std::string_view domain) {
  const Domain* d = m.findDomain(domain);
  return d && !d->provider.empty() ? d->provider : firstProvider(m);
}

std::string commentOf(const Json* raw) { return raw && raw->is_object() ? textOf(*raw, "comment") : ""; }

// The group a machine is listed in.
std::string groupOf(const std::string& domain) { return domain.empty() ? kWorkgroup : domain; }

// The domains (and the workgroup) a provider lists, in model order.
std::vector<Resource> domainsOf(const Model& m, const std::string& provider) {
  // The first spelling of a name is kept. Model domains go in first, so their spelling wins over
  // the one a host uses, and domains known only through a host or this computer are still listed.
  std::vector<std::string> names;
  auto add = [&](const std::string& name) {
    if (name.empty()) return;
    for (const std::string& n : names)
      if (upperName(n) == upperName(name)) return;
    names.push_back(name);
  };
  for (const Domain& d : m.domains) add(d.name);
  for (const Host& h : m.hosts) add(groupOf(h.domain));
  add(groupOf(m.local.domain));
  std::vector<Resource> out;
  for (const std::string& n : names) {
    std::string p = providerOfDomain(m, n);
    // Each group is listed under exactly one provider, the one providerOfDomain picks.
    if (upperName(p) != upperName(provider)) continue;
    const Domain* d = m.findDomain(n);
    out.push_back(Resource{RESOURCE_GLOBALNET, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_DOMAIN,
                           RESOURCEUSAGE_CONTAINER, "", n, d ? d->comment : "", p});
  }
  return out;
}

// Accepts the same names domainsOf can list, whichever provider they belong to, so a name taken
// from an enumeration can be opened in turn.
bool knownGroup(const Model& m, std::string_view name) {
  if (m.findDomain(name)) return true;
  if (upperName(groupOf(m.local.domain)) == upperName(name)) return true;
  for (const Host& h : m.hosts)
    if (upperName(groupOf(h.domain)) == upperName(name)) return true;
  return false;
}

std::vector<Resource> serversOf(const Model& m, const std::string& group) {
  std::vector<Resource> out;
  std::string provider = providerOfDomain(m, group);
  std::string self = localComputerName(m);
  auto server = [&](const std::string& name, const Json* raw) {
    return Resource{RESOURCE_GLOBALNET, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER,
                    RESOURCEUSAGE_CONTAINER, "", "\\\\" + name, commentOf(raw), provider};
  };
  // This computer is added on its own, as it is not one of the model's hosts. A model host with
  // the same name is skipped below, since resolveTarget would lead that name here anyway.
  if (upperName(groupOf(m.local.domain)) == upperName(group)) out.push_back(server(self, nullptr));
  for (const Host& h : m.hosts)
    if (h.reachable && upperName(groupOf(h.domain)) == upperName(group) &&
        upperName(h.name) != upperName(self))
      out.push_back(server(h.name, h.raw));
  // Extra entries of the domain keep their name as written, with no backslashes added, and bring
  // their own display type.
  if (const Domain* d = m.findDomain(group))
    for (const Domain::Entry& e : d->entries)
      out.push_back(Resource{RESOURCE_GLOBALNET, RESOURCETYPE_ANY, e.displayType,
                             RESOURCEUSAGE_CONTAINER, "", e.name, "", provider});
  // Sorted without regard to case, so the position of this computer or an extra entry does not
  // show how the list was put together.
  std::sort(out.begin(), out.end(), [](const Resource& a, const Resource& b) {
    return upperName(a.remote) < upperName(b.remote);
  });
  return out;
}

enum class Kind { Root, Provider, Domain, Server, Share };

// target is filled for Server and Share only; for the other kinds it stays a default Target and
// must not be read as this computer.
struct Place {
  Kind kind = Kind::Root;
  std::string name;      // provider or domain name, server name as the model writes it
  std::string provider;  // the provider it belongs to
  Target target;         // a server's or share's machine
};

// What a resource names in the tree.
DWORD locateResource(const ModelPtr& m, const NETRESOURCEA* r, Place& out) {
  std::string remote(r ? byteView(r->lpRemoteName) : "");
  std::string provider(r ? byteView(r->lpProvider) : "");
  // With no remote name the provider name is looked up instead, and with neither the record means
  // the root, as a null record does.
  if (remote.empty()) {
    if (provider.empty()) {
      out.kind = Kind::Root;
      return ERROR_SUCCESS;
    }
    remote = provider;
  }
  if (remote.rfind("\\\\", 0) == 0) {
    std::string rest = remote.substr(2);
    std::size_t cut = rest.find('\\');
    // When there is no further backslash, cut is npos and substr takes the whole rest.
    std::string server = rest.substr(0, cut);
    if (server.empty()) return ERROR_BAD_NET_NAME;
    if (DWORD rc = resolveTarget("\\\\" + server, Family::WNet, out.target)) return rc;
    out.name = out.target.name;
    out.provider = providerOfDomain(
        *m, groupOf(out.target.local() ? m->local.domain : out.target.host->domain));
    // "\\SRV" and "\\SRV\" are the server: in the second, cut is 3 and 3 + 1 equals the length of
    // "SRV\". "\\SRV\DATA" is a share. Whether that share exists is not checked here.
    out.kind = cut == std::string::npos || cut + 1 == rest.size() ? Kind::Server : Kind::Share;
    return ERROR_SUCCESS;
  }
  auto providers = providersOf(*m);
  const Provider* p = findProvider(providers, remote);
  bool group = knownGroup(*m, remote);
  // A name can be both a provider and a domain. The domain wins unless the record says it is a
  // network, which is how records from the root listing are marked.
  if (p && (!group || (r && r->dwDisplayType == RESOURCEDISPLAYTYPE_NETWORK))) {
    out.kind = Kind::Provider;
    out.name = out.provider = p->name;
    return ERROR_SUCCESS;
  }
  if (group) {
    out.kind = Kind::Domain;
    const Domain* d = m->findDomain(remote);
    out.name = d ? d->name : remote;
    out.provider = providerOfDomain(*m, remote);
    return ERROR_SUCCESS;
  }
  return ERROR_BAD_NET_NAME;
}

DWORD sharesOfServer(const Place& place, std::vector<Resource>& out) {
  // Without its Server service a machine is not browsed at all.
  if (!place.target.local() && !place.target.host->server) return ERROR_BAD_NETPATH;
  Target t;
  // locateResource resolved the machine without asking who the caller is, so it is opened again
  // here at user level. A caller with no identity on the host gets the access code instead of a
  // list.
  if (DWORD rc = openTarget("\\\\" + place.name, Family::Net, Level::User, t)) return rc;
  for (const shares::Share& s : shares::sharesOf(*t.model, t.host)) {
    // The low byte of type is the kind of share and the higher bits are flags. Only plain disk
    // shares are listed: printers and IPC$ fail the first test, administrative shares the second,
    // and a name such as "DATA$" is hidden by its last character.
    if ((s.type & 0xFF) != STYPE_DISKTREE || (s.type & STYPE_SPECIAL) || s.name.empty() ||
        s.name.back() == '$')
      continue;
    out.push_back(Resource{RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE,
                           RESOURCEUSAGE_CONNECTABLE, "", "\\\\" + place.name + "\\" + s.name,
                           s.remark, place.provider});
  }
  return ERROR_SUCCESS;
}

DWORD childrenOf(const NETRESOURCEA* r, std::vector<Resource>& out) {
  ModelPtr m = model::current();
  Place place;
  if (DWORD rc = locateResource(m, r, place)) return rc;
  // Each kind lists the next level down. A share is the bottom of the tree, so it ends in
  // ERROR_NOT_CONTAINER.
  switch (place.kind) {
    case Kind::Root:
      for (const Provider& p : providersOf(*m))
        out.push_back(Resource{RESOURCE_GLOBALNET, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_NETWORK,
                               RESOURCEUSAGE_CONTAINER, "", p.name, "", p.name});
      return ERROR_SUCCESS;
    case Kind::Provider: out = domainsOf(*m, place.name); return ERROR_SUCCESS;
    case Kind::Domain: out = serversOf(*m, place.name); return ERROR_SUCCESS;
    case Kind::Server: return sharesOfServer(place, out);
    case Kind::Share: break;
  }
  return ERROR_NOT_CONTAINER;
}

// Connected entries come from the live connections, remembered ones from the model's list for this
// computer. Neither records a provider, so all of them show the first one.
std::vector<Resource> connectedResources(DWORD scope) {
  std::vector<Resource> out;
  ModelPtr m = model::current();
  std::string provider = firstProvider(*m);
  if (scope == RESOURCE_CONNECTED) {
    for (const wnet::Connection& c : wnet::connections())
      out.push_back(Resource{RESOURCE_CONNECTED,
                             c.share == "IPC$" ? RESOURCETYPE_ANY : RESOURCETYPE_DISK,
                             RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE, c.local,
                             c.remote, "", provider});
  } else {
    for (const RememberedConnection& c : m->local.connections)
      out.push_back(Resource{RESOURCE_REMEMBERED, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE,
                             RESOURCEUSAGE_CONNECTABLE, upperName(c.local), c.remote, "",
                             provider});
  }
  return out;
}

// Must count exactly what writeRecords writes: the fixed record plus each non-empty text with its
// terminator. "\\SRV" with provider "LAN" and no comment adds 6 + 4 = 10 bytes to the record size.
std::size_t bytesOf(const Resource& r) {
  std::size_t n = sizeof(NETRESOURCEA);
  for (const std::string* t : {&r.local, &r.remote, &r.comment, &r.provider})
    if (!t->empty()) n += t->size() + 1;
  return n;
}

// Writes items [0, n) as records followed by their texts.
void writeRecords(const Resource* items, std::size_t n, void* buffer) {
  auto* records = static_cast<NETRESOURCEA*>(buffer);
  // The texts start behind all n records, so n must be final before anything is written. The
  // buffer's size is not checked here; callers add up bytesOf first.
  char* texts = static_cast<char*>(buffer) + n * sizeof(NETRESOURCEA);
  // The returned pointers lead into the caller's own buffer, so the records stop being valid when
  // that buffer is moved or freed.
  auto put = [&](const std::string& t) -> char* {
    if (t.empty()) return nullptr;
    char* at = texts;
    std::memcpy(at, t.c_str(), t.size() + 1);
    texts += t.size() + 1;
    return at;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Resource& r = items[i];
    NETRESOURCEA rec{};
    rec.dwScope = r.scope;
    rec.dwType = r.type;
    rec.dwDisplayType = r.display;
    rec.dwUsage = r.usage;
    rec.lpLocalName = put(r.local);
    rec.lpRemoteName = put(r.remote);
    rec.lpComment = put(r.comment);
    rec.lpProvider = put(r.provider);
    std::memcpy(&records[i], &rec, sizeof rec);
  }
}

DWORD openEnum(DWORD scope, DWORD type, DWORD usage, const NETRESOURCEA* resource,
               HANDLE_ENUM* handle) {
  // The handle is cleared before anything can fail, so after an error the caller holds null and
  // not an old value.
  if (!handle) return ERROR_INVALID_PARAMETER;
  *handle = nullptr;
  auto e = std::make_shared<Enumeration>();
  // resource is used for the global network only; for the two connection scopes it is ignored.
  if (scope == RESOURCE_CONNECTED || scope == RESOURCE_REMEMBERED) {
    e->items = connectedResources(scope);
  } else if (scope == RESOURCE_GLOBALNET) {
    if (DWORD rc = childrenOf(resource, e->items)) return rc;
  } else {
    return ERROR_INVALID_PARAMETER;
  }
  // Other usage bits are dropped. If neither of these two is set, items are not filtered by usage.
  DWORD wanted = usage & (RESOURCEUSAGE_CONNECTABLE | RESOURCEUSAGE_CONTAINER);
  std::erase_if(e->items, [&](const Resource& r) {
    bool leaf = !(r.usage & RESOURCEUSAGE_CONTAINER);
    // The type filter spares containers: a search for disks must still show the domains and
    // servers through which the disk shares are reached. Among the connections it drops IPC$,
    // whose type is RESOURCETYPE_ANY.
    if (type != RESOURCETYPE_ANY && leaf && r.type != type) return true;
    return scope == RESOURCE_GLOBALNET && wanted && !(r.usage & wanted);
  });
  *handle = reinterpret_cast<HANDLE_ENUM>(handles::add(HandleKind::NetEnum, e));
  return ERROR_SUCCESS;
}

// count is the most items wanted on entry and the number delivered on return. As it is unsigned,
// 0xFFFFFFFF asks for as many as fit.
DWORD enumResource(HANDLE_ENUM handle, DWORD* count, void* buffer, DWORD* bufferSize) {
  // A null buffer is allowed with size 0, which lets a caller ask how much room the next item
  // needs.
  if (!count || !bufferSize || (!buffer && *bufferSize)) return ERROR_INVALID_PARAMETER;
  auto e = handles::get<Enumeration>(reinterpret_cast<std::uintptr_t>(handle), HandleKind::NetEnum);
  if (!e) return ERROR_INVALID_HANDLE;
  std::lock_guard guard(e->mutex);
  DWORD wanted = *count;
  *count = 0;
  // An empty list ends here on the first call, so opening an enumeration with no items is not
  // itself an error.
  if (e->next >= e->items.size()) return ERROR_NO_MORE_ITEMS;
  std::size_t used = 0, n = 0;
  // Takes whole items while they fit. With a 200-byte buffer and items of 80, 90 and 70 bytes, the
  // first two make 170, the third would make 240, so n is 2 and the third waits for the next call.
  while (e->next + n < e->items.size() && n < wanted) {
    std::size_t size = bytesOf(e->items[e->next + n]);
    if (used + size > *bufferSize) break;
    used += size;
    ++n;
  }
  // Not even one item fits. The size needed for the next one is reported and next is not moved, so
  // the caller can retry with a larger buffer without losing it.
  if (n == 0) {
    if (wanted == 0) return ERROR_SUCCESS;
    *bufferSize = static_cast<DWORD>(bytesOf(e->items[e->next]));
    return ERROR_MORE_DATA;
  }
  writeRecords(&e->items[e->next], n, buffer);
  e->next += n;
  *count = static_cast<DWORD>(n);
  return ERROR_SUCCESS;
}

// Answers with a single record one level up. locateResource must succeed first, so a server that
// is unknown or unreachable gives its error instead of a parent.
DWORD resourceParent(const NETRESOURCEA* resource, void* buffer, DWORD* bufferSize) {
  if (!resource || !bufferSize || (!buffer && *bufferSize)) return ERROR_INVALID_PARAMETER;
  ModelPtr m = model::current();
  Place place;
  if (DWORD rc = locateResource(m, resource, place)) return rc;
  Resource parent;
  switch (place.kind) {
    case Kind::Root: return ERROR_BAD_NET_NAME;
    case Kind::Provider:
      // The root has no name, so all four text pointers of its record come out null.
      parent.display = RESOURCEDISPLAYTYPE_ROOT;
      break;
    case Kind::Domain:
      parent.display = RESOURCEDISPLAYTYPE_NETWORK;
      // The parent of a domain is its provider, which is named in both the remote and the provider
      // field, as in the root listing.
      parent.remote = parent.provider = place.provider;
      break;
    case Kind::Server: {
      // A machine without a domain belongs to the workgroup, just as in serversOf, so going up
      // from a listed server leads back to the group it was listed in.
      std::string group =
          groupOf(place.target.local() ? m->local.domain : place.target.host->domain);
      const Domain* d = m->findDomain(group);
      parent.display = RESOURCEDISPLAYTYPE_DOMAIN;
      parent.remote = d ? d->name : group;
      parent.comment = d ? d->comment : "";
      parent.provider = place.provider;
      break;
    }
    case Kind::Share:
      parent.display = RESOURCEDISPLAYTYPE_SERVER;
      // A deeper path such as "\\SRV\DATA\docs" also counts as a share, so its parent is the
      // server "\\SRV" and not "\\SRV\DATA".
      parent.remote = "\\\\" + place.name;
      parent.comment = commentOf(place.target.local() ? nullptr : place.target.host->raw);
      parent.provider = place.provider;
      break;
  }
  std::size_t size = bytesOf(parent);
  if (size > *bufferSize) {
    *bufferSize = static_cast<DWORD>(size);
    return ERROR_MORE_DATA;
  }
  writeRecords(&parent, 1, buffer);
  return ERROR_SUCCESS;
}

DWORD connectionPerformance(const NETRESOURCEA* resource, NETCONNECTINFOSTRUCT* info) {
  // The size must match exactly here, while networkInformation also accepts a larger structure.
  if (!resource || !info || info->cbStructure != sizeof(NETCONNECTINFOSTRUCT))
    return ERROR_INVALID_PARAMETER;
  std::string local = upperName(byteView(resource->lpLocalName));
  std::string remote = upperName(byteView(resource->lpRemoteName));
  if (!local.empty() && !wnet::isDeviceName(local)) return ERROR_BAD_DEVICE;
  for (const wnet::Connection& c : wnet::connections()) {
    // A device name takes precedence: when one is given, the remote name is not compared.
    bool match = !local.empty() ? c.local == local : upperName(c.remote) == remote;
    // With both names empty nothing may match, so the call ends in ERROR_NOT_CONNECTED.
    if (!match || (local.empty() && remote.empty())) continue;
    NETCONNECTINFOSTRUCT out{sizeof(NETCONNECTINFOSTRUCT), 0, 10000000, 0, 65536};  // 1 Gbit/s
    if (!c.host.empty()) {
      Target t;
      // The host is resolved again because it may have become unreachable since the connection was
      // made; its error is then returned instead of figures.
      if (DWORD rc = resolveTarget("\\\\" + c.host, Family::WNet, t)) return rc;
      // Default for a remote host: a tenth of the speed above, which makes 100 Mbit/s, and a delay
      // of 1 instead of 0.
      out = NETCONNECTINFOSTRUCT{sizeof(NETCONNECTINFOSTRUCT), 0, 1000000, 1, 65536};
      if (const Json* raw = t.host->raw; raw && raw->is_object()) {
        // The model can override the figures one by one. A key that is missing or not an integer
        // keeps the default.
        auto link = raw->find("link");
        if (link != raw->end() && link->is_object()) {
          out.dwSpeed = numberOf(*link, "speed", out.dwSpeed);
          out.dwDelay = numberOf(*link, "delay", out.dwDelay);
          out.dwFlags = numberOf(*link, "flags", out.dwFlags);
          out.dwOptDataSize = numberOf(*link, "opt_data_size", out.dwOptDataSize);
        }
      }
    }
    *info = out;
    return ERROR_SUCCESS;
  }
  return ERROR_NOT_CONNECTED;
}

DWORD networkInformation(const char* provider, NETINFOSTRUCT* info) {
  if (!provider || !info || info->cbStructure < sizeof(NETINFOSTRUCT))
    return ERROR_INVALID_PARAMETER;
  auto providers = providersOf(*model::current());
  const Provider* p = findProvider(providers, byteView(provider));
  if (!p) return ERROR_BAD_PROVIDER;
  // Saved because the reset on the next line clears it. The caller's own value is put back, even
  // when it is larger than the structure known here.
  DWORD size = info->cbStructure;
  *info = NETINFOSTRUCT{};
  info->cbStructure = size;
  info->dwProviderVersion = p->version;
  info->dwStatus = ERROR_SUCCESS;
  // The network type is the upper half of the provider's type: the default 0x00020000 gives 2.
  info->wNetType = static_cast<WORD>(p->type >> 16);
  return ERROR_SUCCESS;
}

}  // namespace

DWORD WNetOpenEnumA(DWORD scope, DWORD type, DWORD usage, const NETRESOURCEA* resource,
                    HANDLE_ENUM* handle) {
  return withLastError(openEnum(scope, type, usage, resource, handle));
}

DWORD WNetEnumResourceA(HANDLE_ENUM handle, DWORD* count, void* buffer, DWORD* bufferSize) {
  return withLastError(enumResource(handle, count, buffer, bufferSize));
}

DWORD WNetCloseEnum(HANDLE_ENUM handle) {
  // The kind is passed along so that a handle of another sort is not closed by this call.
  bool removed = handles::remove(reinterpret_cast<std::uintptr_t>(handle), HandleKind::NetEnum);
  return withLastError(removed ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
}

DWORD WNetGetResourceParentA(const NETRESOURCEA* resource, void* buffer, DWORD* bufferSize) {
  return withLastError(resourceParent(resource, buffer, bufferSize));
}

DWORD WNetGetNetworkInformationA(const char* provider, NETINFOSTRUCT* info) {
  return withLastError(networkInformation(provider, info));
}

DWORD MultinetGetConnectionPerformanceA(const NETRESOURCEA* resource,
                                        NETCONNECTINFOSTRUCT* info) {
  return withLastError(connectionPerformance(resource, info));
}

}  // namespace winapi
