/*
 * Declares the callback signatures through which the grid asks the program for decisions and tells
 * it what happened, along with the enums they carry. Every event is a std::function whose first
 * argument is the sender. Arguments passed by non-const reference are answers: the grid presets
 * them, the handler may change them, and the grid reads them back after the call, as with the
 * clipboard events' allow, which starts as true. An unassigned event is empty and throws
 * std::bad_function_call when called, so callers test it first. Row and column are both plain int,
 * so the compiler does not notice a handler that swaps them.
 */
#pragma once
// The smart grid's event types. Grid events pass the row before the
// column, except those of editors, buttons, check boxes, radio buttons,
// combo and spin editors, validation, check texts and display texts.

#include <functional>
#include <string>

#include "grid/cell_properties.h"
#include "platform/runtime/date_time.h"
#include "platform/vcl/control.h"
#include "platform/vcl/graphics_objects.h"
#include "platform/vcl/grids.h"

namespace grid {

using vcl::TObject;

// TGridFormatEvent passes one of these by reference together with a prefix and a suffix, so a
// handler can choose all three for a column. A new style has to go into the name list below as
// well, at the same position.
enum class TSortStyle {
  ssAutomatic,
  ssAlphabetic,
  ssNumeric,
  ssDate,
  ssAlphaNoCase,
  ssAlphaCase,
  ssShortDateEU,
  ssShortDateUS,
  ssCustom,
  ssFinancial,
  ssAnsiAlphaCase,
  ssAnsiAlphaNoCase,
  ssRaw,
  ssHTML,
  ssImages
};
// The strings stand in the declaration order of the enumerators, from ssAutomatic (0) to ssImages
// (14). Keep both lists the same length and in the same order, or a style ends up under another
// style's name.
VCL_ENUM(TSortStyle, "ssAutomatic", "ssAlphabetic", "ssNumeric", "ssDate", "ssAlphaNoCase",
         "ssAlphaCase", "ssShortDateEU", "ssShortDateUS", "ssCustom", "ssFinancial",
         "ssAnsiAlphaCase", "ssAnsiAlphaNoCase", "ssRaw", "ssHTML", "ssImages")

enum class TEditorType {
  // The zero value, so a value-initialised TEditorType is edNormal. TGetEditorTypeEvent passes the
  // type by reference, which lets a handler pick another editor for a single cell.
  edNormal,
  // Spin steps are reported through separate events because the value types differ:
  // TSpinClickEvent carries an int, TFloatSpinClickEvent a double and TDateTimeSpinClickEvent an
  // rtl::TDateTime.
  edSpinEdit,
  // Both combo kinds share one control class, TGridCombo, so a change made there for one of them
  // also reaches the other.
  edComboEdit,
  edComboList,
  edEditBtn,
  edCheckBox,
  // The three date and time kinds share TGridDatePicker, whose CellText and Fill turn its value
  // into cell text and back.
  edDateEdit,
  edDateEditUpDown,
  edTimeEdit,
  edButton,
  edDataCheckBox,
  edNumeric,
  edPositiveNumeric,
  edFloat,
  edCapital,
  edMixedCase,
  edPassword,
  // Has a class of its own, TGridUnitEditBtn, while the other button kinds share TGridEditBtn.
  edUnitEditBtn,
  edLowerCase,
  edUpperCase,
  edFloatSpinEdit,
  edTimeSpinEdit,
  edDateSpinEdit,
  edNumericEditBtn,
  edFloatEditBtn,
  edCustom,
  edRichEdit
};

// Combined as a set in TCellBorders, so a cell can have no side, one side or several.
// TGridBorderEvent passes that set with one pen for all chosen sides. TGridBorderPropEvent instead
// passes a pen per side in the order left, top, right, bottom, which is not the order used here.
enum class TCellBorder { cbLeft, cbRight, cbTop, cbBottom };
// The names follow the declaration order, cbLeft (0) to cbBottom (3), and have to change together
// with it.
VCL_ENUM(TCellBorder, "cbLeft", "cbRight", "cbTop", "cbBottom")
using TCellBorders = vcl::TSet<TCellBorder>;

// The link between a cell and a custom editor; the editing work defines it.
class TEditLink;

using TGridColorEvent = std::function<void(TObject* sender, int row, int col,
                                           vcl::TGridDrawState state, vcl::TBrush* brush,
                                           vcl::TFont* font)>;
using TGridBorderEvent = std::function<void(TObject* sender, int row, int col, vcl::TPen* pen,
                                            TCellBorders& borders)>;
using TGridBorderPropEvent =
    std::function<void(TObject* sender, int row, int col, vcl::TPen* leftPen, vcl::TPen* topPen,
                       vcl::TPen* rightPen, vcl::TPen* bottomPen)>;
using TGridAlignEvent = std::function<void(TObject* sender, int row, int col,
                                           vcl::TAlignment& hAlign, TVAlignment& vAlign)>;
using TGridFormatEvent = std::function<void(TObject* sender, int col, TSortStyle& style,
                                            std::string& prefix, std::string& suffix)>;
using TGetCheckEvent = std::function<void(TObject* sender, int col, int row, std::string& value)>;
using TGridHintEvent = std::function<void(TObject* sender, int row, int col, std::string& hint)>;
using TRowChangingEvent =
    std::function<void(TObject* sender, int oldRow, int newRow, bool& allow)>;
using TColChangingEvent =
    std::function<void(TObject* sender, int oldCol, int newCol, bool& allow)>;
using TCellChangingEvent = std::function<void(TObject* sender, int oldRow, int oldCol,
                                              int newRow, int newCol, bool& allow)>;
using TClickCellEvent = std::function<void(TObject* sender, int row, int col)>;
using TDblClickCellEvent = std::function<void(TObject* sender, int row, int col)>;
using TCanEditCellEvent = std::function<void(TObject* sender, int row, int col, bool& canEdit)>;
using TIsFixedCellEvent = std::function<void(TObject* sender, int row, int col, bool& isFixed)>;
using TIsPasswordCellEvent =
    std::function<void(TObject* sender, int row, int col, bool& isPassword)>;
using TCanAddRowEvent = std::function<void(TObject* sender, bool& canAdd)>;
using TAutoAddRowEvent = std::function<void(TObject* sender, int row)>;
using TAutoInsertRowEvent = TAutoAddRowEvent;
using TAutoDeleteRowEvent = TAutoAddRowEvent;
using TCanInsertRowEvent = std::function<void(TObject* sender, int row, bool& canInsert)>;
using TCanDeleteRowEvent = std::function<void(TObject* sender, int row, bool& canDelete)>;
using TAutoInsertColEvent = std::function<void(TObject* sender, int col)>;
using TClickSortEvent = std::function<void(TObject* sender, int col)>;
using TCanSortEvent = std::function<void(TObject* sender, int col, bool& doSort)>;
using TNodeClickEvent = std::function<void(TObject* sender, int row, int rowReal)>;
using TCustomCompareEvent =
    std::function<void(TObject* sender, std::string str1, std::string str2, int& res)>;
using TRawCompareEvent = std::function<void(TObject* sender, int col, int row1, int row2, int& res)>;
using TAnchorClickEvent = std::function<void(TObject* sender, int row, int col,
                                             std::string anchor, bool& autoHandle)>;
using TAnchorEvent = std::function<void(TObject* sender, int row, int col, std::string anchor)>;
using TAnchorHintEvent =
    std::function<void(TObject* sender, int row, int col, std::string& anchor)>;
// TClipboardEvent does not carry this value. Its handlers know the operation from the event they
// are assigned to, such as OnClipboardCut or OnClipboardCopy.
enum class TClipOperation { coCut, coCopy };
using TClipboardEvent = std::function<void(TObject* sender, bool& allow)>;
using TCellValidateEvent =
    std::function<void(TObject* sender, int col, int row, std::string& value, bool& valid)>;
using TCellsChangedEvent = std::function<void(TObject* sender, vcl::TRect r)>;
using TGridProgressEvent = std::function<void(TObject* sender, int16_t progress)>;
using TGetEditorTypeEvent =
    std::function<void(TObject* sender, int col, int row, TEditorType& editor)>;
using TGetEditorPropEvent =
    std::function<void(TObject* sender, int col, int row, TEditLink* editLink)>;
using TEllipsClickEvent = std::function<void(TObject* sender, int col, int row, std::string& s)>;
using TButtonClickEvent = std::function<void(TObject* sender, int col, int row)>;
using TCheckBoxClickEvent = std::function<void(TObject* sender, int col, int row, bool state)>;
using TRadioClickEvent = std::function<void(TObject* sender, int col, int row, int idx)>;
using TComboChangeEvent = std::function<void(TObject* sender, int col, int row, int itemIndex,
                                             std::string selection)>;
using TComboObjectChangeEvent = std::function<void(
    TObject* sender, int col, int row, int itemIndex, std::string selection, TObject* object)>;
using TSpinClickEvent =
    std::function<void(TObject* sender, int col, int row, int value, bool upDown)>;
using TFloatSpinClickEvent =
    std::function<void(TObject* sender, int col, int row, double value, bool upDown)>;
using TDateTimeSpinClickEvent =
    std::function<void(TObject* sender, int col, int row, rtl::TDateTime value, bool upDown)>;
using TOleDragDropEvent =
    std::function<void(TObject* sender, int row, int col, std::string data, bool& allow)>;
using TOleDroppedEvent = std::function<void(TObject* sender, vcl::TGridRect rect)>;
using TOleDragOverEvent = std::function<void(TObject* sender, int row, int col, bool& allow)>;
using TOleDragStartEvent = std::function<void(TObject* sender, int row, int col)>;
using TOleDragStopEvent = std::function<void(TObject* sender, int oleEffect)>;
using TOleDropColEvent = std::function<void(TObject* sender, int row, int col, int dropCol)>;
using TScrollHintEvent = std::function<void(TObject* sender, int row, std::string& hint)>;
using TColumnSizeEvent = std::function<void(TObject* sender, int col, bool& allow)>;
using TRowSizeEvent = std::function<void(TObject* sender, int row, bool& allow)>;
using TEndColumnSizeEvent = std::function<void(TObject* sender, int col)>;
using TUpdateColumnSizeEvent = std::function<void(TObject* sender, int col, int& width)>;
using TEndRowSizeEvent = std::function<void(TObject* sender, int row)>;
// Printing is no part of the program: these are only stored.
using TGridPrintEvent = std::function<void(TObject* sender)>;

}  // namespace grid
