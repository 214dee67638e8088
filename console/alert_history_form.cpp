/*
 * Lists the recorded alerts of the system selected in the main window. ShowAlertHistory creates
 * the form, whose constructor lays out an empty grid and then ends the loading, which runs
 * FormCreate. That method turns the selection into a system key, reads the matching rows through a
 * table of its own and copies them into the grid.
 */
#include "console/alert_history_form.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/form_parts.h"
#include "console/main_window.h"
#include "engine/database_module.h"
#include "grid/html_literal.h"

namespace console {

namespace {

// The filter of one text field on a value.
std::string equalsFilter(const std::string& field, const std::string& value) {
  // Doubling each quote keeps it inside the literal: field F and value A'B give F = 'A''B'. A
  // single one would end the literal early.
  std::string quoted;
  for (char c : value) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return field + " = '" + quoted + "'";
}

}  // namespace

// Domain and name are joined without a separator: "LAB" and "PC1" give "LABPC1". The result has to
// equal the stored ConectDomainServer, or no alert is found.
std::string SystemKeyOf(vcl::TListItem& entry, bool monitoredView, const std::string& domainLabel) {
  return (monitoredView ? firstDetail(entry) : domainLabel) + entry.Caption();
}

TForm35::TForm35(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("");
  SetCaption("System Alert History");
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(600);
  SetClientHeight(320);
  // Must be assigned before loading.Finish(), which triggers it.
  OnCreate = [this](vcl::TObject*) { FormCreate(); };
  OnClose = [](vcl::TObject*, vcl::TCloseAction& action) { action = vcl::TCloseAction::caFree; };

  Panel1 = parts::make<vcl::TPanel>(this, "Panel1", this, 0, 279, 600, 41);
  Panel1->SetAlign(vcl::TAlign::alBottom);
  Panel1->SetCaption("");
  Button1 = parts::button(this, "Button1", Panel1, 503, 8, 89, "Close");
  Button1->SetAnchors({vcl::TAnchorKind::akRight, vcl::TAnchorKind::akTop});
  Button1->SetCancel(true);
  Button1->OnClick = [this](vcl::TObject*) { Close(); };

  SmartGrid1 = parts::make<grid::TSmartGrid>(this, "SmartGrid1", this, 0, 0, 600, 279);
  SmartGrid1->SetAlign(vcl::TAlign::alClient);
  SmartGrid1->SetColCount(5);
  SmartGrid1->SetRowCount(2);
  SmartGrid1->SetFixedRowsEx(1);
  SmartGrid1->SetFixedColsEx(1);
  const char* titles[] = {"", "Date", "Time", "Alert Type", "Description"};
  const int widths[] = {12, 80, 70, 100, 330};
  for (int col = 0; col < 5; ++col) {
    SmartGrid1->SetCellEx(col, 0, titles[col]);
    SmartGrid1->SetColWidths(col, widths[col]);
  }

  loading.Finish();
}

void TForm35::FormCreate() {
  // Shown first: the grid is filled with its widget in place.
  Show();
  // Leaving early keeps the window open with only its titles and an empty row.
  if (!Form1 || !engine::Form20) return;
  vcl::TListItem* selected = Form1->ActiveListView()->Selected();
  if (!selected) return;
  const std::string key =
      SystemKeyOf(*selected, Form1->ActiveView == kMonitoredOnly, Form1->Domaintxt->Caption());
  SetCaption(selected->Caption() + " Alert Histroy");

  // A separate table keeps this filter and cursor away from the shared AlertingServers. The filter
  // tests only the system, so accepted alerts are listed along with open ones.
  db::TTable history(nullptr);
  history.SetDatabase(engine::Form20->Database1);
  history.SetTableName(engine::Form20->AlertingServers->TableName());
  history.SetFilter(equalsFilter("ConectDomainServer", key));
  history.SetFiltered(true);
  history.Open();
  // The field order follows the grid titles: field 5 goes under "Date", 4 under "Time". The rows
  // are copied out, so the table can close before the grid is filled.
  const std::vector<std::vector<std::string>> alerts = history.Rows({5, 4, 6, 7});
  history.Close();
  // One row under the titles for every alert; one empty row when there is
  // none.
  grid::TSmartGrid& cells = *SmartGrid1;
  cells.SetRowCount(1 + std::max<int>(1, static_cast<int>(alerts.size())));
  for (size_t i = 0; i < alerts.size(); ++i)
    for (int col = 1; col <= 4; ++col)
      cells.SetCellEx(col, static_cast<int>(i) + 1,
                      grid::HTMLLiteral(alerts[i][static_cast<size_t>(col - 1)]));
}

void ShowAlertHistory() {
  new TForm35(vcl::Application);
}

}  // namespace console
