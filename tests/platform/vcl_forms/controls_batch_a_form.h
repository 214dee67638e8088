/*
 * Builds a whole form in its constructor and keeps the controls, apart from the labels, in public
 * pointers, so that a test can drive a control and its widget directly. The handlers attached
 * along the way append lines of text to one shared journal, from which a test learns which events
 * fired and in what order. Parents are created before their children, because the helpers for
 * buttons and sheets reach the left pane and the page control through those same pointers. The
 * form is the owner of the controls it creates.
 */
#pragma once
// A form with one control of each kind of the second batch of standard
// controls (lists, combos, pages, bars, masked and spin edits, speed
// buttons, a splitter, an image list), laid out the way the console's
// windows are: a task pane on the left with a splitter, pages in the rest,
// a progress bar and a status bar at the bottom.

#include <QImage>
#include <string>
#include <vector>

#include "platform/vcl/combo_box.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/list_box.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/page_control.h"
#include "platform/vcl/progress_bar.h"
#include "platform/vcl/speed_button.h"
#include "platform/vcl/spin_edit.h"
#include "platform/vcl/splitter.h"
#include "platform/vcl/status_bar.h"
#include "platform/vcl/vcl.h"

namespace batch_a {

// A picture of one colour with a dark frame, size x size.
inline QImage swatch(int size, QRgb colour) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(colour);
  // One pass draws all four edges, one pixel wide, so a size of 16 leaves 14 x 14 pixels of the
  // colour. A size of 0 never enters the loop.
  for (int i = 0; i < size; ++i) {
    image.setPixel(i, 0, qRgb(0, 0, 0));
    image.setPixel(i, size - 1, qRgb(0, 0, 0));
    image.setPixel(0, i, qRgb(0, 0, 0));
    image.setPixel(size - 1, i, qRgb(0, 0, 0));
  }
  return image;
}

class TBatchForm : public vcl::TForm {
 public:
  explicit TBatchForm(vcl::TComponent* owner) : vcl::TForm(owner) {
    using namespace vcl;
    // Opened before the first property is set and finished after the last one; new controls belong
    // between the two.
    TFormLoader loading(*this);
    SetName("BatchForm");
    SetCaption("Vantorel Manager");
    SetClientWidth(560);
    SetClientHeight(330);

    ImageList1 = new TImageList(this);
    ImageList1->SetName("ImageList1");
    // The position in this list is the image index used further down: 0 red, 1 green, 2 blue, 3
    // yellow.
    for (QRgb c : {qRgb(220, 40, 40), qRgb(40, 160, 40), qRgb(40, 80, 220), qRgb(230, 200, 30)})
      ImageList1->Add(swatch(16, c));

    // The client area is 330 high: the status bar takes the last 19 pixels (330 - 19 = 311) and
    // Panel28 the 22 above it (311 - 22 = 289).
    StatusBar1 = make<TStatusBar>("StatusBar1", this, 0, 311, 0, 19);
    TStatusPanel* panel = StatusBar1->Panels()->Add();
    panel->SetWidth(200);
    StatusBar1->Panels()->Add()->SetText("Monitoring");

    Panel28 = make<TPanel>("Panel28", this, 0, 289, 0, 22);
    Panel28->SetAlign(TAlign::alBottom);
    Panel28->SetBevelOuter(TBevelCut::bvNone);
    ProgressBar1 = make<TProgressBar>("ProgressBar1", Panel28, 4, 3, 300, 16);

    Panel3 = make<TPanel>("Panel3", this, 0, 0, 130, 0);
    Panel3->SetAlign(TAlign::alLeft);
    Panel3->SetBevelOuter(TBevelCut::bvNone);
    SpeedButton1 = makeButton("SpeedButton1", "Large", 8);
    SpeedButton2 = makeButton("SpeedButton2", "Small", 34);
    SpeedButton3 = makeButton("SpeedButton3", "List", 60);
    // Works only because makeButton has already set a group: in VCL a speed button with group
    // index 0 does not stay down.
    SpeedButton1->SetDown(true);
    // Gets no group index, so unlike the three buttons above it does not latch.
    SpeedButton4 = make<TSpeedButton>("SpeedButton4", Panel3, 8, 90, 110, 24);
    SpeedButton4->SetCaption("Monitor Now");
    SpeedButton4->SetGlyph(swatch(16, qRgb(40, 160, 40)));
    SpeedButton4->OnClick = [this](TObject*) { journal.push_back("click SpeedButton4"); };

    // Starts at 130, the right edge of Panel3, and is 4 wide, which leaves the pages to begin at
    // 134.
    Splitter3 = make<TSplitter>("Splitter3", this, 130, 0, 4, 0);

    PageControl1 = make<TPageControl>("PageControl1", this, 0, 0, 0, 0);
    PageControl1->SetAlign(TAlign::alClient);
    PageControl1->OnChange = [this](TObject*) { journal.push_back("change PageControl1"); };
    TabSheet1 = makeSheet("TabSheet1", "Settings");
    TabSheet2 = makeSheet("TabSheet2", "Lists");
    TabSheet3 = makeSheet("TabSheet3", "Event Log");
    // The page exists but has no tab, so page and tab numbers part here: Database is the fourth
    // page but the third tab.
    TabSheet3->SetTabVisible(false);
    TabSheet4 = makeSheet("TabSheet4", "Database");

    auto* label = make<TLabel>("Label1", TabSheet1, 8, 11, 0, 0);
    label->SetCaption("Drive:");
    ComboBox1 = make<TComboBox>("ComboBox1", TabSheet1, 90, 8, 70, 21);
    ComboBox1->SetStyle(TComboBoxStyle::csDropDownList);
    // Adds 24 entries, "C:" to "Z:", so index 21 is 'C' + 21, which is "X:".
    for (char c = 'C'; c <= 'Z'; ++c) ComboBox1->Items()->Add(std::string(1, c) + ":");
    ComboBox1->SetItemIndex(21);
    ComboBox1->OnClick = [this](TObject*) { journal.push_back("click ComboBox1"); };
    ComboBox1->OnChange = [this](TObject*) {
      journal.push_back("change ComboBox1 " + ComboBox1->Text());
    };

    label = make<TLabel>("Label2", TabSheet1, 8, 41, 0, 0);
    label->SetCaption("Type:");
    ComboBoxEx1 = make<TComboBoxEx>("ComboBoxEx1", TabSheet1, 90, 38, 150, 21);
    ComboBoxEx1->SetImages(ImageList1);
    // Sorting by text makes the order of the AddItem calls irrelevant: the list reads Error,
    // Information, Success Audit, Warning, and each entry keeps its own image index.
    ComboBoxEx1->ItemsEx()->SetSortType(TListItemsSortType::stText);
    ComboBoxEx1->ItemsEx()->AddItem("Warning", 3);
    ComboBoxEx1->ItemsEx()->AddItem("Error", 0);
    ComboBoxEx1->ItemsEx()->AddItem("Success Audit", 1);
    ComboBoxEx1->ItemsEx()->AddItem("Information", 2);
    ComboBoxEx1->SetText("Error");

    label = make<TLabel>("Label3", TabSheet1, 8, 71, 0, 0);
    label->SetCaption("Delay:");
    MaskEdit1 = make<TMaskEdit>("MaskEdit1", TabSheet1, 90, 68, 60, 21);
    // One required and four optional digits; the 0 in the second field keeps literals out of Text,
    // and the third field makes the blank a space. "30" therefore shows as "30" and three spaces.
    MaskEdit1->SetEditMask("09999;0; ");
    MaskEdit1->SetText("30");

    label = make<TLabel>("Label4", TabSheet1, 8, 101, 0, 0);
    label->SetCaption("Update Every:");
    SpinEdit1 = make<TSpinEdit>("SpinEdit1", TabSheet1, 90, 98, 60, 21);
    SpinEdit1->SetText("60");

    ListBox1 = make<TListBox>("ListBox1", TabSheet2, 8, 8, 150, 120);
    for (const char* address : {"admin@example.com", "ops@example.com", "pager@example.com"})
      ListBox1->Items()->Add(address);
    ListBox1->OnClick = [this](TObject*) {
      journal.push_back("click ListBox1 " + std::to_string(ListBox1->ItemIndex()));
    };
    CheckListBox1 = make<TCheckListBox>("CheckListBox1", TabSheet2, 170, 8, 220, 120);
    for (const char* item : {"Ping the server", "Disk space of C:", "Service: Spooler"})
      CheckListBox1->Items()->Add(item);
    CheckListBox1->SetChecked(0, true);
    CheckListBox1->SetChecked(2, true);
    CheckListBox1->OnClickCheck = [this](TObject*) { journal.push_back("check CheckListBox1"); };

    TabSheet4->OnShow = [this](TObject*) { journal.push_back("show TabSheet4"); };
    TabSheet4->OnHide = [this](TObject*) { journal.push_back("hide TabSheet4"); };
    TabSheet1->OnShow = [this](TObject*) { journal.push_back("show TabSheet1"); };
    TabSheet1->OnHide = [this](TObject*) { journal.push_back("hide TabSheet1"); };
    // Done once the OnShow and OnHide handlers are in place, so the first showing of TabSheet1 can
    // reach the journal.
    PageControl1->SetActivePage(TabSheet1);
    loading.Finish();
  }

  vcl::TImageList* ImageList1;
  vcl::TStatusBar* StatusBar1;
  vcl::TPanel* Panel28;
  vcl::TProgressBar* ProgressBar1;
  vcl::TPanel* Panel3;
  vcl::TSpeedButton* SpeedButton1;
  vcl::TSpeedButton* SpeedButton2;
  vcl::TSpeedButton* SpeedButton3;
  vcl::TSpeedButton* SpeedButton4;
  vcl::TSplitter* Splitter3;
  vcl::TPageControl* PageControl1;
  vcl::TTabSheet* TabSheet1;
  vcl::TTabSheet* TabSheet2;
  vcl::TTabSheet* TabSheet3;
  vcl::TTabSheet* TabSheet4;
  vcl::TComboBox* ComboBox1;
  vcl::TComboBoxEx* ComboBoxEx1;
  vcl::TMaskEdit* MaskEdit1;
  vcl::TSpinEdit* SpinEdit1;
  vcl::TListBox* ListBox1;
  vcl::TCheckListBox* CheckListBox1;

  // Filled by the handlers in the order they run and emptied only by the tests.
  std::vector<std::string> journal;

 private:
  // Creates a control owned by the form and places it in the given parent. A width or height of 0
  // keeps the size the control already has, so a real size of 0 cannot be asked for here.
  template <class T>
  T* make(const char* name, vcl::TWinControl* parent, int left, int top, int width, int height) {
    auto* c = new T(this);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width ? width : c->Width(), height ? height : c->Height());
    return c;
  }
  // Panel3 must exist before this is called. The shared group index 1 makes the buttons exclude
  // each other: pressing one releases the one that was down.
  vcl::TSpeedButton* makeButton(const char* name, const char* caption, int top) {
    auto* b = make<vcl::TSpeedButton>(name, Panel3, 8, top, 110, 24);
    b->SetCaption(caption);
    b->SetGroupIndex(1);
    b->SetFlat(true);
    b->OnClick = [this, b](vcl::TObject*) { journal.push_back("click " + b->Name()); };
    return b;
  }
  // PageControl1 must exist before this is called, and the order of the calls is the order of the
  // pages.
  vcl::TTabSheet* makeSheet(const char* name, const char* caption) {
    auto* sheet = new vcl::TTabSheet(this);
    sheet->SetName(name);
    sheet->SetPageControl(PageControl1);
    sheet->SetCaption(caption);
    return sheet;
  }
};

}  // namespace batch_a
