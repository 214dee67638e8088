#pragma once
// The preferences dialog, which is also the live settings store: the engine,
// the web console, the console and the dialogs read its controls (Text,
// Checked, ItemIndex) at the moment they need a value, from any thread, so a
// change takes effect at once. Its property saver loads the controls from the
// console's storage and saves them back whenever the dialog is hidden.
//
// Created hidden once at start-up and never freed while the program runs;
// OK, Cancel and the close box only hide it.

#include <functional>
#include <mutex>
#include <string>

#include "engine/tables_lock.h"
#include "kits/property_saver.h"
#include "kits/property_storage.h"
#include "platform/vcl/vcl.h"

namespace kits {
class TkitAutoRun;
}

namespace console {

// The lock of the tables' walks lives with the engine (engine/tables_lock.h).
using engine::PassTablesLock;
using engine::TTablesLock;

class TForm9 : public vcl::TForm {
 public:
  explicit TForm9(vcl::TComponent* owner);

  // The storage the settings live in: the console window's psStorage1.
  // Until it is bound, the first load or save that finds a form "Form1"
  // with a component "psStorage1" binds that one.
  void BindStorage(kits::TpsStorage* storage);
  // The key of the one scrambled setting: "\Form9.psPropSaver1\Edit12.Text".
  std::string ScrambledKeyPath() const;

  // --- What the dialog reaches of parts built elsewhere. Set them right
  // after creating the form, before the settings are first loaded: loading
  // clicks the boxes as a user would.
  // The engine's start-at-login component (kitAutoRun1); unset or nullptr:
  // the box changes nothing else.
  std::function<kits::TkitAutoRun*()> EngineAutoRun;
  // The web console form (fmHTTPServerMain): whether it exists, creating a
  // new one (its creation starts listening), and stopping and freeing it.
  std::function<bool()> WebConsoleExists;
  std::function<void()> CreateWebConsole;
  std::function<void()> FreeWebConsole;
  // The port the existing web console took at its start (the port setting
  // then), and whether it listens on it.
  std::function<int()> WebConsolePort;
  std::function<bool()> WebConsoleListening;

  vcl::TPageControl* PageControl1;
  vcl::TTabSheet* TabSheet1;  // "Security"
  vcl::TTabSheet* TabSheet2;  // "Web Server"
  vcl::TTabSheet* TabSheet3;  // "SMTP"
  vcl::TTabSheet* TabSheet4;  // "Checking"
  vcl::TTabSheet* TabSheet5;  // "Drive "
  vcl::TTabSheet* TabSheet6;  // "Database"
  vcl::TButton* Button1;      // "OK"
  vcl::TButton* Button2;      // "Cancel"
  vcl::TTimer* Timer1;
  kits::TpsPropSaver* psPropSaver1;

  // Security: the default account of remote administration.
  vcl::TGroupBox* GroupBox1;
  vcl::TLabel* Label1;
  vcl::TLabel* Label2;
  vcl::TLabel* Label3;
  vcl::TLabel* Label4;
  vcl::TEdit* Edit1;  // DefaultLogonUser
  vcl::TEdit* Edit2;  // DefaultLogonPassword
  vcl::TEdit* Edit3;  // its confirmation

  // Web Server.
  vcl::TGroupBox* GroupBox2;
  vcl::TCheckBox* CheckBox19;  // WebServerActive
  vcl::TLabel* Label5;
  vcl::TEdit* Edit4;          // WebPort
  vcl::TCheckBox* CheckBox7;  // WebAutoRefresh
  vcl::TLabel* Label6;
  vcl::TEdit* SpinEdit1;  // WebRefreshSeconds (a plain edit field)
  vcl::TLabel* Label7;
  // What the web console's last start or stop came to (a port already in
  // use, for one); written by the web console.
  vcl::TLabel* Label50;
  // The security group, never visible: only stored values switch it on.
  vcl::TGroupBox* GroupBox3;
  vcl::TCheckBox* CheckBox18;  // WebUseSsl
  vcl::TCheckBox* CheckBox20;  // WebRequireAuth
  vcl::TLabel* Label8;
  vcl::TEdit* Edit15;  // WebAuthUser
  vcl::TLabel* Label9;
  vcl::TEdit* Edit16;  // WebAuthPassword
  vcl::TLabel* Label10;
  vcl::TEdit* Edit17;  // its confirmation

  // SMTP.
  vcl::TGroupBox* GroupBox4;
  vcl::TLabel* Label11;
  vcl::TEdit* Edit5;  // PrimarySmtpServer
  vcl::TGroupBox* GroupBox5;
  vcl::TLabel* Label12;
  vcl::TEdit* Edit6;  // SecondarySmtpServer

  // Checking: minutes between passes by weekday group and time band
  // (Edit7-Edit9 Monday to Friday, Edit10-Edit12 Saturday and Sunday;
  // 00:00-07:59, 08:00-17:59, 18:00-23:59); "0" suspends.
  vcl::TGroupBox* GroupBox6;
  vcl::TLabel* Label13;
  vcl::TLabel* Label14;
  vcl::TLabel* Label15;
  vcl::TLabel* Label16;
  vcl::TLabel* Label17;
  vcl::TEdit* Edit7;
  vcl::TEdit* Edit8;
  vcl::TEdit* Edit9;
  vcl::TEdit* Edit10;
  vcl::TEdit* Edit11;
  vcl::TEdit* Edit12;
  vcl::TGroupBox* GroupBox7;        // "Monitoring Thread Priority"
  vcl::TRadioButton* RadioButton1;  // "Idle"
  vcl::TRadioButton* RadioButton2;  // "Low"
  vcl::TRadioButton* RadioButton3;  // "Normal"
  vcl::TRadioButton* RadioButton4;  // "High"
  vcl::TGroupBox* GroupBox8;
  vcl::TCheckBox* CheckBox5;  // DoubleKnockEnabled
  vcl::TLabel* Label18;
  vcl::TEdit* Edit14;  // KnockThreshold
  vcl::TLabel* Label19;
  vcl::TLabel* Label20;
  vcl::TCheckBox* CheckBox1;  // AutorunAtLogon
  vcl::TLabel* Label21;
  vcl::TCheckBox* CheckBox2;  // StartEngineAtStartup
  vcl::TLabel* Label22;
  vcl::TCheckBox* CheckBox6;  // MonitorAlertingSystems
  vcl::TLabel* Label23;
  vcl::TCheckBox* CheckBox21;  // MonitorAlertingItems (not saved)

  // Drive.
  vcl::TGroupBox* GroupBox9;
  vcl::TLabel* Label24;
  vcl::TComboBox* ComboBox1;  // TempDriveLetter: items "C:".."Z:"

  // Database.
  vcl::TGroupBox* GroupBox10;
  vcl::TCheckBox* CheckBox3;  // PromptMonitoringRepository
  vcl::TCheckBox* CheckBox4;  // PromptNotificationRepository
  vcl::TGroupBox* GroupBox11;
  vcl::TCheckBox* CheckBox8;        // "Alert Histrory"
  vcl::TCheckBox* CheckBox9;        // "Monitoring Items"
  vcl::TCheckBox* CheckBox10;       // "Connect As"
  vcl::TCheckBox* CheckBox11;       // "Maintenance Mode"
  vcl::TCheckBox* CheckBox12;       // "Monitoring Repository"
  vcl::TCheckBox* CheckBox13;       // "System Information"
  vcl::TCheckBox* CheckBox15;       // "SNMP "
  vcl::TCheckBox* CheckBox16;       // "Notifiaction Items"
  vcl::TCheckBox* CheckBox17;       // "Notifiaction Repository"
  vcl::TSpeedButton* SpeedButton4;  // "Empty Selected Tables"
  vcl::TGroupBox* GroupBox12;       // "Database Status"
  vcl::TLabel* Label49;

 private:
  void buildSecurityPage();
  void buildWebServerPage();
  void buildSmtpPage();
  void buildCheckingPage();
  void buildDrivePage();
  void buildDatabasePage();
  void buildSaver();

  void Button1Click();
  void Button2Click();
  void Timer1Timer();
  void DigitKeyPress(char& key);
  void Edit7Exit();
  void Edit8Exit(vcl::TEdit& edit);  // Edit8 to Edit12
  void Edit14Exit();
  void SpinEdit1Exit();
  void Edit17Exit();
  // The web port, checked when the dialog is left (shown with its page).
  bool webPortAccepted();
  // A new web port given while the web console runs, applied when the
  // dialog is left; false (the dialog stays) when the port cannot be used.
  bool webPortApplied();
  void CheckBox1Click();
  void CheckBox5Click();
  void CheckBox6Click();
  void CheckBox18Click();
  void CheckBox19Click();
  void CheckBox20Click();
  void TabSheet6Show();
  void SpeedButton4Click();

  void resolveStorage();
  void registerScrambledKey(kits::TpsStorage& storage);
  void showStatus(const std::string& text);

  bool emptying_ = false;
};

extern TForm9* Form9;

}  // namespace console
