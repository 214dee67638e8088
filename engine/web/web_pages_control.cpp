// The welcome page, the control panel and its commands: start and stop
// monitoring, and one immediate monitoring pass.

#include <string>

#include "engine/database_module.h"
#include "engine/web/web_console_form.h"

namespace engine {

namespace {

using web_parts::picture;

}  // namespace

// Uses neither the tables nor the settings, so it can be shown before the data module exists.
void TfmHTTPServerMain::WelcomePage(TWebPage& HTML) {
  HTML.Clear();
  web_parts::addBanner(HTML, "Web Interface");
  web_parts::addBlank(HTML);
  HTML.Add(
      "<p><font face=\"Arial\"><b>&nbsp;Welcome to the Vantorel Web Interface. </b></font></p>");
  HTML.Add("<p><font face=\"Arial\" size=\"2\">From here you can carry out basic configuration ");
  HTML.Add("and monitoring tasks.</font></p>");
  HTML.Add("<table border=\"1\" bordercolor=\"#808080\" cellspacing=\"0\" cellpadding=\"4\">");
  HTML.Add("<tr><td><font face=\"Arial\" size=\"2\"><b>Please Select:</b></font></td></tr>");
  HTML.Add(
      "<tr><td><font face=\"Arial\" size=\"2\"><a href=\"control\">Control Panel</a>"
      "</font></td></tr>");
  HTML.Add("<tr><td><font face=\"Arial\" size=\"2\"><a href=\"overview\">Monitoring ");
  HTML.Add("Status</a></font></td></tr>");
  HTML.Add("</table>");
}

// Clears the page first, so it can follow a command on the same page object. It reads the state of
// alerts and monitoring while building and changes no data.
void TfmHTTPServerMain::WebControl(TWebPage& HTML) {
  HTML.Clear();
  web_parts::addRefresh(HTML);
  web_parts::addBanner(HTML, "Control Panel", true);
  web_parts::addBlank(HTML);

  // One row with "Accepted" at "False" is enough for the cross. Without a data module the test
  // ends early and the tick is shown.
  const bool openAlert = Form20 && Form20->AlertingServers->Locate("Accepted", "False");
  HTML.Add("<table border=\"1\" bordercolor=\"#808080\" cellspacing=\"0\" cellpadding=\"4\">");
  HTML.Add("<tr>");
  HTML.Add("<td><font face=\"Arial\">&nbsp;Monitoring ");
  HTML.Add("Status Overview</font></td>");
  HTML.Add("<td><a href=\"overview\">" + picture(openAlert ? "cross.gif" : "tick.gif") +
           "</a></td>");
  HTML.Add("</tr>");
  HTML.Add("</table>");
  web_parts::addBlank(HTML);

  // The marker stands after the state monitoring is in.
  const bool monitoring = WebSeams.MonitoringOn && WebSeams.MonitoringOn();
  const std::string marker = "<td>" + picture("leftarrow.gif") + "</td>";
  // The blank cell keeps the three columns of the table even in rows without the arrow.
  const std::string noMarker = "<td>&nbsp;</td>";
  // Start and Stop take opposite values of one flag, so exactly one of them is marked; "Monitor
  // Now" has no lasting state and stays unmarked. If MonitoringOn is not set, monitoring counts as
  // off and the arrow stands at "Stop Monitoring".
  struct Row {
    const char* caption;
    const char* image;
    const char* command;
    bool marked;
  } rows[] = {
      {"Start Monitoring", "start.gif", "startmonitoring", monitoring},
      {"Stop Monitoring", "stop.gif", "stopmonitoring", !monitoring},
      {"Monitor Now", "refresh.gif", "monitornow", false},
  };
  HTML.Add("<table border=\"1\" bordercolor=\"#808080\" cellspacing=\"0\" cellpadding=\"4\">");
  HTML.Add(
      "<tr><td colspan=\"3\" bgcolor=\"#808080\"><font face=\"Arial\" color=\"#FFFFFF\"><b>"
      "&nbsp;Monitoring Status</b></font></td></tr>");
  for (const Row& row : rows) {
    HTML.Add("<tr>");
    HTML.Add(std::string("<td><font face=\"Arial\">") + row.caption + "</font></td>");
    // The word after the question mark must match one that CommandManagement compares with, letter
    // for letter; a new row here needs a branch there.
    HTML.Add(std::string("<td><a href=\"command?") + row.command + "\">" + picture(row.image) +
             "</a></td>");
    HTML.Add(row.marked ? marker : noMarker);
    HTML.Add("</tr>");
  }
  HTML.Add("</table>");
  web_parts::addFooter(HTML, false);
}

// Runs the command named by the word and answers with the control panel. An unknown word, or a
// command whose hook is not set, runs nothing and still gets the panel.
void TfmHTTPServerMain::CommandManagement(TWebPage& HTML, const std::string& word) {
  if (word == "monitornow") {
    if (WebSeams.MonitorNow) WebSeams.MonitorNow();
  } else if (word == "startmonitoring") {
    if (WebSeams.StartMonitoring) WebSeams.StartMonitoring();
  } else if (word == "stopmonitoring") {
    if (WebSeams.StopMonitoring) WebSeams.StopMonitoring();
  }
  // Built after the command, so the arrow and the alert picture come from the state as it is
  // reported once the hook has returned.
  WebControl(HTML);
}

}  // namespace engine
