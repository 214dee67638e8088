/*
 * Defines the option classes and enums that configure a grid. Values that need no reaction are
 * public fields, written directly; those that need a copy, a check or a call outside the object
 * sit behind a getter and a setter. The grid pointer is set by the constructor and not owned.
 * TColumnSize, TDragDropSettings, TBands and TBackGround test it before use, while TCellNode,
 * TControlLook and TSortSettings need a real grid before their notifying or checking setters run.
 * Pictures, fonts and title lines are created together with their object, which keeps ownership of
 * what its getters return.
 */
#pragma once
// The settings objects that group a smart grid's published properties.
// Each is a persistent object the grid owns; its published properties keep
// the names and defaults forms store. Setters that do more than store call
// back into the grid.

#include <memory>
#include <string>

#include "platform/vcl/bitmap.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/core/string_list.h"
#include "platform/vcl/font.h"

namespace grid {

// A forward declaration is enough because only pointers to the grid appear here; the .cpp includes
// the full class to call it.
class TSmartGrid;

enum class TAdvanceDirection { adLeftRight, adTopBottom };
// The strings repeat the enumerators in declaration order. Adding, removing or moving an
// enumerator needs the same change in its VCL_ENUM line, here and for the enums below.
VCL_ENUM(TAdvanceDirection, "adLeftRight", "adTopBottom")
enum class TInsertPosition { pInsertBefore, pInsertAfter };
VCL_ENUM(TInsertPosition, "pInsertBefore", "pInsertAfter")
enum class THomeEndAction { heFirstLastColumn, heFirstLastRow };
VCL_ENUM(THomeEndAction, "heFirstLastColumn", "heFirstLastRow")
enum class TColumnSizeLocation { clRegistry, clIniFile };
VCL_ENUM(TColumnSizeLocation, "clRegistry", "clIniFile")
enum class TCellNodeType { cnFlat, cn3D, cnGlyph, cnLeaf };
VCL_ENUM(TCellNodeType, "cnFlat", "cn3D", "cnGlyph", "cnLeaf")
enum class TControlStyle { csClassic, csFlat, csWinXP, csBorland, csTalvek, csGlyph, csTheme };
VCL_ENUM(TControlStyle, "csClassic", "csFlat", "csWinXP", "csBorland", "csTalvek", "csGlyph",
         "csTheme")
enum class TSortBlankPosition { blFirst, blLast };
VCL_ENUM(TSortBlankPosition, "blFirst", "blLast")
enum class TSortDirection { sdAscending, sdDescending };
VCL_ENUM(TSortDirection, "sdAscending", "sdDescending")
enum class TFooterStyle { fsFixedLastRow, fsColumnPreview, fsCustomPreview };
VCL_ENUM(TFooterStyle, "fsFixedLastRow", "fsColumnPreview", "fsCustomPreview")
enum class TPrintPosition {
  // First, so its value is 0, and also the default of Time, Date, PageNr and Title in
  // TPrintSettings.
  ppNone,
  ppTopLeft,
  ppTopRight,
  ppTopCenter,
  ppBottomLeft,
  ppBottomRight,
  ppBottomCenter
};
VCL_ENUM(TPrintPosition, "ppNone", "ppTopLeft", "ppTopRight", "ppTopCenter", "ppBottomLeft",
         "ppBottomRight", "ppBottomCenter")
enum class TPrintBorders {
  // The default of TPrintSettings::Borders.
  pbNoborder,
  pbSingle,
  pbDouble,
  pbVertical,
  pbHorizontal,
  pbAround,
  pbAroundVertical,
  pbAroundHorizontal,
  pbCustom
};
VCL_ENUM(TPrintBorders, "pbNoborder", "pbSingle", "pbDouble", "pbVertical", "pbHorizontal",
         "pbAround", "pbAroundVertical", "pbAroundHorizontal", "pbCustom")
enum class TFitToPage { fpNever, fpGrow, fpShrink, fpAlways, fpCustom };
VCL_ENUM(TFitToPage, "fpNever", "fpGrow", "fpShrink", "fpAlways", "fpCustom")
enum class TPrinterOrientation { poPortrait, poLandscape };
VCL_ENUM(TPrinterOrientation, "poPortrait", "poLandscape")
enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
VCL_ENUM(TPenStyle, "psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear")
enum class TBackGroundDisplay { bdTile, bdFixed };
VCL_ENUM(TBackGroundDisplay, "bdTile", "bdFixed")
enum class TBackGroundCells { bcNormal, bcFixed };
VCL_ENUM(TBackGroundCells, "bcNormal", "bcFixed")

// Keyboard and clipboard.
class TNavigation : public vcl::TPersistent {
  // The macro declares StaticClass, which the .cpp defines for this class; no other line here
  // does. Access is stated again after it, so keep the public label below.
  VCL_CLASS(TNavigation)
 public:
  // Everything in this group starts switched off. A form that does not mention a property leaves
  // the initial value standing, so changing an initialiser changes the behaviour of such grids.
  bool AllowInsertRow = false, AllowDeleteRow = false, AdvanceOnEnter = false,
       AdvanceInsert = false, AutoGotoWhenSorted = false, AutoGotoIncremental = false,
       AutoComboDropSize = false, AllowClipboardShortCuts = false, AllowSmartClipboard = false,
       AllowRTFClipboard = false, AllowClipboardAlways = false, AdvanceAuto = false,
       CursorWalkEditor = false, MoveRowOnSort = false, ImproveMaskSel = false,
       AlwaysEdit = false, LineFeedOnEnter = false;
  // These three start switched on, unlike the group above, so keep them apart when adding flags.
  bool AllowClipboardRowGrow = true, AllowClipboardColGrow = true, CopyHTMLTagsToClipboard = true;
  TAdvanceDirection AdvanceDirection = TAdvanceDirection::adLeftRight;
  TInsertPosition InsertPosition = TInsertPosition::pInsertBefore;
  THomeEndAction HomeEndKey = THomeEndAction::heFirstLastColumn;
};

// Plain flags without a grid pointer: a change takes effect when other code next reads the flag,
// and nothing is notified from here.
class TMouseActions : public vcl::TPersistent {
  VCL_CLASS(TMouseActions)
 public:
  bool ColSelect = false, RowSelect = false, AllSelect = false, DirectEdit = false,
       DirectComboDrop = false, DisjunctRowSelect = false, AllColumnSize = false,
       AllRowSize = false, CaretPositioning = false, SizeFixedCol = false,
       DisjunctCellSelect = false;
};

// Two independent flags, both off at first; neither one implies the other.
class TSizeWhileTyping : public vcl::TPersistent {
  VCL_CLASS(TSizeWhileTyping)
 public:
  bool Height = false, Width = false;
};

// Column width persistence (Save, Key, Section, Location) and stretching.
class TColumnSize : public vcl::TPersistent {
  VCL_CLASS(TColumnSize)
 public:
  // Null is accepted here, as SetStretch tests the pointer before it calls the grid.
  explicit TColumnSize(TSmartGrid* grid) : grid_(grid) {}
  bool Stretch() const { return stretch_; }
  // Switched on, the last column fills the client width at once (and then
  // with every resize).
  void SetStretch(bool value);

  // These fields are only stored by this class; writing one neither saves nor loads any widths by
  // itself.
  bool Save = false;
  std::string Key;
  std::string Section;
  bool SynchWithGrid = false;
  TColumnSizeLocation Location = TColumnSizeLocation::clRegistry;

 private:
  // Not owned; the grid has to outlive any call to SetStretch(true).
  TSmartGrid* grid_;
  bool stretch_ = false;
};

class TCellNode : public vcl::TPersistent {
  VCL_CLASS(TCellNode)
 public:
  // The grid must not be null: SetNodeType and SetShowTree call it without a test.
  explicit TCellNode(TSmartGrid* grid) : grid_(grid) {}
  TCellNodeType NodeType() const { return nodeType_; }
  void SetNodeType(TCellNodeType type);
  bool ShowTree() const { return showTree_; }
  void SetShowTree(bool value);
  // The bitmap still belongs to this object. Do not delete the pointer or keep it across
  // SetExpandGlyph(nullptr), which replaces the object. The same holds for the contract glyph.
  vcl::TBitmap* ExpandGlyph() const { return expandGlyph_.get(); }
  void SetExpandGlyph(vcl::TBitmap* glyph);
  vcl::TBitmap* ContractGlyph() const { return contractGlyph_.get(); }
  void SetContractGlyph(vcl::TBitmap* glyph);

  // Public fields, so writing a colour does not repaint; a caller who wants to see it at once has
  // to invalidate the grid.
  vcl::TColor Color = vcl::clSilver;
  vcl::TColor NodeColor = vcl::clBlack;

 private:
  TSmartGrid* grid_;
  TCellNodeType nodeType_ = TCellNodeType::cnFlat;
  bool showTree_ = false;
  // Created with the object because copyGlyph copies into an existing bitmap. Holding it in a
  // unique_ptr also means that a TCellNode cannot be copied.
  std::unique_ptr<vcl::TBitmap> expandGlyph_ = std::make_unique<vcl::TBitmap>();
  std::unique_ptr<vcl::TBitmap> contractGlyph_ = std::make_unique<vcl::TBitmap>();
};

// Look of check boxes, radio buttons and buttons; every change repaints.
class TControlLook : public vcl::TPersistent {
  VCL_CLASS(TControlLook)
 public:
  // The grid must not be null, since every setter ends in a call to it.
  explicit TControlLook(TSmartGrid* grid) : grid_(grid) {}
  int CheckSize() const { return checkSize_; }
  void SetCheckSize(int value);
  int RadioSize() const { return radioSize_; }
  void SetRadioSize(int value);
  vcl::TColor Color() const { return color_; }
  void SetColor(vcl::TColor value);
  TControlStyle ControlStyle() const { return controlStyle_; }
  void SetControlStyle(TControlStyle value);
  bool FlatButton() const { return flatButton_; }
  void SetFlatButton(bool value);
  // The pictures share one array: slot 0 is checked, 1 unchecked, 2 radio on and 3 radio off. A
  // getter and its setter must use the same number.
  vcl::TBitmap* CheckedGlyph() const { return glyphs_[0].get(); }
  void SetCheckedGlyph(vcl::TBitmap* glyph) { setGlyph(0, glyph); }
  vcl::TBitmap* UnCheckedGlyph() const { return glyphs_[1].get(); }
  void SetUnCheckedGlyph(vcl::TBitmap* glyph) { setGlyph(1, glyph); }
  vcl::TBitmap* RadioOnGlyph() const { return glyphs_[2].get(); }
  void SetRadioOnGlyph(vcl::TBitmap* glyph) { setGlyph(2, glyph); }
  vcl::TBitmap* RadioOffGlyph() const { return glyphs_[3].get(); }
  void SetRadioOffGlyph(vcl::TBitmap* glyph) { setGlyph(3, glyph); }

 private:
  // Expects an index from 0 to 3; the inline setters above pass constants in that range.
  void setGlyph(int index, vcl::TBitmap* glyph);
  void changed();

  TSmartGrid* grid_;
  int checkSize_ = 15;
  int radioSize_ = 10;
  vcl::TColor color_ = vcl::clBlack;
  TControlStyle controlStyle_ = TControlStyle::csClassic;
  bool flatButton_ = false;
  // One bitmap for each slot. A slot left out of this list would start as null, and copying a
  // picture into it would then go through a null pointer.
  std::unique_ptr<vcl::TBitmap> glyphs_[4] = {
      std::make_unique<vcl::TBitmap>(), std::make_unique<vcl::TBitmap>(),
      std::make_unique<vcl::TBitmap>(), std::make_unique<vcl::TBitmap>()};
};

class TSortSettings : public vcl::TPersistent {
  VCL_CLASS(TSortSettings)
 public:
  // SetRow reads the fixed row count through this pointer without a null test, so a real grid is
  // needed.
  explicit TSortSettings(TSmartGrid* grid) : grid_(grid) {}
  int Row() const { return row_; }
  // Raises ESmartGridError above the grid's fixed row count.
  void SetRow(int row);
  // Owned by this object and never null; SetUpGlyph(nullptr) swaps in a new empty bitmap, which
  // ends the life of the old pointer.
  vcl::TBitmap* UpGlyph() const { return upGlyph_.get(); }
  void SetUpGlyph(vcl::TBitmap* glyph);
  vcl::TBitmap* DownGlyph() const { return downGlyph_.get(); }
  void SetDownGlyph(vcl::TBitmap* glyph);

  // Off by default, in contrast to Full and AutoFormat below. All of these are plain fields, so
  // setting them does not start a sort.
  bool Show = false, IndexShow = false, SingleColumn = false, IgnoreBlanks = false,
       NormalCellsOnly = false, FixedCols = false, AutoColumnMerge = false;
  bool Full = true, AutoFormat = true;
  TSortBlankPosition BlankPos = TSortBlankPosition::blFirst;
  TSortDirection Direction = TSortDirection::sdAscending;
  // A plain field, unlike Row, which is compared with the grid's fixed rows when it is set.
  int Column = 0;

 private:
  TSmartGrid* grid_;
  int row_ = 0;
  std::unique_ptr<vcl::TBitmap> upGlyph_ = std::make_unique<vcl::TBitmap>();
  std::unique_ptr<vcl::TBitmap> downGlyph_ = std::make_unique<vcl::TBitmap>();
};

// Holds values only and has no grid pointer, so making the footer visible or changing its style
// here does not repaint anything by itself.
class TFloatingFooter : public vcl::TPersistent {
  VCL_CLASS(TFloatingFooter)
 public:
  bool Visible = false;
  TFooterStyle FooterStyle = TFooterStyle::fsFixedLastRow;
  vcl::TColor Color = vcl::clBtnFace;
  int Column = 0;
  std::string CustomTemplate;
  // Follows DefaultRowHeight.
  int Height = 21;
};

class TDragDropSettings : public vcl::TPersistent {
  VCL_CLASS(TDragDropSettings)
 public:
  // The grid may be null; the object then still records the drop target flag but registers
  // nothing.
  explicit TDragDropSettings(TSmartGrid* grid = nullptr) : grid_(grid) {}
  // The grid's view takes drops of other programs while set (revoked with
  // the view); a grid without a view yet takes them once it has one.
  bool OleDropTarget() const { return oleDropTarget_; }
  // Registers or revokes the grid as a drop target as well as storing the flag, so go through it
  // and do not write the member directly.
  void SetOleDropTarget(bool value);
  // Rich text is offered and taken, by every grid (SetRTFAware).
  bool OleDropRTF() const { return oleDropRTF_; }
  // Reaches beyond this object: the setting is passed on without naming a grid.
  void SetOleDropRTF(bool value);

  // Files and text are accepted from the start, yet oleDropTarget_ starts false, so this class
  // registers no drop target until SetOleDropTarget(true) is called.
  bool OleAcceptFiles = true, OleAcceptText = true;
  bool OleEntireRows = false, OleDropSource = false, OleRemoveRows = false, OleInsertRows = false;

 private:
  TSmartGrid* grid_;
  bool oleDropTarget_ = false, oleDropRTF_ = false;
};

// Stored values only: the program exports no HTML.
class THTMLSettings : public vcl::TPersistent {
  VCL_CLASS(THTMLSettings)
 public:
  // Colours and fonts start switched on, whereas XHTML below starts off.
  bool SaveColor = true, SaveFonts = true;
  int BorderSize = 1, CellSpacing = 0, CellPadding = 0, Width = 100;
  std::string FooterFile, HeaderFile, TableStyle, PrefixTag, SuffixTag;
  bool XHTML = false;
};

// Stored values only: the program prints no grid.
class TPrintSettings : public vcl::TPersistent {
  VCL_CLASS(TPrintSettings)
 public:
  // Returns the object's own font, never null. SetFont copies into it, so the pointer stays good
  // for the life of the settings object.
  vcl::TFont* Font() const { return font_.get(); }
  void SetFont(vcl::TFont* font);
  vcl::TFont* HeaderFont() const { return headerFont_.get(); }
  void SetHeaderFont(vcl::TFont* font);
  vcl::TFont* FooterFont() const { return footerFont_.get(); }
  void SetFooterFont(vcl::TFont* font);
  vcl::TStrings* TitleLines() const { return titleLines_.get(); }
  void SetTitleLines(vcl::TStrings* lines);

  // Separator, date format and the texts below are kept as given; nothing here checks or expands
  // them.
  std::string PageNumSep = "/";
  std::string DateFormat = "dd/mm/yyyy";
  std::string PagePrefix, PageSuffix, TitleText, JobName;
  // All four start at ppNone, so each item needs a position of its own before it has a place on
  // the page.
  TPrintPosition Time = TPrintPosition::ppNone, Date = TPrintPosition::ppNone,
                 PageNr = TPrintPosition::ppNone, Title = TPrintPosition::ppNone;
  TPrintBorders Borders = TPrintBorders::pbNoborder;
  TPenStyle BorderStyle = TPenStyle::psSolid;
  bool Centered = false, RepeatFixedRows = false, RepeatFixedCols = false,
       UseFixedHeight = false, UseFixedWidth = false, NoAutoSize = false, PrintGraphics = false;
  int FooterSize = 0, HeaderSize = 0, LeftSize = 0, RightSize = 0, ColumnSpacing = 0,
      RowSpacing = 0, TitleSpacing = 0, FixedWidth = 0, FixedHeight = 0;
  TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
  TFitToPage FitToPage = TFitToPage::fpNever;

 private:
  std::unique_ptr<vcl::TFont> font_ = std::make_unique<vcl::TFont>();
  std::unique_ptr<vcl::TFont> headerFont_ = std::make_unique<vcl::TFont>();
  std::unique_ptr<vcl::TFont> footerFont_ = std::make_unique<vcl::TFont>();
  // Held as a concrete TStringList but handed out as its base TStrings, so callers do not depend
  // on the kind of list.
  std::unique_ptr<vcl::TStringList> titleLines_ = std::make_unique<vcl::TStringList>();
};

// Banded row colours; drawn by the painting. Every setter stores; Active
// repaints, the colours and lengths repaint while the bands are active.
class TBands : public vcl::TPersistent {
  VCL_CLASS(TBands)
 public:
  // Without a grid the setters still store their values and simply skip the repaint.
  explicit TBands(TSmartGrid* grid = nullptr) : grid_(grid) {}
  // A plain field: it has no effect on the screen, so it needs no repaint.
  bool Print = false;
  bool Active() const { return active_; }
  void SetActive(bool value);
  // Always the primary and the secondary length together.
  int TotalLength() const { return primaryLength_ + secondaryLength_; }
  // Feeds TotalLength, which is summed on each call and so cannot fall out of step: with the
  // defaults it gives 1 + 1 = 2, and after SetPrimaryLength(3) it gives 3 + 1 = 4.
  int PrimaryLength() const { return primaryLength_; }
  void SetPrimaryLength(int value);
  int SecondaryLength() const { return secondaryLength_; }
  void SetSecondaryLength(int value);
  vcl::TColor PrimaryColor() const { return primaryColor_; }
  void SetPrimaryColor(vcl::TColor value);
  vcl::TColor SecondaryColor() const { return secondaryColor_; }
  void SetSecondaryColor(vcl::TColor value);

 private:
  void changed();

  TSmartGrid* grid_;
  // Bands start switched off, so lengths and colours can be set first without a repaint and then
  // shown by one SetActive(true).
  bool active_ = false;
  int primaryLength_ = 1;
  int secondaryLength_ = 1;
  vcl::TColor primaryColor_ = vcl::clInfoBk;
  vcl::TColor secondaryColor_ = vcl::clWindow;
};

// A background picture; drawn by the painting. Every setter stores the
// value (the picture as a copy of its own) and repaints.
class TBackGround : public vcl::TPersistent {
  VCL_CLASS(TBackGround)
 public:
  // Null is allowed, and changed() tests for it.
  explicit TBackGround(TSmartGrid* grid = nullptr) : grid_(grid) {}
  int Top() const { return top_; }
  void SetTop(int value);
  int Left() const { return left_; }
  void SetLeft(int value);
  TBackGroundDisplay Display() const { return display_; }
  void SetDisplay(TBackGroundDisplay value);
  TBackGroundCells Cells() const { return cells_; }
  void SetBackGroundCells(TBackGroundCells value);
  // Never null, even when no picture has been set; it then points to an empty bitmap, so test the
  // bitmap's content rather than the pointer.
  vcl::TBitmap* Bitmap() const { return bitmap_.get(); }
  void SetBitmap(vcl::TBitmap* bitmap);

 private:
  void changed();

  // Not owned; used only to request a repaint.
  TSmartGrid* grid_;
  int top_ = 0;
  int left_ = 0;
  TBackGroundDisplay display_ = TBackGroundDisplay::bdTile;
  TBackGroundCells cells_ = TBackGroundCells::bcNormal;
  // Must exist from the start because SetBitmap copies into it. The unique_ptr also prevents
  // copying a TBackGround as a whole.
  std::unique_ptr<vcl::TBitmap> bitmap_ = std::make_unique<vcl::TBitmap>();
};

}  // namespace grid
