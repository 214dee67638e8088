#pragma once
// The disk dialog " Disk Space Status" (TForm7) of the items manager: the
// drive under the Disk Space tab's selection, and a slider for the least
// free space, in percent, below which the drive alerts. "Add" writes the
// "Disk" item (share, threshold) and reopens the tab's view; "Cancel"
// writes nothing. Opened by the tab's "Add" and a double click on a drive;
// no caption buttons, on top, centred, modal from its creation and freed
// when closed. A drive row without a whole percentage opens nothing.

#include "platform/vcl/vcl.h"

namespace kits {
class TIvHSlider;
}

namespace console {

class TForm7 : public vcl::TForm {
 public:
  explicit TForm7(vcl::TComponent* owner);

  vcl::TGroupBox* GroupBox1;  // " Add Disk Space Monitor "
  vcl::TLabel* Label1;        // the share
  vcl::TLabel *Label2, *Label3;
  kits::TIvHSlider* IvHSlider1;
  vcl::TLabel* Label4;    // the slider's position and "%"
  vcl::TButton* Button1;  // "Add"
  vcl::TButton* Button2;  // "Cancel"

  void Button1Click();
  // The position as written: a whole number.
  std::string Threshold() const;

 private:
  void FormCreate();
  void IvHSlider1Change();
};

}  // namespace console
