#pragma once
// The add-item dialogs of the items manager: each completes an item the
// administrator picked from a tab's inventory (Form2), asks for the alert
// condition and writes one item row through Form2->AddItemRow.
//
// TAddItemDialog is the frame they share: no caption buttons (only Add and
// Cancel leave it), on top of the other windows, centred, shown modally as
// soon as it is made and freed when it closes. A dialog builds its controls
// between BeginFrame and EndFrame, fills them in Fill (the selection texts
// and Form2's controls) and writes its row in AddClick:
//
//   class TForm7 : public TAddItemDialog {
//    public:
//     explicit TForm7(vcl::TComponent* owner) : TAddItemDialog(owner) {
//       vcl::TFormLoader loading(*this);
//       BeginFrame(" Disk Space Status", " Add Disk Space Monitor ", 300, 150);
//       ...controls on GroupBox1...
//       EndFrame(loading);  // Fill, then the modal loop
//     }
//    private:
//     void Fill() override;
//     void AddClick() override;  // Refuse(...) or WriteRow(...)
//   };
//
// Everything runs on the main thread; new TFormN(vcl::Application) returns
// once the dialog has been closed (it is freed by then or soon after).

#include <string>
#include <vector>

#include "platform/vcl/vcl.h"

namespace console {

class TAddItemDialog : public vcl::TForm {
 public:
  vcl::TGroupBox* GroupBox1 = nullptr;
  vcl::TButton* Button1 = nullptr;  // "Add", the default button
  vcl::TButton* Button2 = nullptr;  // "Cancel"

 protected:
  explicit TAddItemDialog(vcl::TComponent* owner) : vcl::TForm(owner) {}

  // The frame: caption, the group (its caption) filling the window above
  // the two buttons, which sit at its bottom right.
  void BeginFrame(const char* caption, const char* groupCaption, int clientWidth, int clientHeight);
  // Ends the loading: the creation handler fills the dialog and shows it.
  void EndFrame(vcl::TFormLoader& loading);

  virtual void Fill() = 0;
  virtual void AddClick() = 0;

  // A check that failed: the information message, the focus on field;
  // returns true so a check reads `if (empty && Refuse(...)) return;`.
  bool Refuse(vcl::TWinControl* field, const std::string& text);
  // The row of the items manager's system, then the dialog closes. A
  // failing post ends the handler with nothing written (the exception goes
  // on to the application's handler) and leaves the dialog open.
  void WriteRow(const std::string& monitorType, const std::vector<std::string>& defs);

  // Key filters: digits and backspace; digits, "*" and backspace.
  static void DigitKeyPress(char& key);
  static void DigitOrStarKeyPress(char& key);
  // A count or value left empty reads "1".
  static void OneWhenEmpty(vcl::TEdit* edit);
};

// "Service Status": Label2 the display name, Label3 the internal name.
class TForm3 : public TAddItemDialog {
 public:
  explicit TForm3(vcl::TComponent* owner);
  vcl::TLabel *Label2, *Label3;
  vcl::TRadioButton* RadioButton1;  // "Started"
  vcl::TRadioButton* RadioButton2;  // "Not Started"

 private:
  void Fill() override;
  void AddClick() override;
};

// "Performance Monitor Status": Label2 object, Label3 instance, Label1 counter.
class TForm4 : public TAddItemDialog {
 public:
  explicit TForm4(vcl::TComponent* owner);
  vcl::TLabel *Label1, *Label2, *Label3;
  vcl::TComboBox* ComboBox1;  // "<" ">" "=" "<>"
  vcl::TEdit* Edit1;

 private:
  void Fill() override;
  void AddClick() override;
};

// "Monitored Process Status": Label3 the process.
class TForm5 : public TAddItemDialog {
 public:
  explicit TForm5(vcl::TComponent* owner);
  vcl::TLabel* Label3;
  vcl::TComboBox* ComboBox1;  // "Less Than" "More Than"
  vcl::TEdit* Edit1;

 private:
  void Fill() override;
  void AddClick() override;
};

// "Monitored Eventlog Status": the record's source, id, type and text.
class TForm6 : public TAddItemDialog {
 public:
  explicit TForm6(vcl::TComponent* owner);
  vcl::TEdit* Edit1;              // " Source "
  vcl::TEdit* Edit3;              // " Event ID "
  vcl::TComboBoxEx* ComboBoxEx1;  // " Type "
  vcl::TMemo* Memo1;              // " Description Contains "

 private:
  void Fill() override;
  void AddClick() override;
};

// The type texts of event records as the event grid shows them (a leading
// blank) and as items store them.
inline constexpr const char* kEventTypeNames[] = {"Error", "Information", "Success Audit",
                                                  "Warning"};
// The type combos' entries, sorted by text, with their pictures from the
// items manager's image list.
void FillEventTypes(vcl::TComboBoxEx& combo);

}  // namespace console
