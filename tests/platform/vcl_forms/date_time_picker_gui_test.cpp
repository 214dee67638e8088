// The date-time picker on the offscreen platform: its calendar opens and
// closes with the notifications, a day picked there keeps the time of day,
// and the kinds without a calendar open none.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <string>
#include <vector>

#include "platform/runtime/date_time.h"
#include "platform/vcl/application.h"
#include "platform/vcl/date_time_picker.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/testing/gui_test.h"

namespace {

using namespace vcl;

// Drives one picker on a shown form, through its Qt calendar and through keys, and compares the
// resulting date and time as text. SetUp gives the picker 13/12/2026 10:15 and then hooks its
// three events to append a word each to log, so a test can check which notifications came and in
// what order. Setting the start value comes before the hooks, so it leaves no entry in log.
class DateTimePicker : public vcl_testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    form = new TForm(Application);
    form->SetBounds(60, 60, 320, 260);
    picker = new TDateTimePicker(form);
    picker->SetParent(form);
    picker->SetBounds(10, 10, 140, 22);
    picker->SetDateTime(rtl::EncodeDate(2026, 12, 13) + rtl::EncodeTime(10, 15, 0, 0));
    picker->OnChange = [this](TObject*) { log.push_back("change"); };
    picker->OnDropDown = [this](TObject*) { log.push_back("dropdown"); };
    picker->OnCloseUp = [this](TObject*) { log.push_back("closeup"); };
    form->Show();
    picker->SetFocus();
    ProcessMessages();
  }
  void TearDown() override {
    form->Free();
    GuiTest::TearDown();
  }
  // The calendar is a plain Qt widget, not a control, so its keys go straight to it as Qt events.
  // sendEvent returns only after the widget has handled the event.
  static void key(QWidget* to, int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(to, &release);
  }

  TForm* form = nullptr;
  TDateTimePicker* picker = nullptr;
  std::vector<std::string> log;
};

TEST_F(DateTimePicker, CalendarPicksADayAndKeepsTheTime) {
  picker->DropDown();
  ProcessMessages();
  ASSERT_TRUE(picker->DroppedDown());
  EXPECT_EQ(log, std::vector<std::string>{"dropdown"});
  auto* calendar = picker->View()->findChild<QCalendarWidget*>();
  ASSERT_NE(calendar, nullptr);
  QWidget* popup = calendar->window();
  ASSERT_TRUE(popup->isVisible());

  // The form with its calendar open, as the user sees them.
  QPixmap shot = form->View()->grab();
  {
    // The popup is a window of its own and is missing from the form's grab, so it is painted in at
    // its global position mapped to the form. The block ends the painter before shot is used.
    QPainter p(&shot);
    p.drawPixmap(form->View()->mapFromGlobal(popup->pos()), popup->grab());
  }
  QLabel label;
  label.setPixmap(shot);
  label.resize(shot.size());
  RenderToPng(label, "date_time_picker_calendar");

  QWidget* keys = calendar->focusWidget() ? calendar->focusWidget() : calendar;
  // Right moves the selection from the 13th to the 14th, Return takes it and closes the calendar.
  key(keys, Qt::Key_Right);
  key(keys, Qt::Key_Return);
  ProcessMessages();
  EXPECT_FALSE(picker->DroppedDown());
  EXPECT_EQ(rtl::DateTimeToStr(picker->DateTime()), "14/12/2026 10:15:00");
  EXPECT_EQ(log, (std::vector<std::string>{"dropdown", "change", "closeup"}));
}

TEST_F(DateTimePicker, KindsWithoutACalendarOpenNone) {
  struct Case {
    TDateTimeKind kind;
    TDTDateMode mode;
  };
  // Either setting is enough to rule the calendar out: the time kind even in combo box mode, the
  // up-down mode even for dates.
  for (const Case& c : {Case{TDateTimeKind::dtkTime, TDTDateMode::dmComboBox},
                        Case{TDateTimeKind::dtkDate, TDTDateMode::dmUpDown}}) {
    picker->SetKind(c.kind);
    picker->SetDateMode(c.mode);
    ProcessMessages();
    picker->DropDown();
    ProcessMessages();
    EXPECT_FALSE(picker->DroppedDown());
  }
  // Changing the kind and the mode must not raise OnChange either.
  EXPECT_TRUE(log.empty());
  // The time kind steps the hour and keeps the date.
  picker->SetKind(TDateTimeKind::dtkTime);
  ProcessMessages();
  // The hour goes from 10 to 11 while the minutes and the 13th stay.
  PressKey(*picker, VK_UP);
  EXPECT_EQ(rtl::DateTimeToStr(picker->DateTime()), "13/12/2026 11:15:00");
  picker->SetTime(rtl::EncodeTime(8, 0, 0, 0));
  EXPECT_EQ(rtl::DateTimeToStr(picker->DateTime()), "13/12/2026 08:00:00");
}

}  // namespace
