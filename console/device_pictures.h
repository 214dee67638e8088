#pragma once
// The nine pictures of generic devices, by kind 0 to 8: a domain, a
// printer, server details, a server, a disk, a device, a mobile phone, a
// handheld and a globe. The New Generic Device wizard offers them as 32 x 32
// bitmaps (their file bytes, as a thumbnail stores them) and the system
// views' device icons (26 + k to 53 + k) draw the same pictures under their
// state marks.

#include <QPainter>
#include <string>

namespace console {

inline constexpr int kDevicePictureCount = 9;

// Draws kind's picture on a 32-unit square (the painter scaled to the
// target); a kind outside 0 to 8 draws the plain device.
void PaintDevicePicture(QPainter& p, int kind);

// The picture as the bytes of a 32 x 32 bitmap file on the window colour.
const std::string& DevicePictureBytes(int kind);

}  // namespace console
