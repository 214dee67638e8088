#pragma once
// "Resolving IP Address" (TForm34): the small progress window the console
// shows while a host name lookup runs (a template drop, the items manager
// opened for a device without an address, the New Generic Device wizard).
// Borderless, on top of the other windows, centred on the screen and shown
// from creation; its bar advances one step every 200 ms and at the end,
// after 20 seconds, the window closes itself whether or not the lookup has
// finished. Closing frees it.
//
// Whoever starts a lookup creates it just before (Form34 = new
// TForm34(Application)) and closes it from the lookup's completion with
// CloseResolvingWindow(), which does nothing once the window has gone.
// Main thread only.

#include "platform/vcl/vcl.h"

namespace console {

class TForm34 : public vcl::TForm {
 public:
  explicit TForm34(vcl::TComponent* owner);
  ~TForm34() override;

  vcl::TGroupBox* GroupBox1;  // " Resolving IP Address "
  vcl::TProgressBar* ProgressBar1;
  vcl::TTimer* Timer1;  // 200 ms

  // One step of the bar; at 100 the window closes.
  void Timer1Timer();

 private:
  void FormClose(vcl::TCloseAction& action);
};

// The window last created; nullptr once it has closed.
extern TForm34* Form34;

// Closes Form34 when it is still open.
void CloseResolvingWindow();

}  // namespace console
