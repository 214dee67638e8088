/*
 * Draws a row of buttons that move a table object's cursor or delete its current row. Events of
 * the data link, a new source and the end of loading lead to updateButtons, which works out on the
 * main thread which buttons make sense and stores them in enabled_; UpdateView copies that set and
 * the visible set onto the tool buttons. A click goes through BtnClick, which acts on the table
 * and then works out the buttons again.
 */
#include "platform/vcl/data/db_navigator.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "platform/messages/exception_hook.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"

namespace vcl {

namespace {

// The order here is the order on screen, and also the link between the two halves of the view:
// CreateView makes the buttons in it and UpdateView finds them again by index.
constexpr TNavigateBtn kButtons[] = {TNavigateBtn::nbFirst, TNavigateBtn::nbPrior,
                                     TNavigateBtn::nbNext, TNavigateBtn::nbLast,
                                     TNavigateBtn::nbDelete};

const char* glyph(TNavigateBtn button) {
  switch (button) {
    case TNavigateBtn::nbFirst:
      return "|\u25C0";
    case TNavigateBtn::nbPrior:
      return "\u25C0";
    case TNavigateBtn::nbNext:
      return "\u25B6";
    case TNavigateBtn::nbLast:
      return "\u25B6|";
    case TNavigateBtn::nbDelete:
      return "\u2212";
  }
  return "";
}

const char* hint(TNavigateBtn button) {
  switch (button) {
    case TNavigateBtn::nbFirst:
      return "First record";
    case TNavigateBtn::nbPrior:
      return "Prior record";
    case TNavigateBtn::nbNext:
      return "Next record";
    case TNavigateBtn::nbLast:
      return "Last record";
    case TNavigateBtn::nbDelete:
      return "Delete record";
  }
  return "";
}

}  // namespace

const TClassInfo& TDBNavigator::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TDBNavigator>("TDBNavigator", &TWinControl::StaticClass())
          .Property("DataSource", &TDBNavigator::DataSource, &TDBNavigator::SetDataSource)
          .Property("VisibleButtons", &TDBNavigator::VisibleButtons,
                    &TDBNavigator::SetVisibleButtons)
          .Property("ConfirmDelete", &TDBNavigator::ConfirmDelete, &TDBNavigator::SetConfirmDelete)
          .Build();
  return info;
}

TDBNavigator::TDBNavigator(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 240, 25);
  link_.OnEvent = [this](TDataLinkEvent) { updateButtons(); };
}

TDBNavigator::~TDBNavigator() {
  // The handler captures this, so it must go before the members do.
  link_.OnEvent = nullptr;
}

void TDBNavigator::SetDataSource(TDataSource* source) {
  link_.SetDataSource(source);
  // updateButtons asks the main thread's cursor, so it is run there whichever thread sets the
  // source.
  InvokeOnMainThread([this] { updateButtons(); });
}

TButtonSet TDBNavigator::VisibleButtons() const {
  return Get(visible_);
}
void TDBNavigator::SetVisibleButtons(TButtonSet buttons) {
  if (Put(visible_, buttons)) Changed(aspect::State);
}
bool TDBNavigator::ConfirmDelete() const {
  return Get(confirmDelete_);
}
// Nothing on screen depends on this setting, so no redraw is asked for; BtnClick reads it at the
// moment of a deletion.
void TDBNavigator::SetConfirmDelete(bool confirm) {
  Put(confirmDelete_, confirm);
}

bool TDBNavigator::ButtonEnabled(TNavigateBtn button) const {
  return Get(enabled_).Contains(button);
}

void TDBNavigator::Loaded() {
  TWinControl::Loaded();
  InvokeOnMainThread([this] { updateButtons(); });
}

// An inactive source leaves the set empty and so disables every button. On a table with rows where
// Bof is true and Eof false, the set is Next, Last and Delete; with no rows it is empty whatever
// Bof and Eof say.
void TDBNavigator::updateButtons() {
  TButtonSet enabled;
  if (link_.Active()) {
    db::TTable* dataSet = link_.DataSet();
    bool bof = dataSet->Bof(), eof = dataSet->Eof();
    bool empty = dataSet->IsEmpty();
    if (!empty && !bof) enabled.Include(TNavigateBtn::nbFirst).Include(TNavigateBtn::nbPrior);
    if (!empty && !eof) enabled.Include(TNavigateBtn::nbNext).Include(TNavigateBtn::nbLast);
    if (!empty) enabled.Include(TNavigateBtn::nbDelete);
  }
  if (Put(enabled_, enabled)) Changed(aspect::State);
}

void TDBNavigator::BtnClick(TNavigateBtn button) {
  if (!IsMainThread()) {
    InvokeOnMainThread([this, button] { BtnClick(button); });
    return;
  }
  // A hidden button does nothing even when code calls BtnClick for it. The enabled set is not
  // asked, so the table itself deals with a move past either end.
  if (!VisibleButtons().Contains(button) || !link_.Active()) return;
  db::TTable* dataSet = link_.DataSet();
  switch (button) {
    case TNavigateBtn::nbFirst:
      dataSet->First();
      break;
    case TNavigateBtn::nbPrior:
      dataSet->Prior();
      break;
    case TNavigateBtn::nbNext:
      dataSet->Next();
      break;
    case TNavigateBtn::nbLast:
      dataSet->Last();
      break;
    case TNavigateBtn::nbDelete:
      // Tested before the question, so the user is not asked about a row that does not exist.
      if (dataSet->IsEmpty()) break;
      if (ConfirmDelete() &&
          MessageDlg("Delete record?", TMsgDlgType::mtConfirmation, mbOKCancel) == mrCancel)
        break;
      dataSet->Delete();
      break;
  }
  // A move at either end raises no event of the table.
  updateButtons();
}

QWidget* TDBNavigator::CreateView(QWidget* parent) {
  auto* bar = new TView<QWidget>(this, parent);
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (TNavigateBtn button : kButtons) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromUtf8(hint(button)));
    b->setText(QString::fromUtf8(glyph(button)));
    b->setToolTip(QString::fromUtf8(hint(button)));
    // A click leaves the keyboard focus where it was, for example in the edit showing the current
    // row.
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(b);
    // With bar as the context object the connection ends when the bar is destroyed. The owner is
    // looked up at each click, and without one the click is dropped.
    QObject::connect(b, &QToolButton::clicked, bar, [bar, button] {
      auto* self = dynamic_cast<TDBNavigator*>(bar->Owner());
      if (!self) return;
      msg::guarded("navigator button", [&] { self->BtnClick(button); });
    });
  }
  return bar;
}

void TDBNavigator::UpdateView(uint32_t aspects) {
  TWinControl::UpdateView(aspects);
  if (!(aspects & aspect::State)) return;
  // Only direct children are taken, in the order they were created, so that button i is the one
  // for kButtons[i].
  auto buttons = View()->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
  TButtonSet visible = VisibleButtons();
  TButtonSet enabled = Get(enabled_);
  for (size_t i = 0; i < std::size(kButtons) && i < static_cast<size_t>(buttons.size()); ++i) {
    QToolButton* b = buttons[static_cast<qsizetype>(i)];
    b->setVisible(visible.Contains(kButtons[i]));
    b->setEnabled(enabled.Contains(kButtons[i]));
  }
}

}  // namespace vcl
