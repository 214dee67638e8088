#pragma once
// The New Generic Device wizard "New Gerneric Device" (TForm37): a hub,
// switch, router, firewall or web site joins the monitored systems in seven
// steps (start, domain, host name, address, device type, picture, review)
// and is stored in "GenericDevice" and "SystemInfo"; the Monitored Systems
// view then shows it with the picture chosen (icon 26 + kind).
//
// "Next >>" is enabled exactly when the page's input is filled. The address
// can be looked up with the wizard's own inetIPInfo1 while the "Resolving IP
// Address" window shows. A device whose host name exists already (in any
// domain) is refused; a "SystemInfo" row left for the key by an earlier
// device is edited rather than doubled.
//
// Modal from its creation to Finish or Cancel; freed when closed. Main
// thread only: the lookup's events come through the modal loop.

#include <string>

#include "platform/vcl/vcl.h"

namespace kits {
class TThumbnailList;
}
namespace net {
class TinetIPInfo;
}

namespace console {

class TForm37 : public vcl::TForm {
 public:
  explicit TForm37(vcl::TComponent* owner);
  ~TForm37() override;

  vcl::TPageControl* PageControl1;
  vcl::TTabSheet *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4, *TabSheet5, *TabSheet6, *TabSheet7;

  // ---- " Steps ": the current one is bold
  vcl::TGroupBox* GroupBox8;
  vcl::TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;

  // ---- the pages
  vcl::TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5, *GroupBox6, *GroupBox7;
  vcl::TLabel* Label8;              // what a generic device is
  vcl::TLabel* Label9;              // the domain's prompt
  vcl::TEdit* Edit1;                // the domain
  vcl::TLabel* Label10;             // the host name's prompt
  vcl::TEdit* Edit2;                // the host name
  vcl::TLabel* Label11;             // the address's prompt
  vcl::TEdit* Edit3;                // the address
  vcl::TSpeedButton* SpeedButton1;  // "Lookup"
  vcl::TLabel* Label12;             // "What type of device is <host>?"
  vcl::TComboBox* Edit4;            // the device type, free text
  vcl::TLabel* Label13;             // "Select a display image for  <host>."
  kits::TThumbnailList* ThumbnailList1;
  vcl::TLabel *Label29, *Label30, *Label31, *Label32;  // the review's captions
  vcl::TLabel *Label33, *Label34, *Label35, *Label36;  // domain, host, address, type
  vcl::TLabel* Label37;  // "Click 'Finish' to save the new generic device"

  vcl::TButton* Button4;  // "<< Previous"
  vcl::TButton* Button5;  // "Next >>", on the last page "Finish"
  vcl::TButton* Button3;  // "Cancel"

  net::TinetIPInfo* inetIPInfo1;

  // The step labels in order, and the pages.
  vcl::TLabel* StepLabel(int page) const;
  vcl::TTabSheet* Page(int page) const;
  // The page shown, 1 to 7.
  int CurrentPage() const;

 private:
  void buildSteps();
  void buildPages();
  void buildAddressPage();
  void buildChoicePages();
  void buildReviewPage();

  void FormCreate();
  void FormClose(vcl::TCloseAction& action);
  void Button5Click();
  void Button4Click();
  void Button3Click();
  void SpeedButton1Click();
  void inetIPInfo1RequestComplete(int status, const std::string& text);
  void inetIPInfo1Error(const std::string& description);
  void EditChange(vcl::TControl* edit);
  void Edit2Exit();
  void Edit3KeyPress(char& key);
  void ThumbnailList1Click();
  void TabSheet2Show();
  void TabSheet3Show();

  void showPage(int page);
  void lookupEnded();
  // The new device's rows; false when the host name is taken.
  bool saveDevice();
};

}  // namespace console
