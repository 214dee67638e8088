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
  if (field.AsString() == text) return;
  if (dataSet->State() == db::TDataSetState::dsBrowse) dataSet->Edit();
  field.SetAsString(text);
}

// ---- TDBEdit ------------------------------------------------------------------

const TClassInfo& TDBEdit::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TDBEdit>("TDBEdit", &TEdit::StaticClass())
          .Property("DataSource", &TDBEdit::DataSource, &TDBEdit::SetDataSource)
          .Property("DataField", &TDBEdit::DataField, &TDBEdit::SetDataField)
          .Build();
  return info;
}

TDBEdit::TDBEdit(TComponent* owner) : TEdit(owner) {
  link_.OnEvent = [this](TDataLinkEvent) { showField(); };
}

void TDBEdit::SetDataSource(TDataSource* source) {
  link_.SetDataSource(source);
  InvokeOnMainThread([this] { showField(); });
}

void TDBEdit::SetDataField(const std::string& field) {
  link_.SetFieldName(field);
  InvokeOnMainThread([this] { showField(); });
}

void TDBEdit::Loaded() {
  TEdit::Loaded();
  InvokeOnMainThread([this] { showField(); });
}

void TDBEdit::showField() {
  if (IsLoading() || writing_) return;
  showing_ = true;
  try {
    SetText(link_.FieldText());
  } catch (...) {
    showing_ = false;
    throw;
  }
  showing_ = false;
  SetModified(false);
}

void TDBEdit::TextChanged() {
  TEdit::TextChanged();
  if (IsLoading()) return;
  // The field belongs to the main thread's cursor.
  if (IsMainThread()) {
    if (!showing_) writeField();
  } else {
    InvokeOnMainThread([this] { writeField(); });
  }
}

void TDBEdit::writeField() {
  if (writing_ || !link_.Active()) return;
  writing_ = true;
  try {
    link_.WriteText(Text());
  } catch (...) {
    writing_ = false;
    throw;
  }
  writing_ = false;
}

// ---- TDBMemo ------------------------------------------------------------------

const TClassInfo& TDBMemo::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TDBMemo>("TDBMemo", &TMemo::StaticClass())
          .Property("DataSource", &TDBMemo::DataSource, &TDBMemo::SetDataSource)
          .Property("DataField", &TDBMemo::DataField, &TDBMemo::SetDataField)
          .Build();
  return info;
}

TDBMemo::TDBMemo(TComponent* owner) : TMemo(owner) {
  link_.OnEvent = [this](TDataLinkEvent) { showField(); };
}

void TDBMemo::SetDataSource(TDataSource* source) {
  link_.SetDataSource(source);
  InvokeOnMainThread([this] { showField(); });
}

void TDBMemo::SetDataField(const std::string& field) {
  link_.SetFieldName(field);
  InvokeOnMainThread([this] { showField(); });
}

void TDBMemo::Loaded() {
  TMemo::Loaded();
  InvokeOnMainThread([this] { showField(); });
}

void TDBMemo::showField() {
  if (IsLoading() || writing_) return;
  showing_ = true;
  try {
    SetText(link_.FieldText());
  } catch (...) {
    showing_ = false;
    throw;
  }
  showing_ = false;
  SetModified(false);
}

void TDBMemo::TextChanged() {
  TMemo::TextChanged();
  if (IsLoading()) return;
  if (IsMainThread()) {
    if (!showing_) writeField();
  } else {
    InvokeOnMainThread([this] { writeField(); });
  }
}

void TDBMemo::writeField() {
  if (writing_ || !link_.Active()) return;
  writing_ = true;
  try {
    link_.WriteText(Text());
  } catch (...) {
    writing_ = false;
    throw;
  }
  writing_ = false;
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

TDBText::TDBText(TComponent* owner) : TLabel(owner) {
  SetAutoSize(false);
  SetShowAccelChar(false);
  link_.OnEvent = [this](TDataLinkEvent) { showField(); };
}

void TDBText::SetDataSource(TDataSource* source) {
  link_.SetDataSource(source);
  InvokeOnMainThread([this] { showField(); });
}

void TDBText::SetDataField(const std::string& field) {
  link_.SetFieldName(field);
  InvokeOnMainThread([this] { showField(); });
}

void TDBText::Loaded() {
  TLabel::Loaded();
  InvokeOnMainThread([this] { showField(); });
}

void TDBText::showField() {
  if (IsLoading()) return;
  SetCaption(link_.FieldText());
}

}  // namespace vcl
