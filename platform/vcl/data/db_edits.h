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

class TDBEdit : public TEdit {
  VCL_CLASS(TDBEdit)
 public:
  explicit TDBEdit(TComponent* owner);

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source);
  std::string DataField() const { return link_.FieldName(); }
  void SetDataField(const std::string& field);

 protected:
  void TextChanged() override;
  void Loaded() override;

 private:
  void showField();
  void writeField();

  TFieldDataLink link_;
  bool showing_ = false;  // main thread
  bool writing_ = false;  // main thread
};

class TDBMemo : public TMemo {
  VCL_CLASS(TDBMemo)
 public:
  explicit TDBMemo(TComponent* owner);

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source);
  std::string DataField() const { return link_.FieldName(); }
  void SetDataField(const std::string& field);

 protected:
  void TextChanged() override;
  void Loaded() override;

 private:
  void showField();
  void writeField();

  TFieldDataLink link_;
  bool showing_ = false;
  bool writing_ = false;
};

// A label showing the field; no AutoSize and no accelerator characters
// unless set.
class TDBText : public TLabel {
  VCL_CLASS(TDBText)
 public:
  explicit TDBText(TComponent* owner);

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source);
  std::string DataField() const { return link_.FieldName(); }
  void SetDataField(const std::string& field);

 protected:
  void Loaded() override;

 private:
  void showField();

  TFieldDataLink link_;
};

}  // namespace vcl
