/*
 * Paints the icons and one larger picture in memory with QPainter, so no image file is loaded.
 * Each fill function sets the list's picture size and then adds finished images; a picture is
 * known by its position, so the order of the Add calls must stand. The tray icons share one badge
 * painter and differ in colours and dot, while the product picture scales its shapes to the size
 * asked for.
 */
#include "engine/engine_images.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// The drawing coordinates below are written for 16 pixels and do not follow this constant.
constexpr int kIconSize = 16;

QImage blankIcon() {
  QImage image(kIconSize, kIconSize, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels; clearing it keeps whatever is not painted see-through.
  image.fill(Qt::transparent);
  return image;
}

// A round badge with a heartbeat line across it; lit marks the dot that
// runs round the rim while monitoring is on (-1: none).
QImage badge(const QColor& fill, const QColor& line, int lit) {
  QImage image = blankIcon();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(fill.darker(160), 1));
  p.setBrush(fill);
  p.drawEllipse(QRectF(1, 1, 14, 14));
  p.setPen(QPen(line, 1.6));
  QPolygonF pulse;
  pulse << QPointF(2.5, 8.5) << QPointF(5.5, 8.5) << QPointF(7, 4.5) << QPointF(9, 12)
        << QPointF(10.5, 8.5) << QPointF(13.5, 8.5);
  p.drawPolyline(pulse);
  if (lit >= 0) {
    // The dots start at the top and share the rim evenly: 4 frames leave 3 places, 120 degrees
    // apart, clockwise because y grows downwards. Dot 0 lies at (8, 2.4), dot 1 near (12.85,
    // 10.8).
    const double angle = -M_PI / 2 + lit * (2 * M_PI / (kNormalTrayFrames - 1));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QPointF(8 + 5.6 * std::cos(angle), 8 + 5.6 * std::sin(angle)), 1.6, 1.6);
  }
  return image;
}

}  // namespace

void fillNormalTrayIcons(vcl::TCustomImageList& list) {
  list.SetWidth(kIconSize);
  list.SetHeight(kIconSize);
  const QColor green(46, 139, 87);
  list.Add(badge(green, Qt::white, -1));
  // Picture 0 has no dot, so pictures 1 to 3 carry dots 0 to 2.
  for (int frame = 1; frame < kNormalTrayFrames; ++frame)
    list.Add(badge(green, Qt::white, frame - 1));
}

void fillAlertTrayIcons(vcl::TCustomImageList& list) {
  list.SetWidth(kIconSize);
  list.SetHeight(kIconSize);
  // The two pictures are written out singly, so kAlertTrayFrames must be changed together with
  // them.
  list.Add(badge(QColor(220, 20, 20), Qt::white, -1));
  list.Add(badge(QColor(255, 200, 0), QColor(120, 0, 0), -1));
}

void fillMenuImages(vcl::TCustomImageList& list) {
  list.SetWidth(kIconSize);
  list.SetHeight(kIconSize);
  // One picture is added per index, markers included, so that the manager window lands at 8.
  for (int index = 0; index <= 8; ++index) {
    QImage image = blankIcon();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
      case 0: {  // start
        p.setPen(QPen(QColor(0, 100, 0), 1));
        p.setBrush(QColor(50, 180, 50));
        p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(13, 8), QPointF(4, 14)}));
        break;
      }
      case 1:  // stop
        p.setPen(QPen(QColor(120, 0, 0), 1));
        p.setBrush(QColor(210, 40, 40));
        p.drawRect(QRectF(3.5, 3.5, 9, 9));
        break;
      case 8:  // the manager window
        p.setPen(QPen(QColor(40, 40, 90), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.fillRect(QRectF(2, 3, 12, 3), QColor(10, 36, 106));
        p.fillRect(QRectF(4, 8, 3, 3), QColor(46, 139, 87));
        p.fillRect(QRectF(9, 8, 3, 3), QColor(46, 139, 87));
        break;
      default:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(128, 128, 128));
        p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
        break;
    }
    p.end();
    list.Add(image);
  }
}

QImage productPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor(16, 42, 96));
  sky.setColorAt(1, QColor(36, 98, 160));
  p.fillRect(image.rect(), sky);
  // A heartbeat trace across the picture: the system watching its network.
  const double mid = height * 0.62;
  QPainterPath trace;
  trace.moveTo(0, mid);
  const double step = width / 10.0;
  trace.lineTo(step * 3, mid);
  // Heights are fractions of the picture: at 200 high the line runs at 124, peaks at 54 and dips
  // to 168.
  trace.lineTo(step * 3.6, mid - height * 0.35);
  trace.lineTo(step * 4.4, mid + height * 0.22);
  trace.lineTo(step * 5.0, mid);
  trace.lineTo(step * 6.5, mid);
  trace.lineTo(step * 6.9, mid - height * 0.12);
  trace.lineTo(step * 7.3, mid);
  trace.lineTo(width, mid);
  // Below 80 high the line stays 2 pixels wide.
  p.setPen(QPen(QColor(120, 230, 140), std::max(2.0, height / 40.0)));
  p.setBrush(Qt::NoBrush);
  p.drawPath(trace);
  // The name, where a font can be had (pictures are only painted then).
  if (QGuiApplication::instance()) {
    QFont font("DejaVu Sans");
    font.setPixelSize(std::max(10, height / 7));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, height / 12, width, height / 4), Qt::AlignCenter, "Vantorel");
  }
  p.end();
  return image;
}

}  // namespace engine
