#pragma once
// GIF frames without decoding the picture: counting them and cutting the
// frames before a wanted one out of the file, so an image reader shows that
// frame first. A frame starts with a graphic control extension (21 F9 04)
// followed by its image descriptor (2C) five bytes on; the descriptor's
// left, top, width and height follow the 2C. No Qt here: this reads
// outside bytes and is fuzzed.

#include <cstdint>
#include <string>
#include <string_view>

namespace grid {

// At least 5 bytes beginning "GIF8".
bool IsGIFData(std::string_view data);
// The frame starts in the data; -1 when it is not a GIF.
int CountGifFrames(std::string_view data);

struct TGifFrameInfo {
  uint16_t XPos = 0, YPos = 0, XSize = 0, YSize = 0;
  // The logical screen (0 when not a GIF).
  uint16_t MaxX = 0, MaxY = 0;
};

// The data without the bytes from frame 1 up to the start of frame `frame`
// (counted from 1); the frame's descriptor goes to info. Data that is not a
// GIF with frames comes back unchanged.
std::string SelectGifFrame(std::string_view data, int frame, TGifFrameInfo& info);

// The largest picture a GIF announces: its logical screen, and every
// image descriptor's right and bottom edge, found by walking the blocks
// (extensions, descriptors with their colour tables and data) up to the
// trailer or the end of the data. {0, 0} when it is not a GIF. A decoder
// sizes its picture from these before reading any pixel, so a few bytes can
// announce a picture that takes seconds and gigabytes to make.
struct TGifExtent {
  uint32_t Width = 0, Height = 0;
};
TGifExtent GifAnnouncedExtent(std::string_view data);

// A regular file of at most maxBytes. Devices, FIFOs, folders, missing and
// larger files give False at once (opening never waits).
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& out);

}  // namespace grid
