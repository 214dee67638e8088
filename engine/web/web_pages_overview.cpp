// The status overview pages: every monitored system with its status, its
// last alert and a link to its details, in full and compact form.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "console/main_window.h"
#include "engine/database_module.h"
#include "engine/web/web_console_form.h"
#include "platform/runtime/log.h"

namespace engine {

namespace {

using web_parts::picture;

// The table of "OverView": the header row and one row per system whose
// status is "OK", "Alert" or "Maint". Compact pages write the text in the
// smallest size and the tick and spanner pictures at 16 x 16; an alert row
// keeps its normal size.
std::string overviewTable(db::TTable* table, bool compact) {
  TWebPage HTML;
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

  // A closed table (the database being closed or made anew) has no rows.
  if (!table || !table->Active()) {
    HTML.Add("</table>");
    return HTML.Text();
  }
  for (const auto& row :
       table->Rows({overview_field::kServer, overview_field::kDomain, overview_field::kStatus,
                    overview_field::kAlert, overview_field::kTime})) {
    const std::string& server = row[0];
    const std::string& domain = row[1];
    const std::string& status = row[2];
    const bool alert = status == "Alert";
    if (status != "OK" && !alert && status != "Maint") continue;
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
    HTML.Add("<td align=\"center\">" + font + text + htmlEscape(row[3]) + textEnd + "</font></td>");
    HTML.Add("<td align=\"center\">" + font + text + htmlEscape(row[4]) + textEnd + "</font></td>");
    HTML.Add("</tr>");
  }
  HTML.Add("</table>");
  return HTML.Text();
}

// The table part of both overview pages, kept between requests: building
// the text of hundreds of rows for every request costs many times what
// sending it does. Every change of "OverView" in this process (the table is
// derived data that only the rebuild writes) is heard, and the next request
// builds the text afresh, so a page always shows the table as it stands.
class OverviewTables {
 public:
  std::shared_ptr<const std::string> Get(bool compact) {
    db::TTable* table = Form20 ? Form20->OverView : nullptr;
    uint64_t generation = 0;
    {
      std::lock_guard lock(mutex_);
      follow(table);
      generation = generation_.load();
      const Entry& entry = entries_[compact];
      if (entry.text && entry.generation == generation) return entry.text;
    }
    // Built outside the lock: requests need not queue behind one another.
    // A change heard meanwhile has moved the generation on, so a text that
    // may predate it is never taken for current.
    auto text = std::make_shared<const std::string>(overviewTable(table, compact));
    std::lock_guard lock(mutex_);
    if (table_ == table) entries_[compact] = Entry{generation, text};
    return text;
  }

 private:
  struct Entry {
    uint64_t generation = 0;
    std::shared_ptr<const std::string> text;
  };

  // Listens to the table of the data module in use (a new one after the
  // module has been made again, or on another database), and starts again
  // when it is opened or closed. When it cannot listen, no kept text can be
  // trusted: every request builds the text, and the log says why, once.
  void follow(db::TTable* table) {
    const std::string database = table ? table->DatabaseName() : std::string();
    const bool active = table && table->Active();
    const bool same = table == table_ && database == database_ && active == active_;
    if (same && subscription_.Active()) return;
    subscription_.Reset();
    ++generation_;
    if (!same) {
      table_ = table;
      database_ = database;
      active_ = active;
      warned_ = false;
    }
    if (!table) return;
    try {
      subscription_ = table->SubscribeChanges([this](const std::string&) { ++generation_; });
    } catch (const std::exception& e) {
      if (!warned_)
        rtl::log::warning(std::string("Web console: the status overview cannot follow the "
                                      "changes of its table, so every request builds it anew: ") +
                          e.what());
      warned_ = true;
    }
  }

  std::mutex mutex_;
  db::TTable* table_ = nullptr;
  std::string database_;
  bool active_ = false;
  bool warned_ = false;
  db::TChangeSubscription subscription_;
  std::atomic<uint64_t> generation_{1};
  Entry entries_[2];
};

OverviewTables& overviewTables() {
  static OverviewTables tables;
  return tables;
}

void addOverviewTable(TWebPage& HTML, bool compact) {
  HTML.AddShared(overviewTables().Get(compact));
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
