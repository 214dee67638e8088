#pragma once
// Lists of text lines with an optional object per line: the Items and
// Lines of controls, and the lists the components hand out.
//
// Text joins the lines with CR LF after each one, as stored data and
// controls have always had it; setting Text splits at CR LF, LF or CR.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/exceptions.h"
#include "platform/vcl/core/class_builder.h"
#include "platform/vcl/core/object.h"

namespace vcl {

class EStringListError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };
VCL_ENUM(TDuplicates, "dupIgnore", "dupAccept", "dupError")

// The list operations every string list offers; a descendant stores the
// lines (TStringList here, a control's items in the forms layer).
class TStrings : public TPersistent {
  VCL_CLASS(TStrings)
 public:
  virtual int Count() const = 0;
  virtual std::string Get(int index) const = 0;
  virtual void Put(int index, const std::string& text);
  virtual TObject* GetObject(int index) const;
  virtual void PutObject(int index, TObject* object);
  virtual void Insert(int index, const std::string& text) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  // Appends (or, in a sorted list, inserts at its place); the new index.
  virtual int Add(const std::string& text);
  int AddObject(const std::string& text, TObject* object);
  void AddStrings(const TStrings& lines);
  // The first line equal to text (letter case ignored unless the list
  // says otherwise), -1 when none.
  virtual int IndexOf(std::string_view text) const;
  int IndexOfObject(const TObject* object) const;
  int IndexOfName(std::string_view name) const;
  void Move(int from, int to);
  void Exchange(int a, int b);

  std::string operator[](int index) const { return Get(index); }
  std::string Strings(int index) const { return Get(index); }
  std::vector<std::string> ToVector() const;

  // Lines of the form Name=Value.
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  std::string Values(std::string_view name) const;
  // An empty value removes the line.
  void SetValues(std::string_view name, const std::string& value);

  std::string Text() const;
  virtual void SetText(std::string_view text);
  // Comma-separated, an item quoted when it holds blanks, commas or quotes.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);

  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return updateCount_ > 0; }

  void Assign(const TPersistent& source) override;

  virtual bool CaseSensitive() const { return false; }

 protected:
  // Called when the update count goes from 0 to 1 and back.
  virtual void SetUpdateState(bool updating);
  int CompareStrings(std::string_view a, std::string_view b) const;
  void CheckIndex(int index, int limit) const;

 private:
  int updateCount_ = 0;
};

class TStringList : public TStrings {
  VCL_CLASS(TStringList)
 public:
  TStringList() = default;
  explicit TStringList(std::initializer_list<std::string> lines);

  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Get(int index) const override;
  void Put(int index, const std::string& text) override;
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* object) override;
  void Insert(int index, const std::string& text) override;
  void Delete(int index) override;
  void Clear() override;
  int Add(const std::string& text) override;
  int IndexOf(std::string_view text) const override;
  void SetText(std::string_view text) override;

  // In a sorted list: the index of text, or where it would be inserted.
  bool Find(std::string_view text, int& index) const;
  void Sort();

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }
  bool CaseSensitive() const override { return caseSensitive_; }
  void SetCaseSensitive(bool caseSensitive);

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  void SetUpdateState(bool updating) override;

 private:
  struct Item {
    std::string text;
    TObject* object = nullptr;
  };
  void changing();
  void changed();
  void insertItem(int index, const std::string& text, TObject* object);

  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
};

}  // namespace vcl
