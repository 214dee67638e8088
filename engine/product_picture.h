#pragma once
// The product picture as a control, for the splash and About windows.

#include "platform/vcl/win_control.h"

namespace engine {

class TProductPicture : public vcl::TCustomControl {
 public:
  explicit TProductPicture(vcl::TComponent* owner);

 protected:
  void PaintView(QPainter& painter) override;
};

}  // namespace engine
