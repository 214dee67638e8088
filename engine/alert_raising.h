#pragma once
// RaiseAlert: the one entry for a failed check. Applies double knock,
// records the alert ("AlertingServers", "AlertingMonitors"), puts the tray
// into its alert state, carries out the notification actions of the system
// and of "Default", updates the console's alert display and shows the
// "Vantorel - Alert" balloon. The status overview and the console's alert
// views are brought up to date with it when no pass runs, else once at the
// pass's end.
//
// Runs on the caller's thread (the pass thread, the main thread for event
// handlers, a reader thread). It takes no table lock: the tables keep one
// cursor per thread, and the pass that calls it already holds the tables'
// lock while the main thread's handlers call it inside the pass's waits.
// A table or conversion error leaves it (rows already posted stay); a
// failing notification action does not: it is logged and the next runs.

#include <string>

namespace engine {

class MonitoringHost;

inline constexpr const char* kAlertBalloonTitle = "Vantorel - Alert";

// The console's status text for an alert (the blanks are as shown).
// The double-knock threshold of its setting: a whole number, one past the
// 32-bit range taken as that range's end; anything else raises
// rtl::EConvertError.
int knockThreshold(const std::string& text);

std::string alertStatusText(const std::string& domainServer, const std::string& alertType,
                            const std::string& description);

// True when the alert was recorded (double knock may hold it back). The
// alert's row and its item's mark are written in one transaction.
bool RaiseAlert(MonitoringHost& host, const std::string& serverName, const std::string& domainName,
                const std::string& alertType, const std::string& description,
                const std::string& monitorRef);

// Through the engine's host.
bool RaiseAlert(const std::string& serverName, const std::string& domainName,
                const std::string& alertType, const std::string& description,
                const std::string& monitorRef);

}  // namespace engine
