#pragma once
// TProgressBar: a bar filled from Min to Position out of Max.

#include "platform/vcl/win_control.h"

namespace vcl {

class TProgressBar : public TWinControl {
  VCL_CLASS(TProgressBar)
 public:
  explicit TProgressBar(TComponent* owner);

  int Min() const;
  void SetMin(int min);
  int Max() const;
  void SetMax(int max);
  // Kept between Min and Max.
  int Position() const;
  void SetPosition(int position);
  // What StepIt adds.
  int Step() const;
  void SetStep(int step);
  void StepIt();
  void StepBy(int delta);

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int step_ = 10;
};

}  // namespace vcl
