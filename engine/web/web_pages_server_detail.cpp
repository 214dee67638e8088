// The details page of one system: its status, what "SystemInfo" knows of
// it, its open alerts with their "Dismiss" links, and the maintenance
// switch.

#include <string>

#include "engine/database_module.h"
#include "engine/web/web_console_form.h"

namespace engine {

namespace {

using web_parts::picture;

}  // namespace

// Gathers everything about the system first and writes the page afterwards. The key is the domain
// followed by the server name, as splitSystemKey takes it apart. The dismissal and maintenance
// handlers also end here, after their changes, so the page shows the new state.
void TfmHTTPServerMain::CreateServerDetailPage(TWebPage& HTML, const std::string& key) {
  HTML.Clear();
  // A system without a "SystemInfo" row shows the two parts of its key.
  auto [domain, name] = splitSystemKey(key);
  std::string type = "-";
  std::string os = "-";
  bool inMaintenance = false;
  bool alerting = false;
  if (Form20) {
    db::TTable& info = *Form20->SystemInfo;
    if (info.Locate("ServerDomainName", key)) {
      // The stored names replace the parts of the key only when a row is found; otherwise type and
      // system stay at "-".
      name = info.FieldByName("ServerName").AsString();
      domain = info.FieldByName("SysDomain").AsString();
      type = info.FieldByName("SysType").AsString();
      os = info.FieldByName("SysOS").AsString();
    }
    inMaintenance = Form20->MaintenanceMode->Locate("ServerDomainName", key);
    // Locate tells only that there is at least one open alert; the rows themselves are read
    // further down.
    alerting = Form20->AlertingServersFiltered->Locate("ConectDomainServer", key);
  }

  web_parts::addBanner(HTML, "System Details\nOverview");
  web_parts::addBlank(HTML);
  HTML.Add("<table border=\"0\">");
  HTML.Add("<tr>");
  HTML.Add("<td><font face=\"Arial\"><b>System Status</b></font></td>");
  // Maintenance comes before an alert: a system with both shows the spanner here, yet its alerts
  // are still listed below.
  HTML.Add("<td>" +
           picture(inMaintenance ? "spanneron.gif"
                   : alerting    ? "cross.gif"
                                 : "tick.gif") +
           "</td>");
  HTML.Add("</tr>");
  HTML.Add("</table>");

  HTML.Add("<table border=\"0\">");
  // The rows hold pointers to the strings, which must outlive the loop; the values are escaped
  // only as they are written.
  const std::pair<const char*, const std::string*> rows[] = {
      {"System Name:", &name}, {"Domain Name:", &domain}, {"System Type:", &type}, {"O/S:", &os}};
  for (const auto& [caption, value] : rows)
    HTML.Add("<tr>" + arialCell(caption) + arialCell(htmlEscape(*value)) + "</tr>");
  HTML.Add("</table>");

  // alerting can be true only if Form20 was there, so the table below is used without another
  // test.
  if (alerting) {
    HTML.Add("<p><font face=\"Arial\"><b>Current Alert Details</b></font></p>");
    HTML.Add(
        "<table border=\"1\" width=\"100%\" bordercolor=\"#808080\" cellspacing=\"0\" "
        "cellpadding=\"2\">");
    HTML.Add("<tr>");
    for (const char* heading : {"Alert Time &amp; Date", "Alert Type", "Alert Message ", ""})
      HTML.Add(std::string("<td bgcolor=\"#FF0000\"><font face=\"Arial\" color=\"#FFFFFF\"><b>") +
               heading + "</b></font></td>");
    HTML.Add("</tr>");
    db::TTable& open = *Form20->AlertingServersFiltered;
    // Starts again from the first row, since Locate has moved the cursor, and goes through the
    // whole table because it holds the alerts of other systems too.
    for (open.First(); !open.Eof(); open.Next()) {
      if (open.FieldByName("ConectDomainServer").AsString() != key) continue;
      HTML.Add("<tr>");
      HTML.Add(arialCell(htmlEscape(open.FieldByName("Time").AsString() + " " +
                                    open.FieldByName("Date").AsString())));
      HTML.Add(arialCell(htmlEscape(open.FieldByName("AlertType").AsString())));
      HTML.Add(arialCell(htmlEscape(open.FieldByName("Responce").AsString())));
      // Leads to the page that asks for confirmation; the alert is not accepted by this link
      // itself.
      HTML.Add("<td align=\"center\"><font face=\"Arial\"><a href=\"dismissalert?" +
               urlEncode(open.FieldByName("AlertRef").AsString()) + "\">Dismiss</a></font></td>");
      HTML.Add("</tr>");
    }
    HTML.Add("</table>");
  }

  web_parts::addBlank(HTML);
  HTML.Add("<table border=\"0\">");
  HTML.Add("<tr>");
  HTML.Add(
      arialCell(inMaintenance ? "Remove from Maintenance Mode:" : "Switch to Maintenance Mode:"));
  // The same link switches both ways, as the handler looks up the present state. It sends the key
  // as received, not the names from "SystemInfo", so the handler looks for the same row as this
  // page: DOM\\SRV goes out as DOM%5C%5CSRV.
  HTML.Add("<td><a href=\"maintenance?" + urlEncode(key) + "\">" +
           picture(inMaintenance ? "spanneron.gif" : "spanner.gif") + "</a></td>");
  HTML.Add("</tr>");
  HTML.Add("<tr>");
  HTML.Add(arialCell("Back:"));
  HTML.Add("<td><a href=\"overview\">" + picture("return.gif") + "</a></td>");
  HTML.Add("</tr>");
  HTML.Add("</table>");
  web_parts::addFooter(HTML, false);
}

}  // namespace engine
