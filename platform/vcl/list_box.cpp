#include "platform/vcl/list_box.h"

#include <QListWidget>
#include <QPalette>
#include <algorithm>

#include "platform/messages/exception_hook.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

Qt::CheckState qtCheck(TCheckBoxState state) {
  switch (state) {
    case TCheckBoxState::cbChecked:
      return Qt::Checked;
    case TCheckBoxState::cbGrayed:
      return Qt::PartiallyChecked;
    default:
      return Qt::Unchecked;
  }
}

}  // namespace

// ---- TCustomListBox -----------------------------------------------------------

const TClassInfo& TCustomListBox::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCustomListBox>("TCustomListBox", &TCustomListControl::StaticClass()).Build();
  return info;
}

const TClassInfo& TListBox::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TListBox>("TListBox", &TCustomListBox::StaticClass()).Build();
  return info;
}

TCustomListBox::TCustomListBox(TComponent* owner) : TCustomListControl(owner) {
  SetBounds(0, 0, 121, 97);
}

void TCustomListBox::UserSelected() {
  Click();
}

int TCustomListBox::PageLines() const {
  int line = TextExtent(Font()->Snapshot(), "Wg").Y + 1;
  return std::max(1, Height() / std::max(line, 1) - 1);
}

QWidget* TCustomListBox::CreateView(QWidget* parent) {
  auto* list = new TView<QListWidget>(this, parent);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setUniformItemSizes(true);
  // The choice is the selected line, taken when the selection changes: a
  // mouse press makes the line current before it selects it, and a list
  // that gets the focus makes its first line current without selecting it
  // (no choice of the user), so the current row alone says nothing.
  QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list] {
    auto* self = dynamic_cast<TCustomListBox*>(list->Owner());
    const QList<QListWidgetItem*> lines = list->selectedItems();
    if (self && lines.size() == 1) {
      int row = list->row(lines.front());
      msg::guarded("list box selection", [&] { self->ViewSelect(row); });
    }
  });
  return list;
}

void TCustomListBox::ApplyColors(QPalette& palette) const {
  TCustomListControl::ApplyColors(palette);
  palette.setColor(QPalette::Base, ToQColor(Color()));
}

void TCustomListBox::UpdateView(uint32_t aspects) {
  TCustomListControl::UpdateView(aspects);
  auto* list = static_cast<QListWidget*>(View());
  if (aspects & kItemsAspect) {
    if (Checkable()) {
      std::vector<Item> items = ItemsSnapshot();
      int count = static_cast<int>(items.size());
      while (list->count() > count) delete list->takeItem(list->count() - 1);
      for (int i = 0; i < count; ++i) {
        const QString text = ToQString(items[static_cast<size_t>(i)].text);
        if (i >= list->count())
          list->addItem(text);
        else if (list->item(i)->text() != text)
          list->item(i)->setText(text);
        QListWidgetItem* row = list->item(i);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        Qt::CheckState state = qtCheck(items[static_cast<size_t>(i)].state);
        if (!row->data(Qt::CheckStateRole).isValid() || row->checkState() != state)
          row->setCheckState(state);
      }
    } else {
      // Only the lines from the first one changed are redone: appending a
      // line (a command's output) costs that line, not the whole list.
      size_t from = 0;
      std::vector<Item> changed = ItemsChangedSince(static_cast<size_t>(list->count()), from);
      while (list->count() > static_cast<int>(from)) delete list->takeItem(list->count() - 1);
      for (const Item& item : changed) list->addItem(ToQString(item.text));
    }
  }
  if (aspects & (aspect::State | kItemsAspect)) {
    int index = ItemIndex();
    if (index < 0 || index >= list->count()) {
      list->setCurrentRow(-1);
      list->clearSelection();
    } else if (list->currentRow() != index) {
      list->setCurrentRow(index);
    }
  }
}

// ---- TCheckListBox ------------------------------------------------------------

const TClassInfo& TCheckListBox::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCheckListBox>("TCheckListBox", &TCustomListBox::StaticClass())
          .Property("AllowGrayed", &TCheckListBox::AllowGrayed, &TCheckListBox::SetAllowGrayed)
          .Build();
  return info;
}

bool TCheckListBox::Checked(int index) const {
  return State(index) == TCheckBoxState::cbChecked;
}

void TCheckListBox::SetChecked(int index, bool checked) {
  SetState(index, checked ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
}

TCheckBoxState TCheckListBox::State(int index) const {
  return WithItems([&](const std::vector<Item>& items) {
    if (index < 0 || index >= static_cast<int>(items.size()))
      throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    return items[static_cast<size_t>(index)].state;
  });
}

void TCheckListBox::SetState(int index, TCheckBoxState state) {
  bool changed = WithItems([&](std::vector<Item>& items) {
    if (index < 0 || index >= static_cast<int>(items.size()))
      throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    TCheckBoxState& s = items[static_cast<size_t>(index)].state;
    if (s == state) return false;
    s = state;
    return true;
  });
  if (changed) Changed(kItemsAspect);
}

bool TCheckListBox::AllowGrayed() const {
  return Get(allowGrayed_);
}

void TCheckListBox::SetAllowGrayed(bool allow) {
  Put(allowGrayed_, allow);
}

void TCheckListBox::ViewToggle(int index) {
  if (index < 0 || index >= ItemCount()) return;
  // The line ticked is the user's line, as a click on it makes it: the
  // keys go on from there (the space bar ticks the line the list marks as
  // current, which a list that has just got the focus has not chosen).
  if (index != ItemIndex()) ViewSelect(index);
  TCheckBoxState next = TCheckBoxState::cbUnchecked;
  switch (State(index)) {
    case TCheckBoxState::cbUnchecked:
      next = TCheckBoxState::cbChecked;
      break;
    case TCheckBoxState::cbChecked:
      next = AllowGrayed() ? TCheckBoxState::cbGrayed : TCheckBoxState::cbUnchecked;
      break;
    case TCheckBoxState::cbGrayed:
      next = TCheckBoxState::cbUnchecked;
      break;
  }
  SetState(index, next);
  // The widget toggled itself its own way; it shows the state chosen here.
  Changed(kItemsAspect);
  RaiseEvent(OnClickCheck);
}

void TCheckListBox::DefaultKeyPress(char ch) {
  if (ch == ' ') ViewToggle(ItemIndex());
}

QWidget* TCheckListBox::CreateView(QWidget* parent) {
  auto* list = static_cast<QListWidget*>(TCustomListBox::CreateView(parent));
  QObject::connect(list, &QListWidget::itemChanged, list, [list](QListWidgetItem* row) {
    auto* self = dynamic_cast<TCheckListBox*>(dynamic_cast<ViewLink*>(list)->Owner());
    if (!self) return;
    int index = list->row(row);
    if (index < 0 || index >= self->ItemCount()) return;
    if (row->checkState() == qtCheck(self->State(index))) return;
    msg::guarded("check list click", [&] { self->ViewToggle(index); });
  });
  return list;
}

}  // namespace vcl
