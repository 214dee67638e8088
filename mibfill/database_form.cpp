/*
 * Connects the program to the trap table on disk. The constructor creates the controls and ties
 * the table to the database object; FormCreate then clicks Button1, so opening takes the same path
 * as a press of the button. Button1Click turns the registry value into a database folder, checks
 * that the file exists and opens the table, which the refill then uses through Form20. Closing the
 * form flushes and closes it.
 */
#include "mibfill/database_form.h"

#include <filesystem>

#include "platform/registry/tregistry.h"
#include "platform/runtime/log.h"
#include "platform/runtime/paths.h"

namespace mibfill {

TForm20* Form20 = nullptr;

std::string readInstallPath() {
  reg::TRegistry registry(reg::KEY_READ);
  registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
  if (!registry.OpenKeyReadOnly("\\Software\\Ombrelec\\Vantorel")) return {};
  if (!registry.ValueExists("InstallPath")) return {};
  return registry.ReadString("InstallPath");
}

TForm20::TForm20(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("Form20");
  SetCaption("Database Manager");
  OnCreate = [this](vcl::TObject*) { FormCreate(); };
  OnClose = [this](vcl::TObject*, vcl::TCloseAction& action) { FormClose(action); };

  Button1 = new vcl::TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetBounds(8, 8, 97, 25);
  Button1->SetCaption("Open Database");
  Button1->OnClick = [this](vcl::TObject*) { Button1Click(); };

  Database1 = new db::TDatabase(this);
  Database1->SetName("Database1");

  SNMPData = new db::TTable(this);
  SNMPData->SetName("SNMPData");
  SNMPData->SetDatabase(Database1);
  SNMPData->SetTableName("SNMPData.DB");

  loading.Finish();
}

void TForm20::FormCreate() {
  Button1->Click();
}

void TForm20::Button1Click() {
  std::string installPath = readInstallPath();
  // Without a registry value the folder check is skipped and the relative "database\" is used.
  if (!installPath.empty()) {
    std::string folder = rtl::mapWindowsPath(installPath);
    if (!std::filesystem::is_directory(folder))
      throw EMibfillError("The installation folder \"" + installPath + "\" does not exist");
  }
  // Relies on the trailing backslash of the value: "C:\App\" gives "C:\App\database\", while
  // "C:\App" would give "C:\Appdatabase\".
  std::string databaseName = installPath + "database\\";
  Database1->SetDatabaseName(databaseName);
  SNMPData->SetDatabaseName(databaseName);
  std::string file = Database1->FileName();
  if (!std::filesystem::is_regular_file(file))
    throw EMibfillError("The database \"" + file + "\" does not exist");
  SNMPData->Open();
  rtl::log::info("Opened \"SNMPData\" in \"" + file + "\"");
}

void TForm20::FormClose(vcl::TCloseAction&) {
  // The form can close after a failed opening, so the flush is only for an active table.
  if (SNMPData->Active()) SNMPData->FlushBuffers();
  SNMPData->Close();
  Database1->Close();
}

}  // namespace mibfill
