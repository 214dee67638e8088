/*
 * Leads the user through seven tab pages and stores the answers as a row in each of two tables.
 * Button5Click and Button4Click drive it: they branch on CurrentPage, move with showPage and then
 * set the buttons for the page reached. The answers stay in the input controls until saveDevice
 * reads them on the last page. A host lookup can run meanwhile; its events close the resolving
 * window and, on success, fill Edit3.
 */
#include "console/generic_device_wizard.h"

#include <exception>

#include "console/device_pictures.h"
#include "console/form_parts.h"
#include "console/main_window.h"
#include "console/resolving_window.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "kits/thumbnail_list.h"
#include "net/host_lookup.h"
#include "platform/runtime/log.h"

namespace console {

namespace {

constexpr const char* kNext = "Next >>";
constexpr const char* kFinish = "Finish";

// The host name as stored: without the leading backslashes of a UNC name.
std::string withoutBackslashes(std::string name) {
  // Counts the whole leading run, so two or five backslashes before "web" both give "web"; a name
  // of backslashes alone gives an empty string, as substr accepts a start equal to the size.
  size_t n = 0;
  while (n < name.size() && name[n] == '\\') ++n;
  return name.substr(n);
}

// Replaces the whole style set, so a label passed here can carry no other style such as italic.
void setBold(vcl::TLabel* label, bool bold) {
  label->Font()->SetStyle(bold ? vcl::TFontStyles{vcl::TFontStyle::fsBold} : vcl::TFontStyles{});
}

}  // namespace

TForm37::TForm37(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("");
  SetCaption("New Gerneric Device");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(520);
  SetClientHeight(300);
  OnCreate = [this](vcl::TObject*) { FormCreate(); };
  OnClose = [this](vcl::TObject*, vcl::TCloseAction& action) { FormClose(action); };

  buildSteps();
  buildPages();

  Button4 = parts::button(this, "Button4", this, 268, 266, 75, "<< Previous");
  Button4->SetEnabled(false);
  Button4->OnClick = [this](vcl::TObject*) { Button4Click(); };
  Button5 = parts::button(this, "Button5", this, 349, 266, 75, kNext);
  Button5->SetDefault(true);
  Button5->OnClick = [this](vcl::TObject*) { Button5Click(); };
  Button3 = parts::button(this, "Button3", this, 437, 266, 75, "Cancel");
  Button3->SetCancel(true);
  Button3->OnClick = [this](vcl::TObject*) { Button3Click(); };

  // Owned by the form and freed with it. Both events lead to members that close the resolving
  // window, whichever way the lookup ends.
  inetIPInfo1 = new net::TinetIPInfo(this);
  inetIPInfo1->SetName("inetIPInfo1");
  inetIPInfo1->OnRequestComplete = [this](vcl::TObject*, int, int status, const std::string& text) {
    inetIPInfo1RequestComplete(status, text);
  };
  inetIPInfo1->OnError = [this](vcl::TObject*, int, const std::string& description) {
    inetIPInfo1Error(description);
  };

  loading.Finish();
}

TForm37::~TForm37() = default;

void TForm37::buildSteps() {
  GroupBox8 = parts::group(this, "GroupBox8", this, 8, 8, 130, 250, " Steps ");
  const char* steps[] = {"1) Start",       "2) Domain Name",  "3) Host Name", "4) IP Address",
                         "5) Device Type", "6) Device Image", "7) Finish"};
  // Pointers to the members let one loop fill them; the three arrays must keep the same order.
  // Rows are 28 pixels apart, from 24 for the first label to 24 + 28 * 6 = 192 for the seventh.
  vcl::TLabel** labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7};
  const char* names[] = {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7"};
  for (int i = 0; i < 7; ++i)
    *labels[i] = parts::label(this, names[i], GroupBox8, 12, 24 + 28 * i, steps[i]);
  setBold(Label1, true);
}

void TForm37::buildPages() {
  PageControl1 = parts::make<vcl::TPageControl>(this, "PageControl1", this, 146, 8, 366, 250);
  vcl::TTabSheet** sheets[] = {&TabSheet1, &TabSheet2, &TabSheet3, &TabSheet4,
                               &TabSheet5, &TabSheet6, &TabSheet7};
  const char* names[] = {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4",
                         "TabSheet5", "TabSheet6", "TabSheet7"};
  vcl::TGroupBox** groups[] = {&GroupBox1, &GroupBox2, &GroupBox3, &GroupBox4,
                               &GroupBox5, &GroupBox6, &GroupBox7};
  const char* groupNames[] = {"GroupBox1", "GroupBox2", "GroupBox3", "GroupBox4",
                              "GroupBox5", "GroupBox6", "GroupBox7"};
  const char* captions[] = {" New Generic Device ", " Device Name ",  " Host Name ", " IP Address ",
                            " Device Type ",        " Device Image ", " Review "};
  // The sheets are created in page order, which CurrentPage relies on: it derives the page number
  // from the sheet's index.
  for (int i = 0; i < 7; ++i) {
    auto* sheet = new vcl::TTabSheet(this);
    sheet->SetName(names[i]);
    sheet->SetPageControl(PageControl1);
    // With the tabs hidden, the user moves between pages through the buttons, so their checks
    // cannot be bypassed by clicking a tab.
    sheet->SetTabVisible(false);
    *sheets[i] = sheet;
    *groups[i] = parts::group(this, groupNames[i], sheet, 4, 4, 350, 234, captions[i]);
  }
  // Comes before the OnShow handlers are attached: they use Button5, which the constructor creates
  // only after buildPages has returned.
  PageControl1->SetActivePage(TabSheet1);
  TabSheet2->OnShow = [this](vcl::TObject*) { TabSheet2Show(); };
  TabSheet3->OnShow = [this](vcl::TObject*) { TabSheet3Show(); };

  Label8 = parts::label(this, "Label8", GroupBox1, 14, 24,
                        "A generic device is any device that can be monitored via TCP/IP, such "
                        "as hubs, switches, routers and web sites.\r\n\r\nThis wizard adds a "
                        "new generic device to the monitored systems.\r\n\r\nClick 'Next >>' "
                        "to continue.");
  // Automatic sizing goes off before the bounds are set, otherwise the label would fit itself to
  // its text instead of wrapping within 322 pixels.
  Label8->SetAutoSize(false);
  Label8->SetWordWrap(true);
  Label8->SetBounds(14, 24, 322, 190);

  Label9 = parts::label(this, "Label9", GroupBox2, 14, 24,
                        "Enter the domain the device is stored under. Nothing is added to a "
                        "real domain: it is only where the device is listed.");
  Label9->SetAutoSize(false);
  Label9->SetWordWrap(true);
  Label9->SetBounds(14, 24, 322, 48);
  Edit1 = parts::edit(this, "Edit1", GroupBox2, 14, 80, 250);
  Edit1->OnChange = [this](vcl::TObject*) { EditChange(Edit1); };

  Label10 = parts::label(this, "Label10", GroupBox3, 14, 24,
                         "Enter the host name of the device, or the address of the web site.");
  Label10->SetAutoSize(false);
  Label10->SetWordWrap(true);
  Label10->SetBounds(14, 24, 322, 48);
  Edit2 = parts::edit(this, "Edit2", GroupBox3, 14, 80, 250);
  Edit2->OnChange = [this](vcl::TObject*) { EditChange(Edit2); };
  Edit2->OnExit = [this](vcl::TObject*) { Edit2Exit(); };

  buildAddressPage();
  buildChoicePages();
  buildReviewPage();
}

void TForm37::buildAddressPage() {
  Label11 = parts::label(this, "Label11", GroupBox4, 14, 24,
                         "Enter the IP address of the device, or click the 'Lookup' button to "
                         "resolve the address via DNS.");
  Label11->SetAutoSize(false);
  Label11->SetWordWrap(true);
  Label11->SetBounds(14, 24, 322, 48);
  Edit3 = parts::edit(this, "Edit3", GroupBox4, 14, 80, 160);
  Edit3->OnChange = [this](vcl::TObject*) { EditChange(Edit3); };
  Edit3->OnKeyPress = [this](vcl::TObject*, char& key) { Edit3KeyPress(key); };
  SpeedButton1 = parts::speedButton(this, "SpeedButton1", GroupBox4, 182, 79, 75, "Lookup");
  SpeedButton1->OnClick = [this](vcl::TObject*) { SpeedButton1Click(); };
}

void TForm37::buildChoicePages() {
  Label12 = parts::label(this, "Label12", GroupBox5, 14, 24, "What type of device is this?");
  Edit4 = parts::make<vcl::TComboBox>(this, "Edit4", GroupBox5, 14, 56, 200);
  // This style lets the user type a type that is not in the list; the text is stored as it stands.
  Edit4->SetStyle(vcl::TComboBoxStyle::csDropDown);
  for (const char* type : {"Hub", "Switch", "Router", "Firewall", "Website"})
    Edit4->Items()->Add(type);
  Edit4->OnChange = [this](vcl::TObject*) { EditChange(Edit4); };

  Label13 = parts::label(this, "Label13", GroupBox6, 14, 20, "Select a display image.");
  ThumbnailList1 = new kits::TThumbnailList(this);
  ThumbnailList1->SetName("ThumbnailList1");
  ThumbnailList1->SetParent(GroupBox6);
  // Room for five columns and two rows of 64 pixel thumbnails, with 4 pixels over: 324 by 132.
  ThumbnailList1->SetBounds(14, 44, 5 * 64 + 4, 2 * 64 + 4);
  ThumbnailList1->SetColumns(5);
  ThumbnailList1->SetShowCaption(false);
  ThumbnailList1->SetShowSelection(true);
  ThumbnailList1->SetThumbnailSize(64);
  // A thumbnail's position is its picture kind, and saveDevice stores that position as
  // "DeviceImage". Skipping or reordering a picture here would change what stored numbers mean.
  for (int kind = 0; kind < kDevicePictureCount; ++kind) {
    kits::TThumbnail* thumb = ThumbnailList1->Thumbnails()->Add();
    thumb->SetSource(kits::TThumbnailSource::tsPicture);
    thumb->Picture()->ReadData(DevicePictureBytes(kind));
  }
  ThumbnailList1->OnClick = [this](vcl::TObject*) { ThumbnailList1Click(); };
}

void TForm37::buildReviewPage() {
  const char* captions[] = {"Domain:", "Host Name:", "IP Address:", "Device Type:"};
  vcl::TLabel** heads[] = {&Label29, &Label30, &Label31, &Label32};
  const char* headNames[] = {"Label29", "Label30", "Label31", "Label32"};
  vcl::TLabel** values[] = {&Label33, &Label34, &Label35, &Label36};
  const char* valueNames[] = {"Label33", "Label34", "Label35", "Label36"};
  // The value labels start empty; Button5Click fills them on the way from page 6 to page 7.
  for (int i = 0; i < 4; ++i) {
    *heads[i] = parts::label(this, headNames[i], GroupBox7, 14, 28 + 26 * i, captions[i]);
    *values[i] = parts::label(this, valueNames[i], GroupBox7, 110, 28 + 26 * i, "");
    (*values[i])->Font()->SetStyle({vcl::TFontStyle::fsBold});
  }
  Label37 = parts::label(this, "Label37", GroupBox7, 14, 150,
                         "Click 'Finish' to save the new generic device");
}

// ---- pages and steps ----------------------------------------------------------------------

vcl::TLabel* TForm37::StepLabel(int page) const {
  vcl::TLabel* const labels[] = {Label1, Label2, Label3, Label4, Label5, Label6, Label7};
  // Pages count from 1 and the array from 0, so page 3 reads index 2. A number outside 1 to 7
  // gives null.
  return page >= 1 && page <= 7 ? labels[page - 1] : nullptr;
}

vcl::TTabSheet* TForm37::Page(int page) const {
  vcl::TTabSheet* const sheets[] = {TabSheet1, TabSheet2, TabSheet3, TabSheet4,
                                    TabSheet5, TabSheet6, TabSheet7};
  return page >= 1 && page <= 7 ? sheets[page - 1] : nullptr;
}

int TForm37::CurrentPage() const {
  // The index covers the sheets with hidden tabs as well, so the first sheet, index 0, is page 1.
  return PageControl1->ActivePageIndex() + 1;
}

// The page must be 1 to 7, because setBold uses the label from StepLabel without a null check.
void TForm37::showPage(int page) {
  // Read before the switch; afterwards the step to take out of bold would no longer be known.
  const int from = CurrentPage();
  PageControl1->SetActivePage(Page(page));
  setBold(StepLabel(from), false);
  setBold(StepLabel(page), true);
  // The page's input takes the focus as it shows: the field that had it
  // went with its page, and what the user types next belongs here.
  vcl::TWinControl* const inputs[] = {Button5, Edit1, Edit2, Edit3, Edit4, ThumbnailList1, Button5};
  // Pages 1 and 7 have no input, so Button5 stands in for one. CanFocus matters when going back
  // from page 2 with an empty domain: Button5 is still disabled at this point, and the focus is
  // left alone.
  if (vcl::TWinControl* input = page >= 1 && page <= 7 ? inputs[page - 1] : nullptr;
      input && input->CanFocus())
    input->SetFocus();
}

void TForm37::FormCreate() {
  // The change this raises does not affect Button5: page 1 is showing, and EditChange ignores an
  // edit of another page.
  if (Form1) Edit1->SetText(Form1->Domaintxt->Caption());
  ShowModal();
}

void TForm37::FormClose(vcl::TCloseAction& action) {
  action = vcl::TCloseAction::caFree;
}

void TForm37::Button5Click() {
  const std::string host = Edit2->Text();
  switch (CurrentPage()) {
    case 1:
      showPage(2);
      Button4->SetEnabled(true);
      // Set after showPage, so this has the last word over anything the page's OnShow handler did
      // to the button.
      Button5->SetEnabled(!Edit1->Text().empty());
      break;
    case 2:
      showPage(3);
      Button5->SetEnabled(!Edit2->Text().empty());
      break;
    case 3:
      Label12->SetCaption("What type of device is " + host + "?");
      showPage(4);
      Button5->SetEnabled(!Edit3->Text().empty());
      break;
    case 4:
      Label12->SetCaption("What type of device is " + host + "?");
      showPage(5);
      Button5->SetEnabled(!Edit4->Text().empty());
      break;
    case 5:
      Label13->SetCaption("Select a display image for  " + host + ".");
      showPage(6);
      // Next waits here until ThumbnailList1Click sees a picture selected.
      Button5->SetEnabled(false);
      break;
    case 6:
      Button5->SetCaption(kFinish);
      // Page 7 is reached only through this case, so the review is copied afresh each time, even
      // after the user went back and changed an answer.
      Label33->SetCaption(Edit1->Text());
      Label34->SetCaption(host);
      Label35->SetCaption(Edit3->Text());
      Label36->SetCaption(Edit4->Text());
      showPage(7);
      break;
    case 7:
      // When saving is refused the wizard stays on the last page with its answers intact, and the
      // user can go back to correct the name.
      if (saveDevice()) Close();
      break;
    default:
      break;
  }
}

// Back one page; Next is disabled where that page's input is empty, never
// enabled (but on the first page, which has none).
void TForm37::Button4Click() {
  const int page = CurrentPage();
  if (page <= 1) return;
  showPage(page - 1);
  // Branches on the page arrived at, whereas Button5Click branches on the page being left.
  switch (page - 1) {
    case 1:
      Button4->SetEnabled(false);
      Button5->SetEnabled(true);
      break;
    case 2:
      if (Edit1->Text().empty()) Button5->SetEnabled(false);
      break;
    case 3:
      if (Edit2->Text().empty()) Button5->SetEnabled(false);
      break;
    case 4:
      if (Edit3->Text().empty()) Button5->SetEnabled(false);
      break;
    case 5:
      if (Edit4->Text().empty()) Button5->SetEnabled(false);
      break;
    case 6:
      // The only step back from the last page, so the "Finish" caption is undone here.
      Button5->SetCaption(kNext);
      if (ThumbnailList1->ItemIndex() < 0) Button5->SetEnabled(false);
      break;
    default:
      break;
  }
}

void TForm37::Button3Click() {
  Close();
}

// A change enables Next for a filled input and disables it for an empty
// one, while its page is the one shown (a late lookup result must not
// enable Next on a later page).
void TForm37::EditChange(vcl::TControl* edit) {
  // Indexed by page, with null for the pages that have no text input. A lookup result arriving in
  // Edit3 while page 5 shows is compared with Edit4 and returns without touching the button.
  vcl::TControl* current[] = {nullptr, Edit1, Edit2, Edit3, Edit4, nullptr, nullptr};
  const int page = CurrentPage();
  if (page < 1 || page > 7 || current[page - 1] != edit) return;
  Button5->SetEnabled(!edit->GetText().empty());
}

void TForm37::TabSheet2Show() {
  // Only enables; disabling for an empty field is left to the button handlers and EditChange.
  if (!Edit1->Text().empty()) Button5->SetEnabled(true);
}

void TForm37::TabSheet3Show() {
  if (!Edit2->Text().empty()) Button5->SetEnabled(true);
}

void TForm37::Edit2Exit() {
  const std::string text = Edit2->Text();
  // Removes one pair of backslashes when the field is left, so the prompts on later pages show the
  // plain name.
  if (text.rfind("\\\\", 0) == 0) Edit2->SetText(text.substr(2));
}

void TForm37::Edit3KeyPress(char& key) {
  if ((key >= '0' && key <= '9') || key == '.' || key == '\b') return;
  // A key of 0 tells the VCL to drop the keystroke. A lookup result is not filtered here, as
  // SetText raises no key events.
  key = 0;
  vcl::Beep();
}

void TForm37::ThumbnailList1Click() {
  // A click that leaves no thumbnail selected gives a negative index and must not open the way to
  // the review.
  if (ThumbnailList1->ItemIndex() >= 0) Button5->SetEnabled(true);
}

// ---- the lookup ---------------------------------------------------------------------------

void TForm37::SpeedButton1Click() {
  // Cursor and window come first, since assigning the host name starts the lookup and the handlers
  // that end it undo both.
  vcl::Screen->SetCursor(vcl::crHourGlass);
  Form34 = new TForm34(vcl::Application);
  try {
    inetIPInfo1->SetHostName(Edit2->Text());
  } catch (const std::exception& e) {
    // A lookup that fails to start takes the same path as one that fails later, so the window and
    // the hourglass do not stay behind.
    inetIPInfo1Error(e.what());
  }
}

void TForm37::lookupEnded() {
  CloseResolvingWindow();
  vcl::Screen->SetCursor(vcl::crDefault);
}

// A name that does not resolve ends as a completion with the resolver's
// error: it is shown as the component's error, and the address stays.
void TForm37::inetIPInfo1RequestComplete(int status, const std::string& text) {
  if (status != 0) {
    inetIPInfo1Error(text);
    return;
  }
  lookupEnded();
  // Setting the text runs EditChange, which enables Next if the address page is still the one
  // shown.
  Edit3->SetText(inetIPInfo1->HostAddress());
}

void TForm37::inetIPInfo1Error(const std::string& description) {
  // Closed before the message, because MessageDlg blocks until it is answered and the resolving
  // window would stay up all that time.
  CloseResolvingWindow();
  vcl::MessageDlg(description, vcl::TMsgDlgType::mtError, {vcl::TMsgDlgBtn::mbOK});
  vcl::Screen->SetCursor(vcl::crDefault);
}

// ---- Finish -------------------------------------------------------------------------------

bool TForm37::saveDevice() {
  // Without the database module nothing is written, and false keeps the wizard open.
  if (!engine::Form20) return false;
  // Stripped again because Edit2Exit takes off a single pair, and only on leaving the field, while
  // the name compared and stored must start with no backslash.
  const std::string host = withoutBackslashes(Edit2->Text());
  const std::string domain = Edit1->Text();
  db::TTable& devices = *engine::Form20->GenericDevice;
  // Checked before Append, so a refused name leaves no half-filled row in the table.
  if (devices.Locate("DeviceHostName", host)) {
    vcl::MessageDlg("A Generic Device already exists with this name. Please enter another name.",
                    vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
    return false;
  }
  devices.Append();
  devices.FieldByName("DeviceHostName").SetAsString(host);
  devices.FieldByName("DeviceDomain").SetAsString(domain);
  devices.FieldByName("DeviceAddress").SetAsString(Edit3->Text());
  devices.FieldByName("DeviceCategory").SetAsString(Edit4->Text());
  devices.FieldByName("DeviceImage").SetAsInteger(ThumbnailList1->ItemIndex());
  devices.Post();
  devices.FlushBuffers();

  // Deleting a device leaves its "SystemInfo" row, which the views go on
  // reading: a device added again under the key takes that row over.
  db::TTable& info = *engine::Form20->SystemInfo;
  // Domain and host are joined without a separator: "SALES" and "web" give "SALESweb".
  const std::string key = domain + host;
  if (info.Locate("ServerDomainName", key))
    info.Edit();
  else
    info.Append();
  // Written for new and existing rows alike, so a row taken over keeps none of its earlier values
  // in these five fields.
  info.FieldByName("ServerDomainName").SetAsString(key);
  info.FieldByName("ServerName").SetAsString(host);
  info.FieldByName("SysDomain").SetAsString(domain);
  info.FieldByName("SysType").SetAsString(Edit4->Text());
  info.FieldByName("SysOS").SetAsString("Generic Device");
  info.Post();
  info.FlushBuffers();

  // Done once both rows are posted and flushed, so the refresh that follows can find the new
  // device in the tables.
  if (engine::Engine) engine::Engine->GenericDevice = true;
  if (Form1) Form1->RefreshNetworkResurces();
  return true;
}

}  // namespace console
