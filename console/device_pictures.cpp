/*
 * Draws small device pictures with QPainter and also delivers them as bitmap file bytes.
 * PaintDevicePicture picks one drawing function by kind, all of them working in coordinates of a
 * 32-unit square. DevicePictureBytes renders every kind once through that same function and keeps
 * the results, so icons and bitmaps look alike. Within a drawing the order matters, since later
 * shapes cover earlier ones.
 */
#include "console/device_pictures.h"

#include <QBuffer>
#include <QImage>
#include <QPainterPath>
#include <array>
#include <mutex>

namespace console {

namespace {

const QColor kDeviceOutline(40, 40, 48);

// Sets the outline and leaves the brush alone; the drawings call it first, because whatever ran
// before may have left another pen or none.
void pen(QPainter& p, qreal width = 1.2) {
  p.setPen(QPen(kDeviceOutline, width));
}

// Three screens joined under one line.
void domain(QPainter& p) {
  pen(p, 1);
  // The lines start at y 14, the lower edge of the upper screens (4 + 10), and end at y 21, the
  // top of the lower one.
  p.drawLine(QPointF(8, 14), QPointF(8, 18));
  p.drawLine(QPointF(24, 14), QPointF(24, 18));
  p.drawLine(QPointF(8, 18), QPointF(24, 18));
  p.drawLine(QPointF(16, 18), QPointF(16, 21));
  for (QRectF r : {QRectF(2, 4, 12, 10), QRectF(18, 4, 12, 10), QRectF(10, 21, 12, 9)}) {
    pen(p);
    p.setBrush(QColor(200, 200, 205));
    p.drawRoundedRect(r, 1, 1);
    p.setBrush(QColor(60, 120, 210));
    p.drawRect(r.adjusted(2, 2, -2, -2));
  }
}

void printer(QPainter& p) {
  pen(p);
  p.setBrush(QColor(250, 250, 245));
  // Drawn before the body, which starts at y 12 and so covers the sheet's last unit. The outgoing
  // sheet is drawn after it and lies on top.
  p.drawRect(QRectF(9, 3, 14, 10));  // paper in
  p.setBrush(QColor(190, 190, 198));
  p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
  p.setBrush(QColor(150, 150, 160));
  p.drawRect(QRectF(7, 19, 18, 3));
  p.setBrush(QColor(250, 250, 245));
  p.drawRect(QRectF(9, 22, 14, 7));  // paper out
  p.setPen(QPen(QColor(120, 120, 130), 1));
  p.drawLine(QPointF(11, 25), QPointF(21, 25));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 200, 60));
  p.drawEllipse(QPointF(25, 15.5), 1.3, 1.3);
}

void deviceTower(QPainter& p, QRectF r) {
  pen(p);
  p.setBrush(QColor(215, 215, 222));
  p.drawRoundedRect(r, 1.5, 1.5);
  p.setBrush(QColor(70, 110, 190));
  p.drawRect(QRectF(r.left() + 2, r.top() + 3, r.width() - 4, 3));
  p.setPen(QPen(kDeviceOutline.lighter(180), 1));
  // For a tower from y 3 to 29 this gives lines at 12, 15, 18 and 21, stopping before 23 to leave
  // room for the lamp at 26.
  for (qreal y = r.top() + 9; y < r.bottom() - 6; y += 3)
    p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 200, 60));
  p.drawEllipse(QPointF(r.center().x(), r.bottom() - 3), 1.4, 1.4);
}

// A server with a sheet of its details beside it.
void serverDetails(QPainter& p) {
  deviceTower(p, QRectF(3, 3, 13, 26));
  pen(p);
  p.setBrush(QColor(255, 252, 225));
  p.drawRect(QRectF(17, 8, 12, 16));
  p.setPen(QPen(QColor(90, 90, 100), 1));
  for (qreal y : {12.0, 15.0, 18.0, 21.0}) p.drawLine(QPointF(19, y), QPointF(27, y));
}

void server(QPainter& p) {
  deviceTower(p, QRectF(9, 3, 14, 26));
}

void disk(QPainter& p) {
  pen(p);
  p.setBrush(QColor(170, 175, 185));
  QPainterPath body;
  body.addRect(QRectF(4, 10, 24, 12));
  p.drawPath(body);
  p.setBrush(QColor(150, 155, 165));
  // The lower ellipse is centred on the body's bottom edge (y 22) and the upper one on its top
  // edge (y 10), which turns the rectangle into a cylinder.
  p.drawEllipse(QRectF(4, 18, 24, 8));
  p.setBrush(QColor(200, 205, 215));
  p.drawEllipse(QRectF(4, 6, 24, 8));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 200, 60));
  p.drawEllipse(QPointF(23, 19), 1.3, 1.3);
}

// A box with ports and lamps: hubs, switches, routers.
void device(QPainter& p) {
  pen(p);
  p.setBrush(QColor(40, 150, 150));
  p.drawRoundedRect(QRectF(3, 11, 26, 11), 2, 2);
  p.setBrush(QColor(40, 150, 150).lighter(140));
  p.drawRect(QRectF(3, 9, 26, 3));
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 6; ++i) {
    p.setBrush(i % 2 ? QColor(250, 220, 60) : QColor(90, 230, 90));
    p.drawEllipse(QPointF(7 + i * 3.2, 15), 1.1, 1.1);
    p.setBrush(QColor(30, 40, 45));
    // 5.8 plus half of 2.4 is 7, so each port sits centred under its lamp.
    p.drawRect(QRectF(5.8 + i * 3.2, 18, 2.4, 2));
  }
}

void phone(QPainter& p) {
  pen(p);
  p.setBrush(QColor(60, 60, 70));
  p.drawRoundedRect(QRectF(10, 3, 12, 26), 2.5, 2.5);
  p.drawLine(QPointF(19, 3), QPointF(19, 0.5));
  p.setBrush(QColor(140, 200, 140));
  p.drawRect(QRectF(12, 6, 8, 7));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 200, 205));
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      p.drawRect(QRectF(12.2 + col * 2.8, 15.5 + row * 3.5, 2, 2.2));
}

void handheld(QPainter& p) {
  pen(p);
  p.setBrush(QColor(120, 120, 135));
  p.drawRoundedRect(QRectF(7, 2, 18, 28), 3, 3);
  p.setBrush(QColor(220, 235, 250));
  p.drawRect(QRectF(9.5, 5, 13, 15));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(70, 110, 190));
  for (qreal x : {10.5, 15.0, 19.5}) p.drawEllipse(QRectF(x, 23, 3, 3));
  // The buttons were drawn without a pen, so without this call the stylus would not appear.
  pen(p, 1);
  p.drawLine(QPointF(23, 24), QPointF(27, 30));  // the stylus
}

void deviceGlobe(QPainter& p) {
  pen(p);
  p.setBrush(QColor(50, 110, 210));
  p.drawEllipse(QRectF(4, 4, 24, 24));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(90, 190, 90));
  p.drawEllipse(QRectF(8, 8, 9, 7));
  p.drawEllipse(QRectF(16, 16, 8, 9));
  // Without a fill the next ellipse leaves just its outline, and the land stays visible beneath.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, 150), 1));
  p.drawEllipse(QRectF(11, 4, 10, 24));
  p.drawLine(QPointF(4, 16), QPointF(28, 16));
}

std::string bitmapOf(int kind) {
  QImage image(32, 32, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the image is converted and saved.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    PaintDevicePicture(p, kind);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
  return bytes.toStdString();
}

}  // namespace

void PaintDevicePicture(QPainter& p, int kind) {
  // The drawings change pen and brush; saving and restoring hands the caller's painter back as it
  // was.
  p.save();
  switch (kind) {
    case 0:
      domain(p);
      break;
    case 1:
      printer(p);
      break;
    case 2:
      serverDetails(p);
      break;
    case 3:
      server(p);
      break;
    case 4:
      disk(p);
      break;
    case 6:
      phone(p);
      break;
    case 7:
      handheld(p);
      break;
    case 8:
      deviceGlobe(p);
      break;
    // Kind 5 arrives here too, together with numbers out of range.
    default:
      device(p);
      break;
  }
  p.restore();
}

const std::string& DevicePictureBytes(int kind) {
  static std::once_flag once;
  static std::array<std::string, kDevicePictureCount> bytes;
  // The first call renders all the pictures, and call_once makes simultaneous first callers wait
  // for it. The array is static and not changed afterwards, so returned references stay valid.
  std::call_once(once, [] {
    for (int k = 0; k < kDevicePictureCount; ++k) bytes[static_cast<size_t>(k)] = bitmapOf(k);
  });
  // Out of range, such as -1 or 9, becomes 5, matching the default case of PaintDevicePicture;
  // at() would throw otherwise.
  return bytes.at(static_cast<size_t>(kind < 0 || kind >= kDevicePictureCount ? 5 : kind));
}

}  // namespace console
