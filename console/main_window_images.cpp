/*
 * Draws the console's pictures with QPainter instead of loading them. A state picture starts as an
 * index, which pictureOf turns into a base picture, a badge and a device kind; drawPicture paints
 * the base and then the badge over it. Tool glyphs are chosen by TGlyph and reuse some of the same
 * shapes. Both go through a Canvas, which scales 32-unit coordinates to the pixel size asked for,
 * so the shapes can use fixed numbers. The helpers share one painter and leave their pen and brush
 * set, so the order of calls matters.
 */
#include "console/main_window_images.h"

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>

namespace console {

namespace {

// Every picture is drawn on a 32-unit square, scaled to the list's size.
constexpr qreal kUnits = 32;

// The base picture without its badge. A new value needs a case in drawPicture, which has no
// default: without one only the badge would appear.
enum class Kind {
  None,
  Unreachable,
  Server,
  Workstation,
  Domain,
  Pdc,
  Root,
  Container,
  Network,
  Resource,
  NoInfo,
  Device,
  MonitoringTemplate,
  NotificationTemplate,
  Wizard
};
// The mark in the lower right corner. A new value needs a case in both switches of badge, one for
// the fill and one for the sign.
enum class Badge { None, Monitored, Alert, Maintenance, Question, Cross };

// The defaults describe an empty picture, and pictureOf returns them for an index that shows
// nothing. The device member is read for Kind::Device alone.
struct Picture {
  Kind kind = Kind::None;
  Badge badge = Badge::None;
  int device = 0;  // the device kind, 0 to 8
};

// What each index shows; the groups {normal, monitored, alerting,
// maintenance} of a role share their base picture.
Picture pictureOf(int index) {
  // Four runs of nine device kinds: 26 to 34 plain, 35 to 43 monitored, 44 to 52 alerting, 53 to
  // 61 in maintenance. These bounds keep group within 0 to 3, the size of badges, so the two must
  // change together.
  if (index >= 26 && index <= 61) {
    int group = (index - 26) / 9;
    static constexpr Badge badges[] = {Badge::None, Badge::Monitored, Badge::Alert,
                                       Badge::Maintenance};
    // Index 47 lies 21 into the range: 21 / 9 = 2 gives the alert badge and 21 % 9 = 3 the device
    // kind.
    return {Kind::Device, badges[group], (index - 26) % 9};
  }
  // Unlike the devices, the roles are scattered. In the order plain, monitored, alerting,
  // maintenance, Server is 1, 8, 6, 23, Workstation 2, 9, 25, 21 and Pdc 4, 10, 24, 22.
  switch (index) {
    case 0:
      return {Kind::Unreachable, Badge::Cross};
    case 1:
      return {Kind::Server, Badge::None};
    case 2:
      return {Kind::Workstation, Badge::None};
    case 3:
      return {Kind::Domain, Badge::None};
    case 4:
      return {Kind::Pdc, Badge::None};
    case 6:
      return {Kind::Server, Badge::Alert};
    case 8:
      return {Kind::Server, Badge::Monitored};
    case 9:
      return {Kind::Workstation, Badge::Monitored};
    case 10:
      return {Kind::Pdc, Badge::Monitored};
    case 11:
      return {Kind::Root, Badge::None};
    case 12:
      return {Kind::Container, Badge::None};
    case 13:
      return {Kind::Network, Badge::None};
    case 14:
      return {Kind::Resource, Badge::None};
    case 21:
      return {Kind::Workstation, Badge::Maintenance};
    case 22:
      return {Kind::Pdc, Badge::Maintenance};
    case 23:
      return {Kind::Server, Badge::Maintenance};
    case 24:
      return {Kind::Pdc, Badge::Alert};
    case 25:
      return {Kind::Workstation, Badge::Alert};
    case 62:
      return {Kind::NoInfo, Badge::Question};
    case 63:
      return {Kind::MonitoringTemplate, Badge::None};
    case 64:
      return {Kind::NotificationTemplate, Badge::None};
    case 65:
      return {Kind::Wizard, Badge::None};
    // 5, 7 and 15 to 20 have no picture and end here, as does a number outside 0 to 65.
    default:
      return {};
  }
}

const QColor kOutline(40, 40, 48);

// Four kinds share this shape and differ only in the two colours, so the band is what tells a Pdc
// from a Server.
void tower(QPainter& p, QColor body, QColor band) {
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(9, 3, 14, 26), 1.5, 1.5);
  p.setBrush(band);
  p.drawRect(QRectF(11, 6, 10, 3));
  p.setPen(QPen(kOutline.lighter(180), 1));
  for (qreal y : {12.0, 15.0, 18.0}) p.drawLine(QPointF(12, y), QPointF(20, y));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 200, 60));
  p.drawEllipse(QPointF(16, 24), 1.5, 1.5);
}

// r is the casing alone; the stand hangs below it by a fifth of its height plus 2 units. For the
// Workstation, r ends at 22, the neck at 25.6 and the foot at 27.6, so a caller must leave that
// room above 32.
void monitor(QPainter& p, QRectF r, QColor screen) {
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(QColor(200, 200, 205));
  p.drawRoundedRect(r, 1.5, 1.5);
  p.setBrush(screen);
  p.drawRect(r.adjusted(2, 2, -2, -2));
  qreal cx = r.center().x();
  p.setBrush(QColor(170, 170, 175));
  p.drawRect(QRectF(cx - 2, r.bottom(), 4, r.height() * 0.2));
  p.drawRect(QRectF(cx - r.width() * 0.3, r.bottom() + r.height() * 0.2, r.width() * 0.6, 2));
}

void globe(QPainter& p, QColor sea, QColor land) {
  QRectF r(4, 4, 24, 24);
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(sea);
  p.drawEllipse(r);
  p.setPen(Qt::NoPen);
  p.setBrush(land);
  p.drawEllipse(QRectF(8, 8, 9, 7));
  p.drawEllipse(QRectF(16, 16, 8, 9));
  // Without clearing the brush, the meridian ellipse would be filled and cover the land.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, 150), 1));
  p.drawEllipse(QRectF(11, 4, 10, 24));
  p.drawLine(QPointF(4, 16), QPointF(28, 16));
}

void folder(QPainter& p, QColor colour) {
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(colour.darker(115));
  // The tab goes first, because the front, starting at 10, has to hide its lower part, which
  // reaches down to 13.
  p.drawRoundedRect(QRectF(3, 7, 12, 6), 1.5, 1.5);
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(3, 10, 26, 17), 1.5, 1.5);
}

void device(QPainter& p, int kind) {
  static const std::array<QColor, 9> colours = {
      QColor(40, 150, 150), QColor(50, 90, 190),  QColor(40, 130, 60),
      QColor(180, 60, 40),  QColor(60, 110, 200), QColor(120, 120, 130),
      QColor(150, 90, 170), QColor(190, 140, 40), QColor(90, 90, 90)};
  // The modulo keeps the index inside the table even for a kind above 8.
  QColor c = colours[static_cast<size_t>(kind) % colours.size()];
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(c);
  p.drawRoundedRect(QRectF(3, 11, 26, 11), 2, 2);
  p.setBrush(c.lighter(140));
  p.drawRect(QRectF(3, 9, 26, 3));
  p.setPen(Qt::NoPen);
  // Draws kind % 5 + 3 lights, from 3 to 7. Kinds 0 and 5 both get 3, so the colour has to tell
  // them apart. The seventh light is centred at 7 + 6 * 3.2 = 26.2, still inside the box, which
  // ends at 29.
  for (int i = 0; i <= kind % 5 + 2; ++i) {
    p.setBrush(i % 2 ? QColor(250, 220, 60) : QColor(90, 230, 90));
    p.drawEllipse(QPointF(7 + i * 3.2, 17), 1.2, 1.2);
  }
}

void document(QPainter& p, QColor lines) {
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(QColor(250, 250, 245));
  QPainterPath page;
  page.moveTo(7, 3);
  page.lineTo(20, 3);
  page.lineTo(26, 9);
  page.lineTo(26, 29);
  page.lineTo(7, 29);
  page.closeSubpath();
  p.drawPath(page);
  p.setPen(QPen(lines, 2));
  for (qreal y : {12.0, 16.0, 20.0, 24.0}) p.drawLine(QPointF(10, y), QPointF(23, y));
}

void envelope(QPainter& p) {
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(QColor(250, 235, 190));
  p.drawRect(QRectF(3, 8, 26, 17));
  p.drawLine(QPointF(3, 8), QPointF(16, 18));
  p.drawLine(QPointF(29, 8), QPointF(16, 18));
}

void wand(QPainter& p) {
  p.setPen(QPen(kOutline, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(6, 27), QPointF(20, 13));
  // The light tip is laid over the last 3 units of the dark stick, so it must be drawn after it.
  p.setPen(QPen(QColor(250, 250, 250), 1.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(17, 16), QPointF(20, 13));
  QPainterPath star;
  const QPointF c(23, 9);
  // Ten corners 36 degrees apart, alternately on the outer and the inner radius, make five points.
  // As y grows downwards, the start at -90 degrees puts the first point on top, at (23, 2.5).
  for (int i = 0; i < 10; ++i) {
    qreal radius = i % 2 ? 2.5 : 6.5;
    qreal angle = -M_PI / 2 + i * M_PI / 5;
    QPointF pt(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
    if (i == 0)
      star.moveTo(pt);
    else
      star.lineTo(pt);
  }
  star.closeSubpath();
  p.setPen(QPen(QColor(160, 110, 0), 1));
  p.setBrush(QColor(255, 210, 40));
  p.drawPath(star);
}

// Covers whatever lies under its corner, so it has to be drawn last. The white rim sets it off
// from the base picture.
void badge(QPainter& p, Badge b) {
  if (b == Badge::None) return;
  const QRectF r(17, 17, 14, 14);
  QColor fill;
  switch (b) {
    case Badge::Monitored:
      fill = QColor(30, 160, 50);
      break;
    case Badge::Alert:
      fill = QColor(220, 30, 30);
      break;
    case Badge::Maintenance:
      fill = QColor(240, 150, 20);
      break;
    case Badge::Question:
      fill = QColor(60, 110, 210);
      break;
    case Badge::Cross:
      fill = QColor(200, 30, 30);
      break;
    case Badge::None:
      break;
  }
  p.setPen(QPen(Qt::white, 1.2));
  p.setBrush(fill);
  p.drawEllipse(r);
  QPen mark(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(mark);
  p.setBrush(Qt::NoBrush);
  switch (b) {
    case Badge::Monitored:
      p.drawPolyline(QPolygonF({QPointF(20.5, 24), QPointF(23, 27), QPointF(27.5, 21)}));
      break;
    case Badge::Alert:
      p.drawLine(QPointF(24, 20), QPointF(24, 25));
      // A point drawn with the round-capped pen comes out as a dot as wide as the pen.
      p.drawPoint(QPointF(24, 28));
      break;
    case Badge::Maintenance:
      p.drawLine(QPointF(20.5, 27.5), QPointF(26, 22));
      p.drawEllipse(QPointF(26.5, 21.5), 1.8, 1.8);
      break;
    case Badge::Question:
      // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. This
      // is the upper half, and its right end (27, 22) is where the next line starts.
      p.drawArc(QRectF(21, 19.5, 6, 5), 0, 180 * 16);
      p.drawLine(QPointF(27, 22), QPointF(24, 25));
      p.drawPoint(QPointF(24, 28));
      break;
    case Badge::Cross:
      p.drawLine(QPointF(21, 21), QPointF(27, 27));
      p.drawLine(QPointF(27, 21), QPointF(21, 27));
      break;
    case Badge::None:
      break;
  }
}

void drawPicture(QPainter& p, const Picture& pic) {
  switch (pic.kind) {
    case Kind::None:
      // Leaves before the badge too, so the image stays fully transparent.
      return;
    case Kind::Unreachable:
      tower(p, QColor(165, 165, 170), QColor(130, 130, 135));
      break;
    case Kind::Server:
      tower(p, QColor(215, 215, 222), QColor(70, 110, 190));
      break;
    case Kind::Pdc:
      tower(p, QColor(215, 215, 222), QColor(220, 170, 30));
      break;
    case Kind::NoInfo:
      tower(p, QColor(230, 230, 235), QColor(190, 190, 195));
      break;
    case Kind::Workstation:
      monitor(p, QRectF(3, 4, 26, 18), QColor(60, 120, 210));
      break;
    case Kind::Domain:
      monitor(p, QRectF(2, 2, 14, 10), QColor(60, 120, 210));
      monitor(p, QRectF(16, 2, 14, 10), QColor(60, 120, 210));
      monitor(p, QRectF(9, 16, 14, 10), QColor(60, 120, 210));
      break;
    case Kind::Root:
      globe(p, QColor(50, 150, 90), QColor(200, 220, 120));
      break;
    case Kind::Network:
      globe(p, QColor(50, 110, 210), QColor(90, 190, 90));
      break;
    case Kind::Container:
      folder(p, QColor(240, 200, 80));
      p.setPen(QPen(kOutline, 1.2));
      p.drawLine(QPointF(16, 14), QPointF(16, 23));
      p.drawLine(QPointF(10, 23), QPointF(22, 23));
      break;
    case Kind::Resource:
      folder(p, QColor(190, 190, 200));
      break;
    case Kind::Device:
      device(p, pic.device);
      break;
    case Kind::MonitoringTemplate:
      document(p, QColor(40, 140, 60));
      break;
    case Kind::NotificationTemplate:
      envelope(p);
      break;
    case Kind::Wizard:
      wand(p);
      break;
  }
  badge(p, pic.badge);
}

// A canvas of size x size in the 32-unit space.
struct Canvas {
  // Not cleared between calls of draw: a second call would paint over the first picture, so each
  // picture takes its own Canvas.
  QImage image;
  explicit Canvas(int size) : image(size, size, QImage::Format_ARGB32_Premultiplied) {
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is drawn.
    image.fill(Qt::transparent);
  }
  template <class F>
  QImage draw(F&& fn) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // kUnits is a qreal, which makes this a fraction: 16 pixels give 0.5. With an integer it would
    // be 0 for the small list.
    p.scale(image.width() / kUnits, image.height() / kUnits);
    fn(p);
    // Painting has to end before the image is copied out to the caller.
    p.end();
    return image;
  }
};

// (dx, dy) runs from the middle of the base to the tip, and the base reaches equally far to both
// sides. Tip (28, 11) with (6, 0) gives the corners (22, 17) and (22, 5), pointing right. The
// caller's pen and brush are used.
void arrowHead(QPainter& p, QPointF tip, qreal dx, qreal dy) {
  QPolygonF head({tip, QPointF(tip.x() - dx - dy, tip.y() - dy + dx),
                  QPointF(tip.x() - dx + dy, tip.y() - dy - dx)});
  p.drawPolygon(head);
}

// Both directions fill the same heights, 9 to 16 and 18 to 25, so the glyph does not jump when one
// replaces the other.
void chevron(QPainter& p, bool down) {
  p.setPen(QPen(QColor(30, 60, 140), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  for (qreal y : {9.0, 18.0}) {
    if (down)
      p.drawPolyline(QPolygonF({QPointF(8, y), QPointF(16, y + 7), QPointF(24, y)}));
    else
      p.drawPolyline(QPolygonF({QPointF(8, y + 7), QPointF(16, y), QPointF(24, y + 7)}));
  }
}

void crossOut(QPainter& p) {
  p.setPen(QPen(QColor(210, 30, 30), 3.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(17, 17), QPointF(29, 29));
  p.drawLine(QPointF(29, 17), QPointF(17, 29));
}

void panes(QPainter& p, bool rightPane) {
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(QColor(250, 250, 250));
  p.drawRect(QRectF(3, 5, 26, 22));
  p.setBrush(QColor(80, 130, 210));
  p.drawRect(rightPane ? QRectF(21, 5, 8, 22) : QRectF(3, 5, 8, 22));
}

}  // namespace

// Blank pictures are added as well: skipping one would shift the indices after it. The list is
// expected to be empty, so that positions match pictureOf. Only its width is read, as the pictures
// are square.
void AddStateImages(vcl::TImageList& list) {
  for (int index = 0; index < kStateImageCount; ++index) {
    Canvas canvas(list.Width());
    Picture pic = pictureOf(index);
    list.Add(canvas.draw([&](QPainter& p) { drawPicture(p, pic); }));
  }
}

void AddToolImages(vcl::TImageList& list) {
  Canvas canvas(list.Width());
  list.Add(canvas.draw([](QPainter& p) {
    // A gear: eight teeth around a wheel with a hole.
    const QPointF centre(16, 16);
    QPolygonF outline;
    for (int i = 0; i < 32; ++i) {
      const qreal angle = i * 3.14159265358979 / 16;
      // Four of the 32 corners make one tooth, two on the outer radius and two on the inner, hence
      // eight teeth.
      const qreal radius = (i % 4 < 2) ? 14 : 10.5;
      outline << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    p.setPen(QPen(QColor(60, 64, 76), 1.2));
    p.setBrush(QColor(150, 156, 170));
    p.drawPolygon(outline);
    // The hole is painted nearly white, not cut out, so the background does not show through it.
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(centre, 4.5, 4.5);
  }));
}

// Draws anew on each call. A glyph without a case gives a transparent image.
QImage ToolGlyph(TGlyph glyph, int size) {
  Canvas canvas(size);
  return canvas.draw([glyph](QPainter& p) {
    switch (glyph) {
      case TGlyph::StartMonitoring:
        p.setPen(QPen(QColor(20, 110, 30), 1.5));
        p.setBrush(QColor(50, 180, 60));
        p.drawPolygon(QPolygonF({QPointF(8, 4), QPointF(27, 16), QPointF(8, 28)}));
        break;
      case TGlyph::StopMonitoring:
        p.setPen(QPen(QColor(130, 20, 20), 1.5));
        p.setBrush(QColor(210, 40, 40));
        p.drawRoundedRect(QRectF(6, 6, 20, 20), 2, 2);
        break;
      case TGlyph::MonitorNow: {
        p.setPen(QPen(QColor(30, 110, 40), 3.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Runs from 60 to 350 degrees and leaves a gap at the upper right for the arrow head.
        p.drawArc(QRectF(5, 5, 22, 22), 60 * 16, 290 * 16);
        // Without a pen, as the thick outline would swell the head.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 110, 40));
        arrowHead(p, QPointF(24, 4), 0, -7);
        break;
      }
      case TGlyph::MaintenanceMode:
        p.setPen(QPen(QColor(90, 90, 100), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 25), QPointF(20, 12));
        p.setPen(QPen(QColor(90, 90, 100), 3));
        p.setBrush(Qt::NoBrush);
        // The ring is open from 210 to 300 degrees, and the handle enters through that gap.
        p.drawArc(QRectF(16, 4, 12, 12), -60 * 16, 270 * 16);
        break;
      case TGlyph::UpdateSystemInfo:
        p.setPen(QPen(QColor(30, 70, 160), 1.5));
        p.setBrush(QColor(60, 120, 210));
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawPoint(QPointF(16, 10));
        p.drawLine(QPointF(16, 15), QPointF(16, 23));
        break;
      case TGlyph::RemoveMonitoringItems:
        document(p, QColor(40, 140, 60));
        crossOut(p);
        break;
      case TGlyph::RemoveNotificationItems:
        envelope(p);
        crossOut(p);
        break;
      case TGlyph::AlertHistory:
        p.setPen(QPen(kOutline, 1.5));
        p.setBrush(QColor(250, 250, 240));
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.setPen(QPen(kOutline, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 16), QPointF(16, 8));
        p.drawLine(QPointF(16, 16), QPointF(22, 19));
        break;
      case TGlyph::AlertingSystems:
        p.setPen(QPen(QColor(130, 20, 20), 1.5));
        p.setBrush(QColor(230, 50, 40));
        p.drawPolygon(QPolygonF({QPointF(16, 3), QPointF(30, 28), QPointF(2, 28)}));
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 11), QPointF(16, 19));
        p.drawPoint(QPointF(16, 24));
        break;
      case TGlyph::PriorRecord:
      case TGlyph::NextRecord: {
        const bool next = glyph == TGlyph::NextRecord;
        p.setPen(QPen(QColor(20, 50, 130), 1.2));
        p.setBrush(QColor(40, 90, 190));
        // The two arrows mirror each other about x = 16: tip 26 against 6, base 8 against 24.
        const qreal tip = next ? 26 : 6, base = next ? 8 : 24;
        p.drawPolygon(QPolygonF({QPointF(tip, 16), QPointF(base, 5), QPointF(base, 27)}));
        break;
      }
      case TGlyph::SwitchView:
        p.setPen(QPen(QColor(30, 70, 160), 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(QColor(30, 70, 160));
        // Each line stops 4 units short of its arrow's tip, inside the head, so its round end does
        // not blunt the point.
        p.drawLine(QPointF(4, 11), QPointF(24, 11));
        p.drawLine(QPointF(28, 21), QPointF(8, 21));
        arrowHead(p, QPointF(28, 11), 6, 0);
        arrowHead(p, QPointF(4, 21), -6, 0);
        break;
      case TGlyph::TaskPane:
        panes(p, false);
        break;
      case TGlyph::Repository:
        panes(p, true);
        break;
      case TGlyph::SectionOpen:
        chevron(p, true);
        break;
      case TGlyph::SectionClose:
        chevron(p, false);
        break;
      case TGlyph::ClosePanel:
        p.setPen(QPen(kOutline, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
        break;
    }
  });
}

}  // namespace console
