#pragma once
// The monitoring items wizard's catalogue: every finding its inspection can
// make, as one table. A row names the inspection flag the finding sets, the
// kind of probe that makes it, what that probe compares (a port, a
// service's internal name, a counter path, a process instance name, a
// log), the line the Review page shows for it, the lowest scan level that
// recommends it, and the monitoring item it is saved as (MonitorType and
// Def1-Def5). The inspection (items_wizard_inspection.cpp) probes from the
// rows, and the Review and Save pages read the same rows: nothing else
// repeats them.
//
// Five counter rows have no shown text: they are probed and set their
// flags, and recommend nothing.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace console {

// The inspection flags, as the wizard has always named them. A finding
// sets its flag; only the scan level (on the Review page) clears one.
enum class WizardFlag {
  IPPING,
  IPPort21,
  IPPort23,
  IPPort25,
  IPPort80,
  IPPort110,
  IPPort119,
  IPPort7,
  IPPort53,
  IPPort70,
  ServiceBrowser,
  ServiceCISVC,
  ServiceDFS,
  ServiceDHCPClient,
  ServiceDCHPServer,
  ServiceDNSServer,
  ServiceDNSClient,
  ServiceFWSRV,
  ServiceGKSVC,
  ServiceIISAdmin,
  ServiceIMAP4SVC,
  ServiceISACTRL,
  ServiceISMSERV,
  ServiceKDC,
  ServiceLanManServer,
  ServiceLanManWork,
  ServiceMSExchangeIS,
  ServiceMSExchangeMTA,
  ServiceMSExchangeSA,
  ServiceMSExchangeSRS,
  ServiceMSFTPSVC,
  ServiceMSPOP3Conn,
  ServiceNetLogon,
  ServiceNNTPSvc,
  ServiceNTFRS,
  ServiceNTLMSSP,
  ServiceNTMSSVC,
  ServicePlugPlay,
  ServicePolicyAgent,
  ServicePOP3Svc,
  ServiceProtectedStor,
  ServiceRASMan,
  ServiceRoutingRemot,
  ServiceRESVC,
  ServiceRPCSS,
  ServiceSamSS,
  ServiceSMTPSvc,
  ServiceSNMP,
  ServiceTermService,
  ServiceW3Proxy,
  ServiceW3SVC,
  ServiceWINS,
  PerfTotalCPU,
  PerfTotalCPUInterrupt,
  PerfTotalCPUPrivTime,
  TotalCPUInterruptSec,
  PerfProcessQueue,
  PerfMTAWorkQ,
  PerfPubDelivTime,
  PerfPublicSendQ,
  PerfPrivateSendQ,
  PerfISRPCOpps,
  PerfMTADeliveryTime,
  PerfSMTPLocalQ,
  PerfISAURLCache,
  PerfISAProxyCacheHit,
  PerfISAProxyRequestsSec,
  PerfISAFirewallActiveSes,
  PerfASPReq,
  PerfASPErrorsSec,
  PerfASPWaitTime,
  PerfASPReqExec,
  PerfASPNotAuth,
  PerfASPNotFound,
  PerfASPReqQ,
  PerfASPReqRej,
  PerfASPSesTimedOut,
  PerfWebSerNotFound,
  PerfIISCacheHits,
  PerfIISCacheMiss,
  PerfInetInfoPriBytes,
  PerfInetInfoThreadCount,
  PerfLogicalFreeSpace,
  PerfLogicalQ,
  PerfDiskMegFree,
  PerfPhysicalDiskQ,
  PerfMemBytesUse,
  PerfMemAvaKBytes,
  PerfMemCacheFaults,
  PerfMemPageFaults,
  PerfMemPageReads,
  PerfMemPageInputs,
  PerfMemPagesSec,
  PerfMemPool,
  PerfPageingFileUsage,
  PerfPagingFilePeek,
  PerfServerMemPoolNon,
  PerfServerMemPool,
  PerfRedirectNetwork,
  PerfRedirectServer,
  PerfRegistryQuota,
  PerfIISCachFlush,
  PerfLoigcalDiskTime,
  PerfLogicalIdle,
  PerfPhysicalDiskTime,
  PerfPhysicalDiskIdle,
  ProcessSystem,
  ProcessWINLOGON,
  ProcessSERVICES,
  ProcessLSASS,
  Processtermsrv,
  Processsvchost,
  Processspoolsv,
  Processmsdtc,
  Processtcpsvcs,
  Processntfrs,
  ProcessWINS,
  ProcessDNS,
  Processinetinfo,
  EventLogSystem,
  EventLogApplication,
  Count  // not a flag: the number of flags
};

inline constexpr std::size_t kWizardFlagCount = static_cast<std::size_t>(WizardFlag::Count);

// What an inspection found: every flag false at first.
class WizardFlags {
 public:
  bool operator[](WizardFlag flag) const { return set_[index(flag)]; }
  void Set(WizardFlag flag) { set_[index(flag)] = true; }
  void Clear(WizardFlag flag) { set_[index(flag)] = false; }
  std::size_t CountSet() const;

 private:
  static std::size_t index(WizardFlag flag) { return static_cast<std::size_t>(flag); }
  std::array<bool, kWizardFlagCount> set_{};
};

// How a finding is made.
enum class ProbeKind {
  Ping,     // the address answers an echo request
  Port,     // a connection to the port (Probe: the port number)
  Service,  // a running service of that internal name, compared exactly
  // A counter path that exists (Probe: "Object\Counter" or
  // "Object\Instance\Counter"): always, only while the Exchange MTA service
  // runs, or only while the web publishing service runs.
  Counter,
  ExchangeCounter,
  WebCounter,
  Process,   // an instance of "Process" of that name, compared exactly
  EventLog,  // the log holds fewer than kEventLogFewRecords records
};

// The lowest scan level at which an entry is recommended.
enum class ScanLevel { Basic, Normal, Detailed };

// One parameter of the saved item: a fixed text, or a value the
// inspection's address lookup found.
struct CatalogueParameter {
  enum class Source { Text, HostAddress, HostName };
  Source source = Source::Text;
  const char* text = "";
};

struct CatalogueEntry {
  WizardFlag flag;
  ProbeKind kind;
  const char* probe;  // what the probe compares ("" for the ping)
  const char* shown;  // the Review page's line; "" for a probe-only flag
  ScanLevel level;
  const char* monitorType;  // "" for a probe-only flag
  std::array<CatalogueParameter, 5> def;

  bool Recommends() const { return shown[0] != '\0'; }
};

// The catalogue in list order: ping, ports, services, counters (the five
// probe-only counters last), processes, event logs.
std::span<const CatalogueEntry> ItemsWizardCatalogue();
// The row of a flag (every flag has exactly one).
const CatalogueEntry& CatalogueEntryOf(WizardFlag flag);

// The recommending row whose Review line is shown; nullptr for none.
const CatalogueEntry* CatalogueEntryShown(std::string_view shown);

// The counter probes in the order the inspection runs them (which differs
// from the list order, and probes two paths twice), by flag.
std::span<const WizardFlag> CounterProbeOrder();

// Def1-Def5 of an entry's monitoring item, with the address and host name
// the inspection's lookup found.
std::array<std::string, 5> SavedParameters(const CatalogueEntry& entry,
                                           const std::string& hostAddress,
                                           const std::string& hostName);

// An event log with fewer records than this is worth watching for errors.
inline constexpr int kEventLogFewRecords = 1500;

}  // namespace console
