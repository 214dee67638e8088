/*
 * Stores changed grid settings, calls the owning grid when a change needs a reaction, and builds
 * the class tables that publish the settings by name. Setters that notify the grid write their
 * member first, so whatever the grid does in response finds the new value. Pictures pass through
 * copyGlyph, which gives each holder a bitmap of its own; fonts and title lines are copied into
 * objects that already exist. Each StaticClass builds its table once, with vcl::TPersistent as the
 * parent. An entry with a setter sends writes by name through the same setter that code calls,
 * while an entry naming a plain field has no such hook.
 */
#include "grid/grid_settings.h"

#include "grid/grid_drop_target.h"
#include "grid/grid_error.h"
#include "grid/smart_grid.h"
#include "platform/vcl/main_thread.h"

namespace grid {

namespace {
// Gives the holder its own copy, so the caller keeps ownership of glyph. The holder must already
// contain a bitmap, because the copy goes into the existing object; the member initialisers in the
// header see to that.
void copyGlyph(std::unique_ptr<vcl::TBitmap>& own, vcl::TBitmap* glyph) {
  // Null means "no picture" and leaves an empty bitmap rather than a null pointer, so the getters
  // still return an object. The branches differ for code that kept a pointer from a getter such as
  // ExpandGlyph(): Assign leaves the same object in place, while the null branch destroys it and
  // the kept pointer goes stale.
  if (glyph)
    own->Assign(*glyph);
  else
    own = std::make_unique<vcl::TBitmap>();
}
}  // namespace

// The old value is not compared, so setting the same type again still invalidates the grid. The
// grid pointer is used without a test and must not be null.
void TCellNode::SetNodeType(TCellNodeType type) {
  nodeType_ = type;
  grid_->Invalidate();
}
void TCellNode::SetShowTree(bool value) {
  showTree_ = value;
  grid_->Invalidate();
}
// Null clears the picture to an empty bitmap; it does not mean "leave unchanged" as it does in the
// TPrintSettings setters.
void TCellNode::SetExpandGlyph(vcl::TBitmap* glyph) {
  copyGlyph(expandGlyph_, glyph);
}
void TCellNode::SetContractGlyph(vcl::TBitmap* glyph) {
  copyGlyph(contractGlyph_, glyph);
}

// Shared last step of the TControlLook setters, setGlyph included. It uses grid_ without a null
// test, so the object has to be built with a real grid before a setter runs.
void TControlLook::changed() {
  grid_->Invalidate();
}
// Stores the size as given and repaints even if nothing changed: SetCheckSize(15) on a new object
// writes the default 15 again and still invalidates the grid.
void TControlLook::SetCheckSize(int value) {
  checkSize_ = value;
  changed();
}
void TControlLook::SetRadioSize(int value) {
  radioSize_ = value;
  changed();
}
void TControlLook::SetColor(vcl::TColor value) {
  color_ = value;
  changed();
}
void TControlLook::SetControlStyle(TControlStyle value) {
  controlStyle_ = value;
  changed();
}
void TControlLook::SetFlatButton(bool value) {
  flatButton_ = value;
  changed();
}
// Works for all four pictures; index must be 0 to 3, the slots that the inline setters in the
// header pass. The copy comes before changed() so that the repaint can already use the new
// picture.
void TControlLook::setGlyph(int index, vcl::TBitmap* glyph) {
  copyGlyph(glyphs_[index], glyph);
  changed();
}

// The limit is read from the grid at the moment of the call. Code that sets both must therefore
// raise the fixed row count before the sort row, and a later drop in that count does not check the
// row again.
void TSortSettings::SetRow(int row) {
  // The test comes before the store, so a refused row leaves the old one in force: with one fixed
  // row and row_ at 0, SetRow(2) throws and Row() still returns 0.
  if (row > grid_->FixedRows())
    throw ESmartGridError("Sort row should be smaller than number of fixed rows");
  row_ = row;
}
// Copies the picture, or resets it to an empty bitmap on null; the caller still owns what it
// passed in.
void TSortSettings::SetUpGlyph(vcl::TBitmap* glyph) {
  copyGlyph(upGlyph_, glyph);
}
void TSortSettings::SetDownGlyph(vcl::TBitmap* glyph) {
  copyGlyph(downGlyph_, glyph);
}

// Null is ignored and the current font stays. The font object is filled in place and never
// replaced, so a pointer taken earlier from Font() remains valid and shows the new font. The
// header and footer fonts work the same way.
void TPrintSettings::SetFont(vcl::TFont* font) {
  if (font) font_->Assign(*font);
}
void TPrintSettings::SetHeaderFont(vcl::TFont* font) {
  if (font) headerFont_->Assign(*font);
}
void TPrintSettings::SetFooterFont(vcl::TFont* font) {
  if (font) footerFont_->Assign(*font);
}
// Takes any TStrings and copies it into the object's own list, so later edits to the caller's list
// do not show up here. Null keeps the present lines; to clear them, pass an empty list.
void TPrintSettings::SetTitleLines(vcl::TStrings* lines) {
  if (lines) titleLines_->Assign(*lines);
}

// ---- published properties ------------------------------------------------------

using vcl::TClassBuilder;
using vcl::TClassInfo;

// The table is a function-local static: the first call builds it, later calls return the same
// object, and C++ guarantees a single initialisation even if threads race to it. The other
// StaticClass methods below follow the same pattern.
const TClassInfo& TNavigation::StaticClass() {
  using T = TNavigation;
  // The quoted names are the ones forms store, so changing a string cuts off values saved under
  // the old name. The C++ member may be renamed freely as long as its string stays. All entries
  // here name plain fields, so a write by name does not notify the grid.
  static const TClassInfo info =
      TClassBuilder<T>("TNavigation", &vcl::TPersistent::StaticClass())
          .Property("AllowInsertRow", &T::AllowInsertRow)
          .Property("AllowDeleteRow", &T::AllowDeleteRow)
          .Property("AdvanceOnEnter", &T::AdvanceOnEnter)
          .Property("AdvanceInsert", &T::AdvanceInsert)
          .Property("AutoGotoWhenSorted", &T::AutoGotoWhenSorted)
          .Property("AutoGotoIncremental", &T::AutoGotoIncremental)
          .Property("AutoComboDropSize", &T::AutoComboDropSize)
          .Property("AllowClipboardShortCuts", &T::AllowClipboardShortCuts)
          .Property("AllowSmartClipboard", &T::AllowSmartClipboard)
          .Property("AllowRTFClipboard", &T::AllowRTFClipboard)
          .Property("AllowClipboardAlways", &T::AllowClipboardAlways)
          .Property("AdvanceAuto", &T::AdvanceAuto)
          .Property("CursorWalkEditor", &T::CursorWalkEditor)
          .Property("MoveRowOnSort", &T::MoveRowOnSort)
          .Property("ImproveMaskSel", &T::ImproveMaskSel)
          .Property("AlwaysEdit", &T::AlwaysEdit)
          .Property("LineFeedOnEnter", &T::LineFeedOnEnter)
          .Property("AllowClipboardRowGrow", &T::AllowClipboardRowGrow)
          .Property("AllowClipboardColGrow", &T::AllowClipboardColGrow)
          .Property("CopyHTMLTagsToClipboard", &T::CopyHTMLTagsToClipboard)
          .Property("AdvanceDirection", &T::AdvanceDirection)
          .Property("InsertPosition", &T::InsertPosition)
          .Property("HomeEndKey", &T::HomeEndKey)
          .Build();
  return info;
}

// A new flag needs two edits, the field in the class and an entry here; without the entry it still
// works from code but is not published by name.
const TClassInfo& TMouseActions::StaticClass() {
  using T = TMouseActions;
  static const TClassInfo info = TClassBuilder<T>("TMouseActions", &vcl::TPersistent::StaticClass())
                                     .Property("ColSelect", &T::ColSelect)
                                     .Property("RowSelect", &T::RowSelect)
                                     .Property("AllSelect", &T::AllSelect)
                                     .Property("DirectEdit", &T::DirectEdit)
                                     .Property("DirectComboDrop", &T::DirectComboDrop)
                                     .Property("DisjunctRowSelect", &T::DisjunctRowSelect)
                                     .Property("AllColumnSize", &T::AllColumnSize)
                                     .Property("AllRowSize", &T::AllRowSize)
                                     .Property("CaretPositioning", &T::CaretPositioning)
                                     .Property("SizeFixedCol", &T::SizeFixedCol)
                                     .Property("DisjunctCellSelect", &T::DisjunctCellSelect)
                                     .Build();
  return info;
}

// Height and Width are on/off flags here, not sizes.
const TClassInfo& TSizeWhileTyping::StaticClass() {
  using T = TSizeWhileTyping;
  static const TClassInfo info =
      TClassBuilder<T>("TSizeWhileTyping", &vcl::TPersistent::StaticClass())
          .Property("Height", &T::Height)
          .Property("Width", &T::Width)
          .Build();
  return info;
}

void TColumnSize::SetStretch(bool value) {
  // The flag is stored before the grid is called, so that a grid which looks at Stretch() during
  // the call sees it switched on.
  stretch_ = value;
  // Acts just when switching on; switching off records the flag and leaves the present column
  // widths as they are. Without a grid the value is simply kept.
  if (value && grid_) grid_->StretchRightColumn();
}

// Stretch is the one entry with a setter, so setting it to true by name stretches the column just
// as a call from code does. The remaining entries only change their field.
const TClassInfo& TColumnSize::StaticClass() {
  using T = TColumnSize;
  static const TClassInfo info = TClassBuilder<T>("TColumnSize", &vcl::TPersistent::StaticClass())
                                     .Property("Save", &T::Save)
                                     .Property("Key", &T::Key)
                                     .Property("Section", &T::Section)
                                     .Property("Stretch", &T::Stretch, &T::SetStretch)
                                     .Property("SynchWithGrid", &T::SynchWithGrid)
                                     .Property("Location", &T::Location)
                                     .Build();
  return info;
}

// Color and NodeColor are plain fields, so writing them by name does not invalidate the grid,
// while NodeType and ShowTree go through setters that do.
const TClassInfo& TCellNode::StaticClass() {
  using T = TCellNode;
  static const TClassInfo info =
      TClassBuilder<T>("TCellNode", &vcl::TPersistent::StaticClass())
          .Property("Color", &T::Color)
          .Property("NodeColor", &T::NodeColor)
          .Property("NodeType", &T::NodeType, &T::SetNodeType)
          .Property("ShowTree", &T::ShowTree, &T::SetShowTree)
          .Property("ExpandGlyph", &T::ExpandGlyph, &T::SetExpandGlyph)
          .Property("ContractGlyph", &T::ContractGlyph, &T::SetContractGlyph)
          .Build();
  return info;
}

// Every entry has a setter, and each of those ends in changed(), so any write by name invalidates
// the grid. Loading several of these properties asks for a repaint once per property.
const TClassInfo& TControlLook::StaticClass() {
  using T = TControlLook;
  static const TClassInfo info =
      TClassBuilder<T>("TControlLook", &vcl::TPersistent::StaticClass())
          .Property("CheckSize", &T::CheckSize, &T::SetCheckSize)
          .Property("RadioSize", &T::RadioSize, &T::SetRadioSize)
          .Property("Color", &T::Color, &T::SetColor)
          .Property("ControlStyle", &T::ControlStyle, &T::SetControlStyle)
          .Property("FlatButton", &T::FlatButton, &T::SetFlatButton)
          .Property("CheckedGlyph", &T::CheckedGlyph, &T::SetCheckedGlyph)
          .Property("UnCheckedGlyph", &T::UnCheckedGlyph, &T::SetUnCheckedGlyph)
          .Property("RadioOnGlyph", &T::RadioOnGlyph, &T::SetRadioOnGlyph)
          .Property("RadioOffGlyph", &T::RadioOffGlyph, &T::SetRadioOffGlyph)
          .Build();
  return info;
}

// Row goes through SetRow, so a write by name can also raise ESmartGridError, and the grid's fixed
// row count has to be in place by then. Both glyph entries copy the picture they are given.
const TClassInfo& TSortSettings::StaticClass() {
  using T = TSortSettings;
  static const TClassInfo info = TClassBuilder<T>("TSortSettings", &vcl::TPersistent::StaticClass())
                                     .Property("Show", &T::Show)
                                     .Property("IndexShow", &T::IndexShow)
                                     .Property("SingleColumn", &T::SingleColumn)
                                     .Property("IgnoreBlanks", &T::IgnoreBlanks)
                                     .Property("NormalCellsOnly", &T::NormalCellsOnly)
                                     .Property("FixedCols", &T::FixedCols)
                                     .Property("AutoColumnMerge", &T::AutoColumnMerge)
                                     .Property("Full", &T::Full)
                                     .Property("AutoFormat", &T::AutoFormat)
                                     .Property("BlankPos", &T::BlankPos)
                                     .Property("Direction", &T::Direction)
                                     .Property("Column", &T::Column)
                                     .Property("Row", &T::Row, &T::SetRow)
                                     .Property("UpGlyph", &T::UpGlyph, &T::SetUpGlyph)
                                     .Property("DownGlyph", &T::DownGlyph, &T::SetDownGlyph)
                                     .Build();
  return info;
}

// Height is a member of the class but has no entry here, so this table does not publish it.
const TClassInfo& TFloatingFooter::StaticClass() {
  using T = TFloatingFooter;
  static const TClassInfo info =
      TClassBuilder<T>("TFloatingFooter", &vcl::TPersistent::StaticClass())
          .Property("Visible", &T::Visible)
          .Property("FooterStyle", &T::FooterStyle)
          .Property("Color", &T::Color)
          .Property("Column", &T::Column)
          .Property("CustomTemplate", &T::CustomTemplate)
          .Build();
  return info;
}

void TDragDropSettings::SetOleDropTarget(bool value) {
  // The macro is handed this same call as its argument and stands ahead of the store and the
  // registration. Keep it as the first statement, so that no state is touched before it has run.
  VCL_RUN_ON_MAIN_THREAD(SetOleDropTarget(value));
  oleDropTarget_ = value;
  // The flag is already stored at this point, so an object without a grid still remembers the
  // request; only the registration is left out.
  if (!grid_) return;
  if (value)
    RegisterGridDropTarget(*grid_);
  else
    RevokeGridDropTarget(*grid_);
}

// Two effects of different reach: the flag belongs to this object, while SetRTFAware receives no
// grid and so applies to the whole program. With two grids, the call made last decides for both.
void TDragDropSettings::SetOleDropRTF(bool value) {
  oleDropRTF_ = value;
  SetRTFAware(value);
}

// OleDropRTF and OleDropTarget must keep their setters here, since a bare field write would change
// the flag without reaching SetRTFAware or the drop target registration. The other entries are
// plain flags.
const TClassInfo& TDragDropSettings::StaticClass() {
  using T = TDragDropSettings;
  static const TClassInfo info =
      TClassBuilder<T>("TDragDropSettings", &vcl::TPersistent::StaticClass())
          .Property("OleAcceptFiles", &T::OleAcceptFiles)
          .Property("OleAcceptText", &T::OleAcceptText)
          .Property("OleDropRTF", &T::OleDropRTF, &T::SetOleDropRTF)
          .Property("OleEntireRows", &T::OleEntireRows)
          .Property("OleDropSource", &T::OleDropSource)
          .Property("OleRemoveRows", &T::OleRemoveRows)
          .Property("OleDropTarget", &T::OleDropTarget, &T::SetOleDropTarget)
          .Property("OleInsertRows", &T::OleInsertRows)
          .Build();
  return info;
}

// Plain fields throughout: reading and writing by name touches the stored values and nothing else.
const TClassInfo& THTMLSettings::StaticClass() {
  using T = THTMLSettings;
  static const TClassInfo info = TClassBuilder<T>("THTMLSettings", &vcl::TPersistent::StaticClass())
                                     .Property("SaveColor", &T::SaveColor)
                                     .Property("SaveFonts", &T::SaveFonts)
                                     .Property("BorderSize", &T::BorderSize)
                                     .Property("CellSpacing", &T::CellSpacing)
                                     .Property("CellPadding", &T::CellPadding)
                                     .Property("Width", &T::Width)
                                     .Property("FooterFile", &T::FooterFile)
                                     .Property("HeaderFile", &T::HeaderFile)
                                     .Property("TableStyle", &T::TableStyle)
                                     .Property("PrefixTag", &T::PrefixTag)
                                     .Property("SuffixTag", &T::SuffixTag)
                                     .Property("XHTML", &T::XHTML)
                                     .Build();
  return info;
}

// The three fonts and TitleLines are published as pointers to objects this class owns, so their
// setters copy the content instead of taking over the pointer. The entries after them are plain
// fields.
const TClassInfo& TPrintSettings::StaticClass() {
  using T = TPrintSettings;
  static const TClassInfo info =
      TClassBuilder<T>("TPrintSettings", &vcl::TPersistent::StaticClass())
          .Property("Font", &T::Font, &T::SetFont)
          .Property("HeaderFont", &T::HeaderFont, &T::SetHeaderFont)
          .Property("FooterFont", &T::FooterFont, &T::SetFooterFont)
          .Property("TitleLines", &T::TitleLines, &T::SetTitleLines)
          .Property("PageNumSep", &T::PageNumSep)
          .Property("DateFormat", &T::DateFormat)
          .Property("PagePrefix", &T::PagePrefix)
          .Property("PageSuffix", &T::PageSuffix)
          .Property("TitleText", &T::TitleText)
          .Property("JobName", &T::JobName)
          .Property("Time", &T::Time)
          .Property("Date", &T::Date)
          .Property("PageNr", &T::PageNr)
          .Property("Title", &T::Title)
          .Property("Borders", &T::Borders)
          .Property("BorderStyle", &T::BorderStyle)
          .Property("Centered", &T::Centered)
          .Property("RepeatFixedRows", &T::RepeatFixedRows)
          .Property("RepeatFixedCols", &T::RepeatFixedCols)
          .Property("UseFixedHeight", &T::UseFixedHeight)
          .Property("UseFixedWidth", &T::UseFixedWidth)
          .Property("NoAutoSize", &T::NoAutoSize)
          .Property("PrintGraphics", &T::PrintGraphics)
          .Property("FooterSize", &T::FooterSize)
          .Property("HeaderSize", &T::HeaderSize)
          .Property("LeftSize", &T::LeftSize)
          .Property("RightSize", &T::RightSize)
          .Property("ColumnSpacing", &T::ColumnSpacing)
          .Property("RowSpacing", &T::RowSpacing)
          .Property("TitleSpacing", &T::TitleSpacing)
          .Property("FixedWidth", &T::FixedWidth)
          .Property("FixedHeight", &T::FixedHeight)
          .Property("Orientation", &T::Orientation)
          .Property("FitToPage", &T::FitToPage)
          .Build();
  return info;
}

// The null test is needed because the constructor lets the grid default to null; such an object
// just stores its values.
void TBands::changed() {
  if (grid_) grid_->Invalidate();
}
// Repaints in both directions, whatever the old value was: switching on has to show the bands and
// switching off has to remove them.
void TBands::SetActive(bool value) {
  active_ = value;
  changed();
}
// While the bands are off the new length is stored silently, and the repaint in SetActive(true)
// later brings it to the screen. The other length and the colours follow the same rule.
void TBands::SetPrimaryLength(int value) {
  primaryLength_ = value;
  if (active_) changed();
}
void TBands::SetSecondaryLength(int value) {
  secondaryLength_ = value;
  if (active_) changed();
}
void TBands::SetPrimaryColor(vcl::TColor value) {
  primaryColor_ = value;
  if (active_) changed();
}
void TBands::SetSecondaryColor(vcl::TColor value) {
  secondaryColor_ = value;
  if (active_) changed();
}

// As with the bands, a background built without a grid is allowed and skips the repaint.
void TBackGround::changed() {
  if (grid_) grid_->Invalidate();
}
// Unlike the band setters, those of the background have no active flag to consult, so each of them
// repaints on every call.
void TBackGround::SetTop(int value) {
  top_ = value;
  changed();
}
void TBackGround::SetLeft(int value) {
  left_ = value;
  changed();
}
void TBackGround::SetDisplay(TBackGroundDisplay value) {
  display_ = value;
  changed();
}
void TBackGround::SetBackGroundCells(TBackGroundCells value) {
  cells_ = value;
  changed();
}
// Null removes the picture by putting an empty bitmap in its place, so Bitmap() does not return
// null afterwards. The old object is destroyed in that case; fetch the pointer again after a call
// with null.
void TBackGround::SetBitmap(vcl::TBitmap* bitmap) {
  copyGlyph(bitmap_, bitmap);
  changed();
}

// Print is a plain field, so changing it does not repaint. The total length has no entry, as it is
// worked out from the two lengths.
const TClassInfo& TBands::StaticClass() {
  using T = TBands;
  static const TClassInfo info = TClassBuilder<T>("TBands", &vcl::TPersistent::StaticClass())
                                     .Property("Print", &T::Print)
                                     .Property("Active", &T::Active, &T::SetActive)
                                     .Property("PrimaryColor", &T::PrimaryColor, &T::SetPrimaryColor)
                                     .Property("PrimaryLength", &T::PrimaryLength,
                                               &T::SetPrimaryLength)
                                     .Property("SecondaryColor", &T::SecondaryColor,
                                               &T::SetSecondaryColor)
                                     .Property("SecondaryLength", &T::SecondaryLength,
                                               &T::SetSecondaryLength)
                                     .Build();
  return info;
}

// The property is called Cells although its setter is SetBackGroundCells; the string is what
// counts for stored forms.
const TClassInfo& TBackGround::StaticClass() {
  using T = TBackGround;
  static const TClassInfo info = TClassBuilder<T>("TBackGround", &vcl::TPersistent::StaticClass())
                                     .Property("Top", &T::Top, &T::SetTop)
                                     .Property("Left", &T::Left, &T::SetLeft)
                                     .Property("Display", &T::Display, &T::SetDisplay)
                                     .Property("Cells", &T::Cells, &T::SetBackGroundCells)
                                     .Property("Bitmap", &T::Bitmap, &T::SetBitmap)
                                     .Build();
  return info;
}

}  // namespace grid
