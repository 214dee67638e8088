// The items manager's hooks for its item tabs, still to be written. Each
// is an empty body until its tab's file gives it one; the frame calls them
// at the moments docs/console.md lists ("The items manager"), so a tab
// needs nothing more of the frame than its body here.

#include "console/items_manager_form.h"

namespace console {

void TForm2::IPinfo() {}
void TForm2::GetSNMP() {}
void TForm2::PingItemFound() {}
void TForm2::WritePingItem() {}
void TForm2::ResolveDeviceAddress() {}
void TForm2::EnumerateServices() {}
void TForm2::Refresh() {}
void TForm2::GetProcesses() {}
void TForm2::RereadEventLog() {}

}  // namespace console
