/*
 * Two modal dialogs over the monitoring template tables: one saves the current items of a system
 * as a new template, the other edits a stored one. Each runs its modal loop from its OnCreate
 * handler and checks the name before it writes anything. The template row and its items are then
 * written in one transaction. Only after the commit does the dialog have Form1 change its list, so
 * a failed write leaves the list as it was and the dialog open for another try.
 */
#include "console/repository_dialogs.h"

#include <exception>

#include "console/form_parts.h"
#include "console/hourglass.h"
#include "console/items_manager_form.h"
#include "console/main_window.h"
#include "console/main_window_seams.h"
#include "console/template_rows.h"
#include "engine/database_module.h"
#include "grid/smart_grid.h"
#include "platform/db/cancel_on_failure.h"
#include "platform/db/table.h"
#include "platform/db/transaction_scope.h"
#include "platform/runtime/log.h"

namespace console {

namespace {

constexpr std::uint16_t kDeleteKey = 0x2E;

// The focus moves once the box has been answered, so the user lands in the field to correct. It
// returns void, which lets callers leave their handler with "return warn(...)".
void warn(const std::string& text, vcl::TWinControl* focus) {
  vcl::MessageDlg(text, vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
  focus->SetFocus();
}

// Callers return straight after this, before their Close(), so the dialog stays open with what the
// user typed.
void failed(const std::string& what, const std::exception& e) {
  rtl::log::error(what + ": " + e.what());
  vcl::MessageDlg(what + ": " + std::string(e.what()), vcl::TMsgDlgType::mtError,
                  {vcl::TMsgDlgBtn::mbOK});
}

}  // namespace

std::string templateNameTakenText(const std::string& name) {
  return "There is already an item in the repository called " + name +
         ". Please choose another name.";
}

// ---- TForm18 ------------------------------------------------------------------------------

TForm18::TForm18(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("");
  SetCaption("Monitoring Items Repository");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetBorderIcons({});
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(360);
  SetClientHeight(136);
  // Set before loading.Finish(), as the dialog is shown from this handler.
  OnCreate = [this](vcl::TObject*) { FormCreate(); };
  OnClose = [](vcl::TObject*, vcl::TCloseAction& action) { action = vcl::TCloseAction::caFree; };
  GroupBox1 = parts::group(this, "GroupBox1", this, 8, 8, 344, 84, " Add to Repository ");
  parts::label(this, "Label1", GroupBox1, 12, 25, "Name:");
  Edit1 = parts::edit(this, "Edit1", GroupBox1, 80, 22, 252);
  parts::label(this, "Label2", GroupBox1, 12, 53, "Comment:");
  Edit2 = parts::edit(this, "Edit2", GroupBox1, 80, 50, 252);
  parts::addAndCancel(*this, 196, 102, Button1, Button2, [this] { Button1Click(); });
  loading.Finish();
}

void TForm18::FormCreate() {
  // Taken before the modal loop starts: Button1Click then saves the items of the system that was
  // open when the dialog appeared.
  if (Form2) systemKey_ = Form2->SystemKey();
  ShowModal();
}

void TForm18::Button1Click() {
  const std::string name = Edit1->Text();
  const std::string comment = Edit2->Text();
  if (name.empty()) return warn(kTemplateNameMissing, Edit1);
  if (!engine::Form20) return;
  engine::TForm20& tables = *engine::Form20;
  db::TTable& repository = *tables.MonitoringItemsRepository;
  db::TTable& templateItems = *tables.MonitoringItemsRepositoryItems;
  // Refused before the transaction begins, so a name already in use costs no write.
  if (repository.Locate("MonItemsRepName", name)) return warn(templateNameTakenText(name), Edit1);
  {
    Hourglass hourglass;
    try {
      // Locals are destroyed in reverse order, so on an exception the transaction scope ends
      // first, then the guard of the items, then that of the template. Keep the three declarations
      // in this order.
      db::CancelOnFailure cancelTemplate(repository);
      db::CancelOnFailure cancelItems(templateItems);
      db::TransactionScope writing(tables.Database1);
      repository.Insert();
      repository.Fields[1].SetAsString(name);
      repository.Fields[2].SetAsString(comment);
      repository.Post();
      // The list picks fields, so item[0] is field 1, the system's key, item[1] is field 4, and
      // item[2] to item[6] are fields 5 to 9.
      for (const std::vector<std::string>& item :
           tables.CurrentMonitoringItems->Rows({1, 4, 5, 6, 7, 8, 9})) {
        if (item[0] != systemKey_) continue;
        const auto defs = templateItemDefs(item[1], {item[2], item[3], item[4], item[5], item[6]});
        // An item for which templateItemDefs gives nothing is left out, so the template can hold
        // fewer items than the system.
        if (!defs) continue;
        templateItems.Insert();
        templateItems.Fields[1].SetAsString(name);
        templateItems.Fields[2].SetAsString(item[1]);
        // The five definitions go to fields 3 to 7: i = 0 fills Fields[3] and i = 4 fills
        // Fields[7].
        for (int i = 0; i < 5; ++i)
          templateItems.Fields[3 + i].SetAsString((*defs)[static_cast<size_t>(i)]);
        templateItems.Post();
      }
      writing.Commit();
    } catch (const std::exception& e) {
      return failed("Unable to add the monitoring template to the repository", e);
    }
  }
  // Reached only after the commit; every failure above has already returned.
  if (Form1) Form1->AddMonitoringTemplate(name, comment);
  Close();
}

// ---- TForm21 ------------------------------------------------------------------------------

TForm21::TForm21(vcl::TComponent* owner, const std::string& templateName)
    : vcl::TForm(owner), SelectedTemplateName(templateName) {
  vcl::TFormLoader loading(*this);
  SetName("");
  SetCaption("Monitored Items Repository Details ");
  SetBorderIcons({vcl::TBorderIcon::biSystemMenu, vcl::TBorderIcon::biMaximize});
  SetPosition(vcl::TPosition::poOwnerFormCenter);
  SetClientWidth(560);
  SetClientHeight(360);
  OnCreate = [this](vcl::TObject*) { FormCreate(); };
  OnClose = [](vcl::TObject*, vcl::TCloseAction& action) { action = vcl::TCloseAction::caFree; };

  GroupBox1 = parts::group(this, "GroupBox1", this, 8, 8, 544, 84, " Name && Description ");
  parts::label(this, "Label1", GroupBox1, 12, 25, "Name:");
  Edit1 = parts::edit(this, "Edit1", GroupBox1, 90, 22, 440);
  parts::label(this, "Label2", GroupBox1, 12, 53, "Description:");
  Edit2 = parts::edit(this, "Edit2", GroupBox1, 90, 50, 440);

  GroupBox2 = parts::group(this, "GroupBox2", this, 8, 98, 544, 222, " Details ");
  PopupMenu1 = new vcl::TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  RemoveItem1 = new vcl::TMenuItem(this);
  RemoveItem1->SetName("RemoveItem1");
  RemoveItem1->SetCaption("Remove Item From Respository");
  RemoveItem1->OnClick = [this](vcl::TObject*) { RemoveItem(); };
  PopupMenu1->Items()->Add(RemoveItem1);
  SmartGrid1 = parts::make<grid::TSmartGrid>(this, "SmartGrid1", GroupBox2, 8, 18, 528, 196);
  // The items' texts are the user's and the systems': drawn as they are,
  // never as markup.
  SmartGrid1->EnableHTML = false;
  SmartGrid1->LiteralCells = true;
  SmartGrid1->SetColCount(8);
  // The heading row and one empty row, which FormCreate fills with the first item.
  SmartGrid1->SetRowCount(2);
  SmartGrid1->SetFixedRowsEx(1);
  SmartGrid1->SetFixedColsEx(0);
  SmartGrid1->SetOptions(SmartGrid1->Options() +
                         vcl::TGridOptions{vcl::TGridOption::goRowSelect,
                                           vcl::TGridOption::goColSizing,
                                           vcl::TGridOption::goColMoving});
  // Columns 0 and 7 are narrow margins without data; columns 1 to 6 hold an item's six fields. The
  // widths add up to 520, which fits the grid's 528 pixels.
  const int widths[] = {10, 80, 90, 90, 80, 80, 80, 10};
  for (int col = 0; col < 8; ++col) SmartGrid1->SetColWidths(col, widths[col]);
  SmartGrid1->SetPopupMenu(PopupMenu1);
  SmartGrid1->OnKeyDown = [this](vcl::TObject*, std::uint16_t& key, vcl::TShiftState) {
    if (key == kDeleteKey) RemoveItem();
  };

  Button1 = parts::button(this, "Button1", this, 396, 328, 75, "Update");
  // Enabled by the first edit of a text box or the first removed row.
  Button1->SetEnabled(false);
  Button1->OnClick = [this](vcl::TObject*) { Button1Click(); };
  Button2 = parts::button(this, "Button2", this, 477, 328, 75, "Cancel");
  Button2->SetCancel(true);
  Button2->OnClick = [this](vcl::TObject*) { Close(); };
  loading.Finish();
}

void TForm21::FormCreate() {
  engine::TForm20* tables = engine::Form20;
  db::TTable* repository = tables ? tables->MonitoringItemsRepository : nullptr;
  if (!repository ||
      !repository->Locate("MonItemsRepName", SelectedTemplateName,
                          db::TLocateOptions{db::TLocateOption::loCaseInsensitive})) {
    vcl::MessageDlg(kTemplateNotFound, vcl::TMsgDlgType::mtError, {vcl::TMsgDlgBtn::mbOK});
    // The constructor is still running here, so the form must not be deleted at once. Release()
    // puts the freeing off until the running handlers are done, and ShowModal is skipped.
    Release();
    return;
  }
  // Identifies the row whatever its name becomes: Button1Click uses it to tell this template from
  // another of the same name and to find the row again.
  templateRef_ = repository->Fields[0].AsString();
  // The items are kept under the stored name: found under another letter
  // case, the template would show none and Update would leave them behind.
  SelectedTemplateName = repository->Fields[1].AsString();
  Edit1->SetText(repository->Fields[1].AsString());
  Edit2->SetText(repository->Fields[2].AsString());
  for (const std::vector<std::string>& item :
       tables->MonitoringItemsRepositoryItems->Rows({1, 2, 3, 4, 5, 6, 7})) {
    if (item[0] != SelectedTemplateName) continue;
    // The first item goes into the empty row 1 that the constructor left. Each later one adds a
    // row first: the second item raises the count from 2 to 3 and is written to row 2.
    if (!SmartGrid1->Cells(1, 1).empty() || SmartGrid1->RowCount() > 2)
      SmartGrid1->SetRowCount(SmartGrid1->RowCount() + 1);
    const int row = SmartGrid1->RowCount() - 1;
    // item[0] is the template name from field 1, so grid column 1 shows field 2 and column 6 shows
    // field 7.
    for (int col = 1; col <= 6; ++col) SmartGrid1->SetCells(col, row, item[col]);
  }
  // Connected after the boxes are filled, as setting their text would otherwise count as an edit
  // and enable Update.
  auto changed = [this](vcl::TObject*) { Button1->SetEnabled(true); };
  Edit1->OnChange = changed;
  Edit2->OnChange = changed;
  ShowModal();
}

// Changes the grid alone; the tables follow when Update is pressed. Row 0 is the heading and
// cannot be removed. With one item row left the count goes from 2 to 3 and back to 2, so the grid
// keeps a row below its heading.
void TForm21::RemoveItem() {
  if (SmartGrid1->RowCount() < 2) return;
  const int row = SmartGrid1->Row();
  if (row < 1) return;
  // The last item goes, an empty one stays.
  if (SmartGrid1->RowCount() == 2) SmartGrid1->SetRowCount(3);
  SmartGrid1->RemoveRows(row, 1);
  Button1->SetEnabled(true);
}

void TForm21::Button1Click() {
  engine::TForm20* tables = engine::Form20;
  if (!tables) return;
  const std::string name = Edit1->Text();
  const std::string comment = Edit2->Text();
  db::TTable& repository = *tables->MonitoringItemsRepository;
  db::TTable& templateItems = *tables->MonitoringItemsRepositoryItems;
  // A template named as another one would merge into it.
  if (name.empty()) return warn(kTemplateNameMissing, Edit1);
  // Finding the name on this template's own row is no conflict, so the description can be changed
  // while the name stays.
  if (repository.Locate("MonItemsRepName", name) &&
      repository.Fields[0].AsString() != templateRef_)
    return warn(templateNameTakenText(name), Edit1);
  {
    Hourglass hourglass;
    try {
      db::CancelOnFailure cancelTemplate(repository);
      db::CancelOnFailure cancelItems(templateItems);
      db::TransactionScope writing(tables->Database1);
      // The name check above may have moved the table to another row or to none, so the template
      // is located again by its reference before Edit(). If it is gone, the exception ends in the
      // handler below and nothing is committed.
      if (!repository.Locate("TableRef", templateRef_))
        throw rtl::Exception(kTemplateNotFound);
      repository.Edit();
      repository.Fields[1].SetAsString(name);
      repository.Fields[2].SetAsString(comment);
      repository.Post();
      while (templateItems.Locate("MonRepItemName", SelectedTemplateName)) templateItems.Delete();
      // The old items were deleted under the old name; the grid's rows now go in under the new
      // one. Row 0 is skipped as the heading.
      for (int row = 1; row < SmartGrid1->RowCount(); ++row) {
        templateItems.Insert();
        templateItems.Fields[1].SetAsString(name);
        // The reverse of the mapping in FormCreate: column 1 goes to Fields[2] and column 6 to
        // Fields[7].
        for (int col = 1; col <= 6; ++col)
          templateItems.Fields[1 + col].SetAsString(SmartGrid1->Cells(col, row));
        templateItems.Post();
      }
      writing.Commit();
    } catch (const std::exception& e) {
      return failed("Unable to update the monitoring template", e);
    }
  }
  // SelectedTemplateName still holds the old name, by which the list entry is found.
  if (Form1) Form1->RenameMonitoringTemplate(SelectedTemplateName, name, comment);
  Close();
}

// The pointer from new is not kept, because the form frees itself: through caFree when it closes,
// or through Release() when its template is not found. Form1 owns it if it exists, otherwise the
// application does.
void connectRepositoryDialogs() {
  Seams.Dialogs.MonitoringTemplateDetails = [](const std::string& name) {
    new TForm21(Form1 ? static_cast<vcl::TComponent*>(Form1) : vcl::Application, name);
  };
}

}  // namespace console
