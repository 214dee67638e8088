/*
 * Draws a fixed set of small pictures in code and appends them to an image list, where a picture's
 * position is the index that rows refer to. AddInventoryImages makes one transparent image per
 * index, scales a painter to it and passes that painter to the drawing helper for the index. The
 * helpers share no state and may leave pen and brush changed, since each picture gets a painter of
 * its own.
 */
#include "console/inventory_images.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace console {

namespace {

// Side of the square the helpers draw in. As a qreal it makes the scale a fractional division: a
// list 20 wide gives 20 / 16 = 1.25, where integers would give 1.
constexpr qreal kInventoryUnits = 16;

// A cog for services, with a badge of the state colour.
void servicePicture(QPainter& p, const QColor& badge) {
  p.setPen(QPen(QColor(60, 64, 76), 0.8));
  p.setBrush(QColor(170, 176, 190));
  p.drawEllipse(QPointF(7, 7), 5.5, 5.5);
  p.setBrush(QColor(250, 250, 250));
  p.drawEllipse(QPointF(7, 7), 2, 2);
  // Drawn last so that it lies over the cog: the badge covers 8 to 15 on both axes, the cog 1.5 to
  // 12.5.
  p.setBrush(badge);
  p.drawEllipse(QPointF(11.5, 11.5), 3.5, 3.5);
}

void processPicture(QPainter& p) {
  p.setPen(QPen(QColor(40, 60, 110), 0.8));
  p.setBrush(QColor(250, 250, 250));
  p.drawRect(QRectF(1.5, 2.5, 13, 11));
  p.setBrush(QColor(60, 110, 200));
  p.drawRect(QRectF(1.5, 2.5, 13, 3));
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.drawLine(QPointF(4, 8.5), QPointF(10, 8.5));
  p.drawLine(QPointF(4, 11), QPointF(8, 11));
}

void error(QPainter& p) {
  p.setPen(QPen(QColor(120, 0, 0), 0.8));
  p.setBrush(QColor(210, 30, 30));
  p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
  p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
  p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
}

void informationPicture(QPainter& p) {
  p.setPen(QPen(QColor(20, 50, 120), 0.8));
  p.setBrush(QColor(60, 110, 210));
  p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
  // The round cap turns the single point below into a dot two units across, the top of the "i".
  p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawPoint(QPointF(8, 4.8));
  p.drawLine(QPointF(8, 7.5), QPointF(8, 11.5));
}

void warning(QPainter& p) {
  QPainterPath triangle;
  triangle.moveTo(8, 1.5);
  triangle.lineTo(14.8, 14);
  triangle.lineTo(1.2, 14);
  triangle.closeSubpath();
  p.setPen(QPen(QColor(120, 90, 0), 0.8));
  p.setBrush(QColor(245, 200, 40));
  p.drawPath(triangle);
  p.setPen(QPen(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(8, 6), QPointF(8, 9.5));
  p.drawPoint(QPointF(8, 12));
}

void successAudit(QPainter& p) {
  // A key.
  p.setPen(QPen(QColor(110, 80, 0), 0.8));
  p.setBrush(QColor(230, 180, 40));
  p.drawEllipse(QPointF(5, 8), 3.5, 3.5);
  // Starts at 8, just inside the ring's right edge at 8.5, so that the two parts join.
  p.drawRect(QRectF(8, 7, 7, 2));
  p.drawRect(QRectF(12, 9, 1.5, 2.5));
  p.setBrush(QColor(250, 250, 250));
  p.drawEllipse(QPointF(4.5, 8), 1.2, 1.2);
}

}  // namespace

void AddInventoryImages(vcl::TImageList& list) {
  // Blank images are added as well, because the position comes from the order of adding: skipping
  // 0 to 3 would move the first service picture from 4 to 0.
  for (int index = 0; index < kInventoryImageCount; ++index) {
    QImage image(list.Width(), list.Height(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without the fill they would show around the shapes
    // and in the blank images.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(image.width() / kInventoryUnits, image.height() / kInventoryUnits);
    switch (index) {
      case 4:
        servicePicture(p, QColor(40, 170, 60));
        break;
      case 5:
        servicePicture(p, QColor(210, 30, 30));
        break;
      case 6:
        servicePicture(p, QColor(240, 190, 30));
        break;
      case 7:
        processPicture(p);
        break;
      case 8:
        error(p);
        break;
      case 9:
        informationPicture(p);
        break;
      case 10:
        warning(p);
        break;
      case 11:
        successAudit(p);
        break;
      default:  // 0 to 3 are not used by these lists
        break;
    }
    // Painting ends before the image is handed on, so the list is not given one with a painter
    // still active on it.
    p.end();
    list.Add(image);
  }
}

}  // namespace console
