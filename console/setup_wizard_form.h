#pragma once
// The setup wizard "Setup Wizard" (TForm12): on a first start it asks for
// the administrative account and the main options and writes them into the
// preferences (Form9), then saves the settings at once. The console creates
// it whenever its window is shown while its hidden "Run Setup" box is
// ticked, and from "Setup...".
//
// Stays on top, is shown at once and is not modal, but disables the console
// window while it exists: closing it in any way enables the console again
// and frees the wizard. Only "Finish" copies, saves and unticks "Run
// Setup"; the close box leaves everything as it was, so the wizard comes
// back at the next showing of the console.
//
// Four pages with hidden tabs, stepped by "Next >>" (Button1, "Start >>"
// on the first page, "Finish" on the last) and "<< Previous" (Button2); the
// progress column shows the current step in bold. Main thread only.

#include "platform/vcl/vcl.h"

namespace console {

class TForm12 : public vcl::TForm {
 public:
  explicit TForm12(vcl::TComponent* owner);
  ~TForm12() override;

  // ---- the progress column: "1) Welcome" to "4) Finish", current bold
  vcl::TPanel* Panel1;
  vcl::TLabel *Label1, *Label2, *Label3, *Label4;

  vcl::TPageControl* PageControl1;
  vcl::TTabSheet* TabSheet1;  // Welcome
  vcl::TTabSheet* TabSheet2;  // User Account
  vcl::TTabSheet* TabSheet3;  // Options
  vcl::TTabSheet* TabSheet4;  // Finish

  // ---- Welcome
  vcl::TLabel *Label5, *Label6, *Label7, *Label8;

  // ---- User Account
  vcl::TLabel *Label9, *Label10, *Label11;  // "User Name:", "Password:" twice
  vcl::TEdit* Edit1;                        // the user name
  vcl::TEdit *Edit2, *Edit3;                // the password and its confirmation, masked
  vcl::TLabel* Label21;                     // "Passwords Do Not Match", red, hidden
  vcl::TLabel* Label12;                     // the user name's format

  // ---- Options
  vcl::TCheckBox* CheckBox2;  // double knock
  vcl::TCheckBox* CheckBox1;  // the web console, with its port Edit4
  vcl::TEdit* Edit4;          // digits only; enabled with CheckBox1
  vcl::TCheckBox* CheckBox3;  // monitor systems after an alert
  vcl::TCheckBox* CheckBox4;  // monitor items after an alert; enabled with CheckBox3
  vcl::TCheckBox* CheckBox5;  // autorun at login
  vcl::TCheckBox* CheckBox6;  // start the engine at start-up

  // ---- Finish
  vcl::TLabel *Label13, *Label14, *Label15;

  vcl::TButton* Button1;  // "Start >>", "Next >>", "Finish"
  vcl::TButton* Button2;  // "<< Previous"

 private:
  void buildSteps();
  void buildWelcomePage();
  void buildAccountPage();
  void buildOptionsPage();
  void buildFinishPage();

  void FormClose(vcl::TCloseAction& action);
  void Button1Click();
  void Button2Click();
  void CheckBox1Click();
  void CheckBox3Click();
  void Edit4KeyPress(char& key);

  void showStep(vcl::TTabSheet* page, vcl::TLabel* step);
  // The wizard's answers into the preferences, then the settings saved
  // to the storage's back end.
  void finish();
};

// The wizard that exists, or nullptr.
extern TForm12* Form12;

}  // namespace console
