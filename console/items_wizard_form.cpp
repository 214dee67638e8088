#include "console/items_wizard_form.h"

#include "console/form_parts.h"
#include "console/main_window.h"
#include "engine/engine_window.h"
#include "kits/thread_component.h"
#include "platform/messages/window.h"

namespace console {

ItemsWizardLimits& itemsWizardLimits() {
  static ItemsWizardLimits limits;
  return limits;
}

TForm36::TForm36(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  // Unnamed: one wizard per opening, and several may be open at once.
  SetName("");
  SetCaption("Monitoring Items Wizard");
  SetBorderStyle(vcl::TFormBorderStyle::bsSingle);
  SetBorderIcons({vcl::TBorderIcon::biSystemMenu, vcl::TBorderIcon::biMinimize});
  SetFormStyle(vcl::TFormStyle::fsStayOnTop);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(560);
  SetClientHeight(370);
  OnCreate = [this](vcl::TObject*) { FormCreate(); };
  OnClose = [this](vcl::TObject*, vcl::TCloseAction& action) { FormClose(action); };

  buildSteps();
  buildStartPage();
  buildInspectPage();
  buildReviewPage();
  buildSavePage();

  Button2 = parts::button(this, "Button2", this, 380, 334, 85, "<< Previous");
  Button2->SetEnabled(false);
  Button2->OnClick = [this](vcl::TObject*) { Button2Click(); };
  Button1 = parts::button(this, "Button1", this, 470, 334, 85, "Next >>");
  Button1->OnClick = [this](vcl::TObject*) { Button1Click(); };

  Timer1 = new vcl::TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetEnabled(false);
  Timer1->SetInterval(250);
  Timer1->OnTimer = [this](vcl::TObject*) { Timer1Timer(); };

  kitThreadComponent1 = new kits::TkitThreadComponent(this);
  kitThreadComponent1->SetName("kitThreadComponent1");
  kitThreadComponent1->OnExecute = [this](vcl::TObject*) { kitThreadComponent1Execute(); };
  kitThreadComponent1->OnTerminate = [this](vcl::TObject*) { kitThreadComponent1Terminate(); };

  SetVisible(true);
  loading.Finish();
}

TForm36::~TForm36() {
  // The worker writes into this form's controls: it must be gone before
  // they are. Freeing the component waits for it (briefly: it stops at
  // once).
  stopInspection();
  vcl::FreeAndNil(kitThreadComponent1);
}

// The system selected in the console's current view, as the console shows
// it: the caption, and the domain of the Entire Network view's task pane or
// the Monitored Systems view's first detail.
void TForm36::FormCreate() {
  Flags = WizardFlags{};
  TForm1* console = Form1;
  if (!console) return;
  vcl::TListItem* selected = console->ActiveListView()->Selected();
  if (!selected) return;
  Label13->SetCaption(selected->Caption());
  if (console->ActiveView == kMonitoredOnly) {
    vcl::TStrings* details = selected->SubItems();
    Label14->SetCaption(details && details->Count() > 0 ? details->Get(0) : std::string());
  } else {
    Label14->SetCaption(console->Domaintxt->Caption());
  }
}

// A wizard closed during its inspection stays until the worker has let go
// of it; the worker stops at once.
void TForm36::FormClose(vcl::TCloseAction& action) {
  if (Scanning()) {
    action = vcl::TCloseAction::caHide;
    freeWhenEnded_ = true;
    stopInspection();
    return;
  }
  action = vcl::TCloseAction::caFree;
}

void TForm36::stopInspection() {
  terminated_.set();
  if (std::uint64_t window = workerWindow_.load())
    msg::PostMessage(msg::HWND{window}, msg::WM_CLOSE, 0, 0);
}

void TForm36::kitThreadComponent1Terminate() {
  if (freeWhenEnded_) Release();
}

void TForm36::Timer1Timer() {
  ProgressBar1->StepBy(1);
}

// ---- the steps ----------------------------------------------------------------------------

void TForm36::showPage(vcl::TPanel* page) {
  for (vcl::TPanel* p : {Panel3, Panel4, Panel5, Panel6}) p->SetVisible(p == page);
}

void TForm36::boldStep(vcl::TLabel* step) {
  for (vcl::TLabel* l : {Label1, Label2, Label3, Label4, Label5})
    l->Font()->SetStyle(l == step ? vcl::TFontStyles{vcl::TFontStyle::fsBold} : vcl::TFontStyles{});
}

void TForm36::showScanDisplay(bool visible) {
  for (vcl::TControl* c :
       std::initializer_list<vcl::TControl*>{Label16, Label17, Label18, ProgressBar1, ProgressBar2})
    c->SetVisible(visible);
}

void TForm36::Button1Click() {
  if (Panel3->Visible()) {
    showPage(Panel4);
    Button2->SetEnabled(true);
    boldStep(Label2);
    return;
  }
  if (Panel4->Visible()) {
    if (Scanning()) return;
    if (!Label20->Visible()) {
      // Both buttons stay disabled until the run ends: going back and
      // forward again would start a second run over the first.
      Button1->SetEnabled(false);
      Button2->SetEnabled(false);
      showScanDisplay(true);
      scanning_ = true;
      try {
        kitThreadComponent1->Execute();
      } catch (...) {
        scanning_ = false;
        Button1->SetEnabled(true);
        Button2->SetEnabled(true);
        throw;
      }
      return;
    }
    showPage(Panel5);
    boldStep(Label3);
    Button2->SetEnabled(false);
    BuildList();
    return;
  }
  if (Panel5->Visible()) {
    showPage(Panel6);
    Button2->SetEnabled(true);
    boldStep(Label4);
    return;
  }
  if (Button1->Caption() == "Next >>") {
    Button1->SetEnabled(false);
    Button2->SetEnabled(false);
    ProgressBar3->SetPosition(0);
    ProgressBar3->SetVisible(true);
    Label27->SetVisible(true);
    Label28->SetVisible(false);
    Label29->SetVisible(false);
    AddtoDatabase();
    return;
  }
  // "Finish": the inspection's connections ended with its run.
  if (engine::Engine && engine::Engine->Form1Visible && Form1) Form1->RefreshNetworkResurces();
  Close();
}

void TForm36::Button2Click() {
  if (Panel4->Visible()) {
    if (Scanning()) return;
    showPage(Panel3);
    Button2->SetEnabled(false);
    Button1->SetEnabled(true);
    boldStep(Label1);
    Label28->SetVisible(false);
    Label29->SetVisible(false);
    showScanDisplay(false);
    ProgressBar1->SetPosition(0);
    ProgressBar2->SetPosition(0);
    Label20->SetVisible(false);
    Label19->SetCaption("  ");
    return;
  }
  if (Panel6->Visible()) {
    showPage(Panel5);
    Button2->SetEnabled(false);
    boldStep(Label3);
  }
}

}  // namespace console
