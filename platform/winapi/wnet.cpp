/*
 * Keeps the process's table of network connections and answers the WNet calls from it. Adding
 * parses the remote name, resolves the host in the model, settles an identity and then enters the
 * connection in the table; cancelling and user queries search the same table. Functions that read
 * or change it take its mutex and call restoreLocked first, so remembered connections are there
 * before the first lookup. Changes to the remembered list go to the model before the table is
 * touched. Extended errors are kept apart, per thread.
 */
#include "platform/winapi/wnet.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/runtime/log.h"
#include "platform/winapi/journal.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/local_shares.h"
#include "platform/winapi/system_info.h"
#include "platform/winapi/wide_text.h"

namespace winapi {
namespace {

// The password sits beside the Connection, not in it, so connections() can hand out copies without
// it. It is empty for a restored entry.
struct ConnectionEntry {
  wnet::Connection c;
  std::string password;
};

struct ConnectionTable {
  std::mutex mutex;
  // Set once the remembered connections have been loaded; guarded by the mutex like entries.
  bool restored = false;
  std::vector<ConnectionEntry> entries;
};

ConnectionTable& table() {
  static ConnectionTable t;
  return t;
}

struct ExtendedError {
  DWORD code = 0;
  std::string description;
  std::string provider;
};
// Per thread, so WNetGetLastErrorA sees just what setExtendedError stored on the calling thread.
thread_local ExtendedError extendedError;

struct RemoteName {
  std::string host;
  std::string share;
};

// Splits "\\srv\docs" into srv and docs. Trailing backslashes are dropped, while "\\srv", an empty
// host or a deeper path such as "\\srv\docs\sub" gives nullopt.
std::optional<RemoteName> parseRemote(std::string_view remote) {
  if (remote.size() < 2 || remote[0] != '\\' || remote[1] != '\\') return std::nullopt;
  remote.remove_prefix(2);
  std::size_t cut = remote.find('\\');
  if (cut == std::string_view::npos || cut == 0) return std::nullopt;
  RemoteName r{std::string(remote.substr(0, cut)), std::string(remote.substr(cut + 1))};
  while (!r.share.empty() && r.share.back() == '\\') r.share.pop_back();
  if (r.share.empty() || r.share.find('\\') != std::string::npos) return std::nullopt;
  return r;
}

// Expects an upper-case name. IPC$ ends in '$' too but is kept out, since it needs no
// administrator.
bool isAdminShare(const std::string& upperShare) {
  return upperShare != "IPC$" && !upperShare.empty() && upperShare.back() == '$';
}

// A share the host lists (as NetShareEnum gives it): a drive share the
// host does not list, or one removed, cannot be connected.
bool shareExists(const Model& model, const Host& host, const std::string& upperShare) {
  // IPC$ is accepted without being looked up among the listed shares.
  if (upperShare == "IPC$") return true;
  for (const shares::Share& s : shares::sharesOf(model, &host))
    if (upperName(s.name) == upperShare) return true;
  return false;
}

// Remembered connections are made again at the first use of the table in a
// process; the password is not kept, so the account only has to exist.
void restoreLocked(ConnectionTable& t) {
  if (t.restored) return;
  // Set before the loop, so an entry that can't be restored is warned about once and not tried
  // again at each use. The caller holds the mutex.
  t.restored = true;
  ModelPtr m = model::current();
  for (const RememberedConnection& rc : m->local.connections) {
    std::optional<RemoteName> r = parseRemote(rc.remote);
    const Host* host = r ? m->findHost(r->host) : nullptr;
    if (!host) {
      rtl::log::warning("remembered connection " + rc.remote + " not restored: unknown host");
      continue;
    }
    ConnectionEntry e;
    e.c.remote = rc.remote;
    e.c.local = upperName(rc.local);
    e.c.host = host->name;
    e.c.share = upperName(r->share);
    e.c.user = rc.user;
    e.c.remembered = true;
    std::string domain;
    // An entry saved without a user comes back as an anonymous session.
    if (rc.user.empty()) {
      e.c.identity = Identity{"", Level::User, true};
    } else if (const Account* a = findAccount(*m, *host, rc.user, &domain)) {
      e.c.identity =
          Identity{domain + "\\" + a->name, a->admin ? Level::Admin : Level::User, false};
    } else {
      rtl::log::warning("remembered connection " + rc.remote + " not restored: unknown account " +
                        rc.user);
      continue;
    }
    t.entries.push_back(std::move(e));
  }
}

// Removes the saved entries with the same remote and local names, ignoring case, and with add set
// appends the new one. Saving the same connection twice therefore leaves one entry.
DWORD rememberChange(const std::string& remote, const std::string& local, const std::string& user,
                     bool add) {
  return model::update([&](Json& doc) {
    Json& list = doc["local"]["connections"];
    if (!list.is_array()) list = Json::array();
    for (auto it = list.begin(); it != list.end();) {
      // The type checks come first, so the text is read only from an object whose "remote" really
      // is a string.
      bool same = it->is_object() && it->contains("remote") && (*it)["remote"].is_string() &&
                  upperName((*it)["remote"].get<std::string>()) == upperName(remote) &&
                  upperName(it->value("local", std::string())) == upperName(local);
      // erase returns the next element, so the iterator must not be advanced as well.
      it = same ? list.erase(it) : it + 1;
    }
    if (add) list.push_back(Json{{"remote", remote}, {"local", local}, {"user", user}});
    return true;
  });
}

// Lengths include the terminator: "bob" needs 4. A null buffer or a short length stores the size
// needed and gives ERROR_MORE_DATA; on success *length is left as it was.
DWORD copyNameOut(const std::string& text, char* buffer, DWORD* length) {
  if (!length) return ERROR_INVALID_PARAMETER;
  if (!buffer || *length < text.size() + 1) {
    *length = static_cast<DWORD>(text.size() + 1);
    return ERROR_MORE_DATA;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return ERROR_SUCCESS;
}

// This process's connection to the host ("" for this computer), if any.
std::optional<ConnectionEntry> sessionWith(const std::string& host) {
  ConnectionTable& t = table();
  std::lock_guard guard(t.mutex);
  restoreLocked(t);
  std::optional<ConnectionEntry> session;
  // The last match wins. Restored entries come first in the table, so one made in this process,
  // which has its password, is preferred. The result is a copy because the lock ends with this
  // function.
  for (const ConnectionEntry& e : t.entries)
    if (upperName(e.c.host) == upperName(host)) session = e;
  return session;
}

}  // namespace

// Name checks and authentication run before the table is locked for the entry. sessionWith takes
// the same non-recursive mutex, so it has to be called before that lock.
static DWORD addConnection(const NETRESOURCEA* resource, const char* password, const char* user,
                           DWORD flags) {
  if (!resource) return ERROR_INVALID_PARAMETER;
  std::string remote(byteView(resource->lpRemoteName));
  std::string local = upperName(byteView(resource->lpLocalName));
  std::optional<RemoteName> r = parseRemote(remote);
  if (!r) return ERROR_BAD_NET_NAME;
  if (r->host.size() > kMaxNameLength || r->share.size() > kMaxNameLength)
    return ERROR_INVALID_NAME;
  std::string share = upperName(r->share);
  // A local name must be a drive such as "Z:", and IPC$ can't be given a drive at all.
  if (!local.empty() && (!wnet::isDeviceName(local) || share == "IPC$")) return ERROR_BAD_DEVICE;

  Target target;
  if (DWORD rc = resolveTarget("\\\\" + r->host, Family::WNet, target); rc != ERROR_SUCCESS)
    return rc;
  const ModelPtr& m = target.model;
  Identity identity;
  std::string typedUser = user ? user : "";
  std::string typedPassword = password ? password : "";
  // Without credentials the session this process already has with the
  // machine applies, this computer's as any server's.
  std::optional<ConnectionEntry> session;
  // Both pointers must be null. An empty user text is not null: with an empty password it asks for
  // a null session below.
  if (!user && !password) session = sessionWith(target.local() ? std::string() : target.host->name);
  if (target.local()) {
    identity = localIdentity();
    // Takes over the session's user and password, so the credential check below finds them equal
    // and reports no conflict.
    if (session) {
      typedUser = session->c.user;
      typedPassword = session->password;
    }
  } else {
    const Host& host = *target.host;
    if (!host.server) return ERROR_BAD_NETPATH;  // no Server service, no shares
    if (session) {
      identity = session->c.identity;
      typedUser = session->c.user;
      typedPassword = session->password;
    } else if (!user && !password) {
      // With no credentials and no session, the host's trust in the current user decides both
      // whether to let it in and at which level.
      if (host.trustCurrentUser == Trust::None) return ERROR_LOGON_FAILURE;
      identity = localIdentity();
      identity.level = host.trustCurrentUser == Trust::Admin ? Level::Admin : Level::User;
      typedUser = identity.name;
    } else if (user && !*user && typedPassword.empty()) {
      // Empty user and empty password: an anonymous session, for hosts that permit it.
      if (!host.nullSession) return ERROR_ACCESS_DENIED;
      identity = Identity{"", Level::User, true};
    } else if (DWORD rc = authenticate(*m, host, typedUser, typedPassword, identity);
               rc != ERROR_SUCCESS) {
      return rc;
    }
    // IPC$ is open to any identity that got this far. Other shares refuse anonymous ones, and
    // names ending in '$' need the administrator level.
    if (share != "IPC$") {
      if (!shareExists(*m, host, share)) return ERROR_BAD_NET_NAME;
      if (identity.anonymous || (isAdminShare(share) && identity.level != Level::Admin))
        return ERROR_ACCESS_DENIED;
    }
  }

  ConnectionTable& t = table();
  std::unique_lock guard(t.mutex);
  restoreLocked(t);
  // One set of credentials per host: while connected to a server as one user, asking for another
  // share there as a second user gives ERROR_SESSION_CREDENTIAL_CONFLICT.
  for (const ConnectionEntry& e : t.entries) {
    if (upperName(e.c.host) != upperName(target.local() ? std::string() : target.name)) continue;
    if (upperName(e.c.user) != upperName(typedUser) || e.password != typedPassword) {
      // A restored entry has no password to compare, so a matching user is enough for it.
      if (!(e.c.remembered && upperName(e.c.user) == upperName(typedUser)))
        return ERROR_SESSION_CREDENTIAL_CONFLICT;
    }
  }
  for (const ConnectionEntry& e : t.entries) {
    // The same connection again: it is there already.
    if (upperName(e.c.remote) == upperName(remote) && e.c.local == local) return ERROR_SUCCESS;
    // The drive is in use for a different remote name; the same pair has already returned success
    // above.
    if (!local.empty() && e.c.local == local) return ERROR_ALREADY_ASSIGNED;
  }
  if (flags & CONNECT_UPDATE_PROFILE) {
    // Saved before the entry is added, so a failed write leaves the table unchanged.
    if (DWORD rc = rememberChange(remote, local, typedUser, true); rc != ERROR_SUCCESS) return rc;
  }
  ConnectionEntry e;
  e.c.remote = remote;
  e.c.local = local;
  e.c.host = target.local() ? std::string() : target.name;
  e.c.share = share;
  e.c.user = typedUser;
  e.c.identity = identity;
  e.c.remembered = flags & CONNECT_UPDATE_PROFILE;
  e.password = typedPassword;
  t.entries.push_back(std::move(e));
  // Unlocked before the journal is written, so other threads needn't wait for it.
  guard.unlock();
  Journal::append("connect", target.name, identity.anonymous ? "(null session)" : identity.name,
                  local.empty() ? remote : remote + " as " + local);
  return ERROR_SUCCESS;
}

static DWORD cancelConnection(const char* name, DWORD flags, BOOL /*force*/) {
  // Local names are stored in upper case, so the upper-case key can be compared with them
  // directly.
  std::string key = upperName(byteView(name));
  if (key.empty()) return ERROR_NOT_CONNECTED;
  ConnectionTable& t = table();
  std::unique_lock guard(t.mutex);
  restoreLocked(t);
  for (auto it = t.entries.begin(); it != t.entries.end(); ++it) {
    // A drive name is matched against local names, any other text against remote names. The first
    // match is the one cancelled.
    bool match = wnet::isDeviceName(key) ? it->c.local == key : upperName(it->c.remote) == key;
    if (!match) continue;
    // Copied because erase destroys the entry, while the journal still needs its names.
    wnet::Connection c = it->c;
    if (flags & CONNECT_UPDATE_PROFILE || c.remembered) {
      // The model is changed first, so a failed write keeps the connection. Without the flag the
      // saved entry stays, and a later process restores the connection.
      if (flags & CONNECT_UPDATE_PROFILE)
        if (DWORD rc = rememberChange(c.remote, c.local, c.user, false); rc != ERROR_SUCCESS)
          return rc;
    }
    t.entries.erase(it);
    guard.unlock();
    Journal::append("disconnect", c.host.empty() ? localComputerName() : c.host,
                    c.identity.anonymous ? "(null session)" : c.identity.name,
                    c.local.empty() ? c.remote : c.remote + " as " + c.local);
    return ERROR_SUCCESS;
  }
  return ERROR_NOT_CONNECTED;
}

static DWORD getUser(const char* name, char* user, DWORD* length) {
  std::string key = upperName(byteView(name));
  // No name asks for the current user and needs no connection.
  if (key.empty()) return copyNameOut(currentUserName(), user, length);
  ConnectionTable& t = table();
  std::unique_lock guard(t.mutex);
  restoreLocked(t);
  for (const ConnectionEntry& e : t.entries) {
    bool match = wnet::isDeviceName(key) ? e.c.local == key : upperName(e.c.remote) == key;
    // An anonymous connection gives an empty name, which still needs room for its terminator.
    if (match)
      return copyNameOut(e.c.identity.anonymous ? std::string() : e.c.identity.name, user, length);
  }
  return ERROR_NOT_CONNECTED;
}

DWORD WNetAddConnection2A(const NETRESOURCEA* resource, const char* password, const char* user,
                          DWORD flags) {
  // The worker returns from many points; wrapping it here passes each of its codes through
  // withLastError.
  return withLastError(addConnection(resource, password, user, flags));
}

DWORD WNetCancelConnection2A(const char* name, DWORD flags, BOOL force) {
  return withLastError(cancelConnection(name, flags, force));
}

DWORD WNetGetUserA(const char* name, char* user, DWORD* length) {
  return withLastError(getUser(name, user, length));
}

// Returns its code directly rather than through withLastError, unlike the calls above.
DWORD WNetGetLastErrorA(DWORD* error, char* description, DWORD descriptionSize, char* provider,
                        DWORD providerSize) {
  if (!error) return ERROR_INVALID_PARAMETER;
  *error = extendedError.code;
  auto put = [](const std::string& text, char* buf, DWORD size) {
    if (!buf || size == 0) return;
    // Cuts a long text to fit: "abcdef" in a buffer of 4 becomes "abc" and the terminator. Size 0
    // has returned already, so size - 1 can't wrap.
    std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
  };
  put(extendedError.description, description, descriptionSize);
  put(extendedError.provider, provider, providerSize);
  return ERROR_SUCCESS;
}

namespace wnet {

// Exactly a letter and a colon: "z:" passes, "Z:\" does not.
bool isDeviceName(std::string_view name) {
  return name.size() == 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// The first connection to the host decides; "" stands for this computer. nullopt means no
// connection, which differs from an anonymous identity.
std::optional<Identity> identityOn(std::string_view host) {
  std::string key = upperName(host);
  ConnectionTable& t = table();
  std::lock_guard guard(t.mutex);
  restoreLocked(t);
  for (const ConnectionEntry& e : t.entries)
    if (upperName(e.c.host) == key) return e.c.identity;
  return std::nullopt;
}

std::vector<Connection> connections() {
  ConnectionTable& t = table();
  std::lock_guard guard(t.mutex);
  restoreLocked(t);
  std::vector<Connection> out;
  for (const ConnectionEntry& e : t.entries) out.push_back(e.c);
  return out;
}

void setExtendedError(DWORD code, std::string description, std::string provider) {
  extendedError = ExtendedError{code, std::move(description), std::move(provider)};
}

// Clearing restored as well makes the next use load the remembered connections from the current
// model again.
void resetForTests() {
  ConnectionTable& t = table();
  std::lock_guard guard(t.mutex);
  t.entries.clear();
  t.restored = false;
}

}  // namespace wnet
}  // namespace winapi
