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

// ---- the repository panel --------------------------------------------------------------

void TForm1::LoadRepository() {
  call(Seams.Parts.LoadRepository);
}

void TForm1::AddNotificationTemplate(const std::string& name, const std::string& comment) {
  if (Seams.Parts.AddNotificationTemplate) Seams.Parts.AddNotificationTemplate(name, comment);
}

// ---- commands on the selected system ---------------------------------------------------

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
