#pragma once
// The monitoring items wizard "Monitoring Items Wizard" (TForm36): sets up
// monitoring for one system in five steps. Start shows the system;
// Inspect runs the inspection (address lookup, nine well-known ports, ping,
// running services, performance counters, processes, the size of two
// event logs) on a worker thread; Review lists what it recommends and
// Save writes the ticked recommendations as the system's monitoring
// items. The findings and what they become are the catalogue's
// (items_wizard_catalogue.h).
//
// One wizard per opening, no global: several may be open for several
// systems. It stays on top, is shown at once, is not modal, never disables
// the console and is freed when it closes.
//
// Threads: the inspection (kitThreadComponent1Execute, in
// items_wizard_inspection.cpp) runs on kitThreadComponent1's worker and
// makes its own probe components there, so their events run in its waits.
// It changes this form's labels, bars and buttons through control state
// and switches Timer1 directly; it writes Flags, HostAddress and HostName,
// which the main thread reads only once the run has ended (both buttons
// stay disabled until then). Closing during a run hides the wizard and
// stops the run (Terminated, and the wait in progress ends at once); the
// wizard is freed when the run has ended. The main thread never waits for
// the worker, except when the form is destroyed outright (program exit).
//
// Files: the window and its steps here (items_wizard_form.cpp), the pages'
// controls in items_wizard_pages.cpp, the inspection in
// items_wizard_inspection.cpp, the list and the save in
// items_wizard_recommendations.cpp.

#include <atomic>
#include <cstdint>
#include <string>

#include "console/items_wizard_catalogue.h"
#include "platform/messages/types.h"
#include "platform/messages/wait.h"
#include "platform/vcl/vcl.h"

namespace db {
class TTable;
}
namespace kits {
class TkitThreadComponent;
}

namespace console {

// The inspection's time limits. The defaults are the wizard's; tests
// shorten them.
struct ItemsWizardLimits {
  // The address lookup; past it the address is "0.0.0.0".
  std::atomic<std::int64_t> lookupWaitMs{30000};
  // A port's connection attempt: about what a Windows connect gives an
  // unanswered SYN before it fails (Linux would retry for two minutes).
  std::atomic<std::int64_t> portWaitMs{21000};
  // The ping step lasts this long from the request when it is answered.
  std::atomic<std::int64_t> pingSettleMs{5000};
  // The ping component's own limit for an answer, in seconds.
  std::atomic<int> pingTimeoutSeconds{10};
};
ItemsWizardLimits& itemsWizardLimits();

class TForm36 : public vcl::TForm {
 public:
  explicit TForm36(vcl::TComponent* owner);
  ~TForm36() override;

  // ---- the step column: the current step is bold
  vcl::TPanel* Panel1;
  vcl::TLabel *Label1, *Label2, *Label3, *Label4, *Label5;

  // ---- Start (Panel3)
  vcl::TPanel* Panel3;
  vcl::TLabel *Label6, *Label7;    // title and welcome text
  vcl::TLabel *Label11, *Label12;  // "Server Name :", "Domain Name:"
  vcl::TLabel* Label13;            // the system: "\\" and its name
  vcl::TLabel* Label14;            // its domain

  // ---- Inspect (Panel4)
  vcl::TPanel* Panel4;
  vcl::TLabel* Label8;                                            // what the page does
  vcl::TLabel* Label15;                                           // "Scan Level:"
  vcl::TRadioButton *RadioButton1, *RadioButton2, *RadioButton3;  // Basic, Normal, Detailed
  // Shown while the scan runs: "Now Scanning:" and the step text,
  // "Current Scan:" and "Overall Scanning:" with their bars.
  vcl::TLabel *Label16, *Label19, *Label17, *Label18;
  vcl::TProgressBar* ProgressBar1;
  vcl::TProgressBar* ProgressBar2;  // 0 to 6
  vcl::TLabel* Label20;             // shown once the scan has ended

  // ---- Review (Panel5)
  vcl::TPanel* Panel5;
  vcl::TLabel *Label21, *Label22, *Label23;
  vcl::TCheckListBox* CheckListBox1;  // the recommendations

  // ---- Save (Panel6)
  vcl::TPanel* Panel6;
  vcl::TLabel *Label24, *Label25, *Label26;
  vcl::TLabel* Label27;  // "Progress:"
  vcl::TProgressBar* ProgressBar3;
  vcl::TLabel *Label28, *Label29;  // the two finish texts

  vcl::TButton* Button1;  // "Next >>", on the last step "Finish"
  vcl::TButton* Button2;  // "<< Previous"

  // 250 ms, main thread: the current bar moves while the address is looked
  // up. The inspection switches it on and the lookup's end off.
  vcl::TTimer* Timer1;
  kits::TkitThreadComponent* kitThreadComponent1;

  // ---- what the inspections found (a later run adds to an earlier one)
  WizardFlags Flags;
  // The address the last lookup found ("0.0.0.0" for none) and the name
  // it looked up.
  std::string HostAddress;
  std::string HostName;

  // Whether an inspection is running. Any thread.
  bool Scanning() const { return scanning_.load(); }
  // Set when the wizard is closed or destroyed: a running inspection
  // stops at its next look. Any thread.
  bool Terminated() const { return terminated_.isSet(); }

  // The Review page's list: the scan level clears the flags above it, then
  // one ticked line per set flag in catalogue order, the list built anew
  // (items_wizard_recommendations.cpp).
  void BuildList();
  // The Save page's writing: the system's monitoring items replaced by one
  // row per ticked line, in one transaction. On success "Finish" and the
  // finish texts; on failure the old items stay, the error is logged and
  // shown, and both buttons are enabled on this page.
  void AddtoDatabase();
  // The scan level of the Inspect page's buttons.
  ScanLevel SelectedScanLevel() const;

 private:
  friend class ItemsWizardInspection;

  void buildSteps();
  void buildStartPage();
  void buildInspectPage();
  void buildReviewPage();
  void buildSavePage();

  void FormCreate();
  void FormClose(vcl::TCloseAction& action);
  void Button1Click();
  void Button2Click();
  void Timer1Timer();
  // On the worker: the inspection.
  void kitThreadComponent1Execute();
  // On the main thread once a run has ended: frees a wizard closed during
  // the run.
  void kitThreadComponent1Terminate();

  // Inserts and posts the system's row for a catalogue entry.
  void DatabaseEntry(db::TTable& items, const CatalogueEntry& entry);

  void showPage(vcl::TPanel* page);
  void boldStep(vcl::TLabel* step);
  // The scan's three captions and both bars.
  void showScanDisplay(bool visible);
  // Ends a running inspection's wait at once: Terminated, then a message
  // that ends the worker's wait step (a ping in progress gives up too).
  void stopInspection();

  std::atomic<bool> scanning_{false};
  msg::WaitFlag terminated_;
  // Closed while the inspection ran: freed once it has ended.
  bool freeWhenEnded_ = false;
  // A window of the running inspection's thread, for stopInspection.
  std::atomic<std::uint64_t> workerWindow_{0};
};

}  // namespace console
