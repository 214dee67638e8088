// The monitoring items wizard's controls: the step column and the four
// pages, one shown at a time in the same place.

#include "console/form_parts.h"
#include "console/items_wizard_form.h"

namespace console {

using parts::label;
using parts::make;

namespace {

// The step column starts at 8 and is 140 wide, so it ends at 148; a left edge of 158 leaves a gap
// of 10 beside it. Changing that column's width means moving this too.
constexpr int kPageLeft = 158;
constexpr int kPageWidth = 394;
constexpr int kPageHeight = 318;

// Each page gets the same bounds and starts hidden, so whoever shows one must hide the one before
// it, or the two overlap.
vcl::TPanel* page(TForm36* form, const char* name) {
  auto* p = make<vcl::TPanel>(form, name, form, kPageLeft, 8, kPageWidth, kPageHeight);
  p->SetBevelOuter(vcl::TBevelCut::bvNone);
  p->SetCaption("");
  p->SetVisible(false);
  return p;
}

// A text of several lines in the page's width.
vcl::TLabel* paragraph(TForm36* form, const char* name, vcl::TPanel* parent, int top, int height,
                       const char* caption) {
  // The height is the caller's to choose and does not follow the text: autosizing goes off before
  // the bounds are set, so that the label keeps them and wraps at 378 (394 less 8 on either side).
  // A longer caption needs a larger height.
  vcl::TLabel* l = label(form, name, parent, 8, top, caption);
  l->SetAutoSize(false);
  l->SetWordWrap(true);
  l->SetBounds(8, top, kPageWidth - 16, height);
  return l;
}

vcl::TLabel* title(TForm36* form, const char* name, vcl::TPanel* parent, const char* caption) {
  vcl::TLabel* l = label(form, name, parent, 8, 8, caption);
  l->Font()->SetSize(11);
  l->Font()->SetStyle({vcl::TFontStyle::fsBold});
  return l;
}

}  // namespace

void TForm36::buildSteps() {
  Panel1 = make<vcl::TPanel>(this, "Panel1", this, 8, 8, 140, kPageHeight);
  Panel1->SetBevelOuter(vcl::TBevelCut::bvLowered);
  Panel1->SetCaption("");
  Panel1->SetColor(vcl::clWindow);
  // Addresses of the form's fields, so that the loop can fill in the fields themselves. The three
  // arrays are matched by index and must stay in the same order.
  vcl::TLabel** steps[] = {&Label1, &Label2, &Label3, &Label4, &Label5};
  const char* names[] = {"Label1", "Label2", "Label3", "Label4", "Label5"};
  const char* captions[] = {"1) Start", "2) Inspect", "3) Review", "4) Save", "5) Finish"};
  // The tops run 24, 56, 88, 120 and 152.
  for (int i = 0; i < 5; ++i) {
    *steps[i] = label(this, names[i], Panel1, 16, 24 + 32 * i, captions[i]);
    (*steps[i])->Font()->SetSize(9);
  }
  // Matches the page that is visible first; AddtoDatabase bolds Label5 in its turn once the items
  // are stored.
  Label1->Font()->SetStyle({vcl::TFontStyle::fsBold});
}

void TForm36::buildStartPage() {
  Panel3 = page(this, "Panel3");
  Panel3->SetVisible(true);
  Label6 = title(this, "Label6", Panel3, "Welcome to the Monitoring Items Wizard");
  Label7 = paragraph(
      this, "Label7", Panel3, 44, 100,
      "The Wizard inspects the server below: its IP address, common TCP/IP ports, ping, the "
      "services and processes running on it, its performance counters and the size of its "
      "event logs. It then recommends the monitoring items that suit the server, and adds "
      "the ones you keep to the Vantorel database.\n\nClick 'Next' to continue.");
  Label11 = label(this, "Label11", Panel3, 8, 170, "Server Name :");
  // This caption and Label14's are data as well as display: the inspection copies both when it is
  // constructed, and the saved items are keyed by domain followed by system. They must be filled
  // in before the scan, with nothing added for looks.
  Label13 = label(this, "Label13", Panel3, 104, 170, "");
  Label13->Font()->SetStyle({vcl::TFontStyle::fsBold});
  Label12 = label(this, "Label12", Panel3, 8, 194, "Domain Name:");
  Label14 = label(this, "Label14", Panel3, 104, 194, "");
  Label14->Font()->SetStyle({vcl::TFontStyle::fsBold});
}

void TForm36::buildInspectPage() {
  Panel4 = page(this, "Panel4");
  Label8 = paragraph(this, "Label8", Panel4, 8, 44,
                     "Choose how many monitoring items the Wizard should recommend, then click "
                     "'Next' to inspect the server.");
  Label15 = label(this, "Label15", Panel4, 8, 64, "Scan Level:");
  RadioButton1 = parts::radio(this, "RadioButton1", Panel4, 104, 62, 70, "Basic");
  RadioButton2 = parts::radio(this, "RadioButton2", Panel4, 184, 62, 70, "Normal");
  // SelectedScanLevel tests Basic, then Normal, and takes anything else as Detailed, so without
  // this default an untouched page would give the longest list.
  RadioButton2->SetChecked(true);
  RadioButton3 = parts::radio(this, "RadioButton3", Panel4, 264, 62, 80, "Detailed");

  Label16 = label(this, "Label16", Panel4, 8, 112, "Now Scanning:");
  // Blank until the inspection writes the name of the current step here, which is why it is not
  // among the controls hidden below.
  Label19 = label(this, "Label19", Panel4, 104, 112, "  ");
  Label17 = label(this, "Label17", Panel4, 8, 144, "Current Scan:");
  ProgressBar1 = make<vcl::TProgressBar>(this, "ProgressBar1", Panel4, 104, 143, 276, 16);
  Label18 = label(this, "Label18", Panel4, 8, 176, "Overall Scanning:");
  ProgressBar2 = make<vcl::TProgressBar>(this, "ProgressBar2", Panel4, 104, 175, 276, 16);
  // One step each from the address lookup, services, counters, processes and event logs, and one
  // at the end of the run: 5 + 1 = 6. ProgressBar1 has no maximum here because the steps set their
  // own.
  ProgressBar2->SetMax(6);
  // The element type is spelled out because labels and progress bars are different pointer types,
  // from which a plain braced list could not deduce one.
  for (vcl::TControl* c :
       std::initializer_list<vcl::TControl*>{Label16, Label17, Label18, ProgressBar1, ProgressBar2})
    c->SetVisible(false);
  Label20 = paragraph(this, "Label20", Panel4, 216, 32,
                      "The Wizard has finnished inspecting your server. Click 'Next' to "
                      "continue.");
  // Shown when the scan ends, even if some of its steps failed.
  Label20->SetVisible(false);
}

void TForm36::buildReviewPage() {
  Panel5 = page(this, "Panel5");
  Label21 = label(this, "Label21", Panel5, 8, 8,
                  "Based on the inspection of your server, Vantorel recommends the following");
  Label22 = label(this, "Label22", Panel5, 8, 24, "monitoring items are set for the server.");
  Label23 = label(this, "Label23", Panel5, 8, 48,
                  "Remove the Tick to override Vantorel's recomendations.");
  // BuildList fills this with the catalogue's shown texts, and saving finds each entry again by
  // that text, so a line must not be reworded. The box ends at 72 + 238 = 310, 8 above the page's
  // bottom.
  CheckListBox1 = make<vcl::TCheckListBox>(this, "CheckListBox1", Panel5, 8, 72, kPageWidth - 16,
                                           kPageHeight - 80);
}

void TForm36::buildSavePage() {
  Panel6 = page(this, "Panel6");
  Label24 = label(this, "Label24", Panel6, 8, 8,
                  "The Wizard now has all the information it needs to add the selected");
  Label25 = label(this, "Label25", Panel6, 8, 24, "Monitoring items to the Vantorel Database.");
  Label26 =
      label(this, "Label26", Panel6, 8, 56, "Click ' Next' to add the items to the database.");
  Label27 = label(this, "Label27", Panel6, 8, 104, "Progress:");
  Label27->SetVisible(false);
  // Its maximum is the number of lines in the list, and unticked lines advance it too. A failed
  // save hides it again and resets it to 0.
  ProgressBar3 = make<vcl::TProgressBar>(this, "ProgressBar3", Panel6, 72, 103, 308, 16);
  ProgressBar3->SetVisible(false);
  // One sentence split over two labels, which are shown together and only after the transaction
  // has committed.
  Label28 = label(this, "Label28", Panel6, 8, 144,
                  "Finnished! Vantorel has now completed setting up the monitoring ");
  Label28->SetVisible(false);
  Label29 = label(this, "Label29", Panel6, 8, 160,
                  "items for this server. Click the 'Finnish' button to close this Wizard.");
  Label29->SetVisible(false);
}

}  // namespace console
