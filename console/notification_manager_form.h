#pragma once
// The notification manager "Notifiction Manager" (TForm10): who hears of an
// alert and how, for the system selected in the console or for the
// "Default" set that applies to every system. Its nine pages edit the rows
// of "Notifications" that the engine's alert routine carries out; the load
// fills them from the stored rows of the set and the save replaces the set
// as a whole (console/notification_rows.h holds the mapping).
//
// Modeless, on the main thread. The console disables its main window
// before creating it; closing it in any way enables that window again and
// frees the dialog, and with it the entry dialogs it owns (TForm15 e-mail
// address, TForm16 alert tokens, TForm17 message name), which write straight
// into its lists and texts. After a first save for a set it may open the
// repository dialog TForm19, which reads its controls.
//
// Files: the pages are built in notification_manager_pages.cpp; the load,
// the save and the boxes here; the "Test" buttons, the browse buttons and
// the test components' events in notification_tests.cpp.
//
// A test's wait processes messages: while one runs, OK, Cancel and the
// pages are disabled, another Test click is ignored, and the close box
// interrupts a mail send; the dialog then closes once the test returned.

#include <functional>
#include <string>

#include "console/notification_rows.h"
#include "engine/actions/mail_delivery.h"
#include "platform/vcl/vcl.h"

namespace mail {
class TinetSMTP;
class TinetHTMLMailer;
}  // namespace mail
namespace winadmin {
class TNTMessage;
class TEmail;
class TPlayerWave;
class TsfAppExec;
}  // namespace winadmin

namespace console {

class TForm10 : public vcl::TForm {
 public:
  explicit TForm10(vcl::TComponent* owner);
  ~TForm10() override;

  vcl::TPageControl* PageControl1;
  vcl::TButton* OK;  // "OK", or "Update" once stored rows were loaded
  vcl::TButton* Cancel;

  // ---- "Email" (TabSheet1)
  vcl::TTabSheet* TabSheet1;
  vcl::TGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
  vcl::TLabel *Label1, *Label2, *Label3;
  vcl::TListBox* ListBox1;          // the addresses
  vcl::TSpeedButton* SpeedButton1;  // "To..."
  vcl::TRadioButton* RadioButton8;  // "SMTP"
  vcl::TRadioButton* RadioButton9;  // "MAPI"
  vcl::TRadioButton* RadioButton1;  // "Plain Text"
  vcl::TRadioButton* RadioButton2;  // "HTML"
  vcl::TEdit* Edit1;                // subject
  vcl::TSpeedButton* SpeedButton2;  // "Subject..." (hidden)
  vcl::TEdit* Edit2;                // sender
  vcl::TMemo* Memo1;                // body
  vcl::TSpeedButton* SpeedButton3;  // "Insert Field..."
  vcl::TButton* Button2;            // "Test"
  vcl::TPopupMenu* PopupMenu1;
  vcl::TMenuItem* RemoveEmailAddress1;

  // ---- "Network Message" (TabSheet2)
  vcl::TTabSheet* TabSheet2;
  vcl::TLabel *Label5, *Label6;
  vcl::TCheckBox* CheckBox9;        // "Send Network Message"
  vcl::TSpeedButton* SpeedButton5;  // "To..."
  vcl::TListBox* ListBox2;          // the message names
  vcl::TMemo* Edit14;               // the message
  vcl::TButton* Button4;            // "Test"
  vcl::TPopupMenu* PopupMenu2;
  vcl::TMenuItem* RemoveServerName1;

  // ---- "Audio" (TabSheet3)
  vcl::TTabSheet* TabSheet3;
  vcl::TGroupBox* GroupBox4;
  vcl::TLabel *Label7, *Label8;
  vcl::TCheckBox* CheckBox10;       // "Play Sound File"
  vcl::TEdit* Edit3;                // the wave file
  vcl::TSpeedButton* SpeedButton4;  // "..."
  vcl::TRadioButton* RadioButton3;  // "Play Once"
  vcl::TRadioButton* RadioButton4;  // "Play"
  vcl::TRadioButton* RadioButton5;  // "Loop"
  vcl::TMaskEdit* MaskEdit1;        // how many times "Play" plays
  vcl::TCheckBox* CheckBox1;        // "Sound System Speaker"
  vcl::TButton* Button3;            // "Test"

  // ---- "Visual" (TabSheet4)
  vcl::TTabSheet* TabSheet4;
  vcl::TGroupBox* GroupBox5;
  vcl::TRadioButton* RadioButton14;  // "None"
  vcl::TRadioButton* RadioButton6;   // "Display Alert Message"
  vcl::TRadioButton* RadioButton7;   // "Display Warning Message"
  vcl::TButton* Button1;             // "Test"

  // ---- "Web" (TabSheet5)
  vcl::TTabSheet* TabSheet5;
  vcl::TGroupBox* GroupBox6;
  vcl::TLabel *Label9, *Label10, *Label11, *Label12, *Label13, *Label14, *Label15;
  vcl::TEdit* Edit5;                 // the page
  vcl::TSpeedButton* SpeedButton8;   // "..."
  vcl::TCheckBox* CheckBox3;         // "Process page for dynamic content."
  vcl::TRadioButton* RadioButton17;  // publish on this system's web server
  vcl::TRadioButton* CheckBox2;      // "Publish the above file to an FTP server."
  vcl::TEdit* Edit6;                 // FTP server
  vcl::TEdit* Edit10;                // directory
  vcl::TEdit* Edit11;                // file name
  vcl::TEdit* Edit7;                 // user name
  vcl::TEdit* Edit8;                 // password
  vcl::TEdit* Edit9;                 // password again

  // ---- "Event Log" (TabSheet6, its tab hidden)
  vcl::TTabSheet* TabSheet6;
  vcl::TLabel *Label16, *Label17, *Label18;
  vcl::TCheckBox* CheckBox6;  // "Place the following message in the Application event log."
  vcl::TComboBoxEx* ComboBoxEx1;    // the event type (kEventTypeCaptions)
  vcl::TEdit* Edit12;               // the event id
  vcl::TMemo* memo3;                // the text
  vcl::TSpeedButton* SpeedButton7;  // "Insert Field"

  // ---- "Log File" (TabSheet7)
  vcl::TTabSheet* TabSheet7;
  vcl::TLabel *Label19, *Label20;
  vcl::TCheckBox* CheckBox7;        // "Log events in a Vantorel log file."
  vcl::TEdit* Edit13;               // the folder
  vcl::TSpeedButton* SpeedButton9;  // "..."
  vcl::TMemo* Memo2;                // the text
  vcl::TSpeedButton* SpeedButton6;  // "Insert Field"

  // ---- "Other" (TabSheet8)
  vcl::TTabSheet* TabSheet8;
  vcl::TGroupBox *GroupBox7, *GroupBox8;
  vcl::TCheckBox* CheckBox4;         // "Restart Remote System"
  vcl::TCheckBox* CheckBox5;         // "Force Applications to Close"
  vcl::TRadioButton* RadioButton15;  // "No Action"
  vcl::TRadioButton* RadioButton11;  // "Stop the service"
  vcl::TRadioButton* RadioButton13;  // "Start the service"

  // ---- "External" (TabSheet9)
  vcl::TTabSheet* TabSheet9;
  vcl::TLabel *Label21, *Label22;
  vcl::TCheckBox* CheckBox8;         // "Run External Application"
  vcl::TEdit* Edit15;                // the program
  vcl::TSpeedButton* SpeedButton10;  // "..."
  vcl::TEdit* Edit16;                // its parameters
  vcl::TButton* Button5;             // "Test"

  // ---- the components the tests use, made with the dialog
  mail::TinetSMTP* inetSMTP1;
  mail::TinetHTMLMailer* inetHTMLMailer1;
  winadmin::TNTMessage* NTMessage1;  // also the message names' source of TForm17
  winadmin::TEmail* Email1;
  winadmin::TPlayerWave* PlayerWave1;
  winadmin::TsfAppExec* sfAppExec1;
  vcl::TOpenDialog* OpenDialog1;

  // The e-mail test has fallen back to the secondary mail server; off at
  // creation, for the dialog's whole life.
  bool MailFallback = false;

  // The set being edited, as worked out at creation.
  const NotificationSetKey& Key() const { return key_; }
  // The pages as the action table reads them.
  NotificationSettings Settings() const;

  void getdatabaseinfo();
  void OKClick();
  void CancelClick();

  // ---- the boxes (run by a user's click and by the load)
  void RadioButton8Click();  // "SMTP" and "MAPI" alike
  void CheckBox10Click();
  void CheckBox1Click();
  void CheckBox9Click();
  void CheckBox2Click();
  void RadioButton17Click();
  void CheckBox7Click();
  void CheckBox8Click();
  void TabSheet6Show();
  void TabSheet7Show();

  // ---- the entry dialogs and the list keys
  void SpeedButton1Click();  // TForm15 into ListBox1
  void SpeedButton5Click();  // TForm17 into ListBox2
  void SpeedButton2Click();  // TForm16 into the subject
  void SpeedButton3Click();  // TForm16 into Memo1
  void SpeedButton6Click();  // TForm16 into Memo2
  void SpeedButton7Click();  // TForm16 into memo3
  void ListBox1KeyDown(uint16_t& key);
  void ListBox2KeyDown(uint16_t& key);
  void RemoveEmailAddress1Click();
  void RemoveServerName1Click();
  void MaskEdit1KeyPress(char& key);
  void Edit12KeyPress(char& key);
  void Edit12Exit();

  // ---- the tests and browse buttons (notification_tests.cpp)
  void Button1Click();  // Visual
  void Button2Click();  // Email
  void Button3Click();  // Audio
  void Button4Click();  // Network message
  void Button5Click();  // External
  void SpeedButton4Click();   // "..." Audio
  void SpeedButton8Click();   // "..." Web
  void SpeedButton9Click();   // "..." Log File
  void SpeedButton10Click();  // "..." External
  // The mail components' errors: recorded for the running send.
  void inetSMTP1Error(int code, const std::string& description);
  void inetHTMLMailer1Error(int code, const std::string& description);

  // A test is running (its wait processes messages).
  bool TestRunning() const { return testRunning_; }

 private:
  void buildEmailPage();
  void buildNetworkMessagePage();
  void buildAudioPage();
  void buildVisualPage();
  void buildWebPage();
  void buildEventLogPage();
  void buildLogFilePage();
  void buildOtherPage();
  void buildExternalPage();
  void buildButtons();
  void buildTestComponents();

  void FormCreate();
  void FormCloseQuery(bool& canClose);
  void FormClose(vcl::TCloseAction& action);

  // Runs a test with the dialog's buttons disabled; a close asked for
  // meanwhile happens once it returned.
  void runTest(const std::function<void()>& test);
  // The e-mail tests; false when the test ended early (a failure was
  // shown, or the dialog is closing).
  bool smtpTest();
  bool mapiTest();
  // The file chooser with filter, starting from and filling target.
  bool browseFile(const char* filter, vcl::TEdit* target);

  // The set of the console's selection, or "Default".
  NotificationSetKey workOutKey() const;
  // Puts loaded settings onto the pages: boxes first, so that their clicks
  // act as the load's do, then the texts.
  void showSettings(const NotificationSettings& settings);
  // Saves the pages as the set; false (after telling the user) when the
  // database refused it, with the stored set unchanged.
  bool save();
  // Opens TForm16 to append a token to the text named by target.
  void insertField(const char* target);

  NotificationSetKey key_;
  engine::MailReports mailReports_;
  engine::Acceptance mailAcceptance_;
  bool testRunning_ = false;
  bool closeAfterTest_ = false;
};

extern TForm10* Form10;

}  // namespace console
