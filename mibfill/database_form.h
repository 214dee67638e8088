#pragma once
// Mibfill's database window (never shown): the connection to the database
// folder of the installation and the trap reference table.

#include <string>

#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/runtime/exceptions.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/forms.h"

namespace mibfill {

// What stops the program before it has refilled anything.
class EMibfillError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// The installation folder as the registry holds it (HKEY_LOCAL_MACHINE
// "\Software\Ombrelec\Vantorel", value "InstallPath", ending with a
// backslash); "" when the key or the value is missing. The key is never
// created.
std::string readInstallPath();

class TForm20 : public vcl::TForm {
 public:
  explicit TForm20(vcl::TComponent* owner);

  vcl::TButton* Button1;  // "Open Database"
  db::TDatabase* Database1;
  db::TTable* SNMPData;

  // Opens "SNMPData" in the folder InstallPath + "database\" (the relative
  // "database\" without InstallPath). Raises EMibfillError when the
  // installation folder or the database file does not exist: this program
  // never creates a database of its own.
  void Button1Click();

 private:
  void FormCreate();
  void FormClose(vcl::TCloseAction& action);
};

extern TForm20* Form20;

}  // namespace mibfill
