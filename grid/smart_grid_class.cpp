// The smart grid's published properties, as forms store them.

#include "grid/smart_grid.h"
#include "platform/vcl/image_list.h"

namespace grid {

// Builds the table that ties each published property name to the code that reads and writes it, on
// top of the table of TBaseGrid. Entries with a getter and a setter send a stored value through
// the setter, so its side effects happen on loading as well. Entries with one member pointer name
// either a plain field, such as SaveFixedCells, or an accessor such as Navigation, whose object
// carries settings of its own. The strings are what stored forms refer to: a C++ member can be
// renamed freely, but changing its string breaks forms that hold the old name.
const vcl::TClassInfo& TSmartGrid::StaticClass() {
  using T = TSmartGrid;
  // The table is built on the first call and kept for the rest of the program; C++ lets only one
  // thread build it while others wait. The base class's table is fetched during that build, so it
  // must not call back into this function. RowCount, ColCount, FixedRows, FixedCols and
  // DefaultRowHeight are bound to the grid's own Ex accessors, so forms do not go through the
  // TStringGrid ones of similar name.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TSmartGrid", &TBaseGrid::StaticClass())
          .Property("RowCount", &T::GetRowCountEx, &T::SetRowCountEx)
          .Property("ColCount", &T::GetColCountEx, &T::SetColCountEx)
          .Property("FixedRows", &T::GetFixedRowsEx, &T::SetFixedRowsEx)
          .Property("FixedCols", &T::GetFixedColsEx, &T::SetFixedColsEx)
          .Property("DefaultRowHeight", &T::GetDefRowHeightEx, &T::SetDefRowHeightEx)
          .Property("FixedRowAlways", &T::FixedRowAlways, &T::SetFixedRowAlways)
          .Property("FixedColAlways", &T::FixedColAlways, &T::SetFixedColAlways)
          .Property("FixedColWidth", &T::FixedColWidth, &T::SetFixedColWidth)
          .Property("FixedRowHeight", &T::FixedRowHeight, &T::SetFixedRowHeight)
          .Property("FixedFooters", &T::FixedFooters, &T::SetFixedFooters)
          .Property("FixedRightCols", &T::FixedRightCols, &T::SetFixedRightCols)
          .Property("GridImages", &T::GridImages, &T::SetGridImages)
          .Property("ColumnHeaders", &T::ColumnHeaders, &T::SetColumnHeaders)
          .Property("RowHeaders", &T::RowHeaders, &T::SetRowHeaders)
          .Property("LookupItems", &T::LookupItems, &T::SetLookupItems)
          .Property("FixedFont", &T::FixedFont, &T::SetFixedFont)
          .Property("ActiveCellFont", &T::ActiveCellFont, &T::SetActiveCellFont)
          .Property("ActiveCellShow", &T::ActiveCellShow, &T::SetActiveCellShow)
          .Property("RowIndicator", &T::RowIndicator, &T::SetRowIndicator)
          .Property("Navigation", &T::Navigation)
          .Property("MouseActions", &T::MouseActions)
          .Property("SizeWhileTyping", &T::SizeWhileTyping)
          .Property("ColumnSize", &T::ColumnSize)
          .Property("CellNode", &T::CellNode)
          .Property("ControlLook", &T::ControlLook)
          .Property("SortSettings", &T::SortSettings)
          .Property("FloatingFooter", &T::FloatingFooter)
          .Property("DragDropSettings", &T::DragDropSettings)
          .Property("HTMLSettings", &T::HTMLSettings)
          .Property("PrintSettings", &T::PrintSettings)
          .Property("Bands", &T::Bands)
          .Property("BackGround", &T::BackGround)
          .Property("Look", &T::Look, &T::SetLook)
          .Property("ShowSelection", &T::ShowSelection, &T::SetShowSelection)
          .Property("SelectionColor", &T::SelectionColor, &T::SetSelectionColor)
          .Property("SelectionTextColor", &T::SelectionTextColor, &T::SetSelectionTextColor)
          .Property("SelectionRectangle", &T::SelectionRectangle, &T::SetSelectionRectangle)
          .Property("URLShow", &T::URLShow, &T::SetURLShow)
          .Property("URLColor", &T::URLColor, &T::SetURLColor)
          .Property("URLFull", &T::URLFull, &T::SetURLFull)
          .Property("WordWrap", &T::WordWrap, &T::SetWordWrap)
          .Property("VAlignment", &T::VAlignment, &T::SetVAlignment)
          .Property("Flat", &T::Flat, &T::SetFlat)
          .Property("AutoSize", &T::AutoSize, &T::SetAutoSize)
          .Property("MaxEditLength", &T::MaxEditLength, &T::SetMaxEditLength)
          .Property("Hovering", &T::Hovering, &T::SetHovering)
          .Property("IntegralHeight", &T::IntegralHeight, &T::SetIntegralHeight)
          .Property("ScrollType", &T::ScrollType, &T::SetScrollType)
          .Property("ScrollColor", &T::ScrollColor, &T::SetScrollColor)
          .Property("ScrollWidth", &T::ScrollWidth, &T::SetScrollWidth)
          .Property("ScrollProportional", &T::ScrollProportional, &T::SetScrollProportional)
          .Property("EnableHTML", &T::EnableHTML)
          .Property("EnableWheel", &T::EnableWheel)
          .Property("IntelliZoom", &T::IntelliZoom)
          .Property("IntelliPan", &T::IntelliPan)
          .Property("EnableBlink", &T::EnableBlink)
          .Property("HintColor", &T::HintColor)
          .Property("HintShowCells", &T::HintShowCells)
          .Property("HintShowLargeText", &T::HintShowLargeText)
          .Property("FloatFormat", &T::FloatFormat)
          .Property("Multilinecells", &T::Multilinecells)
          .Property("SizeWithForm", &T::SizeWithForm)
          .Property("SaveFixedCells", &T::SaveFixedCells)
          .Build();
  // Each call returns the same object, so a derived class can keep its address as its parent, just
  // as this table does with that of TBaseGrid. A property added to the chain above needs no other
  // change here.
  return info;
}

}  // namespace grid
