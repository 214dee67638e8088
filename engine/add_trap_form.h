#pragma once
// The add-trap dialog "SNMP" (TForm29), opened from the trap monitor on its
// current row: the administrator names the maker and describes the trap,
// and the row goes into the trap reference table as one of theirs. It
// shows itself modally when made and frees itself when closed.

#include "platform/vcl/buttons.h"
#include "platform/vcl/edit.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/label.h"
#include "platform/vcl/panels.h"

namespace engine {

class TForm29 : public vcl::TForm {
 public:
  explicit TForm29(vcl::TComponent* owner);

  vcl::TGroupBox* GroupBox1;  // " Add SNMP Trap "
  vcl::TLabel *Label1, *Label2, *Label3, *Label4;
  vcl::TEdit* Edit1;      // "Enterprise OID:"
  vcl::TEdit* Edit2;      // "Trap:"
  vcl::TEdit* Edit3;      // "Manufacturer:"
  vcl::TEdit* Edit4;      // "Description:"
  vcl::TButton* Button1;  // "Add"
  vcl::TButton* Button2;  // "Cancel"

  void Button1Click();

 private:
  void FormCreate();
};

}  // namespace engine
