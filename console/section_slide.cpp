/*
 * Slides a panel open or shut in small timer steps. Toggle picks the direction from the current
 * height and starts the timer, and step moves the body until it reaches the end height, then stops
 * the timer and swaps the buttons.
 */
#include "console/section_slide.h"

#include <algorithm>

namespace console {

TSectionSlide::TSectionSlide(vcl::TComponent* owner, vcl::TPanel& body, int openHeight,
                             int closeMin, int closeMax, vcl::TSpeedButton& whileOpen,
                             vcl::TSpeedButton& whileClosed)
    : timer_(new vcl::TTimer(owner)),
      body_(body),
      openHeight_(openHeight),
      closeMin_(closeMin),
      closeMax_(closeMax),
      whileOpen_(whileOpen),
      whileClosed_(whileClosed) {
  timer_->SetEnabled(false);
  timer_->SetInterval(kStepMs);
  timer_->OnTimer = [this](vcl::TObject*) { step(); };
}

TSectionSlide::~TSectionSlide() {
  // The timer goes with its owner, later than this.
  timer_->SetEnabled(false);
  timer_->OnTimer = nullptr;
}

void TSectionSlide::Toggle() {
  if (Sliding()) return;
  const int height = body_.Height();
  if (height >= closeMin_ && height <= closeMax_)
    closing_ = true;
  else if (height == 0)
    closing_ = false;
  else
    return;
  // Sliding() reads this same flag, so further toggles are ignored until step() clears it.
  timer_->SetEnabled(true);
}

void TSectionSlide::step() {
  const int height = body_.Height();
  // Clamped so that the end height is met exactly: from 95 a body closes through 85 down to 5,
  // then to 0, in ten steps.
  const int next = closing_ ? std::max(0, height - kStep) : std::min(openHeight_, height + kStep);
  body_.SetHeight(next);
  if (next != (closing_ ? 0 : openHeight_)) return;
  timer_->SetEnabled(false);
  whileOpen_.SetVisible(!closing_);
  whileClosed_.SetVisible(closing_);
}

}  // namespace console
