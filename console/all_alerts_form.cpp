/*
 * Lists the open alerts in a grid and brings the tray icon and the console's alert panel back in
 * step with them. The grid, the emptiness test and the dismissal share one table object,
 * AlertingServersFiltered, so refreshing it here also renews what the grid shows. Closing and
 * dismissing hide the window rather than free it, so Form31 stays usable.
 */
#include "console/all_alerts_form.h"

#include <string>

#include "console/main_window.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"

namespace console {

TForm31* Form31 = nullptr;

void ClearAlertPanel() {
  TForm1* console = Form1;
  if (!console) return;
  console->label19->SetCaption("-");
  console->label20->SetCaption("-");
  console->Label12->SetCaption("-");
  console->Memo1->SetText("-");
  console->Panel13->SetColor(vcl::clWindow);
  console->Panel14->SetColor(vcl::clWindow);
}

TForm31::TForm31(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("Form31");
  SetCaption("All Alerting System Details");
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(640);
  SetClientHeight(320);
  OnShow = [this](vcl::TObject*) { FormShow(); };

  DataSource1 = new vcl::TDataSource(this);
  DataSource1->SetName("DataSource1");
  // Stays disabled so that the grid does not read a table that is not open yet; FormShow tests the
  // same flag before it refreshes.
  DataSource1->SetEnabled(false);
  if (engine::Form20) DataSource1->SetDataSet(engine::Form20->AlertingServersFiltered);

  Panel1 = new vcl::TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(vcl::TAlign::alBottom);
  Panel1->SetHeight(41);
  Panel1->SetCaption("");

  auto button = [this](const char* name, const char* caption, int left, void (TForm31::*click)()) {
    auto* b = new vcl::TButton(this);
    b->SetName(name);
    b->SetParent(Panel1);
    b->SetBounds(left, 8, 89, 25);
    b->SetCaption(caption);
    b->OnClick = [this, click](vcl::TObject*) { (this->*click)(); };
    return b;
  };
  Button4 = button("Button4", "Refresh", 8, &TForm31::Button4Click);
  Button3 = button("Button3", "Dismiss All", 104, &TForm31::Button3Click);
  Button2 = button("Button2", "Close", 543, &TForm31::Button2Click);
  // 543 + 89 = 632 leaves 8 of the 640 pixels free, and the right anchor keeps that margin when
  // the window is resized.
  Button2->SetAnchors({vcl::TAnchorKind::akRight, vcl::TAnchorKind::akTop});
  Button2->SetCancel(true);

  DBGrid1 = new vcl::TDBGrid(this);
  DBGrid1->SetName("DBGrid1");
  DBGrid1->SetParent(this);
  DBGrid1->SetAlign(vcl::TAlign::alClient);
  DBGrid1->SetDataSource(DataSource1);
  DBGrid1->SetReadOnly(true);
  DBGrid1->SetFixedColor(vcl::clRed);
  const std::pair<const char*, const char*> columns[] = {{"Time", "Time"},
                                                         {"Date", "Date"},
                                                         {"ConectServer", "System"},
                                                         {"AlertType", "AlertType"},
                                                         {"Responce", "Responce"}};
  for (const auto& [field, title] : columns) {
    vcl::TColumn* column = DBGrid1->Columns()->Add();
    column->SetFieldName(field);
    column->Title()->SetCaption(title);
    // field is a plain character pointer, so the std::string makes this compare text instead of
    // addresses. The widths add up to 4 * 80 + 260 = 580 of the 640 pixels.
    column->SetWidth(field == std::string("Responce") ? 260 : 80);
  }
  DBGrid1->OnDblClick = [this](vcl::TObject*) { DBGrid1DblClick(); };

  loading.Finish();
}

TForm31::~TForm31() {
  // Cleared only when it points to this object, so freeing another instance would leave the global
  // alone.
  if (Form31 == this) Form31 = nullptr;
}

void TForm31::GetAlertUpdates() {
  if (!engine::Engine || !engine::Form20) return;
  engine::TEngine& engine = *engine::Engine;
  db::TTable& open = *engine::Form20->AlertingServersFiltered;
  // Without open alerts the tray returns to ImageList1: cycling through it while Timer3 runs,
  // otherwise standing still on image 0.
  if (open.IsEmpty()) {
    engine.BalloonTrayIcon1->SetIconList(engine.ImageList1);
    if (engine.Timer3->Enabled()) {
      engine.BalloonTrayIcon1->SetCycleIcons(true);
    } else {
      engine.BalloonTrayIcon1->SetCycleIcons(false);
      engine.BalloonTrayIcon1->SetIconIndex(0);
    }
  }
  if (open.IsEmpty()) {
    Hide();
    engine.RefreshTrayIcon();
  }
  engine.RefreshTrayIcon();
  ClearAlertPanel();
  open.Refresh();
}

void TForm31::Button3Click() {
  if (!engine::Engine || !engine::Form20) return;
  // A false result ends the handler here: the window stays up and the engine is not asked to show
  // a new alert state.
  if (!DismissAll(*engine::Form20->AlertingServersFiltered, true)) return;
  Hide();
  engine::Engine->ShowAlertState();
}

void TForm31::FormShow() {
  if (DataSource1->Enabled() && engine::Form20) engine::Form20->AlertingServersFiltered->Refresh();
}

void TForm31::Button2Click() {
  Hide();
}

void TForm31::Button4Click() {
  engine::Form20->AlertingServersFiltered->Refresh();
}

void TForm31::DBGrid1DblClick() {
  // Calling an empty std::function throws, so a double click does nothing until a handler is set.
  if (ShowAlertDetails) ShowAlertDetails();
}

}  // namespace console
