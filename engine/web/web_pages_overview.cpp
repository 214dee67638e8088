// The status overview pages: every monitored system with its status, its
// last alert and a link to its details, in full and compact form.

#include <string>

#include "console/main_window.h"
#include "engine/database_module.h"
#include "engine/web/web_console_form.h"

namespace engine {

namespace {

using web_parts::picture;

// The fields of "OverView", by position: the page reads every one of 500
// rows and more.
constexpr int kServer = 2, kDomain = 3, kStatus = 4, kAlert = 5, kAlertTime = 6;

// The table of "OverView": the header row and one row per system whose
// status is "OK", "Alert" or "Maint". Compact pages write the text in the
// smallest size and the tick and spanner pictures at 16 x 16; an alert row
// keeps its normal size.
void addOverviewTable(TWebPage& HTML, bool compact) {
  const std::string size = compact ? " size=\"1\"" : "";
  HTML.Add(
      "<table border=\"1\" width=\"100%\" bordercolor=\"#808080\" cellspacing=\"0\" "
      "cellpadding=\"2\">");
  HTML.Add("<tr>");
  for (const char* heading :
       {"Server Name", "Domain Name", "Status", "Last Alert", "Alert Time &amp; Date"})
    HTML.Add("<td bgcolor=\"#808080\"><font face=\"Arial\" color=\"#FFFFFF\"" + size + "><b>" +
             heading + "</b></font></td>");
  HTML.Add("</tr>");

  if (!Form20) {
    HTML.Add("</table>");
    return;
  }
  db::TTable& overview = *Form20->OverView;
  for (overview.First(); !overview.Eof(); overview.Next()) {
    const std::string status = overview.Fields[kStatus].AsString();
    const bool alert = status == "Alert";
    if (status != "OK" && !alert && status != "Maint") continue;
    const std::string server = overview.Fields[kServer].AsString();
    const std::string domain = overview.Fields[kDomain].AsString();
    const std::string link = "<a href=\"serverdetail?" + urlEncode(domain + server) + "\">";
    const std::string name = "&nbsp;" + htmlEscape(server);
    const std::string font = "<font face=\"Arial\"" + (alert ? std::string() : size) + ">";
    const std::string text = alert ? "<b>" : "";
    const std::string textEnd = alert ? "</b>" : "";
    HTML.Add("<tr>");
    if (alert)
      HTML.Add("<td bgcolor=\"#FF0000\"><font face=\"Arial\" color=\"#FFFFFF\"><b>" + link +
               "<font color=\"#FFFFFF\">" + name + "</font></a></b></font></td>");
    else
      HTML.Add("<td>" + font + link + name + "</a></font></td>");
    HTML.Add("<td align=\"center\">" + font + text + htmlEscape(domain) + textEnd + "</font></td>");
    HTML.Add("<td align=\"center\">" +
             (alert            ? picture("cross.gif")
              : status == "OK" ? picture("tick.gif", compact ? 16 : 32)
                               : picture("spanneron.gif", compact ? 16 : 32)) +
             "</td>");
    HTML.Add("<td align=\"center\">" + font + text +
             htmlEscape(overview.Fields[kAlert].AsString()) + textEnd + "</font></td>");
    HTML.Add("<td align=\"center\">" + font + text +
             htmlEscape(overview.Fields[kAlertTime].AsString()) + textEnd + "</font></td>");
    HTML.Add("</tr>");
  }
  HTML.Add("</table>");
}

}  // namespace

void TfmHTTPServerMain::CreateOverviewPage(TWebPage& HTML) {
  HTML.Clear();
  web_parts::addRefresh(HTML);
  web_parts::addBanner(HTML, "Monitoring Status \nOverview");
  web_parts::addBlank(HTML);
  addOverviewTable(HTML, false);

  const console::TForm1* form = console::Form1;
  const std::string lastScan = form ? form->Label6->Caption() : std::string();
  const std::string nextScan = form ? form->Label7->Caption() : std::string();
  web_parts::addBlank(HTML);
  HTML.Add("<div align=\"center\">");
  HTML.Add("<table border=\"0\" width=\"50%\">");
  HTML.Add("<tr>");
  HTML.Add("<td><font face=\"Arial\" size=\"2\">Last Scan: " + htmlEscape(lastScan) +
           "</font></td>");
  HTML.Add("<td><font face=\"Arial\" size=\"2\">Next Scan: " + htmlEscape(nextScan) +
           "</font></td>");
  HTML.Add("</tr>");
  HTML.Add("</table>");
  HTML.Add("</div>");
  web_parts::addFooter(HTML, true);
}

void TfmHTTPServerMain::CreateOverviewPageSmall(TWebPage& HTML) {
  HTML.Clear();
  web_parts::addRefresh(HTML);
  HTML.Add("<body topmargin=\"0\" leftmargin=\"0\">");
  addOverviewTable(HTML, true);
  web_parts::addFooter(HTML, false);
}

}  // namespace engine
