#pragma once
// Shared set-up of the layer's tests: a model network with a domain, its
// controller, a member server and hosts for each access rule.

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/winapi/wnet.h"
#include "tests/support/winhost_model.h"

namespace winapi_test {

using testing_support::WinHostModel;

// CORP: controller DC1 (admin/adminpw admin, user/userpw); member SRV with a
// local administrator; DOWN unreachable; NULLHOST null sessions; TRUSTU and
// TRUSTA trust the current user at user and admin level; NOSRV without its
// Server service.
inline WinHostModel corpNetwork() {
  WinHostModel m;
  m.local()["domain"] = "CORP";
  m.addDomain("CORP", "DC1");
  auto& dc = m.addHost("DC1", "CORP");
  dc["domain_sid"] = "S-1-5-21-1-2-3";
  WinHostModel::addAccount(dc, "admin", "adminpw", true);
  WinHostModel::addAccount(dc, "user", "userpw", false);
  dc["shares"] = {{{"name", "NETLOGON"}}};
  auto& srv = m.addHost("SRV", "CORP");
  WinHostModel::addAccount(srv, "localadmin", "localpw", true);
  srv["shares"] = {{{"name", "Data"}}, {{"name", "Logs"}}};
  m.addHost("DOWN", "CORP")["reachable"] = false;
  m.addHost("NULLHOST")["null_session"] = true;
  m.addHost("TRUSTU")["trust_current_user"] = "user";
  m.addHost("TRUSTA")["trust_current_user"] = "admin";
  m.addHost("NOSRV")["server"] = false;
  return m;
}

inline std::string runShell(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 4096> buf;
  while (std::size_t n = fread(buf.data(), 1, buf.size(), pipe.get())) out.append(buf.data(), n);
  return out;
}

inline std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

inline winapi::DWORD connect(const std::string& remote, const char* user, const char* password,
                             const std::string& local = "", winapi::DWORD flags = 0) {
  winapi::NETRESOURCEA r{};
  r.dwType = winapi::RESOURCETYPE_ANY;
  std::string rem = remote, loc = local;
  r.lpRemoteName = rem.data();
  r.lpLocalName = loc.data();
  return winapi::WNetAddConnection2A(&r, password, user, flags);
}

}  // namespace winapi_test
