/*
 * Turns the drive row selected in the manager's SmartGrid9 into a "Disk" item. FormCreate copies
 * the row into Label1 and the slider and then shows the form modally; from there the two controls
 * hold the state until Button1Click writes it. Label4 and the stored item both take their number
 * from Threshold, so the figure shown is the figure saved. Form2 must exist before the form is
 * created, otherwise the form releases itself without showing.
 */
#include "console/disk_item_dialog.h"

#include <exception>

#include "console/form_parts.h"
#include "console/items_manager_form.h"
#include "engine/database_module.h"
#include "grid/html_literal.h"
#include "grid/smart_grid.h"
#include "kits/instrument_slider.h"
#include "platform/db/table.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/format_float.h"
#include "platform/runtime/log.h"

namespace console {

TForm7::TForm7(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  parts::entryDialogFrame(*this, " Disk Space Status", 560, 150);
  SetBorderIcons({});
  OnCreate = [this](vcl::TObject*) { FormCreate(); };

  GroupBox1 = parts::group(this, "GroupBox1", this, 8, 8, 544, 100, " Add Disk Space Monitor ");
  Label1 = parts::label(this, "Label1", GroupBox1, 12, 20, "");
  Label1->Font()->SetStyle({vcl::TFontStyle::fsBold});
  Label2 = parts::label(this, "Label2", GroupBox1, 12, 50, "Alert if less than: ");
  IvHSlider1 = parts::make<kits::TIvHSlider>(this, "IvHSlider1", GroupBox1, 112, 36, 200, 56);
  IvHSlider1->SetOptions({kits::THSliderOption::opScaleText});
  IvHSlider1->SetButtonSize(20);
  IvHSlider1->SetColorTrench(vcl::clBtnFace);
  IvHSlider1->SetColorFocus(vcl::clBackground);
  IvHSlider1->SetColorNonFocus(vcl::clBtnFace);
  IvHSlider1->SetCursorSlide(vcl::crDefault);
  kits::TSignalSettings* signal = IvHSlider1->SignalSettings();
  // One digit a percent: the keys step whole percents, as the item keeps them.
  signal->SetDigitalFrom(0);
  signal->SetDigitalTo(100);
  signal->SetValueFrom(0);
  signal->SetValueTo(100);
  signal->SetValueUnit("%");
  signal->SetValueFormat("##0");
  kits::TScaleSettings* scale = IvHSlider1->ScaleSettings();
  scale->SetSteps(5);
  scale->SetSubSteps(5);
  scale->SetDrawLine(false);
  scale->SetColor(vcl::clBlack);
  scale->Font()->SetName("Arial");
  scale->Font()->SetHeight(11);
  scale->SetPosLeftTop(false);
  scale->SetValueFormat("##0");
  IvHSlider1->SetValue(5);
  // Attached after SetValue(5), because the handler writes to Label4, which is created only on the
  // next line with the matching text "5%".
  IvHSlider1->OnValueChange = [this](vcl::TObject*) { IvHSlider1Change(); };
  Label4 = parts::label(this, "Label4", GroupBox1, 318, 50, "5%");
  Label3 = parts::label(this, "Label3", GroupBox1, 350, 50, "% Free Disk Space Remaining");
  parts::addAndCancel(*this, 396, 116, Button1, Button2, [this] { Button1Click(); });
  loading.Finish();
}

void TForm7::FormCreate() {
  TForm2* manager = Form2;
  if (!manager) return Release();
  grid::TSmartGrid& drives = *manager->SmartGrid9;
  const int row = drives.Row();
  int percent = 0;
  try {
    // Converted before any control is touched: an empty cell or one such as "n/a" throws, and the
    // form goes away without having been shown.
    percent = rtl::StrToInt(drives.Cells(2, row));
  } catch (const std::exception& e) {
    // No drive under the selection (or no figure for it): nothing to add.
    rtl::log::swallowed("Disk dialog", e);
    return Release();
  }
  // The cell shows the share as its characters; the item names the share itself.
  Label1->SetCaption(grid::HTMLLiteralSource(drives.Cells(1, row)));
  IvHSlider1->SetValue(static_cast<float>(percent));
  // Called directly because a cell of 5 equals the slider's starting value and may bring no change
  // event; Label4 is right either way.
  IvHSlider1Change();
  ShowModal();
}

// The format rounds to a whole number and keeps at least one digit, so 7.2 gives "7" and 0 gives
// "0" rather than an empty text.
std::string TForm7::Threshold() const {
  return rtl::FormatFloat("##0", IvHSlider1->Value());
}

void TForm7::IvHSlider1Change() {
  Label4->SetCaption(Threshold() + "%");
}

void TForm7::Button1Click() {
  TForm2* manager = Form2;
  if (manager) manager->AddItemRow("Disk", {Label1->Caption(), Threshold()});
  if (engine::Form20) {
    db::TTable& view = *engine::Form20->diskfiltered;
    // Reopening makes the table read its rows again, with the item just added.
    view.Close();
    view.Open();
  }
  Close();
}

}  // namespace console
