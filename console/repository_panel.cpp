// The repository panel on the right of the main window: the stored
// monitoring templates (ListView1) above the notification templates
// (ListView2), each list with its pop-up menu (view style, "Delete",
// "Properties"). The lists are filled once at start-up and then kept up to
// date by the dialogs that store templates and by "Delete". Dragging an
// entry onto a system applies the template (template_drop.cpp).
//
// Main thread only.

#include <string>
#include <vector>

#include "console/form_parts.h"
#include "console/main_window.h"
#include "console/state_icons.h"
#include "engine/database_module.h"
#include "platform/db/table.h"
#include "platform/db/transaction_scope.h"
#include "platform/runtime/exceptions.h"
#include "platform/vcl/dialogs.h"

namespace console {

namespace {

// Field positions of the repository tables: the template's name and
// comment, and its items' template name.
constexpr int kTemplateName = 1, kTemplateComment = 2;
// Used as a position in the items tables, unlike the two above, which index the template tables.
constexpr int kItemTemplateName = 1;

// Compares captions exactly, letter case included, and returns the first match or nullptr. The
// pointer is good only while the entry stays in the list, so callers look it up just before they
// use it.
vcl::TListItem* findEntry(vcl::TListView& list, const std::string& caption) {
  for (int i = 0; i < list.Items()->Count(); ++i)
    if (list.Items()->Item(i)->Caption() == caption) return list.Items()->Item(i);
  return nullptr;
}

// The comment becomes subitem 0, the place where RenameMonitoringTemplate later replaces it.
void addEntry(vcl::TListView& list, const std::string& name, const std::string& comment,
              int image) {
  vcl::TListItem* entry = list.Items()->Add();
  entry->SetCaption(name);
  entry->SetImageIndex(image);
  entry->SubItems()->Add(comment);
}

// Deletes the template named and its items in one transaction. False when
// the template has no row.
bool deleteTemplate(db::TTable& templates, const char* nameField, db::TTable& items,
                    const std::string& name) {
  // Every way out before Commit(), the early return and an exception alike, leaves the scope
  // uncommitted, so a template is not deleted without its items.
  db::TransactionScope writing(engine::Form20->Database1);
  if (!templates.Locate(nameField, name)) return false;
  templates.Delete();
  // The name of the first field is read from the table itself, so the same code serves the
  // monitoring and the notification items.
  const std::string refField = items.Fields[0].FieldName();
  // row[0] is the item's own reference and row[1] the name of its template. Delete() acts on the
  // table's current row, so each matching item is located by its reference first. An item that can
  // no longer be located is passed over.
  for (const std::vector<std::string>& row : items.Rows({0, kItemTemplateName}))
    if (row[1] == name && items.Locate(refField, row[0])) items.Delete();
  writing.Commit();
  // Reached only after the commit; a template without a row has returned before this.
  items.FlushBuffers();
  templates.FlushBuffers();
  return true;
}

}  // namespace

// ---- the panel -----------------------------------------------------------------------------

void TForm1::buildRepositoryLists() {
  // Builds one titled list. The last three parameters are references to the form's members, so the
  // lambda fills Panel26 or Panel27 and its label and view directly.
  auto list = [this](const char* panelName, const char* labelName, const char* caption,
                     const char* listName, vcl::TPanel*& panel, vcl::TLabel*& title,
                     vcl::TListView*& view) {
    panel = parts::make<vcl::TPanel>(this, panelName, Panel24, 0, 25, 200, 220);
    panel->SetBevelOuter(vcl::TBevelCut::bvNone);
    title = label(labelName, caption, panel, 0, 0);
    title->SetAlign(vcl::TAlign::alTop);
    title->Font()->SetStyle({vcl::TFontStyle::fsBold});
    view = parts::make<vcl::TListView>(this, listName, panel, 0, 16, 200, 200);
    view->SetAlign(vcl::TAlign::alClient);
    view->SetLargeImages(ImageList1);
    view->SetSmallImages(ImageList2);
    view->Columns()->Add()->SetWidth(120);
    view->Columns()->Add()->SetWidth(200);
    view->SetShowColumnHeaders(false);
    view->SetHideSelection(false);
    view->SetReadOnly(true);
    // The same style that buildRepositoryMenus marks as checked at the start; change both
    // together.
    view->SetViewStyle(vcl::TViewStyle::vsIcon);
    // The list begins a drag by itself when the mouse pulls an entry, which fires the OnStartDrag
    // handlers set below.
    view->SetDragMode(vcl::TDragMode::dmAutomatic);
  };
  list("Panel26", "Label36", "Monitoring Items", "ListView1", Panel26, Label36, ListView1);
  Panel26->SetAlign(vcl::TAlign::alTop);
  // Controls aligned to the top are stacked by their Top value. The first panel covers 25 to 245,
  // so a splitter at 245 comes to lie below it and resizes that panel.
  Splitter4 = parts::make<vcl::TSplitter>(this, "Splitter4", Panel24, 0, 245, 200, 3);
  Splitter4->SetAlign(vcl::TAlign::alTop);
  list("Panel27", "Label37", "Notification Items", "ListView2", Panel27, Label37, ListView2);
  Panel27->SetTop(250);
  // Takes the space that the top panel and the splitter leave, and so grows or shrinks as the
  // splitter moves.
  Panel27->SetAlign(vcl::TAlign::alClient);

  ListView1->OnStartDrag = [this](vcl::TObject*, vcl::TDragObject*&) { ListView1StartDrag(); };
  ListView2->OnStartDrag = [this](vcl::TObject*, vcl::TDragObject*&) { ListView2StartDrag(); };
  ListView1->OnDblClick = [this](vcl::TObject*) { ListView1DblClick(); };
  ListView2->OnDblClick = [this](vcl::TObject*) { ListView2DblClick(); };
  // Must follow the creation of both lists, since each pop-up menu is attached to its view.
  buildRepositoryMenus();

  inetIPInfo1 = new net::TinetIPInfo(this);
  inetIPInfo1->SetName("inetIPInfo1");
  inetIPInfo1->OnRequestComplete = [this](vcl::TObject*, int id, int status,
                                          const std::string& description) {
    inetIPInfo1RequestComplete(id, status, description);
  };
  inetIPInfo1->OnError = [this](vcl::TObject*, int code, const std::string& description) {
    inetIPInfo1Error(code, description);
  };
}

void TForm1::buildRepositoryMenus() {
  auto popup = [this](const char* name, vcl::TListView* view) {
    auto* menu = new vcl::TPopupMenu(this);
    menu->SetName(name);
    view->SetPopupMenu(menu);
    return menu;
  };
  // Each pop-up's style items: the chosen one alone is checked.
  auto styles = [this](vcl::TListView* view, vcl::TMenuItem* parent, const char* large,
                       const char* small, const char* listName, vcl::TMenuItem*& largeItem,
                       vcl::TMenuItem*& smallItem, vcl::TMenuItem*& listItem) {
    // The item pointers are captured by reference because they are assigned only further down,
    // while a click comes after all three exist. The references name members of the form, so they
    // stay valid after this function has returned. A captured copy would hold the pointer from
    // before the assignment.
    auto choose = [view, &largeItem, &smallItem, &listItem](vcl::TViewStyle style,
                                                            vcl::TMenuItem* chosen) {
      view->SetViewStyle(style);
      for (vcl::TMenuItem* item : {largeItem, smallItem, listItem})
        item->SetChecked(item == chosen);
    };
    // choose itself is copied into each click handler, as the local variable is gone when the user
    // clicks.
    largeItem = menuItem(large, "Large Icons", parent, [choose, &largeItem] {
      choose(vcl::TViewStyle::vsIcon, largeItem);
    });
    // No click has happened yet, so the mark is set by hand to match the vsIcon style the view
    // starts with.
    largeItem->SetChecked(true);
    smallItem = menuItem(small, "Small Icons", parent, [choose, &smallItem] {
      choose(vcl::TViewStyle::vsSmallIcon, smallItem);
    });
    listItem = menuItem(listName, "List", parent,
                        [choose, &listItem] { choose(vcl::TViewStyle::vsList, listItem); });
  };

  PopupMenu4 = popup("PopupMenu4", ListView1);
  View3 = menuItem("View3", "View", PopupMenu4->Items());
  styles(ListView1, View3, "LargeIcons2", "SmallIcons2", "List2", LargeIcons2, SmallIcons2, List2);
  menuItem("N6", "-", PopupMenu4->Items());
  Delete1 = menuItem("Delete1", "Delete", PopupMenu4->Items(), [this] { Delete1Click(); });
  Properties2 =
      menuItem("Properties2", "Properties", PopupMenu4->Items(), [this] { Properties2Click(); });

  PopupMenu5 = popup("PopupMenu5", ListView2);
  View4 = menuItem("View4", "View", PopupMenu5->Items());
  styles(ListView2, View4, "largeIcons3", "SmallIcons3", "LIst3", largeIcons3, SmallIcons3, LIst3);
  menuItem("N7", "-", PopupMenu5->Items());
  Delete2 = menuItem("Delete2", "Delete", PopupMenu5->Items(), [this] { Delete2Click(); });
  Properties3 =
      menuItem("Properties3", "Properties", PopupMenu5->Items(), [this] { Properties3Click(); });
}

// ---- the lists -----------------------------------------------------------------------------

// The lists are not cleared first: this runs once, at start-up.
void TForm1::LoadRepository() {
  // When postedToMainThread returns true, the call has been handed on and runs again from the top
  // on the main thread, so this one must not touch the lists.
  if (postedToMainThread([this] { LoadRepository(); })) return;
  // Start-up cannot fill the lists without the tables, so this raises an error, while the delete
  // handlers just return.
  if (!engine::Form20) throw rtl::Exception("The database module does not exist");
  engine::TForm20& module = *engine::Form20;
  for (const std::vector<std::string>& row :
       module.MonitoringItemsRepository->Rows({kTemplateName, kTemplateComment}))
    addEntry(*ListView1, row[0], row[1], icons::kMonitoringTemplate);
  for (const std::vector<std::string>& row :
       module.NotificationItemsRepository->Rows({kTemplateName, kTemplateComment}))
    addEntry(*ListView2, row[0], row[1], icons::kNotificationTemplate);
}

// Called by the save dialog after its commit. The strings are captured by value, since a posted
// call can run after the caller's own strings have gone.
void TForm1::AddMonitoringTemplate(const std::string& name, const std::string& comment) {
  if (postedToMainThread([this, name, comment] { AddMonitoringTemplate(name, comment); })) return;
  addEntry(*ListView1, name, comment, icons::kMonitoringTemplate);
}

void TForm1::RenameMonitoringTemplate(const std::string& oldName, const std::string& newName,
                                      const std::string& comment) {
  if (postedToMainThread([this, oldName, newName, comment] {
        RenameMonitoringTemplate(oldName, newName, comment);
      }))
    return;
  // The entry is looked up by the old name, so the caller has to pass the name as it stood before
  // the update.
  vcl::TListItem* entry = findEntry(*ListView1, oldName);
  // The entry may have been deleted from the list in the meantime. The template is stored all the
  // same, so it gets a new entry.
  if (!entry) {
    addEntry(*ListView1, newName, comment, icons::kMonitoringTemplate);
    return;
  }
  entry->SetCaption(newName);
  // Put needs an existing subitem 0, so an entry without one gets the comment added instead.
  if (entry->SubItems()->Count() == 0)
    entry->SubItems()->Add(comment);
  else
    entry->SubItems()->Put(0, comment);
}

void TForm1::AddNotificationTemplate(const std::string& name, const std::string& comment) {
  if (postedToMainThread([this, name, comment] { AddNotificationTemplate(name, comment); }))
    return;
  addEntry(*ListView2, name, comment, icons::kNotificationTemplate);
}

// ---- drags, deletes, details ---------------------------------------------------------------

// A drag that starts while a drop waits for its lookup records nothing: the
// running drop keeps the template it started with.
void TForm1::ListView1StartDrag() {
  vcl::TListItem* entry = ListView1->Selected();
  // Without a selected entry the values of the previous drag stay as they are.
  if (!entry || dropRunning_) return;
  // The type tells from which list the name comes, as a monitoring and a notification template may
  // share a name.
  DragItemType = "MonitoringItem";
  DragItemName = entry->Caption();
}

void TForm1::ListView2StartDrag() {
  vcl::TListItem* entry = ListView2->Selected();
  if (!entry || dropRunning_) return;
  DragItemType = "NotificationItem";
  DragItemName = entry->Caption();
}

void TForm1::Delete1Click() {
  if (!engine::Form20) return;
  // The table, its name field and its items table belong together: "MonItemsRepName" is a field of
  // the monitoring templates, "NotItemsRepName" one of the notification templates.
  deleteSelectedTemplate(*ListView1, *engine::Form20->MonitoringItemsRepository,
                         "MonItemsRepName", *engine::Form20->MonitoringItemsRepositoryItems);
}

void TForm1::Delete2Click() {
  if (!engine::Form20) return;
  deleteSelectedTemplate(*ListView2, *engine::Form20->NotificationItemsRepository,
                         "NotItemsRepName", *engine::Form20->NotificationItemsRepositoryItems);
}

// Shared by both lists. The order is to ask, delete from the tables, then remove the entry, so the
// list loses an entry only after the transaction has been committed. If the template has no row,
// the error is shown and the entry stays.
void TForm1::deleteSelectedTemplate(vcl::TListView& list, db::TTable& templates,
                                    const char* nameField, db::TTable& items) {
  vcl::TListItem* entry = list.Selected();
  if (!entry) return;
  // Copied before the question is asked, because the entry itself may be gone by the time the user
  // answers.
  const std::string name = entry->Caption();
  if (vcl::MessageDlg("Are you sue you want to delete the item " + name + "?",
                      vcl::TMsgDlgType::mtConfirmation,
                      {vcl::TMsgDlgBtn::mbYes, vcl::TMsgDlgBtn::mbNo}) != vcl::mrYes)
    return;
  if (!deleteTemplate(templates, nameField, items, name)) {
    vcl::MessageDlg("Unable to delete item from the repository.", vcl::TMsgDlgType::mtError,
                    {vcl::TMsgDlgBtn::mbOK});
    return;
  }
  // Found again: the question's message loop may have changed the list.
  if (vcl::TListItem* gone = findEntry(list, name)) gone->Delete();
}

void TForm1::ListView1DblClick() {
  Properties2Click();
}

// Serves the menu item and the double click. It does nothing without a selection, or as long as
// connectRepositoryDialogs has not filled the seam.
void TForm1::Properties2Click() {
  vcl::TListItem* entry = ListView1->Selected();
  if (entry && Seams.Dialogs.MonitoringTemplateDetails)
    Seams.Dialogs.MonitoringTemplateDetails(entry->Caption());
}

// Notification templates have no details window; the monitoring
// template's window would open on the other list's selection.
void TForm1::ListView2DblClick() {}

void TForm1::Properties3Click() {}

}  // namespace console
