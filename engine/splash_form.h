#pragma once
// The splash window: the product picture and the version, shown while the
// program starts; it hides and frees itself eight seconds later.

#include "engine/product_picture.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/label.h"
#include "platform/vcl/timer.h"

namespace engine {

class TForm24 : public vcl::TForm {
 public:
  explicit TForm24(vcl::TComponent* owner);
  ~TForm24() override;

  TProductPicture* Image1;
  vcl::TLabel* Label1;
  vcl::TTimer* Timer1;

 private:
  void Timer1Timer();
};

extern TForm24* Form24;

}  // namespace engine
