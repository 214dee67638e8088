/*
 * Ties edits, memos and labels to one named field of the current row. A data link event makes
 * showField copy the field's text into the control; in the editors a text change goes the other
 * way, through TextChanged, writeField and WriteText. The flags showing_ and writing_ keep the two
 * directions from setting each other off. The field belongs to the main thread's cursor, so work
 * started on another thread is passed to the main thread.
 */
#include "platform/vcl/data/db_edits.h"

#include "platform/vcl/main_thread.h"

namespace vcl {

// ---- TFieldDataLink -------------------------------------------------------------

std::string TFieldDataLink::FieldName() const {
  std::lock_guard lock(mu_);
  return fieldName_;
}

void TFieldDataLink::SetFieldName(const std::string& name) {
  std::lock_guard lock(mu_);
  fieldName_ = name;
}

std::string TFieldDataLink::FieldText() const {
  if (!Active()) return {};
  db::TTable* dataSet = DataSet();
  std::optional<db::TField> field = dataSet->FindField(FieldName());
  return field ? field->AsString() : std::string();
}

void TFieldDataLink::WriteText(const std::string& text) const {
  if (!Active()) return;
  db::TTable* dataSet = DataSet();
  db::TField field = dataSet->FieldByName(FieldName());
  // Equal text returns before Edit, so setting the value the field already has does not take a
  // browsing row into the edit state.
  if (field.AsString() == text) return;
  if (dataSet->State() == db::TDataSetState::dsBrowse) dataSet->Edit();
  field.SetAsString(text);
}

// ---- TFieldControl -------------------------------------------------------------

template <class Base>
TFieldControl<Base>::TFieldControl(TComponent* owner) : Base(owner) {
  link_.OnEvent = [this](TDataLinkEvent) { showField(); };
}

template <class Base>
void TFieldControl<Base>::SetDataSource(TDataSource* source) {
  link_.SetDataSource(source);
  // The link raises ActiveChanged only on the main thread and only when the source differs; this
  // call shows the field in the other cases too.
  this->InvokeOnMainThread([this] { showField(); });
}

template <class Base>
void TFieldControl<Base>::SetDataField(const std::string& field) {
  link_.SetFieldName(field);
  this->InvokeOnMainThread([this] { showField(); });
}

template <class Base>
void TFieldControl<Base>::Loaded() {
  Base::Loaded();
  this->InvokeOnMainThread([this] { showField(); });
}

// ---- TFieldEditor --------------------------------------------------------------

template <class Base>
void TFieldEditor<Base>::showField() {
  // WriteText sets the field, and the resulting RecordChanged event leads back here; without the
  // writing_ test the control's text would be replaced in the middle of its own change.
  if (this->IsLoading() || writing_) return;
  showing_ = true;
  try {
    this->SetText(this->link_.FieldText());
  } catch (...) {
    showing_ = false;
    throw;
  }
  showing_ = false;
  this->SetModified(false);
}

template <class Base>
void TFieldEditor<Base>::TextChanged() {
  Base::TextChanged();
  if (this->IsLoading()) return;
  // The field belongs to the main thread's cursor.
  if (IsMainThread()) {
    if (!showing_) writeField();
  } else {
    this->InvokeOnMainThread([this] { writeField(); });
  }
}

template <class Base>
void TFieldEditor<Base>::writeField() {
  if (writing_ || !this->link_.Active()) return;
  writing_ = true;
  try {
    this->link_.WriteText(this->Text());
  } catch (...) {
    // Left set after a failed write, the flag would make every later showField and writeField
    // return at once.
    writing_ = false;
    throw;
  }
  writing_ = false;
}

// The template bodies are in this .cpp, so a control built on another base needs its own
// instantiation here.
template class TFieldControl<TEdit>;
template class TFieldControl<TMemo>;
template class TFieldControl<TLabel>;
template class TFieldEditor<TEdit>;
template class TFieldEditor<TMemo>;

// ---- TDBEdit, TDBMemo ----------------------------------------------------------

const TClassInfo& TDBEdit::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TDBEdit>("TDBEdit", &TEdit::StaticClass())
          .Property("DataSource", &TDBEdit::DataSource, &TDBEdit::SetDataSource)
          .Property("DataField", &TDBEdit::DataField, &TDBEdit::SetDataField)
          .Build();
  return info;
}

const TClassInfo& TDBMemo::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TDBMemo>("TDBMemo", &TMemo::StaticClass())
          .Property("DataSource", &TDBMemo::DataSource, &TDBMemo::SetDataSource)
          .Property("DataField", &TDBMemo::DataField, &TDBMemo::SetDataField)
          .Build();
  return info;
}

// ---- TDBText ------------------------------------------------------------------

const TClassInfo& TDBText::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TDBText>("TDBText", &TLabel::StaticClass())
          .Property("DataSource", &TDBText::DataSource, &TDBText::SetDataSource)
          .Property("DataField", &TDBText::DataField, &TDBText::SetDataField)
          .Build();
  return info;
}

TDBText::TDBText(TComponent* owner) : TFieldControl<TLabel>(owner) {
  SetAutoSize(false);
  // An ampersand in the field's text is then shown as it is, not taken as an access key mark.
  SetShowAccelChar(false);
}

void TDBText::showField() {
  if (IsLoading()) return;
  SetCaption(link_.FieldText());
}

}  // namespace vcl
