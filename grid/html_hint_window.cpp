/*
 * Measures a mini-HTML text, places it as a hint on the screen and paints it. ActivateHint stores
 * the text, its size and the rectangle; the widget's paint event then calls back into Paint, which
 * draws from that stored state, so Paint needs an earlier ActivateHint. Where no views are
 * available the state is still kept, and a caller can paint the hint on its own canvas.
 */
#include "grid/html_hint_window.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "grid/mini_html.h"
#include "platform/messages/exception_hook.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/view.h"

namespace grid {

namespace {

// The hint on the desktop: painted by its window object.
class HintWidget : public QWidget {
 public:
  explicit HintWidget(const THTMLHintWindow* hint)
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint |
                             Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
        hint_(hint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QImage image(width(), height(), QImage::Format_RGB32);
    msg::guarded("hint", [&] {
      // The canvas lives only inside this block, so it is gone before the image is drawn on the
      // widget.
      vcl::TCanvas canvas(&image);
      hint_->Paint(&canvas);
    });
    QPainter(this).drawImage(0, 0, image);
  }

 private:
  // Not owned: the hint window owns this widget and deletes it in its destructor, so the pointer
  // stays valid as long as the widget.
  const THTMLHintWindow* hint_;
};

}  // namespace

THTMLHintWindow::~THTMLHintWindow() {
  // The widget has no Qt parent that would delete it.
  delete widget_;
}

void THTMLHintWindow::ReleaseHandle() {
  visible_ = false;
  // Hidden, not deleted: the next ActivateHint uses the same widget again.
  if (widget_) widget_->hide();
}

THTMLHintWindow::THTMLHintWindow() {
  // Without a screen the defaults of the class stay, 1024 by 768.
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    ScreenWidth = s->geometry().width();
    ScreenHeight = s->geometry().height();
  }
}

vcl::TSize THTMLHintWindow::measure(int left, int width, const std::string& hint) const {
  // Measuring needs a canvas but no room on it, so one pixel is enough.
  QImage surface(1, 1, QImage::Format_RGB32);
  vcl::TCanvas canvas(&surface);
  THTMLDrawParams p;
  p.Text = hint;
  p.Rect = vcl::TRect{left, 0, left + width, 4096};
  p.CheckHeight = true;
  p.WordWrap = true;
  THTMLDrawResult res;
  HTMLDrawEx(&canvas, p, res);
  return vcl::TSize{res.XSize, res.YSize};
}

vcl::TRect THTMLHintWindow::CalcHintRect(int maxWidth, const std::string& hint) const {
  const vcl::TSize s = measure(0, maxWidth, hint);
  return vcl::TRect{0, 0, s.cx, s.cy};
}

void THTMLHintWindow::ActivateHint(vcl::TRect rect, const std::string& hint) {
  text_ = hint;
  const vcl::TSize s = measure(rect.Left, 1024 - 16, hint);
  textWidth_ = s.cx;
  textHeight_ = s.cy;
  vcl::TRect r{rect.Left, rect.Top, rect.Left + textWidth_ + 16, rect.Top + textHeight_ + 4};
  // Moved left with its width kept. On a screen 1024 wide, a text 100 wide at 1000 gives 1000 to
  // 1116, which becomes 906 to 1022.
  if (r.Right > ScreenWidth) {
    const int w = r.Right - r.Left;
    r.Right = ScreenWidth - 2;
    r.Left = r.Right - w;
  }
  if (r.Bottom > ScreenHeight) {
    const int h = r.Bottom - r.Top;
    r.Bottom = ScreenHeight - 2;
    r.Top = r.Bottom - h;
  }
  rect_ = r;
  visible_ = true;
  // The state above is set before this return, so Visible, BoundsRect and Paint work without a
  // widget.
  if (!vcl::ViewsAvailable()) return;
  if (!widget_) widget_ = new HintWidget(this);
  widget_->setGeometry(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  widget_->show();
  // A widget already on show with the same size would not repaint by itself for a new text.
  widget_->update();
}

void THTMLHintWindow::Paint(vcl::TCanvas* canvas) const {
  const int w = rect_.Right - rect_.Left, h = rect_.Bottom - rect_.Top;
  canvas->Brush()->SetColor(Color);
  canvas->FillRect(vcl::TRect{0, 0, w, h});
  canvas->Pen()->SetColor(vcl::cl3DLight);
  canvas->MoveTo(0, h - 2);
  canvas->LineTo(0, 0);
  canvas->LineTo(w - 1, 0);
  canvas->Pen()->SetColor(vcl::cl3DDkShadow);
  canvas->MoveTo(0, h - 1);
  canvas->LineTo(w - 1, h - 1);
  canvas->LineTo(w - 1, -1);
  THTMLDrawParams p;
  p.Text = text_;
  // ActivateHint made the height the text's plus 4, so this gives 2.
  const int top = (h - textHeight_) / 2;
  p.Rect = vcl::TRect{4, top, w - 4, top + textHeight_ + 8};
  p.Blink = false;
  p.URLColor = 0xFF0000;
  p.ShadowColor = 0x808080;
  THTMLDrawResult res;
  HTMLDrawEx(canvas, p, res);
}

}  // namespace grid
