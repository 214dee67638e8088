#pragma once
// Controls that show one field of the current row: TDBEdit (one line),
// TDBMemo (lines) and TDBText (a label).
//
// They show the field named by DataField in the main thread's current row
// of their data source's table object, and follow it as the cursor moves,
// the row is edited or the table is written. An inactive source (disabled,
// no table object, closed) or a field the table lacks shows the empty text.
// What the user types into an edit or memo goes into the field at once,
// putting the row into edit mode first when it is not; posting is left to
// whoever edits the row (a button, a move to another row).

#include <mutex>
#include <string>

#include "platform/db/table.h"
#include "platform/vcl/data/data_source.h"
#include "platform/vcl/edit.h"
#include "platform/vcl/label.h"

namespace vcl {

// A data link to one field.
class TFieldDataLink : public TDataLink {
 public:
  std::string FieldName() const;
  void SetFieldName(const std::string& name);
  // Main thread: the field's text in the current row (or edit buffer); ""
  // when inactive or when the table has no such field.
  std::string FieldText() const;
  // Main thread: writes text into the field, entering edit mode first.
  // Nothing when inactive; raises when the table refuses it.
  void WriteText(const std::string& text) const;

 private:
  mutable std::mutex mu_;
  std::string fieldName_;
};

// A control showing one field: DataSource and DataField, followed as the
// cursor moves and the row changes. Base is the control; showField, on the
// main thread, puts the field's text into it.
template <class Base>
class TFieldControl : public Base {
 public:
  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source);
  std::string DataField() const { return link_.FieldName(); }
  void SetDataField(const std::string& field);

 protected:
  explicit TFieldControl(TComponent* owner);
  void Loaded() override;
  virtual void showField() = 0;

  TFieldDataLink link_;
};

// An edit control of one field: what is typed goes into the field; the
// field's text shown does not go back.
template <class Base>
class TFieldEditor : public TFieldControl<Base> {
 protected:
  explicit TFieldEditor(TComponent* owner) : TFieldControl<Base>(owner) {}
  void TextChanged() override;
  void showField() override;

 private:
  void writeField();

  bool showing_ = false;  // main thread
  bool writing_ = false;  // main thread
};

extern template class TFieldControl<TEdit>;
extern template class TFieldControl<TMemo>;
extern template class TFieldControl<TLabel>;
extern template class TFieldEditor<TEdit>;
extern template class TFieldEditor<TMemo>;

class TDBEdit : public TFieldEditor<TEdit> {
  VCL_CLASS(TDBEdit)
 public:
  explicit TDBEdit(TComponent* owner) : TFieldEditor<TEdit>(owner) {}
};

class TDBMemo : public TFieldEditor<TMemo> {
  VCL_CLASS(TDBMemo)
 public:
  explicit TDBMemo(TComponent* owner) : TFieldEditor<TMemo>(owner) {}
};

// A label showing the field; no AutoSize and no accelerator characters
// unless set.
class TDBText : public TFieldControl<TLabel> {
  VCL_CLASS(TDBText)
 public:
  explicit TDBText(TComponent* owner);

 protected:
  void showField() override;
};

}  // namespace vcl
