#pragma once
// The pictures of the console main window: the 66 state pictures shared by
// both system views (only the index carries meaning: kind of entry and
// state), and the glyphs of its speed buttons.

#include <QImage>

#include "platform/vcl/image_list.h"

namespace console {

// The number of state pictures, 0 to 65.
inline constexpr int kStateImageCount = 66;

// Fills list (empty, Width x Height set) with the state pictures.
void AddStateImages(vcl::TImageList& list);

// The tool bar's own pictures, after the state pictures in the same lists:
// the Preferences button's settings picture (a gear).
inline constexpr int kPreferencesImage = kStateImageCount;
// Adds them to list, which holds the state pictures.
void AddToolImages(vcl::TImageList& list);

enum class TGlyph {
  StartMonitoring,
  StopMonitoring,
  MonitorNow,
  MaintenanceMode,
  UpdateSystemInfo,
  RemoveMonitoringItems,
  RemoveNotificationItems,
  AlertHistory,
  AlertingSystems,
  SwitchView,
  TaskPane,
  Repository,
  SectionOpen,
  SectionClose,
  ClosePanel,
  PriorRecord,
  NextRecord,
};

// A glyph of size x size pixels on a transparent ground.
QImage ToolGlyph(TGlyph glyph, int size);

}  // namespace console
