#pragma once
// TDateTimePicker: a date or a time in a field of its own.
//
// The date kind opens a month calendar under the field (dmComboBox) or steps
// the part under the caret with up and down arrows (dmUpDown); the time kind
// always steps. DateTime keeps both parts: picking a date keeps the time of
// day, setting a time keeps the date. OnChange follows the user's changes,
// OnDropDown and OnCloseUp the calendar opening and closing.

#include "platform/runtime/date_time.h"
#include "platform/vcl/win_control.h"

namespace vcl {

enum class TDateTimeKind { dtkDate, dtkTime };
VCL_ENUM(TDateTimeKind, "dtkDate", "dtkTime")

enum class TDTDateMode { dmComboBox, dmUpDown };
VCL_ENUM(TDTDateMode, "dmComboBox", "dmUpDown")

class TDateTimePicker : public TWinControl {
  VCL_CLASS(TDateTimePicker)
 public:
  explicit TDateTimePicker(TComponent* owner);

  TDateTimeKind Kind() const;
  void SetKind(TDateTimeKind kind);
  TDTDateMode DateMode() const;
  void SetDateMode(TDTDateMode mode);

  rtl::TDateTime DateTime() const;
  void SetDateTime(rtl::TDateTime value);
  // The date part (the time of day kept) and the time part (the date kept).
  rtl::TDateTime Date() const;
  void SetDate(rtl::TDateTime date);
  rtl::TDateTime Time() const;
  void SetTime(rtl::TDateTime time);

  // The calendar is open.
  bool DroppedDown() const;
  // Opens the calendar of a date picker in calendar mode (no widget: nothing).
  void DropDown();
  void CloseUp();

  TNotifyEvent OnChange;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

  // The widget reports the user's value (date and time as shown) and the
  // calendar opening or closing.
  void ViewChanged(rtl::TDateTime shown);
  void ViewDroppedDown(bool dropped);

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;

 private:
  TDateTimeKind kind_ = TDateTimeKind::dtkDate;
  TDTDateMode dateMode_ = TDTDateMode::dmComboBox;
  rtl::TDateTime value_ = 0;
  bool droppedDown_ = false;
};

}  // namespace vcl
