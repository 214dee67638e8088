// The console window's network browser.
#include "console/main_window.h"

namespace console {

void TForm1::buildNetworkBrowser() {
  NTBrowseNetwork = new winadmin::TNTNetBrowser(this);
  NTBrowseNetwork->SetName("NTBrowseNetwork");
}

}  // namespace console
