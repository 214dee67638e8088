/*
 * Builds a window of data-bound fields on top of a list window's view of open alerts and acts on
 * the row that view stands on. The view is shared, not copied, so moving its cursor with the
 * arrows moves it for the list window too. The base constructor lays out the controls and wires
 * the buttons; the derived forms supply the view, data source and list window, and add redraws to
 * the maintenance step. Closing gives the list window back its input and frees the form.
 */
#include "console/alert_details_forms.h"

#include <memory>
#include <string>

#include "console/alert_acceptance.h"
#include "console/all_alerts_form.h"
#include "console/form_parts.h"
#include "console/main_window.h"
#include "console/main_window_images.h"
#include "console/system_alerts_form.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"

namespace console {

namespace {

void refreshViews() {
  if (Form1) Form1->RefreshNetworkResurces();
}

void refreshTrayIcon() {
  if (engine::Engine) engine::Engine->RefreshTrayIcon();
}

}  // namespace

// view must not be null, since View() dereferences it unchecked. listWindow may be null; then no
// window is disabled or enabled again.
TAlertDetailsForm::TAlertDetailsForm(vcl::TComponent* owner, db::TTable* view,
                                     vcl::TDataSource* source, vcl::TForm* listWindow,
                                     bool withEdit)
    : vcl::TForm(owner), view_(view), source_(source), listWindow_(listWindow) {
  vcl::TFormLoader loading(*this);
  // Unnamed: the one closed a moment ago may not be freed yet.
  SetName("");
  SetCaption("Alert Details");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(472);
  SetClientHeight(252);
  // The list window can be destroyed before this one closes, so the close handler checks its life
  // token before using the raw pointer. Without a list window the token is empty, which counts as
  // expired.
  std::weak_ptr<char> listAlive = listWindow ? listWindow->LifeToken() : std::weak_ptr<char>();
  OnClose = [this, listAlive](vcl::TObject*, vcl::TCloseAction& action) {
    if (listWindow_ && !listAlive.expired()) listWindow_->SetEnabled(true);
    action = vcl::TCloseAction::caFree;
  };

  using parts::label;
  Label1 = label(this, "Label1", this, 12, 12, "Time:");
  Label2 = label(this, "Label2", this, 12, 32, "Date:");
  Label3 = label(this, "Label3", this, 12, 52, "System:");
  Label4 = label(this, "Label4", this, 12, 72, "Domain:");
  Label5 = label(this, "Label5", this, 12, 92, "Type:");
  Label6 = label(this, "Label6", this, 12, 116, "Description...");
  auto field = [this](const char* name, int top, const char* dataField) {
    auto* text = parts::make<vcl::TDBText>(this, name, this, 80, top, 380, 17);
    text->SetDataSource(source_);
    text->SetDataField(dataField);
    return text;
  };
  DBText3 = field("DBText3", 12, "Time");
  DBText4 = field("DBText4", 32, "Date");
  DBText1 = field("DBText1", 52, "ConectServer");
  DBText2 = field("DBText2", 72, "ConnectDomain");
  DBText5 = field("DBText5", 92, "AlertType");
  DBMemo1 = parts::make<vcl::TDBMemo>(this, "DBMemo1", this, 12, 134, 448, 70);
  DBMemo1->SetReadOnly(true);
  DBMemo1->SetDataSource(source_);
  DBMemo1->SetDataField("Responce");

  const int top = 216;
  auto arrow = [this](const char* name, int left, TGlyph glyph,
                      void (TAlertDetailsForm::*click)()) {
    auto* b = parts::make<vcl::TSpeedButton>(this, name, this, left, top, 28, 25);
    b->SetGlyph(ToolGlyph(glyph, 16));
    b->OnClick = [this, click](vcl::TObject*) { (this->*click)(); };
    return b;
  };
  BitBtn1 = arrow("BitBtn1", 12, TGlyph::PriorRecord, &TAlertDetailsForm::BitBtn1Click);
  BitBtn2 = arrow("BitBtn2", 42, TGlyph::NextRecord, &TAlertDetailsForm::BitBtn2Click);
  // top needs no capture because it is a const int with a constant initialiser. The inner lambda
  // drops the sender, so click handlers can take no arguments.
  auto button = [this](const char* name, int left, int width, const char* caption,
                       std::function<void()> click) {
    auto* b = parts::button(this, name, this, left, top, width, caption);
    b->OnClick = [click = std::move(click)](vcl::TObject*) { click(); };
    return b;
  };
  Button2 = button("Button2", 78, 75, "Dismiss", [this] { Button2Click(); });
  Button5 = button("Button5", 157, 75, "Dismiss All", [this] { Button5Click(); });
  Button3 = button("Button3", 236, 80, "Maintenance", [this] { Button3Click(); });
  // The empty handler is a placeholder that TForm22 replaces once this constructor has returned.
  // The button spans 320 to 380, in the gap between "Maintenance", which ends at 316, and "Close"
  // at 385.
  Button4 = withEdit ? button("Button4", 320, 60, "Edit", [] {}) : nullptr;
  Button1 = button("Button1", 385, 75, "Close", [this] { Close(); });
  Button1->SetCancel(true);

  if (listWindow_) listWindow_->SetEnabled(false);
  SetVisible(true);
  loading.Finish();
}

void TAlertDetailsForm::BitBtn1Click() {
  View().Prior();
}

void TAlertDetailsForm::BitBtn2Click() {
  View().Next();
}

// AcceptAlert leaves the view on its first row, which may be another system's alert, so
// "Maintenance" is disabled and the window closes. The result is ignored: an alert already
// accepted elsewhere gets the same redraws.
void TAlertDetailsForm::Button2Click() {
  AcceptAlert(View());
  Button3->SetEnabled(false);
  ClearAlertPanel();
  refreshViews();
  refreshTrayIcon();
  Close();
}

void TAlertDetailsForm::Button5Click() {
  // The dismissal serves the loop: the user may close this window meanwhile,
  // and a window closed is freed.
  const std::weak_ptr<char> alive = LifeToken();
  // The window stays open when nothing was dismissed. After this call no member may be touched
  // until the token has been checked.
  if (!DismissAll(View(), false)) return;
  if (!alive.expired()) Close();
  if (engine::Engine) engine::Engine->ShowAlertState();
}

void TAlertDetailsForm::Button3Click() {
  refreshTrayIcon();
  addToMaintenance();
}

// Rows are keyed by field 1; when the key is already there the existing row stays as it is, so a
// repeated click adds no duplicate.
void TAlertDetailsForm::addToMaintenance() {
  if (!engine::Form20) return;
  db::TTable& view = View();
  const std::string key = view.Fields[1].AsString();
  if (key.empty()) return;  // no alert shown
  db::TTable& maintenance = *engine::Form20->MaintenanceMode;
  if (maintenance.Locate("ServerDomainName", key)) return;
  const std::string system = view.Fields[2].AsString();
  const std::string domain = view.Fields[3].AsString();
  maintenance.Insert();
  maintenance.Fields[1].SetAsString(key);
  maintenance.Fields[2].SetAsString(system);
  maintenance.Fields[3].SetAsString(domain);
  maintenance.Post();
  maintenance.FlushBuffers();
}

// Form20 and Form31 are dereferenced here without a check, so both must exist; ShowAlertDetails
// tests them first.
TForm8::TForm8(vcl::TComponent* owner)
    : TAlertDetailsForm(owner, engine::Form20->AlertingServersFiltered, Form31->DataSource1, Form31,
                        false) {}

// The base step has to run before the Refresh, because it takes the system from the view's current
// row, which reading the view again can change.
void TForm8::Button3Click() {
  TAlertDetailsForm::Button3Click();
  View().Refresh();
  ClearAlertPanel();
  refreshViews();
  Button3->SetEnabled(false);
  Button2->SetEnabled(false);
  if (Form31) Form31->GetAlertUpdates();
}

// The list window owns this form, so destroying the list destroys the form with it.
TForm22::TForm22(TForm26* listWindow)
    : TAlertDetailsForm(listWindow, engine::Form20->AlertingServersFiltered1,
                        listWindow->DataSource1, listWindow, true) {
  Button4->OnClick = [this](vcl::TObject*) { Button4Click(); };
}

// Unlike TForm8, this neither reads the view again nor disables "Dismiss", so the alert shown can
// still be accepted afterwards.
void TForm22::Button3Click() {
  TAlertDetailsForm::Button3Click();
  Button3->SetEnabled(false);
  ClearAlertPanel();
  refreshViews();
}

void TForm22::Button4Click() {
  if (Seams.Dialogs.MonitoringItemDetails && engine::Form20)
    Seams.Dialogs.MonitoringItemDetails(engine::Form20->AlertingServersFiltered1);
}

void ShowAlertDetails() {
  if (!engine::Form20 || !Form31) return;
  new TForm8(vcl::Application);
}

}  // namespace console
