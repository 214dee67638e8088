#pragma once
// The engine's pictures, drawn by the program itself: the tray icons, the
// tray menu's pictures and the product picture of the splash and About
// windows.

#include <QImage>

#include "platform/vcl/image_list.h"

namespace engine {

// Tray icons, 16 x 16. Normal: picture 0 is the idle icon, the others the
// frames cycled while monitoring runs. Alert: the frames cycled while an
// alert is open.
inline constexpr int kNormalTrayFrames = 4;
inline constexpr int kAlertTrayFrames = 2;
void fillNormalTrayIcons(vcl::TCustomImageList& list);
void fillAlertTrayIcons(vcl::TCustomImageList& list);

// The tray menu's pictures, 16 x 16: 0 start, 1 stop, 8 the manager window
// (the others are plain markers, kept so the indices stand).
void fillMenuImages(vcl::TCustomImageList& list);

// The product picture of the splash and About windows.
QImage productPicture(int width, int height);

}  // namespace engine
