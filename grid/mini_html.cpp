// HTMLDrawEx: each line is measured, then drawn (or hit-tested) over
// exactly the text the measuring consumed, so alignment and line height
// are known before anything is drawn.

#include "grid/mini_html.h"

#include <QImage>
#include <algorithm>
#include <climits>

#include "grid/html_pictures.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/image_list.h"

namespace grid {

using vcl::TColor;
using vcl::TRect;

namespace {

// DT_BOTTOM takes effect only together with DT_SINGLELINE; it lets pieces in different font sizes
// share one bottom edge. DT_NOPREFIX is left out, so a lone "&" in a piece acts as a prefix mark,
// which is why "&amp;" is turned into "&&".
constexpr uint32_t kFormat =
    vcl::DT_SINGLELINE | vcl::DT_BOTTOM | vcl::DT_EXPANDTABS | vcl::DT_EXTERNALLEADING;
// Bounds on sizes markup may ask for, so no text makes the arithmetic
// overflow or the font engine build a giant face.
constexpr int kMaxOffset = 1 << 20;
constexpr int kMaxPointSize = 500;

// Keeps offsets from markup within about a million either way, so adding them to coordinates stays
// inside an int.
int clampOffset(int v) { return std::clamp(v, -kMaxOffset, kMaxOffset); }

// Case-insensitive search from pos; npos when absent.
size_t ifind(std::string_view text, std::string_view sub, size_t pos = 0) {
  // An empty search text counts as absent; a match of length zero would keep replaceAll from ever
  // moving on.
  if (sub.empty() || sub.size() > text.size()) return std::string_view::npos;
  // Folds ASCII letters only, so the bytes of multi-byte UTF-8 characters are compared as they
  // are.
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  for (size_t i = pos; i + sub.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < sub.size() && up(text[i + k]) == up(sub[k])) ++k;
    if (k == sub.size()) return i;
  }
  return std::string_view::npos;
}

bool replaceFirst(std::string& text, std::string_view what, std::string_view by) {
  const size_t p = ifind(text, what);
  if (p == std::string::npos) return false;
  text.replace(p, what.size(), by);
  return true;
}

// Copies the text once from match to match, and the search resumes behind each match, so inserted
// text is not searched again.
void replaceAll(std::string& text, std::string_view what, std::string_view by) {
  size_t p = ifind(text, what);
  if (p == std::string::npos) return;
  std::string out;
  size_t from = 0;
  while (p != std::string::npos) {
    out.append(text, from, p - from);
    out.append(by);
    from = p + what.size();
    p = ifind(text, what, from);
  }
  out.append(text, from);
  text = std::move(out);
}

void replaceEntities(std::string& text) {
  if (text.find('&') == std::string::npos) return;
  static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&amp;", "&&"},        {"&quot;", "\""},     {"&sect;", "\u00A7"},
      {"&permil;", "\u2030"}, {"&reg;", "\u00AE"},  {"&copy;", "\u00A9"},
      {"&para;", "\u00B6"},   {"&trade;", "\u2122"}, {"&euro;", "\u20AC"}};
  // Every replacement shortens the text, so this ends.
  bool any = true;
  while (any) {
    any = false;
    // The call stands before "|| any" on purpose: the other way round, the first hit in a round
    // would skip the remaining entities.
    for (auto [what, by] : kEntities) any = replaceFirst(text, what, by) || any;
  }
}

// The value between the first pair of double quotes after name; empty
// without quotes or without the name.
std::string attribute(std::string_view tag, std::string_view name, bool& present) {
  // Tells a missing attribute from an empty one: present is true once the name is found, even when
  // no quoted value follows. The search is case-sensitive, so callers pass the upper-cased tag. In
  // <P INDENT="20"> the name INDENT gives "20".
  present = false;
  const size_t p = tag.find(name);
  if (p == std::string_view::npos) return {};
  present = true;
  const size_t q1 = tag.find('"', p + name.size());
  if (q1 == std::string_view::npos) return {};
  const size_t q2 = tag.find('"', q1 + 1);
  if (q2 == std::string_view::npos) return {};
  return std::string(tag.substr(q1 + 1, q2 - q1 - 1));
}

std::string firstQuoted(std::string_view tag, size_t from = 0) {
  const size_t q1 = tag.find('"', from);
  if (q1 == std::string_view::npos) return {};
  const size_t q2 = tag.find('"', q1 + 1);
  if (q2 == std::string_view::npos) return {};
  return std::string(tag.substr(q1 + 1, q2 - q1 - 1));
}

// A leading "#" selects the hexadecimal form; anything else, the empty string included, is looked
// up as a colour name.
TColor colorValue(const std::string& value) {
  if (!value.empty() && value[0] == '#') return Hex2Color(value);
  return Text2Color(value);
}

enum class TAlign { Left, Right, Center };

// What the drawing pass of a line starts from: the state before the
// measuring pass of that line.
struct Flow {
  // These fields are changed by both passes, so Run copies them before measuring and puts them
  // back before the second pass. Anything one pass must hand to the other, such as align_ or
  // picUnderPoint_, therefore has to stay outside this struct.
  bool inAnchor = false;
  std::string anchorValue;
  int anchorCount = 0;
  int listLevel = 0;
  int picCount = 0;
  bool shadow = false;
  bool hidden = false;
  bool sub = false;
  bool sup = false;
  int rotation = 0;
};

// The working state of one pass over one line. The measuring pass fills in the heights and imgAli,
// and Run copies them into a second Line, so text standing before a tall picture is already placed
// for the finished line height.
struct Line {
  TRect r;
  bool calc = false;
  bool measuring = false;  // the first pass: pieces may not fit
  int w = 0;  // position
  int h = 0;
  int subH = 0;
  int supH = 0;
  int imgAli = 0;
  bool hotSpot = false;
  bool imgHotSpot = false;
};

// Renders one text and is then done, as links, pictures and colours are tracked in its members.
// Run takes lines off the text, drawLine splits a line into pieces and tags, and tag and picture
// change the state that the next piece is drawn with. Params and result are held by reference and
// must outlive it.
class Renderer {
 public:
  Renderer(vcl::TCanvas* canvas, const THTMLDrawParams& params, THTMLDrawResult& result)
      : cv_(canvas), p_(params), r_(result) {}

  bool Run();

 private:
  std::string drawLine(std::string& s, Line& line, vcl::TFont::Data& font, bool drawing);
  void tag(std::string_view tag, Line& line, vcl::TFont::Data& font, bool drawing, int& cx,
           bool& ended, bool& stopped, int& liCount);
  void picture(std::string_view utag, Line& line, bool drawing, int& cx, bool& stopped);
  const vcl::TGraphic* findPicture(const std::string& source);
  void applyFont(const vcl::TFont::Data& font);
  int pieceWidth(const std::string& piece);
  int ghHeight() { return cv_->TextHeight("gh"); }
  void drawPiece(const std::string& piece, const Line& line, int cx, int pw, int bottom,
                 const vcl::TFont::Data& font);
  void errorLine(int x0, int x1, int bottom);
  void setBackground(TColor color);

  vcl::TCanvas* cv_;
  const THTMLDrawParams& p_;
  THTMLDrawResult& r_;
  vcl::TFont::Data base_;
  TColor entryBg_ = vcl::clNone;
  TColor bg_ = vcl::clNone;
  Flow flow_;
  bool errorMark_ = false;
  bool paraBg_ = false;
  TAlign align_ = TAlign::Left;
  int pIndent_ = 0;
  // The number of the linked picture found under the mouse, -1 for none. It survives the restoring
  // of flow_, so the second pass can recognise the same picture and show its ALT source.
  int picUnderPoint_ = -1;
  // Colours put aside by an opening tag for its closing tag. There is one slot for each purpose,
  // not a stack, so a second opening tag of the same kind overwrites the first value.
  TColor anchorSavedBg_ = vcl::clNone;
  TColor anchorSavedColor_ = vcl::clNone;
  TColor fontSavedBg_ = vcl::clNone;
  TColor paraSavedBg_ = vcl::clNone;
  TColor hiSavedColor_ = vcl::clNone;
  TColor hiSavedBg_ = vcl::clNone;
  bool hoverPending_ = false;
  int anchorStartX_ = 0;
  int anchorStartTop_ = 0;
  bool focusOpen_ = false;
  TRect focusRect_;
};

// Sets the angle after the font data, so a rotated run keeps its slant when a tag changes the
// font. Escapement counts tenths of a degree, hence the factor of 10.
void Renderer::applyFont(const vcl::TFont::Data& font) {
  cv_->Font()->SetData(font);
  if (flow_.rotation != 0) cv_->SetTextEscapement(flow_.rotation * 10);
}

int Renderer::pieceWidth(const std::string& piece) {
  // The rectangle is practically unbounded, so DT_CALCRECT gives the full width of the piece
  // without drawing it. A quarter of INT_MAX leaves headroom for arithmetic on the edge.
  TRect r{0, 0, INT_MAX / 4, 1000};
  cv_->DrawText(piece, r, kFormat | vcl::DT_CALCRECT);
  return r.Right - r.Left;
}

void Renderer::setBackground(TColor color) {
  bg_ = color;
}

// Draws a red zigzag in steps of 2 pixels, alternating one pixel above and below bottom. The
// caller's pen is saved and put back.
void Renderer::errorLine(int x0, int x1, int bottom) {
  vcl::TPen saved;
  saved.Assign(*cv_->Pen());
  cv_->Pen()->SetColor(0x0000FF);
  cv_->Pen()->SetWidth(1);
  // The phase comes from the absolute x, not from the start of the piece, so the waves of
  // adjoining pieces join up. With x0 = 7 the line starts at 6, and since 6 % 4 is 2 it starts
  // above.
  int x = x0 - x0 % 2;
  bool below = x % 4 == 0;
  cv_->MoveTo(x, below ? bottom + 1 : bottom - 1);
  while (x < x1) {
    x += 2;
    below = !below;
    cv_->LineTo(x, below ? bottom + 1 : bottom - 1);
  }
  cv_->SetPen(saved);
}

// Draws one measured piece with its lower edge at bottom: first the shadow if it is on, then the
// text over it. The font and a solid brush are set again afterwards, because the drawing changes
// both.
void Renderer::drawPiece(const std::string& piece, const Line& line, int cx, int pw, int bottom,
                         const vcl::TFont::Data& font) {
  TRect box{cx, line.r.Top, line.r.Right, bottom};
  const uint32_t format = kFormat | (p_.WordWrap ? 0 : vcl::DT_END_ELLIPSIS);
  auto out = [&](TRect b, TColor color, bool withBg) {
    vcl::TFont::Data f = font;
    f.Color = color;
    applyFont(f);
    if (withBg && bg_ != vcl::clNone) {
      cv_->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
      cv_->Brush()->SetColor(bg_);
    } else {
      cv_->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    }
    // Rotated text is placed by TextOut, its top being the bottom edge less the text height,
    // instead of being fitted into the box by DrawText.
    if (flow_.rotation != 0) {
      cv_->TextOut(b.Left, b.Bottom - cv_->TextHeight(piece), piece);
    } else {
      if (b.Right < b.Left + pw && !p_.WordWrap) b.Right = std::max(b.Right, b.Left);
      cv_->DrawText(piece, b, format);
    }
  };
  if (flow_.shadow) {
    TRect s = box;
    s.Left += p_.ShadowOffset;
    s.Right += p_.ShadowOffset;
    s.Top += p_.ShadowOffset;
    s.Bottom += p_.ShadowOffset;
    // The shadow goes without a background, otherwise its fill would cover what is already drawn
    // around the text.
    out(s, p_.ShadowColor, false);
  }
  out(box, font.Color, true);
  applyFont(font);
  cv_->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  if (errorMark_) errorLine(cx, cx + pw, bottom);
}

// A name without a colon is looked up in the container, one with "://" in the cache, and any other
// form finds nothing. PicturesAsked counts calls, not distinct pictures, so a picture met in both
// passes counts twice.
const vcl::TGraphic* Renderer::findPicture(const std::string& source) {
  ++r_.PicturesAsked;
  if (source.find(':') == std::string::npos)
    return p_.PictureContainer ? p_.PictureContainer->FindPicture(source) : nullptr;
  if (source.find("://") != std::string::npos && p_.PictureCache) {
    if (const vcl::TGraphic* g = p_.PictureCache->FindPicture(source)) return g;
    // The lookup is repeated after adding, so a picture that is available at once is used in this
    // pass; otherwise the result is null and the picture takes no room.
    p_.PictureCache->AddPicture(source);
    return p_.PictureCache->FindPicture(source);
  }
  return nullptr;
}

// Finds the picture and its size, tests it against the mouse, and then either leaves it for the
// next line or places it and advances line.w and cx. Both passes do the same sums, and only the
// drawing one paints.
void Renderer::picture(std::string_view utag, Line& line, bool drawing, int& cx, bool& stopped) {
  ++flow_.picCount;
  bool present = false;
  std::string src = attribute(utag, "SRC", present);
  const std::string alt = attribute(utag, "ALT", present);
  // Here present refers to ALT. The measuring pass may have noted this picture as lying under the
  // mouse; the second pass counts to the same number and takes the ALT picture instead.
  if (present && picUnderPoint_ == flow_.picCount) src = alt;
  bool has = false;
  const int reqW = std::clamp(IStrToInt(attribute(utag, "WIDTH", has)), 0, kMaxOffset);
  const int reqH = std::clamp(IStrToInt(attribute(utag, "HEIGHT", has)), 0, kMaxOffset);

  int pw = 0, ph = 0;
  enum class Kind { None, Index, System, Graphic } kind = Kind::None;
  int index = 0;
  bool large = false;
  std::string sysName;
  const vcl::TGraphic* graphic = nullptr;
  if (src.rfind("IDX:", 0) == 0) {
    // "IDX:7" gives index 7, which is used only when the image list holds at least 8 images.
    index = IStrToInt(std::string_view(src).substr(4));
    if (p_.Images && index >= 0 && index < p_.Images->Count()) {
      kind = Kind::Index;
      pw = p_.Images->Width();
      ph = p_.Images->Height();
    }
  } else if (src.rfind("SSYS:", 0) == 0 || src.rfind("LSYS:", 0) == 0) {
    large = src[0] == 'L';
    sysName = src.substr(5);
    vcl::TSize size;
    // This first call serves to get the size; the picture itself is drawn further down, once it is
    // known to fit.
    SysImage(cv_, 0, 0, size, p_.ResFactor, false, false, large, sysName);
    kind = Kind::System;
    pw = size.cx;
    ph = size.cy;
  } else if ((graphic = findPicture(src)) != nullptr && !graphic->Empty()) {
    kind = Kind::Graphic;
    if (reqW > 0 && reqH > 0) {
      pw = reqW;
      ph = reqH;
    } else {
      pw = graphic->Width();
      ph = graphic->Height();
    }
  }
  if (kind == Kind::None) return;  // takes no room

  // Link test, in every pass.
  const int bx = line.r.Left + line.w, by = line.r.Top;
  if (flow_.inAnchor && p_.XPos > bx && p_.XPos < bx + pw && p_.YPos > by && p_.YPos < by + ph) {
    line.imgHotSpot = true;
    r_.Anchor = flow_.anchorValue;
    picUnderPoint_ = flow_.picCount;
  }
  const int lineWidth = line.r.Right - line.r.Left;
  // A picture that does not fit moves to the next line, with or without word wrap. One at least as
  // wide as the whole line is placed anyway, as no later line would have more room. The count is
  // taken back because the next line meets the same tag again.
  if (line.w + pw > lineWidth && pw < lineWidth) {
    stopped = true;
    --flow_.picCount;
    return;
  }
  if (drawing) {
    switch (kind) {
      case Kind::Index: {
        const QImage image = p_.Images->GetImage(index);
        cv_->BlendImage(vcl::Bounds(cx, by, pw, ph), image, vcl::Rect(0, 0, image.width(), image.height()));
        break;
      }
      case Kind::System: {
        vcl::TSize size;
        SysImage(cv_, cx, by, size, p_.ResFactor, p_.Print, true, large, sysName);
        break;
      }
      case Kind::Graphic:
        if (reqW > 0 && reqH > 0)
          cv_->StretchDraw(vcl::Bounds(cx, by, pw, ph), *graphic);
        else
          cv_->Draw(cx, by, *graphic);
        break;
      case Kind::None:
        break;
    }
  }
  line.w += pw;
  cx += pw;
  line.h = std::max(line.h, ph);
  const size_t align = utag.find("ALIGN");
  if (align != std::string_view::npos) {
    if (utag.find("\"TOP", align) != std::string_view::npos)
      line.imgAli = line.h - ghHeight();
    else if (utag.find("\"MIDDLE", align) != std::string_view::npos)
      line.imgAli = (line.h - ghHeight()) / 2;
  }
}

// Applies one tag, told apart by its first letters, to the font, the flow state and the line.
// Setting ended finishes the line with the tag used up; setting stopped finishes it with the tag
// left for the next line. Effects under drawing are skipped while measuring, so they must not
// change any width.
void Renderer::tag(std::string_view tagText, Line& line, vcl::TFont::Data& font, bool drawing,
                   int& cx, bool& ended, bool& stopped, int& liCount) {
  const std::string ut = rtl::UpperCase(tagText);
  // Gives a null character past the end, so short or unfinished tags can be examined without a
  // length check.
  auto at = [&](size_t i) { return i < ut.size() ? ut[i] : '\0'; };
  const bool hasEnd = ut.find('>') != std::string::npos;
  bool present = false;
  if (at(1) == '/') {
    switch (at(2)) {
      case 'A':
        // The same condition under which the opening tag styled the link, so the underline and
        // colours are taken back only where they were set.
        if ((!p_.HoverStyle || flow_.anchorCount == p_.HoverLink) && drawing) {
          font.Style.Exclude(vcl::TFontStyle::fsUnderline);
          if (p_.HoverColor != vcl::clNone) setBackground(anchorSavedBg_);
          if (p_.HoverFontColor != vcl::clNone) font.Color = anchorSavedColor_;
        }
        if (!p_.Selected) font.Color = base_.Color;
        flow_.inAnchor = false;
        if (hoverPending_) {
          // A link that began on an earlier line has its hover rectangle start at the left edge of
          // this one.
          const int left = anchorStartTop_ == line.r.Top ? anchorStartX_ : line.r.Left;
          r_.HoverRect = TRect{left, line.r.Top, line.r.Left + line.w, line.r.Bottom};
          r_.MouseLink = flow_.anchorCount;
          hoverPending_ = false;
        }
        if (focusOpen_ && flow_.anchorCount - 1 == p_.FocusLink) {
          focusRect_.Right = cx + 1;
          focusRect_.Bottom = line.r.Bottom - line.imgAli;
          focusRect_.Top = focusRect_.Bottom - ghHeight();
          focusRect_.Left -= 1;
          if (drawing) cv_->DrawFocusRect(focusRect_);
          focusOpen_ = false;
        }
        break;
      case 'B':
        if (at(3) == '>')
          font.Style.Exclude(vcl::TFontStyle::fsBold);
        else
          font.Color = base_.Color;  // the end of BLINK
        break;
      case 'E':
        if (drawing) errorMark_ = false;
        break;
      case 'F':
        // Goes back to the canvas font the text started with, not to that of an enclosing FONT
        // tag.
        font.Name = base_.Name;
        font.Size = base_.Size;
        if (drawing && !p_.Selected) {
          font.Color = base_.Color;
          setBackground(fontSavedBg_);
        }
        break;
      case 'H':
        if (drawing) {
          font.Color = hiSavedColor_;
          setBackground(hiSavedBg_);
        }
        break;
      case 'I':
        font.Style.Exclude(vcl::TFontStyle::fsItalic);
        break;
      case 'P':
        ended = true;
        if (drawing) {
          setBackground(paraSavedBg_);
          paraBg_ = false;
        }
        break;
      case 'R':
        if (flow_.rotation != 0) {
          flow_.rotation = 0;
          cv_->SetTextEscapement(0);
        }
        break;
      case 'S':
        // Either closing tag ends both subscript and superscript.
        if (ut.rfind("</SUB", 0) == 0 || ut.rfind("</SUP", 0) == 0) {
          flow_.sub = flow_.sup = false;
        } else if (at(3) == 'H') {
          flow_.shadow = false;
        } else {
          font.Style.Exclude(vcl::TFontStyle::fsStrikeOut);
        }
        break;
      case 'U':
        // The level is lowered only while it is above 0, so surplus closing tags cannot make it
        // negative.
        if (at(3) != '>' && flow_.listLevel > 0)
          --flow_.listLevel;
        else
          font.Style.Exclude(vcl::TFontStyle::fsUnderline);
        break;
      case 'Z':
        flow_.hidden = false;
        break;
      default:
        break;
    }
    return;
  }

  switch (at(1)) {
    case 'A': {
      // Tested before the count goes up, so FocusLink counts links from 0 while HoverLink counts
      // from 1: the third link is FocusLink 2 and HoverLink 3.
      if (drawing && flow_.anchorCount == p_.FocusLink) {
        focusOpen_ = true;
        focusRect_ = TRect{cx, line.r.Top, cx, line.r.Bottom};
      }
      ++flow_.anchorCount;
      // Without HoverStyle each link is styled; with it, only the one under the mouse.
      const bool styled = !p_.HoverStyle || flow_.anchorCount == p_.HoverLink;
      const bool hoverFont =
          p_.HoverStyle && flow_.anchorCount == p_.HoverLink && p_.HoverFontColor != vcl::clNone;
      if (styled && drawing) {
        font.Style.Include(vcl::TFontStyle::fsUnderline);
        if (p_.HoverColor != vcl::clNone) {
          anchorSavedBg_ = bg_;
          setBackground(p_.HoverColor);
        }
        if (p_.HoverFontColor != vcl::clNone) {
          anchorSavedColor_ = font.Color;
          font.Color = p_.HoverFontColor;
        }
      }
      if (!p_.Selected && !hoverFont) font.Color = p_.URLColor;
      // Taken from the tag as written, not from the upper-cased copy, so the link target keeps its
      // case.
      flow_.anchorValue = firstQuoted(tagText);
      flow_.inAnchor = true;
      anchorStartX_ = line.r.Left + line.w;
      anchorStartTop_ = line.r.Top;
      break;
    }
    case 'B':
      if (at(2) == '>') {
        font.Style.Include(vcl::TFontStyle::fsBold);
      } else if (at(2) == 'R') {
        ended = true;
        r_.StripVal += '\r';
      } else if (at(2) == 'L') {
        // In the off phase the text is drawn in the brush colour found on entry. It blends into
        // that background but keeps its width, so the layout does not jump.
        if (!p_.Blink) font.Color = entryBg_;
      } else if (at(2) == 'O' && drawing) {
        std::string bgpic = attribute(ut, "BACKGROUND", present);
        if (present) {
          const vcl::TGraphic* g = findPicture(bgpic);
          // A zero width or height would keep the tiling loops below from advancing.
          if (g && !g->Empty() && g->Width() > 0 && g->Height() > 0) {
            // Clipped because the last tile in a row or column may reach beyond the rectangle.
            cv_->IntersectClipRect(p_.Rect);
            for (int y = p_.Rect.Top; y < p_.Rect.Bottom; y += g->Height())
              for (int x = p_.Rect.Left; x < p_.Rect.Right; x += g->Width()) cv_->Draw(x, y, *g);
            cv_->ResetClip();
          }
        }
        const std::string bgc = attribute(ut, "BGCOLOR", present);
        if (present && (bgc.find("CL") != std::string::npos || bgc.find('#') != std::string::npos)) {
          const TColor c = bgc.find('#') != std::string::npos
                               ? Hex2Color(bgc.substr(bgc.find('#')))
                               : Text2Color(bgc);
          setBackground(c);
          // A closing FONT tag restores this slot, so the body colour must be in it for a FONT tag
          // that sets no background of its own.
          fontSavedBg_ = c;
          cv_->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
          cv_->Brush()->SetColor(c);
          cv_->FillRect(p_.Rect);
        }
      }
      break;
    case 'E':
      if (drawing) errorMark_ = true;
      break;
    case 'F': {
      if (!hasEnd) break;
      const std::string face = attribute(ut, "FACE", present);
      if (present && !face.empty()) font.Name = face;
      // The leading space keeps the search from matching inside BGCOLOR.
      const std::string color = attribute(ut, " COLOR", present);
      if (present && !p_.Selected) font.Color = colorValue(color);
      const std::string bgcolor = attribute(ut, "BGCOLOR", present);
      if (present && drawing && !p_.Selected) {
        fontSavedBg_ = bg_;
        if (!bgcolor.empty()) setBackground(colorValue(bgcolor));
      }
      const size_t sz = ut.find("SIZE");
      if (sz != std::string::npos) {
        const size_t eq = ut.find('=', sz);
        const size_t q = eq == std::string::npos ? eq : ut.find('"', eq);
        if (q != std::string::npos) {
          const int n = IStrToInt(std::string_view(ut).substr(q + 1));
          static constexpr int kSizes[] = {8, 10, 12, 14, 16};
          // Sizes 1 to 5 stand for 8 to 16 points, and other numbers are taken as points: "3"
          // gives 12 and "9" gives 9. Zero and negative values leave the size as it is, and large
          // ones are capped.
          const int points = (n >= 1 && n <= 5) ? kSizes[n - 1] : n;
          if (points > 0) font.Size = std::min(points, kMaxPointSize);
        }
      }
      break;
    }
    case 'H':
      if (at(2) == 'I' && drawing) {
        hiSavedColor_ = font.Color;
        hiSavedBg_ = bg_;
        font.Color = vcl::clHighlightText;
        setBackground(vcl::clHighlight);
      } else if (at(2) == 'R') {
        ended = true;
        if (drawing) {
          cv_->Pen()->SetColor(vcl::clBlack);
          cv_->MoveTo(line.r.Left, line.r.Bottom + 1);
          cv_->LineTo(line.r.Right, line.r.Bottom + 1);
        }
      }
      break;
    case 'I':
      if (at(2) == '>') {
        font.Style.Include(vcl::TFontStyle::fsItalic);
      } else if (at(2) == 'N') {
        const size_t x = ut.find('X');
        int32_t n = 0;
        if (x != std::string::npos && rtl::TryStrToInt(firstQuoted(ut, x), n)) {
          n = clampOffset(n);
          // Moves forward only. With n = 40, a line at 25 continues at 40, while one already at 55
          // stays there.
          if (line.w < n) {
            line.w = n;
            cx = p_.Rect.Left + n;
          }
        }
      } else if (at(2) == 'M') {
        picture(ut, line, drawing, cx, stopped);
      }
      break;
    case 'L': {
      // A line takes one list item. The second item's tag is left in the text and opens the next
      // line, where the count starts again.
      if (++liCount > 1) {
        stopped = true;
        break;
      }
      // Each level indents by 12. At level 2 line.w grows by 24, while cx moves by 12 to the mark
      // and by another 12 past it, so both agree again. Odd levels get a bullet, even ones an "o".
      line.w += 12 * flow_.listLevel;
      cx += 12 * std::max(0, flow_.listLevel - 1);
      if (drawing) {
        cv_->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
        TRect b{cx, line.r.Top, cx + 12, line.r.Bottom};
        cv_->DrawText(flow_.listLevel % 2 == 1 ? "\u2022" : "o", b, kFormat | vcl::DT_NOPREFIX);
        cv_->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
      }
      cx += 12;
      break;
    }
    case 'P': {
      if (!hasEnd) break;
      const std::string al = attribute(ut, "ALIGN", present);
      // Set while measuring as well, since Run needs the alignment and indent to place the line
      // before its second pass. Both hold for later lines until another P changes them.
      if (al.find("RIGHT") != std::string::npos) align_ = TAlign::Right;
      if (al.find("LEFT") != std::string::npos) align_ = TAlign::Left;
      if (al.find("CENTER") != std::string::npos) align_ = TAlign::Center;
      const std::string indent = attribute(ut, "INDENT", present);
      if (present) pIndent_ = clampOffset(IStrToInt(indent));
      const std::string bgcolor = attribute(ut, "BGCOLOR", present);
      if (present && drawing) {
        paraBg_ = true;
        paraSavedBg_ = bg_;
        setBackground(bgcolor.empty() ? vcl::clNone : colorValue(bgcolor));
        if (bg_ != vcl::clNone) {
          cv_->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
          cv_->Brush()->SetColor(bg_);
          // Fills the full width of the rectangle, not just the aligned line. The following lines
          // of the paragraph are filled at the start of drawLine while paraBg_ is set.
          cv_->FillRect(TRect{p_.Rect.Left, line.r.Top, p_.Rect.Right, line.r.Bottom});
        }
      }
      break;
    }
    case 'R': {
      const size_t a = ut.find('A', 2);
      // Whole turns are dropped: "405" becomes 45 degrees, passed on as 450 tenths. Without an
      // angle the rotation is 0.
      const int angle = a == std::string::npos ? 0 : IStrToInt(firstQuoted(ut, a)) % 360;
      flow_.rotation = angle;
      cv_->SetTextEscapement(angle * 10);
      break;
    }
    case 'S':
      if (ut.rfind("<SUB>", 0) == 0)
        flow_.sub = true;
      else if (ut.rfind("<SUP>", 0) == 0)
        flow_.sup = true;
      else if (at(2) == '>')
        font.Style.Include(vcl::TFontStyle::fsStrikeOut);
      else if (at(2) == 'H')
        flow_.shadow = true;
      break;
    case 'U':
      if (at(2) == '>')
        font.Style.Include(vcl::TFontStyle::fsUnderline);
      else
        ++flow_.listLevel;
      break;
    case 'Z':
      flow_.hidden = true;
      break;
    default:
      break;
  }
}

// Takes one line off the front of s and returns exactly the markup it used, so the second pass can
// run over that string alone. line.w is the width used so far, and cx is the x at which the next
// piece is drawn.
std::string Renderer::drawLine(std::string& s, Line& line, vcl::TFont::Data& font, bool drawing) {
  std::string consumed;
  std::string lineText;
  const int lineWidth = line.r.Right - line.r.Left;
  const int bottom = line.r.Bottom - line.subH;
  if (drawing && paraBg_ && bg_ != vcl::clNone) {
    cv_->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
    cv_->Brush()->SetColor(bg_);
    cv_->FillRect(TRect{p_.Rect.Left, line.r.Top, p_.Rect.Right, line.r.Top + line.h});
  }
  int cx = line.r.Left;
  int trailing = 0;
  bool ended = false, stopped = false;
  int liCount = 0;
  applyFont(font);
  while (!s.empty() && !ended && !stopped) {
    // A piece runs to the next tag or, with word wrap, through the next space if that comes first:
    // "one two<B>" gives "one ", then "two", then the tag.
    size_t end = s.find('<');
    if (p_.WordWrap) {
      const size_t sp = s.find(' ');
      if (sp != std::string::npos && (end == std::string::npos || sp < end)) end = sp + 1;
    }
    if (end == std::string::npos) end = s.size();
    if (end > 0) {
      const std::string raw = s.substr(0, end);
      std::string piece = raw;
      // Decoded only after the text has been split at "<", so an escaped bracket is never taken
      // for the start of a tag. The raw form goes into consumed, because the second pass splits
      // and decodes it again.
      replaceAll(piece, "&nbsp;", " ");
      replaceAll(piece, "&lt;", "<");
      replaceAll(piece, "&gt;", ">");
      applyFont(font);
      const int t = cv_->TextHeight(piece);
      line.h = std::max(line.h, t);
      // Subscript and superscript each add a quarter of the text height to the line. With text 16
      // high and both present, the line is 24 high.
      if (flow_.sub) line.subH = std::max(line.subH, t / 4);
      if (flow_.sup) line.supH = std::max(line.supH, t / 4);
      r_.StripVal += piece;
      if (flow_.hidden) {
        consumed += raw;
        s.erase(0, end);
      } else {
        const int pw = pieceWidth(piece);
        line.w += pw;
        if (line.calc && flow_.inAnchor) {
          const int rx = p_.XPos - line.r.Left;
          if (rx >= line.w - pw && rx <= line.w) {
            line.hotSpot = true;
            if (p_.YPos > line.r.Top) {
              r_.Anchor = flow_.anchorValue;
              hoverPending_ = true;
            }
          }
        }
        if (drawing) {
          int b = bottom - line.imgAli;
          if (flow_.sup) b -= line.supH;
          if (flow_.sub) b += line.subH;
          if (flow_.inAnchor && flow_.anchorCount - 1 == p_.FocusLink)
            r_.FocusAnchor = flow_.anchorValue;
          drawPiece(piece, line, cx, pw, b, font);
        }
        cx += pw;
        // Without word wrap an overflowing piece is the last one shown.
        const bool fits = !line.measuring || lineWidth > line.w ||
                          (p_.WordWrap && (pw >= lineWidth ||
                                           (!lineText.empty() && lineText.back() != ' ')));
        // With word wrap, a piece that overflows is still accepted if it is as wide as the line
        // itself, or if it continues a word that a tag has split. Refusing the first would never
        // get anywhere, and refusing the second would break inside the word.
        if (fits || !p_.WordWrap) {
          consumed += raw;
          s.erase(0, end);
          lineText += piece;
          trailing = (!piece.empty() && piece.back() == ' ') ? pieceWidth(" ") : 0;
          if (!fits) {
            // Cut with an ellipsis; nothing after it is shown.
            s.clear();
            ended = true;
          }
        } else {
          line.w -= pw;
          cx -= pw;
          ended = true;
        }
      }
    }
    if (ended) break;
    // Such a remainder is too short for the tag branch below, which needs three characters; left
    // in place, it would keep the loop running forever.
    if (!s.empty() && s[0] == '<' && s.size() <= 2) {
      s.clear();
      break;
    }
    if (s.size() >= 3 && s[0] == '<') {
      const size_t gt = s.find('>');
      // A tag without ">" takes the whole rest of the text.
      const size_t len = gt == std::string::npos ? s.size() : gt + 1;
      tag(std::string_view(s).substr(0, len), line, font, drawing, cx, ended, stopped, liCount);
      applyFont(font);
      if (!stopped) {
        consumed.append(s, 0, len);
        s.erase(0, len);
      }
    }
  }
  // The space at the end of a wrapped line is not counted, so that right-aligned and centred lines
  // are placed by their visible text.
  line.w -= trailing;
  r_.XSize = std::max(r_.XSize, line.w);
  if (drawing && focusOpen_) {
    focusRect_.Right = cx + 1;
    focusRect_.Bottom = line.r.Bottom;
    focusRect_.Left -= 1;
    cv_->DrawFocusRect(focusRect_);
    focusRect_ = TRect{line.r.Left + 1, line.r.Bottom, line.r.Left + 1, line.r.Bottom};
  }
  return consumed;
}

// Lays out the text line by line from the top of the rectangle, adding up the sizes in the result,
// which is reset first. At the end the font, the escapement and the brush colour go back to their
// starting state.
bool Renderer::Run() {
  entryBg_ = cv_->Brush()->Color();
  base_ = cv_->Font()->Snapshot();
  r_ = THTMLDrawResult{};

  std::string text = p_.Text;
  replaceEntities(text);
  text = CRLFStrip(DBTagStrip(text), true);

  // Each pass carries its own font from line to line, since hover and highlight changes are made
  // only while drawing and must not leak into the measuring.
  vcl::TFont::Data measureFont = base_, drawFont = base_;
  TRect r = p_.Rect;
  r.Left += 1;
  bool onLink = false;
  while (!text.empty()) {
    // The measuring pass moves the link and picture counters on; without this copy the second pass
    // would number the same links differently.
    const Flow before = flow_;
    Line m;
    m.r = r;
    m.calc = true;
    m.measuring = true;
    applyFont(measureFont);
    m.h = ghHeight();
    std::string consumed = drawLine(text, m, measureFont, false);
    if (consumed.empty() && !text.empty()) {
      // Nothing fitted and nothing was dropped: no line can take the rest.
      text.clear();
    }
    TRect dr = r;
    // Moves only the left edge. In a line from 1 to 101 with a text width of 60, right alignment
    // starts at 41 and centring at 21. Text wider than the line stays at the left edge.
    if (align_ == TAlign::Right && r.Right - m.w > r.Left) dr.Left = r.Right - m.w;
    if (align_ == TAlign::Center && r.Right - r.Left > m.w) dr.Left += (r.Right - r.Left - m.w) / 2;
    dr.Left += pIndent_;
    dr.Bottom = r.Top + m.h + m.subH + m.supH;
    // When only the height is wanted there is no second pass, and the state left by measuring
    // carries straight on to the next line.
    if (!p_.CheckHeight) {
      flow_ = before;
      Line d;
      d.r = dr;
      d.calc = p_.CheckHotSpot;
      d.h = m.h;
      d.subH = m.subH;
      d.supH = m.supH;
      d.imgAli = m.imgAli;
      drawLine(consumed, d, drawFont, !p_.CheckHotSpot);
      applyFont(drawFont);
      const int gh = ghHeight();
      // The mouse must be within the height of the text, not merely within the line. With the
      // bottom at 40, imgAli 12 and text 16 high, y has to lie strictly between 12 and 28.
      if ((d.hotSpot && p_.YPos > dr.Bottom - d.imgAli - gh && p_.YPos < dr.Bottom - d.imgAli) ||
          d.imgHotSpot)
        onLink = true;
    }
    const int advance = m.h + m.subH + m.supH;
    r.Top += advance;
    r_.YSize += advance;
    // Stops after the first line that passes the bottom, so the sizes and the link count cover
    // only the lines handled so far. A height check goes on to the end of the text.
    if (!p_.CheckHeight && r.Top > p_.Rect.Bottom) break;
  }
  r_.HyperLinks = flow_.anchorCount;
  flow_.rotation = 0;
  cv_->Font()->SetData(base_);
  cv_->SetTextEscapement(0);
  // Empty text still reports the height of one line.
  if (r_.YSize == 0) r_.YSize = ghHeight();
  cv_->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  cv_->Brush()->SetColor(entryBg_);
  r_.OnLink = onLink;
  return onLink;
}

}  // namespace

// Uses a fresh Renderer for each call, so no link, colour or paragraph state carries over from one
// text to the next. Returns whether the mouse position is on a link, which is also stored in
// result.OnLink.
bool HTMLDrawEx(vcl::TCanvas* canvas, const THTMLDrawParams& params, THTMLDrawResult& result) {
  Renderer renderer(canvas, params, result);
  return renderer.Run();
}

}  // namespace grid
