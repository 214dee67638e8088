/*
 * Turns a server name into a Target and settles which identity the caller has there. resolveTarget
 * does the naming part. openTarget builds on it, adding the identity and the level check, and
 * openNetServer adds the server service check on top of that. The result code depends on the
 * calling family, so the same failure reads differently to an LSA caller and a Net caller.
 * findAccount and authenticate work on the model's account lists and take the model and host from
 * the caller, so they can run before any Target has an identity.
 */
#include "platform/winapi/access.h"

#include "platform/winapi/system_info.h"
#include "platform/winapi/wide_text.h"
#include "platform/winapi/wnet.h"

namespace winapi {

// LSA callers expect an NTSTATUS, the others a Win32 or RPC code, so a new family must be placed
// here deliberately: one that is not listed falls to ERROR_BAD_NETPATH.
DWORD unreachableCode(Family family) {
  switch (family) {
    case Family::ServiceManager:
    case Family::EventLog:
    case Family::Accounts:
      return RPC_S_SERVER_UNAVAILABLE;
    case Family::Lsa:
      return static_cast<DWORD>(RPC_NT_SERVER_UNAVAILABLE);
    default:
      return ERROR_BAD_NETPATH;
  }
}

DWORD deniedCode(Family family) {
  return family == Family::Lsa ? static_cast<DWORD>(STATUS_ACCESS_DENIED) : ERROR_ACCESS_DENIED;
}

// Takes the model as a parameter so that name, user and admin flag come from the same model the
// caller's Target holds.
Identity localIdentity(const Model& model) {
  Identity id;
  id.name = localComputerName(model) + "\\" + currentUserName(model);
  id.level = model.local.admin ? Level::Admin : Level::User;
  return id;
}

Identity localIdentity() {
  return localIdentity(*model::current());
}

DWORD resolveTarget(std::string_view server, Family family, Target& out) {
  std::string_view name = server;
  // Two leading backslashes are dropped, so "\\SRV" and "SRV" resolve alike. A single leading one
  // stays and is refused further down.
  if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') name.remove_prefix(2);
  if (name.size() > kMaxNameLength)
    return family == Family::Lsa ? static_cast<DWORD>(STATUS_INVALID_PARAMETER)
                                 : ERROR_INVALID_NAME;
  // Clears whatever an earlier call left in out. If the lookup below fails, host stays null and
  // local() reads true, so callers must test the return code before looking at out.
  out = Target{};
  out.model = model::current();
  std::string local = localComputerName(*out.model);
  // Tested before the model hosts, so a model host bearing this computer's name is not reached
  // through here.
  if (name.empty() || upperName(name) == upperName(local)) {
    out.name = std::move(local);
    return ERROR_SUCCESS;
  }
  // A backslash left inside the name means a path such as "SRV\DATA" was passed where a server
  // belongs.
  if (name.find('\\') != std::string_view::npos)
    return family == Family::Lsa ? static_cast<DWORD>(STATUS_INVALID_PARAMETER)
                                 : ERROR_INVALID_NAME;
  const Host* host = out.model->findHost(name);
  if (!host || !host->reachable) return unreachableCode(family);
  // The pointer was looked up in out.model, which the Target holds for as long as host is used.
  out.host = host;
  out.name = host->name;
  return ERROR_SUCCESS;
}

DWORD openNetServer(const char16_t* server, Level level, Target& out) {
  if (DWORD rc = openTarget(narrowText(server), Family::Net, level, out); rc != ERROR_SUCCESS)
    return rc;
  // local() must be tested first, since host is null for this computer.
  if (!out.local() && !out.host->server) return NERR_ServerNotStarted;
  return ERROR_SUCCESS;
}

DWORD openTarget(std::string_view server, Family family, Level level, Target& out) {
  if (DWORD rc = resolveTarget(server, family, out); rc != ERROR_SUCCESS) return rc;
  // The order decides the identity: an existing connection's credentials win even when the host
  // would trust the current user with more rights. A null session is the last resort and carries
  // user level, so an admin call through it is denied below.
  if (out.local()) {
    out.identity = localIdentity(*out.model);
  } else if (std::optional<Identity> id = wnet::identityOn(out.host->name)) {
    out.identity = *id;
  } else if (out.host->trustCurrentUser != Trust::None) {
    out.identity = localIdentity(*out.model);
    // On a trusting host the level comes from the trust setting, not from the user's rights on
    // this computer.
    out.identity.level = out.host->trustCurrentUser == Trust::Admin ? Level::Admin : Level::User;
  } else if (out.host->nullSession) {
    out.identity = Identity{"", Level::User, true};
  } else {
    return deniedCode(family);
  }
  if (level == Level::Admin && out.identity.level != Level::Admin) return deniedCode(family);
  return ERROR_SUCCESS;
}

namespace {

// Groups are skipped because this list is searched for accounts that can log on. Names compare
// without regard to case.
const Account* inList(const std::vector<Account>& accounts, std::string_view name) {
  std::string key = upperName(name);
  for (const Account& a : accounts)
    if (!a.group && upperName(a.name) == key) return &a;
  return nullptr;
}

const Host* controllerOf(const Model& model, std::string_view domain) {
  const Domain* d = model.findDomain(domain);
  return d ? model.findHost(d->pdc) : nullptr;
}

}  // namespace

const Account* findAccount(const Model& model, const Host& host, std::string_view user,
                           std::string* domainOut) {
  std::string_view prefix, name = user;
  if (std::size_t cut = user.find('\\'); cut != std::string_view::npos) {
    prefix = user.substr(0, cut);
    name = user.substr(cut + 1);
  }
  // An unqualified name tries the host's own accounts first and then its domain. A name qualified
  // with the host's name stops at the host. For "SRV\bob" on SRV without a bob the result is null,
  // while plain "bob" goes on to the domain controller.
  if (prefix.empty() || upperName(prefix) == upperName(host.name)) {
    if (const Account* a = inList(host.accounts, name)) {
      // A domain controller's accounts are the domain's.
      const Domain* d = host.domain.empty() ? nullptr : model.findDomain(host.domain);
      bool controller = d && upperName(d->pdc) == upperName(host.name);
      if (domainOut) *domainOut = controller ? d->name : host.name;
      return a;
    }
    if (!prefix.empty()) return nullptr;
  }
  // A prefix may name any domain in the model, not just the one the host belongs to.
  std::string domain = prefix.empty() ? host.domain : std::string(prefix);
  if (domain.empty()) return nullptr;
  const Host* dc = controllerOf(model, domain);
  if (!dc) return nullptr;
  const Account* a = inList(dc->accounts, name);
  // domainOut is written only when an account is found, with the domain spelled as the model has
  // it.
  if (a && domainOut) {
    const Domain* d = model.findDomain(domain);
    *domainOut = d ? d->name : domain;
  }
  return a;
}

DWORD authenticate(const Model& model, const Host& host, std::string_view user,
                   std::string_view password, Identity& out) {
  std::string domain;
  const Account* a = findAccount(model, host, user, &domain);
  // An unknown user and a wrong password give the same code. The password comparison is exact,
  // including case, and out is left untouched on failure.
  if (!a || a->password != password) return ERROR_LOGON_FAILURE;
  out.name = domain + "\\" + a->name;
  out.level = a->admin ? Level::Admin : Level::User;
  out.anonymous = false;
  return ERROR_SUCCESS;
}

}  // namespace winapi
