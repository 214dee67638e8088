#pragma once
// "Connect As Credentials": the user name and password with which the
// engine and the console open their connection to one system instead of
// the preferences' default account, kept in the table "ConnectAs" under
// the system key. The engine reads them each time it connects, so they
// count from its next connection.
//
// The dialog works on the system selected when it was opened: the view,
// the entry's caption and its domain are taken then, so a selection that
// changes meanwhile does not receive the credentials. "Add" shows for a
// system without credentials, "Update" and "Delete" for one that has
// them. Modeless, freed when closed. Main thread.

#include <string>

#include "platform/vcl/vcl.h"

namespace console {

inline constexpr const char* kPasswordsDiffer = "Logon passwords do not match.";
inline constexpr const char* kDeleteCredentialsQuestion =
    "Are you sure you wish to delete the credentials? Default credentials will be used instead.";

// The system a Connect As dialog works on.
struct TConnectAsSystem {
  std::string caption;      // the entry's caption (a UNC name)
  std::string domainLabel;  // the console's domain label (Domaintxt)
  // The domain a new row is stored under: the label in the network view,
  // the entry's first detail column in the monitored view (empty when the
  // entry has none).
  std::string rowDomain;
};

class TForm25 : public vcl::TForm {
 public:
  TForm25(vcl::TComponent* owner, TConnectAsSystem system);

  vcl::TGroupBox* GroupBox1;
  vcl::TLabel *Label1, *Label2, *Label3;
  vcl::TEdit* Edit1;      // user name
  vcl::TEdit* Edit2;      // password
  vcl::TEdit* Edit3;      // password again
  vcl::TButton* Button1;  // "Add" or "Update"
  vcl::TButton* Button2;  // "Cancel"
  vcl::TButton* Button3;  // "Delete"

  void Button1Click();
  void Button2Click();
  void Button3Click();

 private:
  void FormCreate();
  // The key the dialog looks the system up under: the domain label
  // followed by the caption.
  std::string lookupKey() const { return system_.domainLabel + system_.caption; }

  TConnectAsSystem system_;
};

// Opens the dialog for the entry selected in the console's active view;
// nothing when no entry is selected.
void ShowConnectAs();

}  // namespace console
