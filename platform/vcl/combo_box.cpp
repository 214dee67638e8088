/*
 * Keeps a combo box's items, selection and edit text in step with a QComboBox. Setters store a
 * value and report it through Changed, and UpdateView copies the aspects it is given into the
 * widget. User actions come back through ViewTextEdited, ViewSelect and the key handlers. Caret
 * positions are UTF-8 bytes in the control and UTF-16 units in the widget, converted on the way.
 * The extended combo hangs an object with image indexes and an indent on each list entry; that
 * object finds its place by searching the list for itself.
 */
#include "platform/vcl/combo_box.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <algorithm>

#include "platform/messages/exception_hook.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

// True for the second and later bytes of a UTF-8 character. For the bytes C3 A9, A9 masks to 80
// and is one, while C3 masks to C0 and is not.
bool isContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The widget counts UTF-16 units, the control bytes.
int modelOffset(const QString& text, int position) {
  // Converts the text before the position and counts its bytes: position 1 in "éa" gives 2.
  return static_cast<int>(FromQString(text.left(position)).size());
}

void connectLineEdit(QComboBox* combo) {
  // Needed again each time the combo becomes editable, because Qt then makes a new line edit.
  // textEdited reports only the user's typing, so the setText in UpdateView does not come back
  // here as an edit.
  QLineEdit* edit = combo->lineEdit();
  if (!edit) return;
  QObject::connect(edit, &QLineEdit::textEdited, combo, [combo, edit](const QString& text) {
    auto* self = dynamic_cast<TCustomComboBox*>(dynamic_cast<ViewLink*>(combo)->Owner());
    // The view may have no owner, or one of another class; the edit is then dropped.
    if (!self) return;
    msg::guarded("combo box edit", [&] {
      self->ViewTextEdited(FromQString(text), modelOffset(text, edit->cursorPosition()));
    });
  });
}

}  // namespace

// ---- TCustomComboBox ----------------------------------------------------------

const TClassInfo& TCustomComboBox::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCustomComboBox>("TCustomComboBox", &TCustomListControl::StaticClass())
          .Property("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle)
          .Property("Text", &TCustomComboBox::Text, &TCustomComboBox::SetText)
          .Property("DropDownCount", &TCustomComboBox::DropDownCount,
                    &TCustomComboBox::SetDropDownCount)
          .Property("MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength)
          .Build();
  return info;
}

const TClassInfo& TComboBox::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TComboBox>("TComboBox", &TCustomComboBox::StaticClass()).Build();
  return info;
}

TCustomComboBox::TCustomComboBox(TComponent* owner) : SelectableText<TCustomListControl>(owner) {
  SetBounds(0, 0, 145, 21);
}

TComboBoxStyle TCustomComboBox::Style() const {
  return Get(style_);
}

// The two styles with an edit part. There the text is free and may match no item; in the others it
// follows the selected item, which is why most methods here branch on this.
bool TCustomComboBox::Editable() const {
  TComboBoxStyle style = Style();
  return style == TComboBoxStyle::csDropDown || style == TComboBoxStyle::csSimple;
}

void TCustomComboBox::SetStyle(TComboBoxStyle style) {
  // The new style must be stored before ItemsChanged runs, since that asks Editable() whether to
  // take over the selected item's text.
  if (!Put(style_, style)) return;
  // A list shows its selected item; an editable combo keeps that text.
  ItemsChanged(true);
  Changed(aspect::State | aspect::Text);
}

int TCustomComboBox::DropDownCount() const {
  return Get(dropDownCount_);
}
void TCustomComboBox::SetDropDownCount(int count) {
  if (Put(dropDownCount_, std::max(count, 1))) Changed(aspect::State);
}
int TCustomComboBox::MaxLength() const {
  return Get(maxLength_);
}
void TCustomComboBox::SetMaxLength(int maxLength) {
  // Negative values become 0, which stands for no limit.
  if (Put(maxLength_, std::max(maxLength, 0))) Changed(aspect::State);
}

// Returns the first match, or -1, so among equal items the earliest is selected.
int TCustomComboBox::matchingItem(const std::string& text) const {
  return WithItems([&](const std::vector<Item>& items) {
    for (size_t i = 0; i < items.size(); ++i)
      if (rtl::SameText(items[i].text, text)) return static_cast<int>(i);
    return -1;
  });
}

void TCustomComboBox::SetText(const std::string& text) {
  // Without an edit part the text can only choose an item; a text that matches none clears the
  // selection.
  if (!Editable()) {
    int index = matchingItem(text);
    TCustomListControl::SetItemIndex(index);
    return;
  }
  bool changed = PutText(text);
  {
    std::lock_guard lock(StateMutex());
    // The caret goes behind the last byte, with nothing selected.
    selStart_ = static_cast<int>(text.size());
    selLength_ = 0;
  }
  // Calls the base version on purpose: this class's SetItemIndex would write the item's text back,
  // and for a text matching no item would empty the edit part.
  TCustomListControl::SetItemIndex(matchingItem(text));
  if (changed) Changed(aspect::Text | aspect::State);
}

void TCustomComboBox::SetItemIndex(int index) {
  TCustomListControl::SetItemIndex(index);
  // While loading, the text is left alone and Loaded() settles it once the items are there.
  if (!Editable() || IsLoading()) return;
  // Choosing an item in code puts its text into the edit part (nothing
  // chosen empties it).
  int selected = ItemIndex();
  std::string text = selected >= 0 ? Items()->Get(selected) : std::string();
  if (PutText(text)) Changed(aspect::Text | aspect::State);
}

void TCustomComboBox::Loaded() {
  TCustomListControl::Loaded();
  // An item chosen while loading gives an editable combo its text.
  int index = ItemIndex();
  // PutText comes last in the condition so that it runs only for an editable combo with a chosen
  // item; otherwise the loaded text stays.
  if (Editable() && index >= 0 && PutText(Items()->Get(index))) Changed(aspect::Text);
}

void TCustomComboBox::ItemsChanged(bool selectionChanged) {
  TCustomListControl::ItemsChanged(selectionChanged);
  if (Editable()) return;
  int index = ItemIndex();
  std::string text = WithItems([&](const std::vector<Item>& items) {
    // The index was read before the list was entered, so it is checked against the list's size as
    // it is now.
    return index >= 0 && index < static_cast<int>(items.size())
               ? items[static_cast<size_t>(index)].text
               : std::string();
  });
  if (PutText(text)) Changed(aspect::Text);
}

// Shows the chosen item's text fully selected, then raises the events once the state is complete,
// so handlers see the new text and index.
void TCustomComboBox::UserSelected() {
  int index = ItemIndex();
  if (index < 0) return;
  std::string text = Items()->Get(index);
  PutText(text);
  {
    std::lock_guard lock(StateMutex());
    selStart_ = 0;
    selLength_ = static_cast<int>(text.size());
  }
  Changed(aspect::Text | aspect::State);
  // A Click handler may destroy this combo. The weak pointer expires with it, and Select() is then
  // skipped instead of running on a dead object.
  std::weak_ptr<char> alive = LifeToken();
  Click();
  if (!alive.expired()) Select();
}

void TCustomComboBox::Change() {
  RaiseEvent(OnChange);
}

// A handler for OnSelect takes the place of OnChange: for a choice from the list only one of the
// two is raised.
void TCustomComboBox::Select() {
  if (OnSelect)
    RaiseEvent(OnSelect);
  else
    Change();
}

// The common end of all edits by the user, from the widget or from key handling. Text, caret and
// matching item are stored first and OnChange comes last, so its handler sees them agree.
void TCustomComboBox::userEdited(const std::string& text, int caret) {
  bool changed = PutText(text);
  {
    std::lock_guard lock(StateMutex());
    selStart_ = caret;
    selLength_ = 0;
  }
  TCustomListControl::SetItemIndex(matchingItem(text));
  // Reported even when the text is the same, because the caret may have moved; OnChange needs a
  // real difference.
  Changed(aspect::Text | aspect::State);
  if (changed) Change();
}

void TCustomComboBox::ViewTextEdited(const std::string& text, int caret) {
  if (!Editable()) return;
  userEdited(text, caret);
}

void TCustomComboBox::DefaultKeyPress(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (!Editable()) {
    // A drop-down list: the next item that starts with the letter.
    if (c < 0x20 || c >= 0x80) return;
    int count = ItemCount(), from = ItemIndex();
    for (int step = 1; step <= count; ++step) {
      // Searches onward from the selected item and wraps around. With 5 items and item 3 selected
      // the order is 4, 0, 1, 2, 3; with nothing selected (-1) it starts at 0.
      int i = (from + step + count) % count;
      std::string item = Items()->Get(i);
      if (!item.empty() && rtl::SameText(item.substr(0, 1), std::string(1, ch))) {
        // Coming round to the selected item itself means no other matches, and the selection stays
        // without an event.
        if (i != from) ViewSelect(i);
        return;
      }
    }
    return;
  }
  std::string text = GetText();
  int start = SelStart(), length = SelLength();
  if (ch == '\b') {
    if (length == 0) {
      if (start == 0) return;
      // Steps back over continuation bytes to the character's first byte, so a whole character
      // goes. In "aé" with the caret at 3, from moves to 1 and two bytes are erased.
      int from = start - 1;
      while (from > 0 && isContinuation(text[static_cast<size_t>(from)])) --from;
      length = start - from;
      start = from;
    }
    text.erase(static_cast<size_t>(start), static_cast<size_t>(length));
    userEdited(text, start);
    return;
  }
  // Only printable ASCII is inserted here: a single byte above that range is no complete UTF-8
  // character.
  if (c < 0x20 || c == 0x7F || c >= 0x80) return;
  int max = MaxLength();
  // The selected bytes are about to be replaced and so do not count. With a limit of 5, a full
  // text with 2 bytes selected still takes a character.
  if (max > 0 && static_cast<int>(text.size()) - length >= max) {
    Beep();
    return;
  }
  text.replace(static_cast<size_t>(start), static_cast<size_t>(length), 1, ch);
  userEdited(text, start + 1);
}

void TCustomComboBox::DefaultKeyDown(uint16_t key, TShiftState shift) {
  // The keys that move through the list go to the base class in every style; the rest edit the
  // text when there is an edit part.
  if (!Editable() || key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT) {
    TCustomListControl::DefaultKeyDown(key, shift);
    return;
  }
  std::string text = GetText();
  int size = static_cast<int>(text.size()), start = SelStart();
  switch (key) {
    case VK_HOME:
      SetSelStart(0);
      break;
    case VK_END:
      SetSelStart(size);
      break;
    case VK_LEFT:
      SetSelStart(start - 1);
      break;
    case VK_RIGHT:
      SetSelStart(start + SelLength() + 1);
      break;
    case VK_DELETE: {
      int length = SelLength();
      if (length == 0) {
        if (start >= size) return;
        length = 1;
        // Extends the deletion over the whole character: in "aéb" with the caret at 1 it grows to
        // 2 bytes and leaves "ab".
        while (start + length < size && isContinuation(text[static_cast<size_t>(start + length)]))
          ++length;
      }
      text.erase(static_cast<size_t>(start), static_cast<size_t>(length));
      userEdited(text, start);
      break;
    }
    default:
      break;
  }
}

// Plain combos have no pictures; the extended one supplies them.
QImage TCustomComboBox::ItemImage(int) const {
  return QImage();
}

QWidget* TCustomComboBox::CreateView(QWidget* parent) {
  auto* combo = new TView<QComboBox>(this, parent);
  // Stops Qt from adding typed text to its list when Enter is pressed, as the items come from the
  // control alone.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setDuplicatesEnabled(true);
  // activated reports only the user's choices, so setCurrentIndex in UpdateView does not return
  // here as a selection.
  QObject::connect(combo, &QComboBox::activated, combo, [combo](int index) {
    auto* self = dynamic_cast<TCustomComboBox*>(combo->Owner());
    if (self && index >= 0) msg::guarded("combo box selection", [&] { self->ViewSelect(index); });
  });
  return combo;
}

void TCustomComboBox::ApplyColors(QPalette& palette) const {
  TCustomListControl::ApplyColors(palette);
  palette.setColor(QPalette::Base, ToQColor(Color()));
}

// The order matters: the editable state comes first because it creates or removes the line edit,
// then the items, then the index, and last the text and caret, which the earlier steps can
// disturb.
void TCustomComboBox::UpdateView(uint32_t aspects) {
  TCustomListControl::UpdateView(aspects);
  auto* combo = static_cast<QComboBox*>(View());
  bool editable = Editable();
  if (aspects & aspect::State) {
    if (combo->isEditable() != editable) {
      combo->setEditable(editable);
      // The text is what the user types; nothing completes it.
      if (editable) combo->setCompleter(nullptr);
      connectLineEdit(combo);
      // A change of mode replaces the line edit, so items and text are refreshed in the same pass
      // even if the caller did not ask for it.
      aspects |= kItemsAspect | aspect::Text;
    }
    combo->setMaxVisibleItems(DropDownCount());
    // No limit is expressed as 32767, QLineEdit's own default maximum.
    if (QLineEdit* edit = combo->lineEdit())
      edit->setMaxLength(MaxLength() > 0 ? MaxLength() : 32767);
  }
  if (aspects & kItemsAspect) {
    std::vector<Item> items = ItemsSnapshot();
    int imageWidth = ItemImageWidth();
    // The rows are rebuilt only when their number or a text differs, since clearing also loses the
    // widget's current row and icons.
    bool same = combo->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < combo->count(); ++i)
      same = combo->itemText(i) == ToQString(items[static_cast<size_t>(i)].text);
    if (!same) {
      combo->clear();
      for (const Item& item : items) combo->addItem(ToQString(item.text));
    }
    if (imageWidth > 0) {
      QImage first;
      for (int i = 0; i < combo->count(); ++i) {
        QImage image = ItemImage(i);
        // The first picture that exists sets the icon size for all rows.
        if (first.isNull()) first = image;
        combo->setItemIcon(i, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
      }
      if (!first.isNull()) combo->setIconSize(first.size());
    }
  }
  if (aspects & (aspect::State | aspect::Text | kItemsAspect)) {
    int index = ItemIndex();
    // The widget may hold fewer rows than the control when items were not refreshed in this pass;
    // nothing is then shown as chosen.
    if (index >= combo->count()) index = -1;
    if (combo->currentIndex() != index) combo->setCurrentIndex(index);
    // Follows setCurrentIndex, which puts the row's text into the line edit; the control's own
    // text must have the last word.
    if (QLineEdit* edit = combo->lineEdit()) {
      std::string text = GetText();
      QString t = ToQString(text);
      // Written only when different, because setText moves the cursor and drops the selection.
      if (edit->text() != t) edit->setText(t);
      int start = SelStart(), length = SelLength();
      // Converts byte offsets to UTF-16 units by converting the text before them: byte 2 in "éa"
      // is unit 1.
      int from = static_cast<int>(ToQString(text.substr(0, static_cast<size_t>(start))).size());
      int to =
          static_cast<int>(ToQString(text.substr(0, static_cast<size_t>(start + length))).size());
      if (length > 0)
        edit->setSelection(from, to - from);
      else if (edit->cursorPosition() != from)
        edit->setCursorPosition(from);
    }
  }
}

// ---- TComboExItem -----------------------------------------------------------------

const TClassInfo& TComboExItem::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TComboExItem>("TComboExItem", &TPersistent::StaticClass())
          .Property("Caption", &TComboExItem::Caption, &TComboExItem::SetCaption)
          .Property("ImageIndex", &TComboExItem::ImageIndex, &TComboExItem::SetImageIndex)
          .Property("SelectedImageIndex", &TComboExItem::SelectedImageIndex,
                    &TComboExItem::SetSelectedImageIndex)
          .Property("OverlayImageIndex", &TComboExItem::OverlayImageIndex,
                    &TComboExItem::SetOverlayImageIndex)
          .Property("Indent", &TComboExItem::Indent, &TComboExItem::SetIndent)
          .Build();
  return info;
}

// The place is looked up each time rather than stored, so it stays right after inserts, deletes
// and sorting. It is -1 once the item has left the list.
int TComboExItem::Index() const {
  return owner_->WithItems([&](const auto& items) { return TComboBoxEx::indexIn(items, this); });
}

// The caption is the list entry's own text, not a copy held here; an item no longer in the list
// gives an empty one.
std::string TComboExItem::Caption() const {
  return owner_->WithItems([&](const auto& items) {
    int i = TComboBoxEx::indexIn(items, this);
    return i < 0 ? std::string() : items[static_cast<size_t>(i)].text;
  });
}

void TComboExItem::SetCaption(const std::string& caption) {
  int index = Index();
  if (index < 0 || owner_->Items()->Get(index) == caption) return;
  owner_->Items()->Put(index, caption);
  if (owner_->Sorted()) {
    // The item moves to its new place.
    owner_->SetSorted(false);
    owner_->SetSorted(true);
  }
}

int TComboExItem::ImageIndex() const {
  // Read inside WithItems because the setters write there too, so these fields go through the same
  // access as the list itself.
  return owner_->WithItems([&](const auto&) { return imageIndex_; });
}
int TComboExItem::SelectedImageIndex() const {
  return owner_->WithItems([&](const auto&) { return selectedImageIndex_; });
}
int TComboExItem::OverlayImageIndex() const {
  return owner_->WithItems([&](const auto&) { return overlayImageIndex_; });
}
int TComboExItem::Indent() const {
  return owner_->WithItems([&](const auto&) { return indent_; });
}

void TComboExItem::SetImageIndex(int index) {
  owner_->WithItems([&](const auto&) { imageIndex_ = index; });
  // Called after WithItems has returned, so the change is reported once the access to the list is
  // over.
  owner_->itemChanged();
}
void TComboExItem::SetSelectedImageIndex(int index) {
  owner_->WithItems([&](const auto&) { selectedImageIndex_ = index; });
  owner_->itemChanged();
}
void TComboExItem::SetOverlayImageIndex(int index) {
  owner_->WithItems([&](const auto&) { overlayImageIndex_ = index; });
  owner_->itemChanged();
}
void TComboExItem::SetIndent(int indent) {
  owner_->WithItems([&](const auto&) { indent_ = indent; });
  owner_->itemChanged();
}

TObject* TComboExItem::Data() const {
  int index = Index();
  // The data is the object stored with the list entry, so setting it through the string list or
  // here has the same effect.
  return index < 0 ? nullptr : owner_->Items()->GetObject(index);
}

void TComboExItem::SetData(TObject* data) {
  int index = Index();
  if (index >= 0) owner_->Items()->PutObject(index, data);
}

// ---- TComboExItems ----------------------------------------------------------------

const TClassInfo& TComboExItems::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TComboExItems>("TComboExItems", &TPersistent::StaticClass())
          .Property("SortType", &TComboExItems::SortType, &TComboExItems::SetSortType)
          .Build();
  return info;
}

int TComboExItems::Count() const {
  return owner_.ItemCount();
}

TComboExItem* TComboExItems::Items(int index) const {
  return owner_.WithItems([&](const auto& items) {
    if (index < 0 || index >= static_cast<int>(items.size()))
      throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    // The cast relies on PrepareItem having put a TComboExItem into the entry. The pointer does
    // not own the item.
    return static_cast<TComboExItem*>(items[static_cast<size_t>(index)].extra.get());
  });
}

TComboExItem* TComboExItems::Add() {
  return Items(owner_.Items()->Add(""));
}

TComboExItem* TComboExItems::AddItem(const std::string& caption, int imageIndex,
                                     int selectedImageIndex, int overlayImageIndex, int indent,
                                     TObject* data) {
  TComboExItem* item = Items(owner_.Items()->AddObject(caption, data));
  // All four fields are set in one step and reported once, instead of once for each setter.
  owner_.WithItems([&](const auto&) {
    item->imageIndex_ = imageIndex;
    item->selectedImageIndex_ = selectedImageIndex;
    item->overlayImageIndex_ = overlayImageIndex;
    item->indent_ = indent;
  });
  owner_.itemChanged();
  return item;
}

TComboExItem* TComboExItems::Insert(int index) {
  owner_.Items()->Insert(index, "");
  return Items(index);
}

void TComboExItems::Delete(int index) {
  owner_.Items()->Delete(index);
}

void TComboExItems::Clear() {
  owner_.Items()->Clear();
}

TListItemsSortType TComboExItems::SortType() const {
  return owner_.WithItems([&](const auto&) { return owner_.sortType_; });
}

void TComboExItems::SetSortType(TListItemsSortType sortType) {
  // Keeps the exact type, since SetSorted knows only on and off: stData turns sorting off but is
  // still what SortType returns.
  owner_.WithItems([&](const auto&) { owner_.sortType_ = sortType; });
  // Items carry no data of their own to sort by: stData keeps the order.
  owner_.SetSorted(sortType == TListItemsSortType::stText ||
                   sortType == TListItemsSortType::stBoth);
}

// ---- TComboBoxEx ------------------------------------------------------------------

const TClassInfo& TComboBoxEx::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TComboBoxEx>("TComboBoxEx", &TCustomComboBox::StaticClass())
          .Property("Style", &TComboBoxEx::Style, &TComboBoxEx::SetStyle)
          .Property("ItemsEx", &TComboBoxEx::ItemsEx)
          .Property("Images", &TComboBoxEx::Images, &TComboBoxEx::SetImages)
          .Build();
  return info;
}

TComboBoxEx::TComboBoxEx(TComponent* owner)
    : TCustomComboBox(owner), itemsEx_(std::make_unique<TComboExItems>(*this)) {
  // A change inside the image list refreshes the rows' icons, just as assigning another list does.
  imagesLink_.OnChange = [this](TObject*) { Changed(kItemsAspect); };
}

TComboBoxEx::~TComboBoxEx() {
  // The image list can outlive the combo and must not keep a pointer to imagesLink_, which goes
  // with it.
  if (TCustomImageList* images = Images()) images->UnRegisterChanges(&imagesLink_);
}

TComboBoxExStyle TComboBoxEx::Style() const {
  switch (TCustomComboBox::Style()) {
    case TComboBoxStyle::csSimple:
      return TComboBoxExStyle::csExSimple;
    case TComboBoxStyle::csDropDown:
      return TComboBoxExStyle::csExDropDown;
    // Every style other than the two with an edit part reads as a drop-down list.
    default:
      return TComboBoxExStyle::csExDropDownList;
  }
}

void TComboBoxEx::SetStyle(TComboBoxExStyle style) {
  switch (style) {
    case TComboBoxExStyle::csExSimple:
      TCustomComboBox::SetStyle(TComboBoxStyle::csSimple);
      break;
    case TComboBoxExStyle::csExDropDown:
      TCustomComboBox::SetStyle(TComboBoxStyle::csDropDown);
      break;
    case TComboBoxExStyle::csExDropDownList:
      TCustomComboBox::SetStyle(TComboBoxStyle::csDropDownList);
      break;
  }
}

TCustomImageList* TComboBoxEx::Images() const {
  return Get(images_);
}

void TComboBoxEx::SetImages(TCustomImageList* images) {
  TCustomImageList* old = Images();
  if (old == images) return;
  ReplaceImages(this, old, images, imagesLink_, [&] { Put(images_, images); });
  Changed(kItemsAspect);
}

void TComboBoxEx::Notification(TComponent* component, TOperation operation) {
  TCustomComboBox::Notification(component, operation);
  // Once the image list is removed the pointer is cleared, so neither ItemImage nor the destructor
  // reaches for it again.
  if (operation == TOperation::opRemove && component && component == Images()) {
    Put(images_, static_cast<TCustomImageList*>(nullptr));
    Changed(kItemsAspect);
  }
}

void TComboBoxEx::PrepareItem(Item& item) {
  // Shared ownership ties the object to the list entry and its copies: it lives until the last of
  // them is gone.
  item.extra = std::make_shared<TComboExItem>(this);
}

// Compares addresses, not captions, so entries with the same text are told apart.
int TComboBoxEx::indexIn(const std::vector<Item>& items, const TComboExItem* item) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].extra.get() == item) return static_cast<int>(i);
  return -1;
}

void TComboBoxEx::itemChanged() {
  Changed(kItemsAspect);
}

QImage TComboBoxEx::ItemImage(int index) const {
  TCustomImageList* images = Images();
  if (!images) return QImage();
  int image = WithItems([&](const std::vector<Item>& items) {
    if (index < 0 || index >= static_cast<int>(items.size())) return -1;
    auto* item = static_cast<TComboExItem*>(items[static_cast<size_t>(index)].extra.get());
    return item ? item->imageIndex_ : -1;
  });
  // The picture is fetched after WithItems has returned, so the image list is not called while the
  // items are being accessed.
  return images->GetImage(image);
}

int TComboBoxEx::ItemImageWidth() const {
  TCustomImageList* images = Images();
  // Zero without an image list, which makes UpdateView skip the icons.
  return images ? images->Width() : 0;
}

}  // namespace vcl
