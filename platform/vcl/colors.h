#pragma once
// Colours as forms have always stored them: 0x00BBGGRR for a plain colour,
// 0x80000000 plus an index for a system colour (resolved through a fixed
// table, so drawing does not depend on the desktop's theme), clNone and
// clDefault as markers.

#include <cstdint>

namespace vcl {

using TColor = int32_t;

namespace detail {
constexpr TColor sysColor(int index) {
  return static_cast<TColor>(0x80000000u | static_cast<uint32_t>(index));
}
}  // namespace detail

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clLtGray = clSilver;
constexpr TColor clDkGray = clGray;

constexpr TColor clScrollBar = detail::sysColor(0);
constexpr TColor clBackground = detail::sysColor(1);
constexpr TColor clActiveCaption = detail::sysColor(2);
constexpr TColor clInactiveCaption = detail::sysColor(3);
constexpr TColor clMenu = detail::sysColor(4);
constexpr TColor clWindow = detail::sysColor(5);
constexpr TColor clWindowFrame = detail::sysColor(6);
constexpr TColor clMenuText = detail::sysColor(7);
constexpr TColor clWindowText = detail::sysColor(8);
constexpr TColor clCaptionText = detail::sysColor(9);
constexpr TColor clActiveBorder = detail::sysColor(10);
constexpr TColor clInactiveBorder = detail::sysColor(11);
constexpr TColor clAppWorkSpace = detail::sysColor(12);
constexpr TColor clHighlight = detail::sysColor(13);
constexpr TColor clHighlightText = detail::sysColor(14);
constexpr TColor clBtnFace = detail::sysColor(15);
constexpr TColor clBtnShadow = detail::sysColor(16);
constexpr TColor clGrayText = detail::sysColor(17);
constexpr TColor clBtnText = detail::sysColor(18);
constexpr TColor clInactiveCaptionText = detail::sysColor(19);
constexpr TColor clBtnHighlight = detail::sysColor(20);
constexpr TColor cl3DDkShadow = detail::sysColor(21);
constexpr TColor cl3DLight = detail::sysColor(22);
constexpr TColor clInfoText = detail::sysColor(23);
constexpr TColor clInfoBk = detail::sysColor(24);
constexpr TColor clHotLight = detail::sysColor(26);
constexpr TColor clGradientActiveCaption = detail::sysColor(27);
constexpr TColor clGradientInactiveCaption = detail::sysColor(28);
constexpr TColor clMenuHighlight = detail::sysColor(29);
constexpr TColor clMenuBar = detail::sysColor(30);

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor RGB(int r, int g, int b) {
  return static_cast<TColor>((static_cast<uint32_t>(b & 0xFF) << 16) |
                             (static_cast<uint32_t>(g & 0xFF) << 8) |
                             static_cast<uint32_t>(r & 0xFF));
}
constexpr int GetRValue(TColor c) {
  return static_cast<int>(static_cast<uint32_t>(c) & 0xFF);
}
constexpr int GetGValue(TColor c) {
  return static_cast<int>((static_cast<uint32_t>(c) >> 8) & 0xFF);
}
constexpr int GetBValue(TColor c) {
  return static_cast<int>((static_cast<uint32_t>(c) >> 16) & 0xFF);
}

// The plain colour of a system colour from the fixed table; plain colours,
// clNone and clDefault are returned as they are. An index outside the
// table gives black.
TColor ColorToRGB(TColor color);
// The table entry of a system colour index (0 to 30); black outside.
TColor GetSysColor(int index);

}  // namespace vcl
