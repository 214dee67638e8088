#include "engine/closing_form.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "engine/database_module.h"
#include "engine/engine_seams.h"
#include "engine/engine_window.h"
#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/view.h"

namespace engine {

TForm33* Form33 = nullptr;

namespace {

// Runs one step on one table object; a failure is logged and the exit goes
// on: the program must end whatever state a table is in.
template <class F>
void tableStep(const char* what, db::TTable* table, F&& step) {
  try {
    step();
  } catch (const std::exception& e) {
    rtl::log::swallowed(std::string("Exit: ") + what + " \"" + table->Name() + "\"", e);
  }
}

}  // namespace

TForm33::TForm33(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("Form33");
  SetBorderStyle(vcl::TFormBorderStyle::bsNone);
  SetFormStyle(vcl::TFormStyle::fsStayOnTop);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(330);
  SetClientHeight(64);
  OnCreate = [this](vcl::TObject*) { FormCreate(); };

  GroupBox1 = new vcl::TGroupBox(this);
  GroupBox1->SetName("GroupBox1");
  GroupBox1->SetParent(this);
  GroupBox1->SetBounds(8, 4, 314, 52);
  GroupBox1->SetCaption(" Closing Vantorel Database ");

  ProgressBar1 = new vcl::TProgressBar(this);
  ProgressBar1->SetName("ProgressBar1");
  ProgressBar1->SetParent(GroupBox1);
  ProgressBar1->SetBounds(12, 22, 290, 17);
  ProgressBar1->SetMax(kClosingSteps);
  ProgressBar1->SetStep(1);

  loading.Finish();
}

TForm33::~TForm33() {
  if (Form33 == this) Form33 = nullptr;
}

void TForm33::advance() {
  ProgressBar1->StepIt();
}

// Paints what changed without handling anything else: no timer, posted
// work or user input runs while the program closes its tables.
void TForm33::paintNow() {
  if (!vcl::ViewsAvailable()) return;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                  QEventLoop::ExcludeSocketNotifiers);
}

void TForm33::FormCreate() {
  rtl::log::info("Exit: closing the database");
  Show();
  paintNow();

  // The web console goes first: its requests read and write the tables, so
  // it stops listening, the requests being answered finish (their commands
  // do nothing now that exit has begun), and it is freed before any table
  // closes.
  try {
    if (Seams.FreeWebConsole) Seams.FreeWebConsole();
  } catch (const std::exception& e) {
    rtl::log::swallowed("Exit: stopping the web console", e);
  }

  // Tables are never closed under a pass that still walks them; one that
  // does not stop in time keeps them, and the process ends under it.
  const bool passStopped = !Engine || Engine->StopPassBeforeExit();
  TForm20* module = Form20;
  if (module && passStopped) {
    for (db::TTable* table :
         {module->CurrentMonitoringItems, module->AlertingServers, module->AlertingMonitors,
          module->DoubleKnock, module->EventLogChecked, module->MaintenanceMode, module->OverView,
          module->ConnectAs, module->SystemInfo, module->GenericDevice, module->Notifications,
          module->MonitoringItemsRepository, module->MonitoringItemsRepositoryItems,
          module->NotificationItemsRepository, module->NotificationItemsRepositoryItems,
          module->SNMPData}) {
      advance();
      if (table->Active()) tableStep("writing", table, [table] { table->FlushBuffers(); });
    }
    std::vector<db::TTable*> closing = {module->CurrentMonitoringItems,
                                        module->AlertingServers,
                                        module->AlertingMonitors,
                                        module->DoubleKnock,
                                        module->EventLogChecked,
                                        module->MaintenanceMode,
                                        module->OverView,
                                        module->ConnectAs,
                                        module->SystemInfo,
                                        module->GenericDevice,
                                        module->Notifications,
                                        module->MonitoringItemsRepository,
                                        module->MonitoringItemsRepositoryItems,
                                        module->NotificationItemsRepository,
                                        module->NotificationItemsRepositoryItems,
                                        module->SNMPData,
                                        module->CurrentMonitoringItems1,
                                        module->AlertingServers1,
                                        module->MaintenanceMode1,
                                        module->AlertingServersFiltered,
                                        module->AlertingServersFiltered1};
    for (auto& [view, type] : module->ItemViews()) closing.push_back(view);
    for (db::TTable* table : closing) {
      advance();
      tableStep("closing", table, [table] { table->Close(); });
    }
    rtl::log::info("Exit: database closed");
  } else {
    if (!passStopped)
      rtl::log::error(
          "Exit: the monitoring pass did not stop in time; the tables are left to it and the "
          "program ends under it");
    ProgressBar1->SetPosition(kClosingSteps - 2);
  }
  advance();
  paintNow();
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  advance();
  if (Engine) Engine->ReleaseTablesAfterExit();
  vcl::Application->Terminate();
}

}  // namespace engine
