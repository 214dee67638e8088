// Accounts of the simulated hosts and of this computer's model entry.
#include "platform/winapi/accounts.h"
#include "platform/winapi/system_info.h"

namespace winapi::accounts {
namespace {

// A domain SID for a host that names none: stable, made from its name.
std::string madeUpDomainSid(std::string_view name) {
  // Bits 0-30 and 31-61 of the hash give the first two numbers, and the top two bits plus 1000
  // give a third between 1000 and 1003. The name is folded to upper case first, so its spelling
  // does not change the SID. Changing a constant changes the SIDs of all hosts that rely on this.
  std::uint64_t h = 1469598103934665603ull;
  for (char c : upperName(name)) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return "S-1-5-21-" + std::to_string(h & 0x7FFFFFFF) + "-" +
         std::to_string((h >> 31) & 0x7FFFFFFF) + "-" +
         std::to_string(static_cast<std::uint32_t>(h >> 62) + 1000);
}

// An explicit SID wins if it parses; otherwise one is built from the domain SID. The RID depends
// on the position in the list: the third account, index 2, gets 1002, so inserting an account
// before it changes its SID. If the domain SID does not parse, the result is empty.
SidBytes sidOf(const std::vector<Account>& list, std::size_t index, const std::string& domainSid) {
  const Account& a = list[index];
  if (!a.sid.empty())
    if (auto s = sid::fromText(a.sid)) return *s;
  std::uint32_t rid = upperName(a.name) == "ADMINISTRATOR" ? 500
                      : upperName(a.name) == "GUEST"       ? 501
                                                     : static_cast<std::uint32_t>(1000 + index);
  auto base = sid::fromText(domainSid + "-" + std::to_string(rid));
  return base ? *base : SidBytes{};
}

// One list to search, with the domain name and SID its accounts are reported under. accounts
// points into the model, which must outlive the scope.
struct Scope {
  const std::vector<Account>* accounts;
  std::string domainName;
  std::string domainSid;
};

// The host's own accounts, then its domain controller's.
std::vector<Scope> scopesOf(const Model& model, const Host& host) {
  std::vector<Scope> scopes;
  const Domain* d = host.domain.empty() ? nullptr : model.findDomain(host.domain);
  // A controller's own accounts already are the domain's. It gets a single scope under the
  // domain's name, and the second one is skipped so that its list is not searched twice.
  bool isController = d && upperName(d->pdc) == upperName(host.name);
  std::string sidBase = host.domainSid.empty() ? madeUpDomainSid(host.name) : host.domainSid;
  scopes.push_back(Scope{&host.accounts, isController ? d->name : host.name, sidBase});
  if (d && !isController) {
    if (const Host* dc = model.findHost(d->pdc))
      scopes.push_back(Scope{&dc->accounts, d->name,
                             dc->domainSid.empty() ? madeUpDomainSid(dc->name) : dc->domainSid});
  }
  return scopes;
}

// The first match in scope order wins, so an unqualified name found on the host hides the same
// name in its domain. Groups are found too and are told apart by their use value.
std::optional<AccountRecord> byName(const std::vector<Scope>& scopes, std::string_view domain,
                                    std::string_view name) {
  for (const Scope& s : scopes) {
    if (!domain.empty() && upperName(domain) != upperName(s.domainName)) continue;
    for (std::size_t i = 0; i < s.accounts->size(); ++i) {
      const Account& a = (*s.accounts)[i];
      if (upperName(a.name) != upperName(name)) continue;
      return AccountRecord{sidOf(*s.accounts, i, s.domainSid), a.name, s.domainName,
                           a.group ? SidTypeGroup : SidTypeUser};
    }
  }
  return std::nullopt;
}

// Rebuilds each account's SID through sidOf and compares, so a SID handed out by byName leads back
// to an account as long as the model's lists keep their order.
std::optional<AccountRecord> bySid(const std::vector<Scope>& scopes, const SidBytes& sid) {
  for (const Scope& s : scopes)
    for (std::size_t i = 0; i < s.accounts->size(); ++i)
      if (sidOf(*s.accounts, i, s.domainSid) == sid) {
        const Account& a = (*s.accounts)[i];
        return AccountRecord{sid, a.name, s.domainName, a.group ? SidTypeGroup : SidTypeUser};
      }
  return std::nullopt;
}

// This computer has one scope: its domain's controller is not searched, and its accounts carry the
// computer's name as domain.
std::vector<Scope> localScopes(const Model& model) {
  std::string name = localComputerName(model);
  return {Scope{&model.local.accounts, name,
                model.local.domainSid.empty() ? madeUpDomainSid(name) : model.local.domainSid}};
}

}  // namespace

std::optional<AccountRecord> modelByName(const Model& model, const Host& host,
                                         std::string_view domain, std::string_view name) {
  return byName(scopesOf(model, host), domain, name);
}

std::optional<AccountRecord> modelBySid(const Model& model, const Host& host, const SidBytes& sid) {
  return bySid(scopesOf(model, host), sid);
}

std::optional<AccountRecord> localModelByName(const Model& model, std::string_view domain,
                                              std::string_view name) {
  return byName(localScopes(model), domain, name);
}

std::optional<AccountRecord> localModelBySid(const Model& model, const SidBytes& sid) {
  return bySid(localScopes(model), sid);
}

}  // namespace winapi::accounts
