/*
 * Builds the alert window entirely in code and binds its grid to the data module's
 * AlertingServersFiltered1. FormCreate works out the system's key, refreshes that view and then
 * decides whether the window appears modally or modeless. Grid, buttons and menu all act on this
 * one shared table, so refreshing or dismissing works on the records the view currently lets
 * through.
 */
#include "console/system_alerts_form.h"

#include "console/alert_acceptance.h"
#include "console/alert_details_forms.h"
#include "console/all_alerts_form.h"
#include "console/form_parts.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"

namespace console {

TForm26* Form26 = nullptr;

TForm26::TForm26(vcl::TComponent* owner) : vcl::TForm(owner) {
  // Set before FormCreate can run, so that the form is already reachable through the global while
  // the view is refreshed for it.
  Form26 = this;
  vcl::TFormLoader loading(*this);
  SetName("");
  SetCaption("Alert Details for System");
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(560);
  SetClientHeight(300);
  OnCreate = [this](vcl::TObject*) { FormCreate(); };
  // ShowSystemAlerts keeps no pointer to the form, so closing has to free it.
  OnClose = [](vcl::TObject*, vcl::TCloseAction& action) { action = vcl::TCloseAction::caFree; };

  DataSource1 = new vcl::TDataSource(this);
  DataSource1->SetName("DataSource1");
  if (engine::Form20) DataSource1->SetDataSet(engine::Form20->AlertingServersFiltered1);

  Panel1 = parts::make<vcl::TPanel>(this, "Panel1", this, 0, 259, 560, 41);
  Panel1->SetAlign(vcl::TAlign::alBottom);
  Panel1->SetCaption("");
  auto button = [this](const char* name, int left, const char* caption, void (TForm26::*click)()) {
    auto* b = parts::button(this, name, Panel1, left, 8, 89, caption);
    b->OnClick = [this, click](vcl::TObject*) { (this->*click)(); };
    return b;
  };
  Button4 = button("Button4", 8, "Refresh", &TForm26::Button4Click);
  Button3 = button("Button3", 104, "Dismiss All", &TForm26::Button3Click);
  Button2 = parts::button(this, "Button2", Panel1, 463, 8, 89, "Close");
  Button2->SetAnchors({vcl::TAnchorKind::akRight, vcl::TAnchorKind::akTop});
  Button2->SetCancel(true);
  Button2->OnClick = [this](vcl::TObject*) { Close(); };

  PopupMenu1 = new vcl::TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  auto item = [this](const char* name, const char* caption, void (TForm26::*click)()) {
    auto* i = new vcl::TMenuItem(this);
    i->SetName(name);
    i->SetCaption(caption);
    i->OnClick = [this, click](vcl::TObject*) { (this->*click)(); };
    PopupMenu1->Items()->Add(i);
    return i;
  };
  Refresh1 = item("Refresh1", "Refresh", &TForm26::Button4Click);
  EditMonitoringItem1 =
      item("EditMonitoringItem1", "Edit Monitoring Item", &TForm26::EditMonitoringItem1Click);

  DBGrid1 = parts::make<vcl::TDBGrid>(this, "DBGrid1", this, 0, 0, 560, 259);
  DBGrid1->SetAlign(vcl::TAlign::alClient);
  DBGrid1->SetDataSource(DataSource1);
  DBGrid1->SetReadOnly(true);
  DBGrid1->SetFixedColor(vcl::clRed);
  DBGrid1->SetPopupMenu(PopupMenu1);
  // Each field name doubles as the column title and has to match the table's spelling, "Responce"
  // included. The widths add up to 530 of the 560 pixels, which leaves room for the row indicator.
  const std::pair<const char*, int> columns[] = {
      {"Time", 70}, {"Date", 80}, {"AlertType", 90}, {"Responce", 290}};
  for (const auto& [field, width] : columns) {
    vcl::TColumn* column = DBGrid1->Columns()->Add();
    column->SetFieldName(field);
    column->Title()->SetCaption(field);
    column->SetWidth(width);
  }
  DBGrid1->OnDblClick = [this](vcl::TObject*) { DBGrid1DblClick(); };

  loading.Finish();
}

TForm26::~TForm26() {
  // A form created later has already taken over the global; clearing it without the test would
  // lose that one.
  if (Form26 == this) Form26 = nullptr;
}

void TForm26::FormCreate() {
  db::TTable* view = engine::Form20 ? engine::Form20->AlertingServersFiltered1 : nullptr;
  vcl::TListItem* selected = Form1 ? Form1->ActiveListView()->Selected() : nullptr;
  // The key has to be in place before the refresh below, because the view reads it for every
  // record. The two texts are joined without a separator: "A" and "B" give "AB".
  if (selected) AlertingSystemName = Form1->Domaintxt->Caption() + selected->Caption();
  if (view) {
    view->SetFiltered(true);
    view->Refresh();
    view->First();
  }
  // AlertingSystemName is empty in this case, and Show lets the caller go on at once.
  if (!selected) {
    Show();
    return;
  }
  ShowModal();
}

void TForm26::Button3Click() {
  if (!engine::Form20) return;
  // When DismissAll returns false the window stays open and the engine's alert state is not shown
  // anew. What follows Close uses no member of the form.
  if (!DismissAll(*engine::Form20->AlertingServersFiltered1, false)) return;
  Close();
  if (engine::Engine) engine::Engine->ShowAlertState();
}

void TForm26::Button4Click() {
  if (engine::Form20) engine::Form20->AlertingServersFiltered1->Refresh();
}

void TForm26::EditMonitoringItem1Click() {
  // The dialog receives the table itself, positioned on the grid's current row. Nothing happens
  // while no dialog is hooked in.
  if (Seams.Dialogs.MonitoringItemDetails && engine::Form20)
    Seams.Dialogs.MonitoringItemDetails(engine::Form20->AlertingServersFiltered1);
}

void TForm26::DBGrid1DblClick() {
  new TForm22(this);
}

void ShowSystemAlerts() {
  new TForm26(vcl::Application);
}

}  // namespace console
