/*
 * Translates between this library's own values and Qt's: colours, fonts, text, cursors, keys,
 * shift states and text measurements, plus the link that carries a widget's events to its control.
 * The conversions are free functions that keep no state of their own; a few consult the global
 * Application or Screen. The link's methods turn a Qt event into these values and call the owning
 * control inside msg::guarded. A key press takes the longest path: virtual key, shift state and
 * character go through the control's RouteKey, and the answer decides whether the widget acts, the
 * control acts or nothing happens. Once viewGone has cleared owner_, later events no longer reach
 * the control.
 */
#include "platform/vcl/view.h"

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QPixmap>
#include <QTextDocument>
#include <QContextMenuEvent>
#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/messages/exception_hook.h"
#include "platform/messages/send.h"
#include "platform/vcl/key_stroke.h"
#include "platform/vcl/application.h"
#include "platform/vcl/bitmap.h"

namespace vcl {

bool ViewsAvailable() {
  // The cast is null both with no application object and with one that is not a QApplication,
  // which widgets require. Application is dereferenced last, after the other two conditions hold.
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
         msg::isGuiThread() && !Application->Headless();
}

QColor ToQColor(TColor color) {
  // clNone must be caught before ColorToRGB, since an RGB triple cannot express transparency.
  // clDefault resolves as clWindow.
  if (color == clNone) return QColor(Qt::transparent);
  TColor rgb = ColorToRGB(color == clDefault ? clWindow : color);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QFont ToQFont(const TFont::Data& font) {
  QFont f(QString::fromStdString(InstalledFace(font.Name)));
  // The size is set in pixels, so Qt applies no point-to-pixel scaling of its own. Qt rejects
  // sizes of zero or less, hence the floor of 1.
  f.setPixelSize(std::max(1, PixelsOfPoints(font.Size)));
  f.setBold(font.Style.Contains(TFontStyle::fsBold));
  f.setItalic(font.Style.Contains(TFontStyle::fsItalic));
  f.setUnderline(font.Style.Contains(TFontStyle::fsUnderline));
  f.setStrikeOut(font.Style.Contains(TFontStyle::fsStrikeOut));
  return f;
}

QString ToQString(std::string_view text) {
  // The length is passed explicitly because a string_view need not end in a null byte.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Counts the UTF-16 units the text would take as a QString, without building one. With crLfAsOne,
// "é\r\n" gives 2: one for the letter, none for the \r, one for the \n.
qsizetype Utf16Length(std::string_view utf8, bool crLfAsOne) {
  qsizetype units = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    // Continuation bytes add nothing; the lead byte has already counted for the whole character.
    if ((byte & 0xC0) == 0x80) continue;
    if (crLfAsOne && byte == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    // A lead byte of 0xF0 or more starts a four-byte character, which lies beyond U+FFFF and needs
    // a surrogate pair.
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Qt renders a tooltip as HTML when it looks like markup. Such text is escaped first, so
// "<b>x</b>" shows its tags literally; other text passes unchanged.
QString PlainToolTip(std::string_view text) {
  QString tip = ToQString(text);
  return Qt::mightBeRichText(tip) ? Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal) : tip;
}

std::string FromQString(const QString& text) {
  return text.toUtf8().toStdString();
}

// A single '&' is dropped, even at the end, and a double one becomes a literal '&': "&Save &&
// E&xit" gives "Save & Exit".
std::string StripAccelChars(std::string_view caption) {
  std::string out;
  out.reserve(caption.size());
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += caption[i];
  }
  return out;
}

Qt::CursorShape QtCursorShape(TCursor cursor) {
  switch (cursor) {
    case crNone:
      return Qt::BlankCursor;
    case crCross:
      return Qt::CrossCursor;
    case crIBeam:
      return Qt::IBeamCursor;
    case crSizeNESW:
      return Qt::SizeBDiagCursor;
    case crSizeNS:
      return Qt::SizeVerCursor;
    case crSizeNWSE:
      return Qt::SizeFDiagCursor;
    case crSizeWE:
      return Qt::SizeHorCursor;
    case crUpArrow:
      return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait:
      return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
      return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo:
      return Qt::ForbiddenCursor;
    case crHSplit:
      return Qt::SplitHCursor;
    case crVSplit:
      return Qt::SplitVCursor;
    case crAppStart:
      return Qt::BusyCursor;
    case crHelp:
      return Qt::WhatsThisCursor;
    case crHandPoint:
      return Qt::PointingHandCursor;
    case crSizeAll:
      return Qt::SizeAllCursor;
    default:
      // A positive number with no case above is looked up through ScreenCursor and the result
      // mapped in turn. Whatever is still unresolved becomes the arrow.
      if (cursor > 0 && ScreenCursor(cursor) != crDefault)
        return QtCursorShape(ScreenCursor(cursor));
      return Qt::ArrowCursor;
  }
}

QCursor ToQCursor(TCursor cursor) {
  TPoint hot;
  // A picture registered for the cursor wins over the standard shapes, and CursorImage fills in
  // the hot spot. Without a Screen, or with no picture or an empty one, the shape mapping below is
  // used.
  if (Screen)
    if (std::shared_ptr<const TBitmap> image = Screen->CursorImage(cursor, hot); image && !image->Empty()) {
      // ARGB32 gives each pixel the 32-bit QRgb layout that the scan line cast below relies on,
      // and an alpha channel to clear.
      QImage pixels = image->Image().convertToFormat(QImage::Format_ARGB32);
      // The picture's top-left colour is its background: not shown.
      const QRgb key = pixels.pixel(0, 0);
      // The match is by exact colour over the whole picture, not just its border. The key is held
      // as a copy because the first pixel visited is the one it came from.
      for (int y = 0; y < pixels.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
          if (line[x] == key) line[x] = qRgba(0, 0, 0, 0);
      }
      return QCursor(QPixmap::fromImage(pixels), hot.X, hot.Y);
    }
  return QCursor(QtCursorShape(cursor));
}

namespace {

struct KeyPair {
  int qt;
  uint16_t vk;
};

// Read in both directions, with the first match winning, so order matters where a virtual key
// appears twice: VK_TAB goes back to Key_Tab rather than Key_Backtab, and VK_RETURN to Key_Return
// rather than Key_Enter.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},       {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},      {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},   {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},       {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},     {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},      {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},           {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},         {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},       {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},     {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Menu, VK_APPS},         {Qt::Key_Asterisk, VK_MULTIPLY},
    {Qt::Key_Slash, VK_DIVIDE},      {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},   {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD},
};

}  // namespace

// Qt's codes for A to Z and 0 to 9 equal the virtual key codes and pass straight through. F1 to
// F12 are shifted by offset, so Key_F5 becomes VK_F1 + 4. The result 0 means no virtual key, which
// keyPress treats as a case of its own.
uint16_t VirtualKeyFromQt(int qtKey) {
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<uint16_t>(qtKey);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<uint16_t>(qtKey);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
    return static_cast<uint16_t>(VK_F1 + (qtKey - Qt::Key_F1));
  for (const KeyPair& k : kKeys)
    if (k.qt == qtKey) return k.vk;
  return 0;
}

int QtKeyFromVirtualKey(uint16_t key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return key;
  if (key >= VK_F1 && key <= VK_F12) return Qt::Key_F1 + (key - VK_F1);
  for (const KeyPair& k : kKeys)
    if (k.vk == key) return k.qt;
  return 0;
}

// Finds the key, and whether shift is held, that would type a character; letters yield the
// uppercase code either way. An unlisted character gives 0 with shift false. shifted may be null.
uint16_t VirtualKeyOfChar(char ch, bool* shifted) {
  bool shift = false;
  uint16_t key = 0;
  if (ch >= 'a' && ch <= 'z') {
    key = static_cast<uint16_t>(ch - 'a' + 'A');
  } else if (ch >= 'A' && ch <= 'Z') {
    key = static_cast<uint16_t>(ch);
    shift = true;
  } else if (ch >= '0' && ch <= '9') {
    key = static_cast<uint16_t>(ch);
  } else {
    switch (ch) {
      case ' ':
        key = VK_SPACE;
        break;
      case '\b':
        key = VK_BACK;
        break;
      case '\t':
        key = VK_TAB;
        break;
      case '\r':
      case '\n':
        key = VK_RETURN;
        break;
      case '\x1b':
        key = VK_ESCAPE;
        break;
      case '.':
        key = VK_OEM_PERIOD;
        break;
      case ',':
        key = VK_OEM_COMMA;
        break;
      case '-':
        key = VK_OEM_MINUS;
        break;
      case '=':
        key = VK_OEM_PLUS;
        break;
      case '+':
        // '=' and '+' share one key and differ only in shift.
        key = VK_OEM_PLUS, shift = true;
        break;
      case '*':
        // Taken as shift with the digit 8, its place on a US keyboard.
        key = '8', shift = true;
        break;
      default:
        break;
    }
  }
  if (shifted) *shifted = shift;
  return key;
}

TShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState s;
  using enum TShiftStateItem;
  if (modifiers & Qt::ShiftModifier) s.Include(ssShift);
  if (modifiers & Qt::ControlModifier) s.Include(ssCtrl);
  if (modifiers & Qt::AltModifier) s.Include(ssAlt);
  if (buttons & Qt::LeftButton) s.Include(ssLeft);
  if (buttons & Qt::RightButton) s.Include(ssRight);
  if (buttons & Qt::MiddleButton) s.Include(ssMiddle);
  return s;
}

// Only the keyboard part converts; mouse buttons in the shift state are ignored.
Qt::KeyboardModifiers QtModifiersFromShift(TShiftState shift) {
  Qt::KeyboardModifiers m;
  using enum TShiftStateItem;
  if (shift.Contains(ssShift)) m |= Qt::ShiftModifier;
  if (shift.Contains(ssCtrl)) m |= Qt::ControlModifier;
  if (shift.Contains(ssAlt)) m |= Qt::AltModifier;
  return m;
}

// Gives the one-byte character of a stroke, or 0 when it types none. For a multi-byte character
// this is only the first UTF-8 byte, so "é" yields 0xC3; keyPress lets the widget type the whole.
char CharFromKeyEvent(const QKeyEvent& event) {
  QString text = event.text();
  if (text.isEmpty()) {
    // Events may arrive without text, so the keys that stand for control characters get theirs
    // here.
    switch (event.key()) {
      case Qt::Key_Backspace:
        return '\b';
      case Qt::Key_Return:
      case Qt::Key_Enter:
        return '\r';
      case Qt::Key_Escape:
        return '\x1b';
      case Qt::Key_Tab:
        return '\t';
      default:
        return 0;
    }
  }
  QByteArray bytes = text.toUtf8();
  char ch = bytes.isEmpty() ? 0 : bytes[0];
  // Delete types nothing, whatever text the platform attaches to it.
  return ch == '\x7f' ? 0 : ch;
}

namespace {

// Font metrics need at least a QGuiApplication; constructing them without one is fatal in Qt. This
// asks for less than ViewsAvailable, which needs widgets.
bool haveFonts() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Breaks at \n, \r or \r\n, the pair counting once. Empty text gives one empty line, and a
// trailing break adds one. The pieces point into the caller's text and must not outlive it.
std::vector<std::string_view> splitViewLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  // The loop runs one step past the last character so that the final line is stored too.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
      lines.push_back(text.substr(start, i - start));
      if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  return lines;
}

}  // namespace

TPoint TextExtent(const TFont::Data& font, std::string_view text) {
  std::vector<std::string_view> lines = splitViewLines(text);
  if (!haveFonts()) {
    // Average glyph width and line height of the usual sans faces.
    int px = PixelsOfPoints(font.Size);
    size_t widest = 0;
    for (auto l : lines) widest = std::max(widest, l.size());
    // At 20 pixels, "Hello" is estimated as 5 * 20 * 0.55 = 55 wide and 20 * 1.2 = 24 high.
    return TPoint{static_cast<int>(std::lround(static_cast<double>(widest) * px * 0.55)),
                  static_cast<int>(lines.size()) * static_cast<int>(std::lround(px * 1.2))};
  }
  QFontMetrics fm(ToQFont(font));
  int width = 0;
  for (auto l : lines) width = std::max(width, fm.horizontalAdvance(ToQString(l)));
  return TPoint{width, static_cast<int>(lines.size()) * fm.height()};
}

int WrappedTextHeight(const TFont::Data& font, std::string_view text, int width) {
  if (!haveFonts()) {
    TPoint one = TextExtent(font, text);
    // Rounds up: an estimated 250 pixels in a width of 100 gives (250 + 99) / 100 = 3 lines. A
    // width of zero or less counts as one line.
    int lines = width > 0 ? std::max(1, (one.X + width - 1) / width) : 1;
    return lines * TextExtent(font, "W").Y;
  }
  QFontMetrics fm(ToQFont(font));
  // The huge height leaves the text unbounded downwards, and halving INT_MAX keeps room for
  // coordinate arithmetic.
  QRect r = fm.boundingRect(QRect(0, 0, std::max(width, 1), INT_MAX / 2), Qt::TextWordWrap,
                            ToQString(text));
  // Empty text still takes the height of one line.
  return std::max(r.height(), fm.height());
}

// ---- view links ---------------------------------------------------------

TMouseButton MouseButtonOf(const QMouseEvent* e) {
  switch (e->button()) {
    case Qt::RightButton:
      return TMouseButton::mbRight;
    case Qt::MiddleButton:
      return TMouseButton::mbMiddle;
    // Any further button, such as back or forward, is reported as the left one.
    default:
      return TMouseButton::mbLeft;
  }
}

void ViewLink::keyPress(QKeyEvent* e, const std::function<void()>& widgetDefault) {
  // The cast also fails for a null owner_. With no windowed control to route to, the widget
  // handles the key alone.
  auto* control = dynamic_cast<TWinControl*>(owner_);
  if (!control) {
    widgetDefault();
    return;
  }
  e->accept();
  msg::guarded("key handler", [&] {
    uint16_t key = VirtualKeyFromQt(e->key());
    TShiftState shift = ShiftFromQt(e->modifiers());
    char ch = CharFromKeyEvent(*e);
    KeyStrokeScope stroke(KeyStrokeOf(*e));
    // Taken before routing because a key handler may destroy the control. The token is tested
    // before control is used again; a cleared owner_ likewise ends the stroke with no default
    // action.
    std::weak_ptr<char> alive = control->LifeToken();
    TWinControl::KeyRoute route = control->RouteKey(key, shift, ch);
    if (route.handled || alive.expired() || !owner_) return;
    if (ch) {
      // A key with no virtual key code ("é", "±" on keyboards that have
      // them) had no OnKeyDown to refuse it: only OnKeyPress decides, and
      // the widget types the whole character (a multi-byte one cannot go
      // through the one-byte default).
      const bool keyRefused = key != 0 && !route.keyDefault;
      // The widget can only type the original event, so it acts only if the handlers left the
      // character unchanged. If OnKeyPress turned 'a' into 'A', or the key was refused but the
      // character was not, the control's own default inserts route.ch instead.
      if (!keyRefused && route.charDefault && route.ch == ch)
        widgetDefault();
      else if (route.charDefault)
        control->DefaultKeyPress(route.ch);
    } else if (route.keyDefault) {
      // Strokes without a character, such as the arrows, depend on the key decision alone.
      widgetDefault();
    }
  });
  // The stroke was the focused control's; a widget that ignored it must not
  // pass it on to its parents' key handling.
  e->accept();
}

void ViewLink::keyRelease(QKeyEvent* e) {
  auto* control = dynamic_cast<TWinControl*>(owner_);
  if (!control) return;
  msg::guarded("key handler", [&] {
    control->RouteKeyUp(VirtualKeyFromQt(e->key()), ShiftFromQt(e->modifiers()));
  });
}

void ViewLink::focusIn() {
  auto* control = dynamic_cast<TWinControl*>(owner_);
  if (!control) return;
  msg::guarded("focus change", [&] { control->ViewFocusIn(); });
}

void ViewLink::mousePress(QMouseEvent* e) {
  e->accept();
  if (!owner_) return;
  QPoint p = e->position().toPoint();
  msg::guarded("mouse handler", [&] {
    owner_->ViewMouseDown(MouseButtonOf(e), ShiftFromQt(e->modifiers(), e->buttons()), p.x(),
                          p.y());
  });
}

void ViewLink::mouseRelease(QWidget*, QMouseEvent* e) {
  e->accept();
  if (!owner_) return;
  QPoint p = e->position().toPoint();
  msg::guarded("mouse handler", [&] {
    // Qt's buttons() no longer includes the button just released, so the shift state lacks it;
    // MouseButtonOf tells which one it was.
    owner_->ViewMouseUp(MouseButtonOf(e), ShiftFromQt(e->modifiers(), e->buttons()), p.x(), p.y());
  });
}

void ViewLink::mouseDouble(QMouseEvent* e) {
  e->accept();
  if (!owner_) return;
  QPoint p = e->position().toPoint();
  msg::guarded("mouse handler", [&] {
    owner_->ViewDblClick(MouseButtonOf(e), ShiftFromQt(e->modifiers(), e->buttons()), p.x(), p.y());
  });
}

void ViewLink::mouseMove(QMouseEvent* e) {
  if (!owner_) return;
  QPoint p = e->position().toPoint();
  msg::guarded("mouse handler", [&] {
    owner_->ViewMouseMove(ShiftFromQt(e->modifiers(), e->buttons()), p.x(), p.y());
  });
}

void ViewLink::mouseEnter() {
  if (!owner_) return;
  msg::guarded("mouse handler", [&] { owner_->ViewMouseEnter(); });
}

void ViewLink::mouseLeave() {
  if (!owner_) return;
  msg::guarded("mouse handler", [&] { owner_->ViewMouseLeave(); });
}

bool ViewLink::wheel(QWheelEvent* e) {
  if (!owner_) return false;
  QPoint p = e->position().toPoint();
  int delta = e->angleDelta().y();
  // A purely horizontal scroll has no vertical delta and is reported as unused.
  if (delta == 0) return false;
  bool used = false;
  msg::guarded("wheel handler", [&] {
    used = owner_->ViewMouseWheel(ShiftFromQt(e->modifiers(), e->buttons()), delta, p.x(), p.y());
  });
  // Accepted only when the control used it, so the caller can act on the result otherwise.
  if (used) e->accept();
  return used;
}

bool ViewLink::contextMenu(QContextMenuEvent* e) {
  if (!owner_) return false;
  bool handled = false;
  msg::guarded("context menu", [&] { handled = owner_->ViewContextPopup(e->x(), e->y()); });
  if (handled) e->accept();
  return handled;
}

void ViewLink::viewGone() {
  // The control is told while the link still knows it. Clearing owner_ afterwards turns the later
  // handlers into no-ops, except that keyPress falls back to the widget's default.
  if (owner_) owner_->ViewDestroyed();
  owner_ = nullptr;
}

}  // namespace vcl
