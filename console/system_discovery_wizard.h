#pragma once
// The System Discovery wizard "System Discovery Wizard" (TForm38): browses
// the domain shown in the console's task pane and, for every server of it
// without a "SystemInfo" row, reads the server's role, operating system and
// comment and stores them, so the views show the right pictures.
//
// Two pages: a welcome page ("Next >>") and the progress page ("Start" /
// "Stop"), with the number of entries, the entries done, the server being
// read, the elapsed time and a bar. It keeps the console disabled from its
// creation until it closes, and is freed when closed.
//
// Threads: the scan (kitThreadComponent1Execute) runs on
// kitThreadComponent1's worker. It makes its own browser and server
// information component there, works on the domain captured on the main
// thread at Start, learns of Stop from an atomic flag (or its thread's
// Terminated), writes the labels, the bar and the buttons through the
// controls' state, and reads each server's account from what the engine's
// SetLogonDetails returns. From Stop until the worker has ended, "Start"
// stays disabled (a second worker would run beside the first) and the
// wizard refuses to close (the worker writes its controls); destroying it
// (program exit) stops the worker and waits for it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/vcl/vcl.h"

namespace kits {
class TkitThreadComponent;
}
namespace winadmin {
class TNTNetBrowser;
class TNTServerInfo;
}  // namespace winadmin

namespace console {

// Test hooks of the scan, called on the worker; empty in the program.
struct DiscoveryHooks {
  // Before each entry of the list (its remote name), stop or not.
  std::function<void(const std::string& name)> beforeEntry;
};
DiscoveryHooks& discoveryHooks();

// The operating system text the discovery stores for a version: 4 "Windows
// NT", 5.0 "Windows 2000", 5.1 "Windows XP", any other none. Unlike "Update
// System Info" it does not look at the role.
std::string discoveryOsText(int major, int minor);

class TForm38 : public vcl::TForm {
 public:
  explicit TForm38(vcl::TComponent* owner);
  ~TForm38() override;

  vcl::TPageControl* PageControl1;
  vcl::TTabSheet *TabSheet1, *TabSheet2;
  // ---- " System Discovery "
  vcl::TGroupBox* GroupBox1;
  vcl::TLabel *Label1, *Label2;  // title and what the wizard does
  // ---- " Discovery Progress "
  vcl::TGroupBox* GroupBox2;
  vcl::TLabel *Label3, *Label4, *Label5, *Label6, *Label10, *Label11;  // the captions
  vcl::TLabel* Label7;                                                 // the domain
  vcl::TLabel* Label8;   // entries the browse returned
  vcl::TLabel* Label9;   // entries done
  vcl::TLabel* Label13;  // the server being read
  vcl::TLabel* Label14;  // elapsed time
  vcl::TProgressBar* ProgressBar1;
  vcl::TLabel* Label17;  // shown while not scanning

  vcl::TButton* Button1;  // "Close", at the end "Finished"
  vcl::TButton* Button2;  // "Next >>", "Start", "Stop"

  winadmin::TNTNetBrowser* NTNetBrowser1;
  winadmin::TNTServerInfo* NTServerInfo1;
  kits::TkitThreadComponent* kitThreadComponent1;
  vcl::TTimer* Timer1;

  // The elapsed time.
  int Hours = 0, Minutes = 0, Seconds = 0;

  // The domain's entries into Label8 and the bar's maximum.
  void LoadNetworkResources();
  // One second more (Timer1's tick).
  void Timer1Timer();
  // Whether a scan's worker is running (any thread).
  bool Scanning() const { return scanning_.load(); }

 private:
  void buildWelcomePage();
  void buildProgressPage();
  void FormCreate();
  void FormCloseQuery(bool& canClose);
  void FormClose(vcl::TCloseAction& action);
  void Button1Click();
  void Button2Click();
  // On the worker.
  void kitThreadComponent1Execute();
  bool stopping() const;

  std::atomic<bool> scanning_{false};
  std::atomic<bool> stopRequested_{false};
  // Captured on the main thread at Start; read by the worker.
  std::string domain_;
};

}  // namespace console
