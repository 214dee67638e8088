/*
 * Holds the fixed table of everything the items wizard can probe on a host and the monitoring item
 * each row leads to. Small constexpr builders turn a few arguments into full rows, so rows of one
 * type share one parameter layout. The functions at the end read that table: by flag through an
 * index built on first use, by shown text through a search, or whole. A separate list gives the
 * order for probing the counters. SavedParameters is the last step, turning a row and a host's
 * address and name into five strings to store. The table and the list are constant, so lookups
 * need no set-up call.
 */
#include "console/items_wizard_catalogue.h"

#include <algorithm>

namespace console {

namespace {

using F = WizardFlag;
using K = ProbeKind;
using L = ScanLevel;
using P = CatalogueParameter;

// Wraps a fixed text as a parameter that comes out the same for whatever host is scanned.
// SavedParameters copies it unchanged, so "-" and "" must be written here exactly as they are to
// be stored.
constexpr P t(const char* text) {
  return P{P::Source::Text, text};
}
// Stands for a value that is known only once there is a host. SavedParameters decides by the
// source alone and never reads the empty text here. The ping row and the port rows use it as their
// first parameter.
constexpr P kAddress{P::Source::HostAddress, ""};
// Filled in the same way from the host's name. Only the port rows use it, as the second parameter
// of a "TCP/IP" item.
constexpr P kHostName{P::Source::HostName, ""};

// The number serves twice: as the text that says what to probe and as the third stored parameter,
// so the two cannot drift apart. Port 21 on a host with address A and name H is saved as A, H,
// "21", "-", "-".
constexpr CatalogueEntry port(F flag, const char* number, const char* shown, L level) {
  // The values are matched to the fields of CatalogueEntry by position, here and in the other
  // builders as well as in the ping row. Several neighbours are plain texts, so swapping two of
  // them would still compile. A field added in the middle of the struct has to be added at the
  // same place in each of them.
  return {flag,
          K::Port,
          number,
          shown,
          level,
          "TCP/IP",
          {kAddress, kHostName, t(number), t("-"), t("-")}};
}

// Takes two names for one service: name is the internal one that is probed, display the one people
// see. The shown text is a third, separate string, and nothing checks that it agrees with the
// other two.
constexpr CatalogueEntry service(F flag, const char* name, const char* shown, const char* display,
                                 L level) {
  // The stored order is display name first, internal name second, the reverse of the argument
  // order, because a "Service" item is laid out that way. The computer browser row gives "Computer
  // Browser", "Browser", "Not Started", "-", "-". The shown text says the service is running,
  // while the stored state is the opposite one, "Not Started".
  return {flag,
          K::Service,
          name,
          shown,
          level,
          "Service",
          {t(display), t(name), t("Not Started"), t("-"), t("-")}};
}

// The path is what gets probed; object, instance and name are what gets stored. Neither is derived
// from the other, so renaming a counter means changing both. The instance is "-" when the counter
// has none, as for "System" and "Processor Queue Length".
constexpr CatalogueEntry counter(F flag, K when, const char* path, const char* shown,
                                 const char* object, const char* instance, const char* name,
                                 const char* op, const char* value, L level) {
  // Operator and value are stored as given, and nothing derives them from the shown text. For
  // total CPU time the text promises "< 90" and the stored condition is its opposite, ">" and
  // "90". A limit on whole numbers can shift by one: "Requests Executing < 2" is stored as ">" and
  // "1". When a limit changes, edit the text and the value together.
  return {flag,
          when,
          path,
          shown,
          level,
          "Performance",
          {t(object), t(instance), t(name), t(op), t(value)}};
}

// Probed and recorded, recommending nothing.
constexpr CatalogueEntry probeOnly(F flag, K when, const char* path) {
  // The empty shown text is what marks such a row: CatalogueEntryShown never returns it, and there
  // is no monitor type to store. The level carries no choice here, since there is nothing to
  // recommend. These rows must still exist, because each flag needs one and the probe order names
  // their flags.
  return {flag, when, path, "", L::Detailed, "", {}};
}

// The process name is both the probe's text and the first stored parameter. It is written without
// an ".exe" ending, as in "WINLOGON" or "svchost".
constexpr CatalogueEntry process(F flag, const char* name, const char* shown, L level) {
  // "Less Than" with "1" is true only when the count is zero, so the stored condition describes
  // the process missing, while the shown text says it is running. The row for LSASS gives "LSASS",
  // "Less Than", "1", "-", "-".
  return {flag,
          K::Process,
          name,
          shown,
          level,
          "Process",
          {t(name), t("Less Than"), t("1"), t("-"), t("-")}};
}

// Both event log rows come out at the Detailed level, so the builder fixes it and takes no level
// argument. A log wanted at another level needs a new parameter here.
constexpr CatalogueEntry eventLog(F flag, const char* log, const char* shown) {
  // Only the log and the type "Error" narrow the item; the three "*" leave source, event id and
  // text open. All five parameters are in use for this type, so there is no "-" filler. The system
  // log becomes "System", "Error", "*", "*", "*".
  return {flag,
          K::EventLog,
          log,
          shown,
          L::Detailed,
          "EventLog",
          {t(log), t("Error"), t("*"), t("*"), t("*")}};
}

// Short names for the three counter kinds, passed as the "when" argument of counter and probeOnly.
// The kind is chosen row by row and does not follow from the counter's object: the "Web Service"
// counter is kAlways.
constexpr K kAlways = K::Counter;
constexpr K kExchange = K::ExchangeCounter;
// Also given to the two inetinfo rows, although their object is "Process", since they measure the
// web server's own process. Look at the row, not at the object's name, when deciding the kind of a
// new counter.
constexpr K kWeb = K::WebCounter;

// The texts are the wizard's own, odd spellings and trailing blanks
// included: stored items and users' habits rely on them.
constexpr CatalogueEntry kCatalogue[] = {
    {F::IPPING,
     K::Ping,
     "",
     "IP PING - Timeout 5 Seconds",
     L::Basic,
     "PING",
     {kAddress, t("5"), t(""), t(""), t("")}},

    port(F::IPPort21, "21", "Scan IP Port 21  (FTP)", L::Detailed),
    port(F::IPPort23, "23", "Scan IP Port 23  (Telnet)", L::Normal),
    port(F::IPPort25, "25", "Scan IP Port 25  (SMTP)", L::Detailed),
    port(F::IPPort80, "80", "Scan IP Port 80  (HTTP)", L::Detailed),
    port(F::IPPort110, "110", "Scan IP Port 110 (POP3)", L::Normal),
    port(F::IPPort119, "119", "Scan IP Port 119 (NNTP)", L::Normal),
    port(F::IPPort7, "7", "Scan IP Port 7   (Echo)", L::Normal),
    port(F::IPPort53, "53", "Scan IP Port 53  (DNS)", L::Normal),
    port(F::IPPort70, "70", "Scan IP Port 70  (Gopher)", L::Normal),

    service(F::ServiceBrowser, "Browser", "Service - Computer Browser is running",
            "Computer Browser", L::Basic),
    service(F::ServiceCISVC, "cisvc", "Service - Indexing Service is running ", "Indexing Service",
            L::Detailed),
    service(F::ServiceDFS, "DFS", "Service - Distributed File System is running",
            "Distributed File System", L::Detailed),
    service(F::ServiceDHCPClient, "Dhcp", "Service - DHCP Client is runnning", "DHCP Client",
            L::Detailed),
    service(F::ServiceDCHPServer, "DHCPServer", "Service - DHCP Server is running", "DHCP Server",
            L::Normal),
    service(F::ServiceDNSServer, "DNS", "Service - DNS Server is running", "DNS Server", L::Normal),
    service(F::ServiceDNSClient, "Dnscache", "Service - DNS Client is running", "DNS Client",
            L::Detailed),
    service(F::ServiceFWSRV, "Fwsrv", "Service - Microsoft Firewall is running",
            "Microsoft Firewall", L::Detailed),
    service(F::ServiceGKSVC, "GKSVC", "Service - Microsft H232 Gatekeeper is running",
            "Microsft H232 Gatekeeper", L::Detailed),
    service(F::ServiceIISAdmin, "IISADMIN", "Service - IIS Admin Service is running",
            "IIS Admin Service", L::Detailed),
    service(F::ServiceIMAP4SVC, "IMAP4Svc", "Service - Microsoft Exchange IMAP4 is running",
            "Microsoft Exchange IMAP4", L::Detailed),
    service(F::ServiceISACTRL, "isactrl", "Service - Microsoft ISA Server Control is running",
            "Microsoft ISA Server Control", L::Detailed),
    service(F::ServiceISMSERV, "IsmServ", "Service - Intersite Messaging is running",
            "Intersite Messaging", L::Detailed),
    service(F::ServiceKDC, "kdc", "Service - Kerberos Key Distribution Center is running",
            "Kerberos Key Distribution Center", L::Detailed),
    service(F::ServiceLanManServer, "lanmanserver", "Service - Server is running", "Server Serice",
            L::Basic),
    service(F::ServiceLanManWork, "lananworkstation", "Service - Workstation is running",
            "Workstation Service", L::Detailed),
    service(F::ServiceMSExchangeIS, "MSExchangeIS",
            "Service - Microsoft Exchange Information Store is running",
            "Microsoft Exchange Information Store", L::Normal),
    service(F::ServiceMSExchangeMTA, "MSExchangeMTA",
            "Service - Microsoft Exchange MTA Stacks is running", "Microsoft Exchange MTA Stacks",
            L::Normal),
    service(F::ServiceMSExchangeSA, "MSExchangeSA",
            "Service - Microsoft Exchange System Attendant is running",
            "Microsoft Exchange System Attendant", L::Normal),
    service(F::ServiceMSExchangeSRS, "MSExchangeSRS",
            "Service - Microsoft Exchange Site Replication Service is running",
            "Microsoft Exchange Site Replication", L::Normal),
    service(F::ServiceMSFTPSVC, "MSFTPSVC", "Service - FTP Publishing Service is running",
            "FTP Publishing Service", L::Detailed),
    service(F::ServiceMSPOP3Conn, "MSPOP3Connector",
            "Service - Microsoft Connector for POP3 Mailboxes is running",
            "Microsoft Connector for POP3 Mailboxes", L::Normal),
    service(F::ServiceNetLogon, "Netlogon", "Service - Net Logon is running", "Net Logon",
            L::Basic),
    service(F::ServiceNNTPSvc, "NNTPSvc", "Service - Network News Transport Protocol is running",
            "Network News Transport Protocol", L::Normal),
    service(F::ServiceNTFRS, "NtFrs", "Service - File Replication Service is running",
            "File Replication Service", L::Detailed),
    service(F::ServiceNTLMSSP, "NtLmSsp", "Service - NT LM Security Support Provider is running",
            "NT LM Security Support Provider", L::Detailed),
    service(F::ServiceNTMSSVC, "NtmsSvc", "Service - Removable Storage is running",
            "Removable Storage", L::Detailed),
    service(F::ServicePlugPlay, "PlugPlay", "Service - Plug and Play is running", "Plug and Play",
            L::Normal),
    service(F::ServicePolicyAgent, "PolicyAgent", "Service - IPSEC Policy Agent is running",
            "IPSEC Policy Agent", L::Normal),
    service(F::ServicePOP3Svc, "POP3Svc", "Service - Microsoft Exchange POP3 is running",
            "Microsoft Exchange POP3", L::Normal),
    service(F::ServiceProtectedStor, "ProtectedStorage", "Service - Protected Storage is running",
            "Protected Storage", L::Detailed),
    service(F::ServiceRASMan, "RASMan", "Service - Remote Access Connection Manager is running",
            "Remote Access Connection Manager", L::Normal),
    service(F::ServiceRoutingRemot, "RemoteAccess",
            "Service - Routing and Remote Access is running", "Routing and Remote Access",
            L::Normal),
    service(F::ServiceRESVC, "RESvc", "Service - Microsoft Exchange Routing Engine is running",
            "Microsoft Exchange Routing Engine", L::Detailed),
    service(F::ServiceRPCSS, "RpcSs", "Service - Remote Procedure Call is running ",
            "Remote Procedure Call", L::Detailed),
    service(F::ServiceSamSS, "SamSs", "Service - Security Accounts Manager is running",
            "Security Accounts Manager", L::Detailed),
    service(F::ServiceSMTPSvc, "SMTPSVC", "Service - Simple Mail Transport Protocol is running",
            "Simple Mail Transport Protocol", L::Detailed),
    service(F::ServiceSNMP, "SNMP", "Service - SNMP is runing", "SNMP", L::Normal),
    service(F::ServiceTermService, "TermService", "Service - Terminal Services is running",
            "Terminal Services", L::Detailed),
    service(F::ServiceW3Proxy, "W3Proxy", "Service - Microsoft Web Proxy is running",
            "Microsoft Web Proxy", L::Detailed),
    service(F::ServiceW3SVC, "W3SVC", "Service - World Wide Web Publishing Service is running",
            "World Wide Web Publishing Service", L::Detailed),
    service(F::ServiceWINS, "WINS", "Service - Windows Internet Name Service is running",
            "Windows Internet Name Service", L::Normal),

    counter(F::PerfTotalCPU, kAlways, "Processor\\_Total\\% Processor Time",
            "Performance - CPU % Total Time < 90", "Processor", "_Total", "% Processor Time", ">",
            "90", L::Basic),
    counter(F::PerfTotalCPUInterrupt, kAlways, "Processor\\_Total\\% Interrupt Time",
            "Performance - CPU % Interrupt Time < 5", "Processor", "_Total", "% Interrupt Time",
            ">", "5", L::Normal),
    counter(F::PerfTotalCPUPrivTime, kAlways, "Processor\\_Total\\% Privileged Time",
            "Performance - CPU % Privileged Time < 80", "Processor", "_Total", "% Privileged Time",
            ">", "80", L::Normal),
    counter(F::TotalCPUInterruptSec, kAlways, "Processor\\_Total\\Interruptes/sec",
            "Performance - CPU Interrupts/Sec < 7000", "Processor", "_Total", "Interruptes/sec",
            ">", "7000", L::Normal),
    counter(F::PerfProcessQueue, kAlways, "System\\Processor Queue Length",
            "Performance - Processor Queue < 2", "System", "-", "Processor Queue Length", ">", "2",
            L::Normal),
    counter(F::PerfMTAWorkQ, kExchange, "MSExchangeMTA\\Work Queue Length",
            "Performance - Microsoft Exchange MTA Work Queue < 5", "MSExchangeMTA", "-",
            "Work Queue Length", ">", "5", L::Normal),
    counter(F::PerfPubDelivTime, kExchange, "MSExchangeIS Public\\Average Time for Delivery",
            "Performance - Microsoft Exchange Public Store Delivery Time < 10",
            "MSExchangeIS Public", "_Total", "Average Time for Delivery", ">", "10", L::Normal),
    counter(F::PerfPublicSendQ, kExchange, "MSExchangeIS Public\\Send Queue Size",
            "Performance - Microsoft Exchange Public Store Send Queue < 10", "MSExchangeIS Public",
            "_Total", "Send Queue Size", ">", "10", L::Normal),
    counter(F::PerfPrivateSendQ, kExchange, "MSExchangeIS Private\\Send Queue Size",
            "Performance - Microsoft Exchange Private Store Send Queue < 10",
            "MSExchangeIS Private", "_Total", "Send Queue Size", ">", "10", L::Normal),
    counter(F::PerfISRPCOpps, kExchange, "MSExchangeIS\\RCP Operations/sec",
            "Performance - Microsoft Exchange Information Store RPC Opps/sec < 10", "MSExchangeIS",
            "-", "RCP Operations", ">", "10", L::Normal),
    counter(F::PerfMTADeliveryTime, kExchange, "MSExchangeMTA\\Deferred Delivery Msgs",
            "Performance - Microsoft Exchange MTA Deferred Delivery Msgs < 10", "MSExchangeMTA",
            "-", "Deferred Delivery Msgs", ">", "10", L::Normal),
    counter(F::PerfSMTPLocalQ, kAlways, "SMTP Server\\_Total\\Local Queue Length",
            "Performance - SMTP Server Local Queue Length < 10", "SMTP Server", "_Total",
            "Local Queue Length", ">", "10", L::Normal),
    counter(F::PerfISAURLCache, kAlways, "ISA Server Cache\\Max URLs Cached",
            "Performance - ISA Server Cache Max URL Cached < 10000", "ISA Server Cache", "-",
            "Max URLs Cached", ">", "10000", L::Normal),
    counter(F::PerfISAProxyCacheHit, kAlways, "ISA Web Proxy Service\\Cache Hit Ratio(%)",
            "Performance - ISA Web Proxy Service Cache Hit Ratio% > 25", "ISA Web Proxy Service",
            "-", "Cache Hit Ratio(%)", "<", "25", L::Normal),
    counter(F::PerfISAProxyRequestsSec, kAlways, "ISA Web Proxy Service\\Requests/sec",
            "Performance - ISA Web Proxy Service Requests/Sec < 20", "ISA Web Proxy Service", "-",
            "Requests/sec", ">", "20", L::Normal),
    counter(F::PerfISAFirewallActiveSes, kAlways, "ISA Firewall Service\\Active Sessions",
            "Performance - ISA Firewall Service Active Sessions < 100", "ISA Firewall Service", "-",
            "Active Sessions", ">", "100", L::Normal),
    counter(F::PerfASPReq, kWeb, "Active Server Pages\\Requests/Sec",
            "Performance - Active Server Pages Requests/Second < 180", "Active Server Pages", "-",
            "Requests/sec", ">", "180", L::Normal),
    counter(F::PerfASPErrorsSec, kWeb, "Active Server Pages\\Errors/sec",
            "Performance - Active Server Pages Errors/Sec < 5", "Active Server Pages", "-",
            "Errors/sec", ">", "5", L::Normal),
    counter(F::PerfASPWaitTime, kWeb, "Active Server Pages\\Request Wait Time",
            "Performance - Active Server Pages Request Wait Time < 1000", "Active Server Pages",
            "-", "Request Wait Time", ">", "1000", L::Normal),
    counter(F::PerfASPReqExec, kWeb, "Active Server Pages\\Requests Executing",
            "Performance - Active Server Pages Requests Executing < 2", "Active Server Pages", "-",
            "Requests Executing", ">", "1", L::Normal),
    counter(F::PerfASPNotAuth, kWeb, "Active Server Pages\\Requests Not Authorized",
            "Performance - Active Server Pages Requests Not Authorized < 5", "Active Server Pages",
            "-", "Requests Not Authorized", ">", "5", L::Normal),
    counter(F::PerfASPNotFound, kWeb, "Active Server Pages\\Requests Not Found",
            "Performance - Active Server Pages Requests Not Found < 5", "Active Server Pages", "-",
            "Requests Not Found", ">", "5", L::Normal),
    counter(F::PerfASPReqQ, kWeb, "Active Server Pages\\Requests Queued",
            "Performance - Active Server Pages Requests Queued < 40", "Active Server Pages", "-",
            "Requests Queued", ">", "40", L::Normal),
    counter(F::PerfASPReqRej, kWeb, "Active Server Pages\\Requests Rejected",
            "Performance - Active Server Pages Requests Rejected < 5", "Active Server Pages", "-",
            "Requests Rejected", ">", "5", L::Normal),
    counter(F::PerfASPSesTimedOut, kWeb, "Active Server Pages\\Sessions Timed Out",
            "Performance - Active Server Pages Sessions Timed Out < 5", "Active Server Pages", "-",
            "Sessions Timed Out", ">", "5", L::Normal),
    counter(F::PerfWebSerNotFound, kAlways, "Web Service\\_Total\\Not Found Errors/sec",
            "Performance - Web Service Not Found Errors/Sec < 10", "Web Service", "_Total",
            "Not Found Errors/sec", ">", "10", L::Normal),
    counter(F::PerfIISCacheHits, kWeb, "Internet Information Services\\Cache Hits",
            "Performance - IIS Cache Hits > 500", "Internet Information Services", "-",
            "Cache Hits", "<", "500", L::Normal),
    counter(F::PerfIISCacheMiss, kWeb, "Internet Information Services\\Cache Misses",
            "Performance - IIS Cache Misses < 1000", "Internet Information Services", "-",
            "Cache Misses", ">", "1000", L::Normal),
    counter(F::PerfInetInfoPriBytes, kWeb, "Process\\inetinfo\\Private Bytes",
            "Performance - IIS Private Bytes < 32000000", "Process", "inetinfo", "Private Bytes",
            ">", "32000000", L::Normal),
    counter(F::PerfInetInfoThreadCount, kWeb, "Process\\inetinfo\\Thread Count",
            "Performance - IIS Thread Count < 20", "Process", "inetinfo", "Thread Count", ">", "20",
            L::Normal),
    counter(F::PerfLogicalFreeSpace, kAlways, "LogicalDisk\\_Total\\% Free Space",
            "Performance - Logical Disk % Free Space > 10", "LogicalDisk", "_Total", "% Free Space",
            "<", "10", L::Normal),
    counter(F::PerfLogicalQ, kAlways, "LogicalDisk\\_Total\\Current Disk Queue Length",
            "Performance - Logical Disk Current Disk Queue Length < 2", "LogicalDisk", "_Total",
            "Current Disk Queue Length", ">", "1", L::Normal),
    counter(F::PerfDiskMegFree, kAlways, "LogicalDisk\\_Total\\Free Megabytes",
            "Performance - Logical Disk Free Megabytes > 100", "LogicalDisk", "_Total",
            "Free Megabytes", "<", "100", L::Normal),
    counter(F::PerfPhysicalDiskQ, kAlways, "PhysicalDisk\\_Total\\Current Disk Queue Length",
            "Performance - Physical Disk Current Disk Queue Length < 2", "PhysicalDisk", "_Total",
            "Current Disk Queue Length", ">", "1", L::Normal),
    counter(F::PerfMemBytesUse, kAlways, "Memory\\% Committed Bytes In Use",
            "Performance - Memory % Bytes in use < 70", "Memory", "-", "% Committed Bytes In Use",
            ">", "70", L::Basic),
    counter(F::PerfMemAvaKBytes, kAlways, "Memory\\Available KBytes",
            "Performance - Memory Available KBytes < 512", "Memory", "-", "Available KBytes", "<",
            "512", L::Detailed),
    counter(F::PerfMemCacheFaults, kAlways, "Memory\\Cache Faults/sec",
            "Performance - Memory Cache Faults/sec < 100", "Memory", "-", "Cache Faults/sec", ">",
            "100", L::Normal),
    counter(F::PerfMemPageFaults, kAlways, "Memory\\Page Faults/sec",
            "Performance - Memory Page Faults/sec < 200", "Memory", "-", "Page Faults/sec", ">",
            "200", L::Normal),
    counter(F::PerfMemPageReads, kAlways, "Memory\\Page Reads/sec",
            "Performance - Memory Page Reads/sec < 5", "Memory", "-", "Page Reads/sec", ">", "5",
            L::Normal),
    counter(F::PerfMemPageInputs, kAlways, "Memory\\Pages Input/sec",
            "Performance - Memory Page Inputs/sec < 5", "Memory", "-", "Pages Input/sec", ">", "5",
            L::Normal),
    counter(F::PerfMemPagesSec, kAlways, "Memory\\Pages/sec", "Performance - Memory Pages/sec < 80",
            "Memory", "-", "Pages/sec", ">", "80", L::Normal),
    counter(F::PerfMemPool, kAlways, "Memory\\Pool Nonpaged Bytes",
            "Performance - Memory Pool Non Paged Bytes < 4194304", "Memory", "-",
            "Pool Nonpaged Bytes", ">", "4194304", L::Normal),
    counter(F::PerfPageingFileUsage, kAlways, "Paging File\\_Total\\% Usage",
            "Performance - Paging File % Usage < 90", "Paging File", "_Total", "% Usage", ">", "90",
            L::Basic),
    counter(F::PerfPagingFilePeek, kAlways, "Paging File\\_Total\\% Usage Peak",
            "Performance - Paging File % Usage Peak < 90", "Paging File", "_Total", "% Usage Peak",
            ">", "90", L::Normal),
    counter(F::PerfServerMemPoolNon, kAlways, "Server\\Pool Nonpaged Failures",
            "Performance - Server Memory Pool Non Paged Failures < 5", "Server", "-",
            "Pool Nonpaged Failures", ">", "5", L::Normal),
    counter(F::PerfServerMemPool, kAlways, "Server\\Pool Paged Failures",
            "Performance - Server Memory Pool Paged Failures < 5", "Server", "-",
            "Pool Paged Failures", ">", "5", L::Normal),
    counter(F::PerfRedirectNetwork, kAlways, "Redirector\\Network Errors/sec",
            "Performance - Redirector Network Errors/Sec < 1", "Redirector", "-",
            "Network Errors/sec", ">", "1", L::Normal),
    counter(F::PerfRedirectServer, kAlways, "Redirector\\Server Reconnects",
            "Performance - Redirector Server Reconnects < 1", "Redirector", "-",
            "Server Reconnects", ">", "1", L::Normal),
    counter(F::PerfRegistryQuota, kAlways, "System\\% Registry Quota In Use",
            "Performance - Registry % Quota in Use < 90", "System", "-", "% Registry Quota In Use",
            ">", "90", L::Detailed),
    probeOnly(F::PerfIISCachFlush, kWeb, "Internet Information Services\\Cache Flushes"),
    probeOnly(F::PerfLoigcalDiskTime, kAlways, "LogicalDisk\\_Total\\% Disk Time"),
    probeOnly(F::PerfLogicalIdle, kAlways, "LogicalDisk\\_Total\\% Idle Time"),
    probeOnly(F::PerfPhysicalDiskTime, kAlways, "PhysicalDisk\\_Total\\% Disk Time"),
    probeOnly(F::PerfPhysicalDiskIdle, kAlways, "PhysicalDisk\\_Total\\% Idle Time"),

    process(F::ProcessSystem, "System", "Process - System is running", L::Detailed),
    process(F::ProcessWINLOGON, "WINLOGON", "Process - WINLOGON is running", L::Basic),
    process(F::ProcessSERVICES, "SERVICES", "Process - Services is running", L::Basic),
    process(F::ProcessLSASS, "LSASS", "Process - LSASS is runnning", L::Detailed),
    process(F::Processtermsrv, "termsrv", "Process - termsrv is running", L::Detailed),
    process(F::Processsvchost, "svchost", "Process - svchost is running", L::Detailed),
    process(F::Processspoolsv, "spoolsv", "Process - spoolsv is running", L::Detailed),
    process(F::Processmsdtc, "msdtc", "Process - msdtc is running", L::Detailed),
    process(F::Processtcpsvcs, "tcpsvcs", "Process - tcpsvcs is running", L::Detailed),
    process(F::Processntfrs, "ntfrs", "Process - ntfrs is running", L::Detailed),
    process(F::ProcessWINS, "WINS", "Process - WINS is running", L::Normal),
    process(F::ProcessDNS, "DNS", "Process - DNS is running", L::Normal),
    process(F::Processinetinfo, "inetinfo", "Process - inetinfo is running", L::Detailed),

    eventLog(F::EventLogSystem, "System", "Event Log - Error in System Log"),
    eventLog(F::EventLogApplication, "Application", "Event Log - Error in Application log"),
};

// Adding a flag without a row, or a row without a flag, stops the build here. Only the totals are
// compared, so each row must also carry a flag of its own: with one flag used twice and another
// left out the totals still agree, but the index would keep a null pointer for the one left out.
static_assert(std::size(kCatalogue) == kWizardFlagCount, "one row per flag");

// The Exchange counters, the web counters (two paths twice), then the rest.
constexpr WizardFlag kCounterProbes[] = {
    F::PerfTotalCPU,
    F::PerfProcessQueue,

    F::PerfMTAWorkQ,
    F::PerfPubDelivTime,
    F::PerfPublicSendQ,
    F::PerfPrivateSendQ,
    F::PerfISRPCOpps,
    F::PerfMTADeliveryTime,

    F::PerfASPReq,
    F::PerfASPReqQ,
    F::PerfASPWaitTime,
    F::PerfASPReqExec,
    F::PerfASPErrorsSec,
    F::PerfASPNotAuth,
    F::PerfASPNotFound,
    F::PerfASPReqQ,
    F::PerfASPReqRej,
    F::PerfASPSesTimedOut,
    F::PerfIISCachFlush,
    F::PerfIISCacheHits,
    F::PerfIISCacheMiss,
    F::PerfInetInfoPriBytes,
    F::PerfInetInfoThreadCount,

    F::PerfTotalCPUInterrupt,
    F::PerfTotalCPUPrivTime,
    F::TotalCPUInterruptSec,
    F::PerfSMTPLocalQ,
    F::PerfISAURLCache,
    F::PerfISAProxyCacheHit,
    F::PerfISAProxyRequestsSec,
    F::PerfISAFirewallActiveSes,
    F::PerfWebSerNotFound,
    F::PerfLoigcalDiskTime,
    F::PerfLogicalFreeSpace,
    F::PerfLogicalIdle,
    F::PerfLogicalQ,
    F::PerfDiskMegFree,
    F::PerfDiskMegFree,
    F::PerfPhysicalDiskTime,
    F::PerfPhysicalDiskIdle,
    F::PerfPhysicalDiskQ,
    F::PerfMemBytesUse,
    F::PerfMemAvaKBytes,
    F::PerfMemCacheFaults,
    F::PerfMemPageFaults,
    F::PerfMemPageReads,
    F::PerfMemPageInputs,
    F::PerfMemPagesSec,
    F::PerfMemPool,
    F::PerfPageingFileUsage,
    F::PerfPagingFilePeek,
    F::PerfServerMemPoolNon,
    F::PerfServerMemPool,
    F::PerfRedirectNetwork,
    F::PerfRedirectServer,
    F::PerfRegistryQuota,
};

// Row by flag, built once.
struct Index {
  // The braces start every slot as null before the constructor fills it. The pointers lead into
  // kCatalogue, which lives as long as the program, so they never dangle and nothing here owns a
  // row.
  std::array<const CatalogueEntry*, kWizardFlagCount> row{};
  // Makes a lookup by flag independent of the order of the rows, so rows may be grouped or moved
  // in the table without touching the flag enumeration.
  Index() {
    // The flag's numeric value is the slot number, and this subscript is not range checked. Flags
    // must therefore run from 0 to kWizardFlagCount - 1 without explicit values outside that
    // range. Were a flag to appear in two rows, the later row would win.
    for (const CatalogueEntry& e : kCatalogue) row[static_cast<std::size_t>(e.flag)] = &e;
  }
};

}  // namespace

// Counts anew on each call by walking all the flags, so there is no stored total to keep in step
// when a flag changes.
std::size_t WizardFlags::CountSet() const {
  return static_cast<std::size_t>(std::count(set_.begin(), set_.end(), true));
}

// The rows come in table order, which is also the order CatalogueEntryShown searches in. The five
// probe-only rows are among them, with empty shown text and monitor type, so a caller that lists
// recommendations has to pass over those.
std::span<const CatalogueEntry> ItemsWizardCatalogue() {
  return kCatalogue;
}

// Gives a reference to the row inside the table, valid for the whole run, so callers may keep it
// and need not copy the entry.
const CatalogueEntry& CatalogueEntryOf(WizardFlag flag) {
  // Built at the first call and kept from then on. The language makes the initialisation of a
  // local static happen once even when several threads arrive together, and after that the index
  // is only read.
  static const Index index;
  // A value outside the enumeration, such as one cast from a stored number, makes at() throw
  // std::out_of_range instead of reading past the array. The dereference relies on each slot
  // having been filled, which holds as long as each flag has its row.
  return *index.row.at(static_cast<std::size_t>(flag));
}

// Finds the way back from a displayed line to its row. The comparison is exact, including case,
// doubled spaces and trailing blanks: "Service - Indexing Service is running " matches only with
// its final blank, so text trimmed by a list or a file would not be found.
const CatalogueEntry* CatalogueEntryShown(std::string_view shown) {
  // Without this test an empty text would match the first probe-only row, the one for cache
  // flushes, and the caller would get an entry that has nothing to store.
  if (shown.empty()) return nullptr;
  // The first match wins, so the shown texts have to stay distinct for each row to be reachable by
  // its text.
  for (const CatalogueEntry& e : kCatalogue)
    if (shown == e.shown) return &e;
  // Null is the ordinary answer for a text the catalogue does not know, so callers must test the
  // pointer before using it.
  return nullptr;
}

// The list has 56 places for 54 counters, because PerfASPReqQ and PerfDiskMegFree each stand in it
// twice; its size is no count of distinct counters. It begins with total CPU time and the
// processor queue. No build check ties it to the catalogue, so a new counter row also needs its
// flag added to the list, or a walk over this order will miss it.
std::span<const WizardFlag> CounterProbeOrder() {
  return kCounterProbes;
}

// Turns a row's five parameters into the strings for one host. The ping row with address A gives
// A, "5", "", "", "". An empty address or name is passed on as it is, with no "-" put in its
// place.
std::array<std::string, 5> SavedParameters(const CatalogueEntry& entry,
                                           const std::string& hostAddress,
                                           const std::string& hostName) {
  std::array<std::string, 5> out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const CatalogueParameter& p = entry.def[i];
    // The source decides, and a parameter's text is used only when the source is neither the
    // address nor the name. A further kind of source added to the enumeration would end up in that
    // last branch and yield its text until it gets a case of its own here.
    out[i] = p.source == CatalogueParameter::Source::HostAddress ? hostAddress
             : p.source == CatalogueParameter::Source::HostName  ? hostName
                                                                 : std::string(p.text);
  }
  // The strings are copies, independent of the arguments and of the table. Since all five are set,
  // paddedDefs would have nothing to fill in if they became the defs of an ItemRow, and the
  // fillers reach the stored item just as the catalogue has them.
  return out;
}

}  // namespace console
