// The items manager's hooks for its item tabs, still to be written. Each
// is an empty body until its tab's file gives it one; the frame calls them
// at the moments docs/console.md lists ("The items manager"), so a tab
// needs nothing more of the frame than its body here.

#include "console/items_manager_form.h"

namespace console {

void TForm2::GetDrives() {}
void TForm2::SaveToRepository() {}

}  // namespace console
