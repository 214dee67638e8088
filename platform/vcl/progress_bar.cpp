/*
 * Keeps a range and a position and shows them in a QProgressBar without text. The setters change
 * the values under the state lock, release it, then call Changed, and UpdateView carries the
 * values to the widget. Min <= Position <= Max holds after each setter.
 */
#include "platform/vcl/progress_bar.h"

#include <QProgressBar>
#include <algorithm>

#include "platform/vcl/view.h"

namespace vcl {

const TClassInfo& TProgressBar::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TProgressBar>("TProgressBar", &TWinControl::StaticClass())
          .Property("Min", &TProgressBar::Min, &TProgressBar::SetMin)
          .Property("Max", &TProgressBar::Max, &TProgressBar::SetMax)
          .Property("Position", &TProgressBar::Position, &TProgressBar::SetPosition)
          .Property("Step", &TProgressBar::Step, &TProgressBar::SetStep)
          .Build();
  return info;
}

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 150, 16);
}

int TProgressBar::Min() const {
  return Get(min_);
}
void TProgressBar::SetMin(int min) {
  {
    std::lock_guard lock(StateMutex());
    if (min_ == min) return;
    min_ = min;
    // The new bound wins and pushes the others along: with 0 to 100 at 50, SetMin(120) makes all
    // three 120. Max has to move before the clamp, as std::clamp needs its low bound not to exceed
    // the high one.
    max_ = std::max(max_, min_);
    position_ = std::clamp(position_, min_, max_);
  }
  Changed(aspect::State);
}
int TProgressBar::Max() const {
  return Get(max_);
}
void TProgressBar::SetMax(int max) {
  {
    std::lock_guard lock(StateMutex());
    if (max_ == max) return;
    max_ = max;
    min_ = std::min(min_, max_);
    position_ = std::clamp(position_, min_, max_);
  }
  Changed(aspect::State);
}
int TProgressBar::Position() const {
  return Get(position_);
}
void TProgressBar::SetPosition(int position) {
  {
    std::lock_guard lock(StateMutex());
    position = std::clamp(position, min_, max_);
    if (position_ == position) return;
    position_ = position;
  }
  Changed(aspect::State);
}
int TProgressBar::Step() const {
  return Get(step_);
}
void TProgressBar::SetStep(int step) {
  // The step is not drawn, so the view needs no update.
  Put(step_, step);
}
void TProgressBar::StepIt() {
  StepBy(Step());
}
void TProgressBar::StepBy(int delta) {
  // SetPosition limits the result: 95 plus 10 stops at 100. A negative delta moves back.
  SetPosition(Position() + delta);
}

QWidget* TProgressBar::CreateView(QWidget* parent) {
  auto* bar = new TView<QProgressBar>(this, parent);
  bar->setTextVisible(false);
  return bar;
}

void TProgressBar::UpdateView(uint32_t aspects) {
  TWinControl::UpdateView(aspects);
  auto* bar = static_cast<QProgressBar*>(View());
  if (aspects & aspect::State) {
    // The range goes first, because QProgressBar ignores a value outside its current range.
    bar->setRange(Min(), Max());
    bar->setValue(Position());
  }
}

}  // namespace vcl
