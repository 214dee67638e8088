#pragma once
// The monitoring items repository dialogs.
//
// TForm18 "Monitoring Items Repository": keeps the items of the system open
// in the items manager as a new named template (what belongs to the system
// itself stored as "Variable") and adds it to the console's repository
// list. Names are compared letter case counting.
//
// TForm21 "Monitored Items Repository Details ": one template, opened with
// its name from the repository list: rename it, change its description,
// remove items. "Update" writes the template anew under the name in the
// box, and the list entry follows; a name another template has is refused
// as the save dialog refuses it.
//
// Each writes in one transaction: a failure leaves the repository as it
// was and says so. Both are modal from their creation and freed when
// closed.

#include <string>

#include "platform/vcl/vcl.h"

namespace grid {
class TSmartGrid;
}

namespace console {

inline constexpr const char* kTemplateNameMissing = "You must enter a name.";
inline constexpr const char* kTemplateNotFound =
    "Unable to locate the selected repository item in the database;";
// "There is already an item in the repository called <name>. Please choose
// another name."
std::string templateNameTakenText(const std::string& name);

class TForm18 : public vcl::TForm {
 public:
  explicit TForm18(vcl::TComponent* owner);

  vcl::TGroupBox* GroupBox1;  // " Add to Repository "
  vcl::TEdit* Edit1;          // "Name:"
  vcl::TEdit* Edit2;          // "Comment:"
  vcl::TButton* Button1;      // "Add"
  vcl::TButton* Button2;      // "Cancel"

  void Button1Click();

 private:
  void FormCreate();
  std::string systemKey_;
};

class TForm21 : public vcl::TForm {
 public:
  TForm21(vcl::TComponent* owner, const std::string& templateName);

  // The template's name as the list gave it.
  std::string SelectedTemplateName;
  vcl::TGroupBox* GroupBox1;  // " Name && Description "
  vcl::TEdit* Edit1;          // "Name:"
  vcl::TEdit* Edit2;          // "Description:"
  vcl::TGroupBox* GroupBox2;  // " Details "
  grid::TSmartGrid* SmartGrid1;
  vcl::TPopupMenu* PopupMenu1;
  vcl::TMenuItem* RemoveItem1;  // "Remove Item From Respository"
  vcl::TButton* Button1;        // "Update"
  vcl::TButton* Button2;        // "Cancel"

  void RemoveItem();
  void Button1Click();

 private:
  void FormCreate();
  std::string templateRef_;  // the row located at creation
};

// Fills Seams.Dialogs.MonitoringTemplateDetails. Called once at program
// start.
void connectRepositoryDialogs();

}  // namespace console
