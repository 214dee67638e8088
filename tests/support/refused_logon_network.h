#pragma once
// The host model of the double click after a refused logon: domain OFFICE
// (controller ALPHA) with two servers on which the console's account
// "admin" is a local one (no domain controller answers for OFFICE): BAD
// knows it with another password and refuses the logon, SRV (127.0.0.1,
// trusting "admin") accepts it. Returns SRV's entry for what a test adds.

#include "tests/support/winhost_model.h"

namespace testing_support {

inline WinHostModel::Json& addRefusedLogonNetwork(WinHostModel& model) {
  model.doc()["network"]["providers"] = {{{"name", "Microsoft Windows Network"}}};
  model.addDomain("OFFICE", "ALPHA");
  WinHostModel::addAccount(model.addHost("BAD", "OFFICE"), "admin", "other", true);
  WinHostModel::Json& srv = model.addHost("SRV", "OFFICE");
  WinHostModel::addAccount(srv, "admin", "pw", true);
  srv["trust_current_user"] = "admin";
  srv["address"] = "127.0.0.1";
  return srv;
}

}  // namespace testing_support
