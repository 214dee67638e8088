// The monitoring items wizard's Review and Save pages: the list of
// recommendations from what the inspection found, and the writing of the
// ticked ones as the system's monitoring items.

#include <array>
#include <exception>
#include <string>
#include <vector>

#include "console/items_wizard_form.h"
#include "engine/database_module.h"
#include "platform/db/cancel_on_failure.h"
#include "platform/db/table.h"
#include "platform/db/transaction_scope.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/log.h"
#include "platform/vcl/dialogs.h"

namespace console {

ScanLevel TForm36::SelectedScanLevel() const {
  if (RadioButton1->Checked()) return ScanLevel::Basic;
  if (RadioButton2->Checked()) return ScanLevel::Normal;
  return ScanLevel::Detailed;
}

// The scan level clears the flags of the entries above it (for good: a
// later list starts from the thinned flags); every entry whose flag is
// still set gets a ticked line, in catalogue order. The list is built anew:
// a second inspection adds to the flags, never to the lines.
void TForm36::BuildList() {
  const ScanLevel level = SelectedScanLevel();
  for (const CatalogueEntry& e : ItemsWizardCatalogue())
    if (e.level > level) Flags.Clear(e.flag);

  vcl::TStrings* lines = CheckListBox1->Items();
  lines->BeginUpdate();
  lines->Clear();
  for (const CatalogueEntry& e : ItemsWizardCatalogue())
    if (Flags[e.flag] && e.Recommends()) lines->Add(e.shown);
  lines->EndUpdate();
  for (int i = 0; i < lines->Count(); ++i) CheckListBox1->SetChecked(i, true);
}

// One monitoring item of the system from its catalogue entry, posted.
void TForm36::DatabaseEntry(db::TTable& items, const CatalogueEntry& entry) {
  const std::string domain = Label14->Caption();
  const std::string system = Label13->Caption();
  items.Insert();
  items.Fields[1].SetAsString(domain + system);
  items.Fields[2].SetAsString(system);
  items.Fields[3].SetAsString(domain);
  items.Fields[4].SetAsString(entry.monitorType);
  const std::array<std::string, 5> def = SavedParameters(entry, HostAddress, HostName);
  for (int i = 0; i < 5; ++i) items.Fields[5 + i].SetAsString(def[static_cast<std::size_t>(i)]);
  items.Post();
}

// The system's items are replaced by the ticked lines in one transaction:
// the monitoring pass and other programs see the old set or the new, never
// a part, and a failure keeps the old set. The wizard then stays on this
// page with both buttons enabled, to try again or go back.
void TForm36::AddtoDatabase() {
  const std::string key = Label14->Caption() + Label13->Caption();
  const int count = CheckListBox1->Items()->Count();
  ProgressBar3->SetMax(count);
  ProgressBar3->SetPosition(0);
  try {
    if (!engine::Form20) throw rtl::Exception("the database module does not exist");
    db::TTable& items = *engine::Form20->CurrentMonitoringItems;
    db::CancelOnFailure cancel(items);
    db::TransactionScope writing(engine::Form20->Database1);
    // The system's rows found in one read, then each deleted by its
    // reference.
    const std::string refField = items.Fields[0].FieldName();
    for (const std::vector<std::string>& row : items.Rows({0, 1}))
      if (row[1] == key && items.Locate(refField, row[0])) items.Delete();
    for (int i = 0; i < count; ++i) {
      if (CheckListBox1->Checked(i))
        if (const CatalogueEntry* entry = CatalogueEntryShown(CheckListBox1->Items()->Get(i)))
          DatabaseEntry(items, *entry);
      ProgressBar3->StepBy(1);
    }
    writing.Commit();
  } catch (const std::exception& e) {
    rtl::log::error("Monitoring Items Wizard: the items of " + key +
                    " not saved, the stored ones kept: " + e.what());
    Label27->SetVisible(false);
    ProgressBar3->SetVisible(false);
    ProgressBar3->SetPosition(0);
    Button1->SetEnabled(true);
    Button2->SetEnabled(true);
    vcl::MessageDlg("Unable to add the monitoring items to the database: " + std::string(e.what()) +
                        "\nThe items stored before are kept.",
                    vcl::TMsgDlgType::mtError, {vcl::TMsgDlgBtn::mbOK});
    return;
  }
  Button1->SetEnabled(true);
  Button2->SetEnabled(false);
  Button1->SetCaption("Finish");
  Label28->SetVisible(true);
  Label29->SetVisible(true);
  boldStep(Label5);
}

}  // namespace console
