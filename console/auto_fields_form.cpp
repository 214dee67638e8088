/*
 * Offers a fixed list of alert fields and appends the chosen field's token to one text of the
 * notification manager. A click stores the token in a variable shared by the whole program, and
 * the add step reads it back from there, so the choice outlives the dialog.
 */
#include "console/auto_fields_form.h"

#include <iterator>

#include "console/form_parts.h"
#include "console/notification_manager_form.h"
#include "platform/runtime/strings.h"

namespace console {

namespace {

// The list box is filled in this order and its index is used directly on this array, so both must
// stay in step.
const struct {
  const char* caption;
  const char* token;
} kFields[] = {{"Time of Alert", "<%AlertTime%>"},   {"Date of Alert", "<%AlertDate%>"},
               {"Alerting Server", "<%AlertServer%>"}, {"Alerting Domain", "<%AlertDomain%>"},
               {"Alert Type", "<%AlertType%>"},       {"Alert Result", "<%AlertResult%>"}};

std::mutex chosenMutex;
std::string chosen;

}  // namespace

std::string TForm16::ChosenToken() {
  // The copy to return is made while the lock is held.
  std::lock_guard lock(chosenMutex);
  return chosen;
}

void TForm16::SetChosenToken(const std::string& token) {
  std::lock_guard lock(chosenMutex);
  chosen = token;
}

TForm16::TForm16(TForm10* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  parts::entryDialogFrame(*this, "Auto Feilds ", 220, 178);
  ListBox1 = parts::make<vcl::TListBox>(this, "ListBox1", this, 8, 8, 204, 126);
  for (const auto& field : kFields) ListBox1->Items()->Add(field.caption);
  ListBox1->Items()->Add("");
  ListBox1->OnClick = [this](vcl::TObject*) { ListBox1Click(); };
  ListBox1->OnDblClick = [this](vcl::TObject*) { Button1Click(); };
  parts::addAndCancel(*this, 56, 144, Button1, Button2, [this] { Button1Click(); });
  SetVisible(true);
  loading.Finish();
}

// The empty last line chooses nothing: the token chosen before stays.
void TForm16::ListBox1Click() {
  const int index = ListBox1->ItemIndex();
  if (index >= 0 && index < static_cast<int>(std::size(kFields)))
    SetChosenToken(kFields[index].token);
}

void TForm16::Button1Click() {
  auto* manager = dynamic_cast<TForm10*>(Owner());
  vcl::TCustomEdit* text = nullptr;
  // Lower-cased, so the opener may write Target in any case. An unknown name leaves text null, and
  // the dialog closes without appending.
  const std::string target = rtl::LowerCase(Target);
  if (manager) {
    if (target == "form10.memo1.text") text = manager->Memo1;
    if (target == "form10.memo2.text") text = manager->Memo2;
    if (target == "form10.memo3.text") text = manager->memo3;
    if (target == "form10.edit1.text") text = manager->Edit1;
  }
  if (text) text->SetText(text->Text() + ChosenToken());
  Close();
}

}  // namespace console
