// Dismissing an alert from the web console: the confirmation page with the
// alert's details, and the dismissal itself, which accepts the alert, lets
// the pass check its item again and brings the console, the tray icon and
// the overview up to date.

#include <string>

#include "engine/database_module.h"
#include "engine/web/web_console_form.h"

namespace engine {

namespace {

using web_parts::picture;

// An alert reference is a row reference: a whole number written with digits
// only. Anything else names no alert.
bool isReference(const std::string& text) {
  if (text.empty() || text.size() > 18) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The calling thread's cursor of "AlertingServers" on the alert, or false.
bool locateAlert(const std::string& reference) {
  return Form20 && isReference(reference) && Form20->AlertingServers->Locate("AlertRef", reference);
}

}  // namespace

void TfmHTTPServerMain::DismissAlert(TWebPage& HTML, const std::string& reference) {
  HTML.Clear();
  std::string server = "-", domain = "-", time = "-", date = "-", type = "-", message = "-";
  if (locateAlert(reference)) {
    db::TTable& alerts = *Form20->AlertingServers;
    server = alerts.FieldByName("ConectServer").AsString();
    domain = alerts.FieldByName("ConnectDomain").AsString();
    time = alerts.FieldByName("Time").AsString();
    date = alerts.FieldByName("Date").AsString();
    type = alerts.FieldByName("AlertType").AsString();
    message = alerts.FieldByName("Responce").AsString();
  }

  web_parts::addBanner(HTML, "Dismiss Alert");
  HTML.Add("<p><font face=\"Arial\"><b>Alert Details</b></font></p>");
  HTML.Add("<table border=\"0\">");
  const std::pair<const char*, const std::string*> rows[] = {
      {"System Name:", &server}, {"System Domain:", &domain}, {"Alert Time:", &time},
      {"Alert Date:", &date},    {"Alert Type:", &type},      {"Alert Message:", &message}};
  for (const auto& [caption, value] : rows)
    HTML.Add("<tr>" + arialCell(caption) + arialCell(htmlEscape(*value)) + "</tr>");
  HTML.Add("</table>");

  HTML.Add("<table border=\"0\">");
  HTML.Add("<tr>");
  HTML.Add(arialCell("Dismiss This Alert:"));
  HTML.Add("<td><a href=\"confimdismissalert?" + urlEncode(reference) + "\">" +
           picture("tick.gif") + "</a></td>");
  HTML.Add("</tr>");
  HTML.Add("<tr>");
  HTML.Add(arialCell("Back:"));
  HTML.Add("<td align=\"left\"><a href=\"serverdetail?" + urlEncode(domain + server) + "\">" +
           picture("return.gif") + "</a></td>");
  HTML.Add("</tr>");
  HTML.Add("</table>");
  web_parts::addFooter(HTML, false);
}

void TfmHTTPServerMain::ConfirmDismissAlert(TWebPage& HTML, const std::string& reference) {
  std::string key;
  if (locateAlert(reference)) {
    db::TTable& alerts = *Form20->AlertingServers;
    db::TTable& monitors = *Form20->AlertingMonitors;
    key = alerts.FieldByName("ConectDomainServer").AsString();
    // An alert accepted already is left as it is: the item's mark in
    // "AlertingMonitors" may by now belong to a newer open alert of the
    // same item, which a reloaded link must not close.
    if (alerts.FieldByName("Accepted").AsString() != "True") {
      // Without its row in "AlertingMonitors" the item is no longer in
      // alert, so the pass checks it again.
      if (monitors.Locate("monitemref", alerts.FieldByName("AlertMonitorRef").AsString())) {
        monitors.Delete();
        monitors.FlushBuffers();
      }
      alerts.Edit();
      alerts.FieldByName("Accepted").SetAsString("True");
      alerts.Post();
      alerts.FlushBuffers();
    }
  }
  web_effects::resetConsoleAlertPanel();
  web_effects::refreshConsoleViews();
  web_effects::refreshTrayIcon();
  web_effects::updateWeb();
  CreateServerDetailPage(HTML, key);
}

}  // namespace engine
