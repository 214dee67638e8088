// The main window's features that are written in files of their own: until
// each exists, its method forwards to its member of Seams.Parts and does
// nothing while that is empty. A feature written later replaces its
// method here.

#include "console/main_window.h"

namespace console {

namespace {

void call(const std::function<void()>& fn) {
  if (fn) fn();
}

}  // namespace

// ---- the system views ------------------------------------------------------------------

void TForm1::LoadNetworkResources(winadmin::TNTNetResource* resource) {
  if (Seams.Parts.LoadNetworkResources) Seams.Parts.LoadNetworkResources(resource);
}

void TForm1::RefreshNetworkResurces() {
  call(Seams.Parts.RefreshNetworkResurces);
}

void TForm1::RefreshAlerts() {
  call(Seams.Parts.RefreshAlerts);
}

void TForm1::RefreshServerView() {
  call(Seams.Parts.RefreshServerView);
}

void TForm1::UpdateSystemInfo() {
  call(Seams.Parts.UpdateSystemInfo);
}

// ---- the task pane ---------------------------------------------------------------------

void TForm1::SpeedButton3Click() {
  call(Seams.Parts.SpeedButton3Click);
}

void TForm1::SpeedButton5Click() {
  call(Seams.Parts.SpeedButton5Click);
}

void TForm1::SpeedButton6Click() {
  call(Seams.Parts.SpeedButton6Click);
}

void TForm1::SpeedButton13Click() {
  call(Seams.Parts.SpeedButton13Click);
}

void TForm1::serverviewClick() {
  call(Seams.Parts.serverviewClick);
}

void TForm1::r() {
  call(Seams.Parts.r);
}

// ---- the repository panel --------------------------------------------------------------

void TForm1::LoadRepository() {
  call(Seams.Parts.LoadRepository);
}

void TForm1::AddNotificationTemplate(const std::string& name, const std::string& comment) {
  if (Seams.Parts.AddNotificationTemplate) Seams.Parts.AddNotificationTemplate(name, comment);
}

// ---- commands on the selected system ---------------------------------------------------

void TForm1::serverviewDblClick() {
  call(Seams.Parts.serverviewDblClick);
}

void TForm1::ToolButton7Click() {
  call(Seams.Parts.ToolButton7Click);
}

void TForm1::ToolButton3Click() {
  call(Seams.Parts.ToolButton3Click);
}

void TForm1::MaintenanceMode1Click() {
  call(Seams.Parts.MaintenanceMode1Click);
}

void TForm1::DeleteAllMonitoringItems1Click() {
  call(Seams.Parts.DeleteAllMonitoringItems1Click);
}

void TForm1::DeleteAllNotificationItems1Click() {
  call(Seams.Parts.DeleteAllNotificationItems1Click);
}

void TForm1::DeleteGenericDevise1Click() {
  call(Seams.Parts.DeleteGenericDevise1Click);
}

}  // namespace console
