/*
 * Paints a control into an off-screen bitmap and copies that bitmap to the widget, running the
 * control's paint function only for what is due. The full-paint flag and the list of dirty parts
 * collect requests between paints, and PaintView takes both. PaintedView is the Qt end: it hands
 * each paint event to its owner's PaintView.
 */
#include "platform/vcl/backing_picture.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "platform/messages/exception_hook.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/view.h"

namespace vcl {

namespace {
// What a transparent picture holds where Paint drew nothing: a colour no
// control draws with.
constexpr QRgb kSeeThrough = 0xFF010203;
}  // namespace

BackingPicture::BackingPicture(TControl& control, bool transparent)
    : control_(control), transparent_(transparent) {}
BackingPicture::~BackingPicture() = default;

TBitmap& BackingPicture::picture() {
  if (!picture_) {
    picture_ = std::make_unique<TBitmap>();
    // Drawing outside Paint shows the picture again without painting it.
    picture_->Canvas()->OnChange = [this](TObject*) {
      // Without the flag, each stroke made by paint itself would ask for another paint, without
      // end. The qualified call goes past any override of Invalidate.
      if (!painting_) control_.TControl::Invalidate();
    };
  }
  int width = std::max(0, control_.Width()), height = std::max(0, control_.Height());
  if (picture_->Width() != width || picture_->Height() != height) {
    picture_->SetSize(width, height);
    paintDue_.store(true);
  }
  return *picture_;
}

TCanvas* BackingPicture::Canvas() {
  return picture().Canvas();
}

void BackingPicture::MarkPartDue(const TRect& part) {
  // Many small parts cost more than one full paint.
  constexpr size_t kMostParts = 64;
  // The 65th part sets the full flag instead; the 64 already listed are dropped when PaintView
  // next takes the list.
  if (dirty_.size() >= kMostParts)
    paintDue_.store(true);
  else
    dirty_.push_back(part);
}

void BackingPicture::PaintView(QPainter& painter, const std::function<void()>& paint) {
  // Must come before the flag is read, since a changed size sets it. The parts are moved out
  // before painting, so one marked during paint waits for the next pass.
  TBitmap& pic = picture();
  std::vector<TRect> parts = std::move(dirty_);
  dirty_.clear();
  // A see-through picture is cleared as a whole before it is painted.
  const bool full = paintDue_.exchange(false) || (transparent_ && !parts.empty());
  if (full || !parts.empty()) {
    painting_ = true;
    // Clears the flag even when paint throws; otherwise later drawing would never reach the view.
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{painting_};
    if (full) {
      if (transparent_) pic.Image().fill(kSeeThrough);
      paint();
    } else {
      for (const TRect& part : parts) {
        pic.Canvas()->SelectClipRect(part);
        paint();
      }
      pic.Canvas()->ResetClip();
    }
  }
  if (!transparent_) {
    painter.drawImage(0, 0, pic.Image());
    return;
  }
  QImage shown = pic.Image().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < shown.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
    // Alpha is forced to FF before comparing, so only the colour decides: 0x00010203 and
    // 0xFF010203 both become 0, fully transparent.
    for (int x = 0; x < shown.width(); ++x)
      if ((line[x] | 0xFF000000u) == kSeeThrough) line[x] = 0;
  }
  painter.drawImage(0, 0, shown);
}

// The widget of a control that paints itself.
class PaintedView : public TView<QWidget> {
 public:
  PaintedView(TControl* owner, QWidget* parent) : TView<QWidget>(owner, parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    TControl* owner = Owner();
    if (!owner) return;
    QPainter painter(this);
    msg::guarded("paint", [&] {
      if (auto* custom = dynamic_cast<TCustomControl*>(owner))
        custom->PaintView(painter);
      else if (auto* graphic = dynamic_cast<TGraphicControl*>(owner))
        graphic->PaintView(painter);
    });
  }
};

QWidget* CreatePaintedView(TControl* owner, QWidget* parent) {
  return new PaintedView(owner, parent);
}

}  // namespace vcl
