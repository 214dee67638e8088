#pragma once
// The pictures of the items manager's inventory lists (imlTree): 0 to 3
// blank, then a running, a stopped and an otherwise-placed service, a
// process, and the event types error, information, warning and success
// audit (TForm2::kServiceRunningImage ... kEventSuccessAuditImage).

#include "platform/vcl/image_list.h"

namespace console {

inline constexpr int kInventoryImageCount = 12;

// Fills list (empty, Width x Height set) with the pictures.
void AddInventoryImages(vcl::TImageList& list);

}  // namespace console
