#pragma once
// The mini-HTML renderer of grid cells and hints: one routine measures,
// draws and hit-tests a text of small markup (fonts, colours, styles, line
// breaks, lists, paragraphs, pictures, anchors, a few effects) inside a
// rectangle of a canvas. It keeps nothing between calls, and every call
// gives the canvas back its brush colour and font, however the markup ends.
//
// Texts may come from the network (trap texts): any text is safe to
// measure, draw and hit-test. Pictures come from the container and cache
// given (none: a picture takes no room) and from the image list.

#include <string>
#include <string_view>

#include "platform/vcl/colors.h"
#include "platform/vcl/geometry.h"

namespace vcl {
class TCanvas;
class TCustomImageList;
class TBitmap;
}  // namespace vcl

namespace grid {

class TPictureLookup;
class TPictureCacheLookup;

struct THTMLDrawParams {
  std::string Text;
  vcl::TRect Rect;
  vcl::TCustomImageList* Images = nullptr;
  // The point tested for links, in canvas coordinates.
  int XPos = -1;
  int YPos = -1;
  // Anchor framed with a focus rectangle, from 0; -1 for none.
  int FocusLink = -1;
  // Hovered anchor, from 1; 0 for none.
  int HoverLink = 0;
  int ShadowOffset = 1;
  // Test the point after measuring each line instead of drawing.
  bool CheckHotSpot = false;
  // Only measure.
  bool CheckHeight = false;
  bool Print = false;
  // The selection colours stay: FONT colours and the link colour do not apply.
  bool Selected = false;
  // False hides BLINK text.
  bool Blink = true;
  // Only the hovered anchor is underlined and takes the hover colours.
  bool HoverStyle = false;
  // Break lines at spaces; without it an overflowing piece ends in an ellipsis.
  bool WordWrap = false;
  double ResFactor = 1.0;
  vcl::TColor URLColor = vcl::clBlue;
  vcl::TColor HoverColor = vcl::clNone;
  vcl::TColor HoverFontColor = vcl::clNone;
  vcl::TColor ShadowColor = vcl::clGray;
  TPictureCacheLookup* PictureCache = nullptr;
  TPictureLookup* PictureContainer = nullptr;
};

struct THTMLDrawResult {
  // True when the point lies on a link.
  bool OnLink = false;
  // The anchor under the point (meaningful when OnLink).
  std::string Anchor;
  // The text of the processed pieces, a CR for each line break.
  std::string StripVal;
  std::string FocusAnchor;
  int XSize = 0;
  int YSize = 0;
  int HyperLinks = 0;
  // Number (from 1) of the anchor found at the point, -1 for none.
  int MouseLink = -1;
  vcl::TRect HoverRect;
  // Pictures the text asked for (IMG and BODY sources, found or not).
  int PicturesAsked = 0;
};

// Draws (or measures, or hit-tests) params.Text on canvas.
bool HTMLDrawEx(vcl::TCanvas* canvas, const THTMLDrawParams& params, THTMLDrawResult& result);

// Markup to plain text: <BR> and <HR> become CR LF, every tag goes,
// entities stay.
std::string HTMLStrip(std::string_view text);

vcl::TColor Text2Color(std::string_view name);
// "#RRGGBB" (characters 2 to 7).
vcl::TColor Hex2Color(std::string_view text);
int HexVal(std::string_view twoChars);
// Replaces the first occurrence of what (in any case) by by.
bool TagReplaceString(std::string_view what, std::string_view by, std::string& text);
// Position from 1 of sub in text in any case; 0 when absent. (VarPos:
// smart_util.h.)
int IPos(std::string_view sub, std::string_view text);
// The integer at the start of the text; the value read so far at the first
// character that does not fit; 0 for an empty text.
int IStrToInt(std::string_view text);
// "<#name>" shows as "#name".
std::string DBTagStrip(std::string_view text);
// CR becomes <BR> (toBreaks) or goes; LF goes.
std::string CRLFStrip(std::string_view text, bool toBreaks);
// A rotated copy of the canvas font / the font before it.
void StartRotated(vcl::TCanvas* canvas, int angle);
void EndRotated(vcl::TCanvas* canvas);
// The desktop theme's icon for a name (a file, a folder, an extension or an
// icon number), drawn at (x, y) when draw; its size.
void SysImage(vcl::TCanvas* canvas, int x, int y, vcl::TSize& size, double resFactor, bool print,
              bool draw, bool large, std::string_view source);
// Stretches the bitmap into the rectangle (nothing prints).
void PrintBitmap(vcl::TCanvas* canvas, const vcl::TRect& rect, const vcl::TBitmap& bitmap);
bool DirExists(const std::string& name);

}  // namespace grid
