/*
 * Shows a date or a time in one QDateTimeEdit while value_ holds both parts as a single TDateTime.
 * Changes made by the program pass through Put and Changed to UpdateView, which writes format and
 * value to the widget with its signals blocked. The user's edits come back through dateTimeChanged
 * to ViewChanged, which joins the part on show with the stored other part before OnChange is
 * raised. The open state follows the calendar popup's own Show and Hide events, so DropDown and
 * CloseUp only show or hide the popup.
 */
#include "platform/vcl/date_time_picker.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <cmath>

#include "platform/messages/exception_hook.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

QDateTime toQt(rtl::TDateTime value) {
  int y, m, d, h, n, s, z;
  rtl::DecodeDate(value, y, m, d);
  rtl::DecodeTime(value, h, n, s, z);
  // QDate has no year 0, so a value that decodes to it is shown as TDateTime's day zero at
  // midnight.
  if (y == 0) return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
  return QDateTime(QDate(y, m, d), QTime(h, n, s, z));
}

rtl::TDateTime fromQt(const QDateTime& value) {
  const QDate d = value.date();
  const QTime t = value.time();
  rtl::TDateTime date = rtl::EncodeDate(d.year(), d.month(), d.day());
  rtl::TDateTime time = rtl::EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
  // Before day zero the time counts away from zero: day -2 at 06:00 is -2 - 0.25 = -2.25, not
  // -1.75.
  return date < 0 ? date - time : date + time;
}

// The short date format in the widget's letters.
QString dateFormat() {
  QString out;
  // The month must become a capital M, since a small m means minutes to Qt. With '.' as
  // DateSeparator, "dd/mm/yyyy" gives "dd.MM.yyyy".
  for (char c : rtl::FormatSettings.ShortDateFormat) {
    switch (c) {
      case 'm':
      case 'M':
        out += 'M';
        break;
      case 'd':
      case 'D':
        out += 'd';
        break;
      case 'y':
      case 'Y':
        out += 'y';
        break;
      case '/':
        out += QChar(rtl::FormatSettings.DateSeparator);
        break;
      default:
        out += QChar(c);
    }
  }
  return out;
}

QString timeFormat() {
  const QChar sep(rtl::FormatSettings.TimeSeparator);
  return QString("HH") + sep + "mm" + sep + "ss";
}

double datePart(rtl::TDateTime v) { return std::trunc(v); }
double timePart(rtl::TDateTime v) { return std::fabs(v - std::trunc(v)); }
rtl::TDateTime combine(double date, double time) { return date < 0 ? date - time : date + time; }

// Tells the picker when its calendar opens and closes.
class PopupWatch : public QObject {
 public:
  PopupWatch(QObject* parent, ViewLink* link) : QObject(parent), link_(link) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show || e->type() == QEvent::Hide) {
      if (auto* self = dynamic_cast<TDateTimePicker*>(link_->Owner())) {
        const bool shown = e->type() == QEvent::Show;
        msg::guarded("date picker calendar", [self, shown] { self->ViewDroppedDown(shown); });
      }
    }
    // The base class returns false, so the popup still gets the event it is being watched for.
    return QObject::eventFilter(watched, e);
  }

 private:
  ViewLink* link_;
};

}  // namespace

const TClassInfo& TDateTimePicker::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TDateTimePicker>("TDateTimePicker", &TWinControl::StaticClass())
          .Property("Kind", &TDateTimePicker::Kind, &TDateTimePicker::SetKind)
          .Property("DateMode", &TDateTimePicker::DateMode, &TDateTimePicker::SetDateMode)
          .Build();
  return info;
}

TDateTimePicker::TDateTimePicker(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 186, 21);
  SetTabStop(true);
  value_ = rtl::Now();
}

TDateTimeKind TDateTimePicker::Kind() const { return Get(kind_); }
void TDateTimePicker::SetKind(TDateTimeKind kind) {
  if (Put(kind_, kind)) Changed(aspect::State);
}
TDTDateMode TDateTimePicker::DateMode() const { return Get(dateMode_); }
void TDateTimePicker::SetDateMode(TDTDateMode mode) {
  if (Put(dateMode_, mode)) Changed(aspect::State);
}

rtl::TDateTime TDateTimePicker::DateTime() const { return Get(value_); }
void TDateTimePicker::SetDateTime(rtl::TDateTime value) {
  if (Put(value_, value)) Changed(aspect::Text);
}
rtl::TDateTime TDateTimePicker::Date() const { return datePart(DateTime()); }
void TDateTimePicker::SetDate(rtl::TDateTime date) {
  // The time of day in the argument is dropped: with 45000.75 stored, SetDate(45010.5) stores
  // 45010.75.
  SetDateTime(combine(datePart(date), timePart(DateTime())));
}
rtl::TDateTime TDateTimePicker::Time() const { return timePart(DateTime()); }
void TDateTimePicker::SetTime(rtl::TDateTime time) {
  SetDateTime(combine(datePart(DateTime()), timePart(time)));
}

bool TDateTimePicker::DroppedDown() const { return Get(droppedDown_); }

void TDateTimePicker::ViewChanged(rtl::TDateTime shown) {
  // The widget shows one part; the other stays as it was.
  rtl::TDateTime value = Kind() == TDateTimeKind::dtkDate
                             ? combine(datePart(shown), timePart(DateTime()))
                             : combine(datePart(DateTime()), timePart(shown));
  // Changed is not called, as the widget already shows this value. An equal value raises no
  // OnChange.
  if (!Put(value_, value)) return;
  RaiseEvent(OnChange);
}

void TDateTimePicker::ViewDroppedDown(bool dropped) {
  // A repeated report of the same state stops here, so OnDropDown and OnCloseUp alternate.
  if (!Put(droppedDown_, dropped)) return;
  RaiseEvent(dropped ? OnDropDown : OnCloseUp);
}

void TDateTimePicker::DropDown() {
  auto* edit = dynamic_cast<QDateTimeEdit*>(View());
  // The popup is off for the time kind and for dmUpDown, so there the call does nothing.
  if (!edit || !edit->calendarPopup() || DroppedDown()) return;
  QCalendarWidget* calendar = edit->calendarWidget();
  calendar->setSelectedDate(edit->date());
  QWidget* popup = calendar->window();
  popup->move(edit->mapToGlobal(QPoint(0, edit->height())));
  // The Show event this causes reaches PopupWatch, which sets droppedDown_ and raises OnDropDown.
  popup->show();
}

void TDateTimePicker::CloseUp() {
  auto* edit = dynamic_cast<QDateTimeEdit*>(View());
  if (!edit || !edit->calendarPopup()) return;
  edit->calendarWidget()->window()->hide();
}

QWidget* TDateTimePicker::CreateView(QWidget* parent) {
  auto* edit = new TView<QDateTimeEdit>(this, parent);
  // The widget is also the connection's context, so the connection ends with it. The owner is
  // looked up at each signal and may be gone.
  QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [edit](const QDateTime& value) {
    if (auto* self = dynamic_cast<TDateTimePicker*>(edit->Owner()))
      msg::guarded("date picker change", [&] { self->ViewChanged(fromQt(value)); });
  });
  return edit;
}

void TDateTimePicker::UpdateView(uint32_t aspects) {
  TWinControl::UpdateView(aspects);
  auto* edit = static_cast<TView<QDateTimeEdit>*>(View());
  // Without the block, setDateTime would emit dateTimeChanged and a change by the program would
  // raise OnChange as if the user had made it.
  QSignalBlocker block(edit);
  if (aspects & aspect::State) {
    const bool date = Kind() == TDateTimeKind::dtkDate;
    const bool calendar = date && DateMode() == TDTDateMode::dmComboBox;
    edit->setDisplayFormat(date ? dateFormat() : timeFormat());
    edit->setCalendarPopup(calendar);
    // calendarWidget() gives null unless the popup is on and the format shows a date, so both are
    // set before it is asked for.
    if (calendar) {
      QWidget* popup = edit->calendarWidget()->window();
      // State updates recur; the mark on the popup keeps a second filter from being added to the
      // same one.
      if (!popup->property("vantorelWatched").toBool()) {
        popup->setProperty("vantorelWatched", true);
        popup->installEventFilter(new PopupWatch(edit, edit));
      }
    }
  }
  if (aspects & (aspect::Text | aspect::State)) edit->setDateTime(toQt(DateTime()));
}

}  // namespace vcl
