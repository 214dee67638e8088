#pragma once
// Combo boxes: TComboBox (a drop-down list, editable or not) and
// TComboBoxEx (the same with a picture of an image list beside each item).
//
// A drop-down list (csDropDownList) shows the selected item: Text is that
// item's text, "" with nothing selected, and setting Text selects the item
// of that text (letter case ignored) or nothing. An editable combo
// (csDropDown, csSimple) keeps its own Text; ItemIndex is the item whose
// text equals it (letter case ignored), -1 when none.
//
// Events come from the user only, as on the platform: choosing an item
// raises OnClick, then OnSelect (OnChange when there is no OnSelect);
// typing into an editable combo raises OnChange. ItemIndex and Text set in
// code raise nothing.

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/image_list.h"
#include "platform/vcl/list_control.h"
#include "platform/vcl/text_selection.h"

namespace vcl {

enum class TComboBoxStyle {
  csDropDown,
  csSimple,
  csDropDownList,
  csOwnerDrawFixed,  // drawn as csDropDownList
  csOwnerDrawVariable
};
VCL_ENUM(TComboBoxStyle, "csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed",
         "csOwnerDrawVariable")

class TCustomComboBox : public SelectableText<TCustomListControl> {
  VCL_CLASS(TCustomComboBox)
 public:
  explicit TCustomComboBox(TComponent* owner);

  std::string Text() const { return GetText(); }
  void SetText(const std::string& text) override;
  void SetItemIndex(int index) override;

  TComboBoxStyle Style() const;
  void SetStyle(TComboBoxStyle style);
  // The text can be typed (csDropDown, csSimple).
  bool Editable() const;
  // Lines the dropped-down list shows before it scrolls.
  int DropDownCount() const;
  void SetDropDownCount(int count);
  // What the user may type into an editable combo; 0: no limit.
  int MaxLength() const;
  void SetMaxLength(int maxLength);
  // Caret and selection of the editable text (SelStart, SelLength,
  // SelectAll): SelectableText.

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;

  // The user typed: the widget's new text and caret.
  void ViewTextEdited(const std::string& text, int caret);
  // Typing without a widget: characters edit an editable combo; in a
  // drop-down list a letter selects the next item starting with it.
  void DefaultKeyPress(char ch) override;
  void DefaultKeyDown(uint16_t key, TShiftState shift) override;

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void ApplyColors(QPalette& palette) const override;
  void ItemsChanged(bool selectionChanged) override;
  void UserSelected() override;
  void Loaded() override;
  bool ClickOnMouseUp() const override { return false; }
  // OnChange, when the text changes through the user.
  virtual void Change();
  // OnSelect, or OnChange when no OnSelect is assigned.
  virtual void Select();
  // The picture shown beside item index (the extended combo); none here.
  virtual QImage ItemImage(int index) const;
  virtual int ItemImageWidth() const { return 0; }

 private:
  void userEdited(const std::string& text, int caret);
  int matchingItem(const std::string& text) const;

  TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
  int dropDownCount_ = 8;
  int maxLength_ = 0;
};

class TComboBox : public TCustomComboBox {
  VCL_CLASS(TComboBox)
 public:
  using TCustomComboBox::TCustomComboBox;
};

// ---- TComboBoxEx ----------------------------------------------------------------

enum class TComboBoxExStyle { csExDropDown, csExSimple, csExDropDownList };
VCL_ENUM(TComboBoxExStyle, "csExDropDown", "csExSimple", "csExDropDownList")

enum class TListItemsSortType { stNone, stData, stText, stBoth };
VCL_ENUM(TListItemsSortType, "stNone", "stData", "stText", "stBoth")

class TComboBoxEx;

// One item of an extended combo box, made with its line and freed with it;
// its Caption is the line's text.
class TComboExItem : public TPersistent {
  VCL_CLASS(TComboExItem)
 public:
  explicit TComboExItem(TComboBoxEx* owner) : owner_(owner) {}

  // The item's position in the list.
  int Index() const;
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  int ImageIndex() const;
  void SetImageIndex(int index);
  int SelectedImageIndex() const;
  void SetSelectedImageIndex(int index);
  int OverlayImageIndex() const;
  void SetOverlayImageIndex(int index);
  int Indent() const;
  void SetIndent(int indent);
  TObject* Data() const;
  void SetData(TObject* data);

 private:
  friend class TComboBoxEx;
  friend class TComboExItems;
  TComboBoxEx* owner_;
  int imageIndex_ = -1;  // guarded by the owner's lock
  int selectedImageIndex_ = -1;
  int overlayImageIndex_ = -1;
  int indent_ = 0;
};

// The items of an extended combo box as objects.
class TComboExItems : public TPersistent {
  VCL_CLASS(TComboExItems)
 public:
  explicit TComboExItems(TComboBoxEx& owner) : owner_(owner) {}

  int Count() const;
  // EStringListError outside the list.
  TComboExItem* Items(int index) const;
  TComboExItem* operator[](int index) const { return Items(index); }
  // A new item with an empty caption, at the end (or at its sorted place).
  TComboExItem* Add();
  TComboExItem* AddItem(const std::string& caption, int imageIndex = -1,
                        int selectedImageIndex = -1, int overlayImageIndex = -1, int indent = 0,
                        TObject* data = nullptr);
  TComboExItem* Insert(int index);
  void Delete(int index);
  void Clear();
  // stText and stBoth keep the items in the order of their captions.
  TListItemsSortType SortType() const;
  void SetSortType(TListItemsSortType sortType);

 private:
  TComboBoxEx& owner_;
};

class TComboBoxEx : public TCustomComboBox {
  VCL_CLASS(TComboBoxEx)
 public:
  explicit TComboBoxEx(TComponent* owner);
  ~TComboBoxEx() override;

  TComboBoxExStyle Style() const;
  void SetStyle(TComboBoxExStyle style);
  TComboExItems* ItemsEx() const { return itemsEx_.get(); }
  // The pictures of the items (not owned; forgotten when it is freed).
  TCustomImageList* Images() const;
  void SetImages(TCustomImageList* images);

 protected:
  void PrepareItem(Item& item) override;
  void Notification(TComponent* component, TOperation operation) override;
  QImage ItemImage(int index) const override;
  int ItemImageWidth() const override;

 private:
  friend class TComboExItem;
  friend class TComboExItems;
  // The line of item, -1 when it is gone.
  static int indexIn(const std::vector<Item>& items, const TComboExItem* item);
  void itemChanged();

  std::unique_ptr<TComboExItems> itemsEx_;
  TCustomImageList* images_ = nullptr;
  TListItemsSortType sortType_ = TListItemsSortType::stNone;
  TChangeLink imagesLink_;
};

}  // namespace vcl
