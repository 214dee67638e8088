/*
 * Paints the product picture at the control's top left corner, requested at the control's current
 * size.
 */
#include "engine/product_picture.h"

#include <QPainter>

#include "engine/engine_images.h"

namespace engine {

TProductPicture::TProductPicture(vcl::TComponent* owner) : vcl::TCustomControl(owner) {}

void TProductPicture::PaintView(QPainter& painter) {
  painter.drawImage(0, 0, productPicture(Width(), Height()));
}

}  // namespace engine
