// Disk: the free space of the administrative share Def1 ("C$"...) of a
// system, in whole percent, must be at least Def2. The share is measured
// through the temporary drive letter of the preferences, mapped for the
// measure and cancelled after it; the letter is leased so the console's
// disk view never uses it at the same time.

#include <exception>

#include "engine/check_dispatch.h"
#include "engine/checks/windows_components.h"
#include "engine/monitoring_host.h"
#include "engine/monitoring_pass.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/log.h"
#include "winadmin/disk_info.h"
#include "winadmin/nt_share.h"

namespace engine {

namespace {

bool isDriveShare(const std::string& name) {
  return name.size() == 2 && name[1] == '$' && name[0] >= 'C' && name[0] <= 'Z';
}

void cancelConnections(winadmin::TNTShare& shares, const std::string& localName) {
  winadmin::TConnectionList* connections = shares.GetConnections();
  for (int i = connections->Count() - 1; i >= 0; --i)
    if (connections->Items(i)->LocalName == localName) connections->Delete(i);
}

void measure(CheckContext& context, winadmin::TNTShare& shares, std::int32_t minimum) {
  const MonitoringItem& item = context.Item();
  const std::string local = context.Host().TemporaryDriveLetter() + ":";
  winadmin::TemporaryDriveLease lease;
  if (!lease.held()) {
    context.RaiseAlert("Disk Space", "Unable to map temporary drive to obtain disk space info");
    return;
  }
  cancelConnections(shares, local);
  const int before = shares.GetConnections()->Count();
  // The letter is given back however the measure ends.
  struct Cancel {
    winadmin::TNTShare& shares;
    const std::string& local;
    ~Cancel() {
      try {
        cancelConnections(shares, local);
      } catch (const std::exception& e) {
        rtl::log::swallowed("Disk check: cancelling the temporary drive", e);
      }
    }
  } cancel{shares, local};
  shares.GetConnections()->Add(local, item.serverName + "\\" + item.def[0],
                               winadmin::TShareType::stDisk);
  if (shares.GetConnections()->Count() != before + 1) {
    context.RaiseAlert("Disk Space", "Unable to map temporary drive to obtain disk space info");
    return;
  }
  winadmin::TDiskInfo& disk = *context.Components().DiskInfo1;
  disk.SetDrive(local.substr(0, 1));
  if (disk.TotalDiskSpace() <= 0) {
    // Nothing measured (the read failed, or a disk of no size): no free
    // share of nothing.
    context.RaiseAlert("Disk Space", "Unable to obtain disk space info");
    return;
  }
  const auto free = rtl::Round(100.0 / static_cast<double>(disk.TotalDiskSpace()) *
                               static_cast<double>(disk.DiskFreeSpace()));
  if (free < minimum)
    context.RaiseAlert("Disk Space", "Space on drive " + item.def[0] + " < " + item.def[1] + "%");
}

void diskCheck(CheckContext& context) {
  const MonitoringItem& item = context.Item();
  MonitoringHost& host = context.Host();
  host.SetStatusText(checkStatusText(item.serverDomainName, "Disk Space: " + item.def[0]));
  const std::int32_t minimum = rtl::StrToInt(item.def[1]);
  // A system that does not answer (or refuses us) has no shares to read:
  // without this test it would end with no result and show as well.
  if (!CheckServerConnected(host, context.Components(), item.domainName, item.serverName)) {
    context.RaiseAlert("Disk Space", "Unable to obtain disk space info");
    return;
  }
  winadmin::TNTShare& shares = *context.Components().NTShare1;
  PointAt(shares, item.serverName, item.domainName,
          SetLogonDetails(host, item.serverName, item.domainName));
  if (SessionRefused(shares.ConnectIPC())) {
    context.RaiseAlert("Disk Space", "Unable to obtain disk space info");
    return;
  }
  SessionCloser closer(shares);
  winadmin::TResourceList* resources = shares.GetResources();
  // Every system that answers lists its IPC$ share: an empty list is a
  // list that could not be read.
  if (!resources || resources->Count() == 0) {
    context.RaiseAlert("Disk Space", "Unable to obtain disk space info");
    return;
  }
  bool anyDrive = false;
  for (int i = 0; i < resources->Count() && !anyDrive; ++i)
    anyDrive = isDriveShare(resources->Items(i)->ShareName);
  if (anyDrive) measure(context, shares, minimum);
}

}  // namespace

ENGINE_REGISTER_CHECK(disk, "Disk", diskCheck)

}  // namespace engine
