#pragma once
// The grid's drag and drop with other programs, on Qt's types: what a
// dropped QMimeData offers (TEnumFormats), the drop target's rules
// (TSGDropTarget), the drop source's (TSGDropSource) and the data a drag
// out offers (SourceData). The formats: "text/plain", "text/rtf" (while
// the rich-text switch is on), "text/uri-list" (this machine's files only,
// uri_list.h) and "application/x-vantorel-grid-column" (a column number,
// 32 bits little-endian). Effects are vcl::DROPEFFECT_*. Main thread.

#include <string>
#include <vector>

#include "platform/vcl/geometry.h"
#include "platform/vcl/keys.h"
#include "platform/vcl/ole_drag.h"

class QMimeData;

namespace grid {

inline constexpr const char* kMimeText = "text/plain";
inline constexpr const char* kMimeRTF = "text/rtf";
inline constexpr const char* kMimeUriList = "text/uri-list";
inline constexpr const char* kMimeGridColumn = "application/x-vantorel-grid-column";

// The drop formats of TSGDropTarget::DropFormats.
constexpr int dfText = 1, dfFiles = 2, dfGridColumn = 4, dfRTF = 8;

// What a drop took of a text: none of it, a part (fields without a cell
// to go to), or all of it.
enum class TDropTaken { None, Part, All };

// Rich text is offered and taken while it is on (OleDropRTF sets it).
void SetRTFAware(bool value);
bool RTFAware();
// Copy while Ctrl is held, else move.
int StandardEffect(vcl::TShiftState shift);

class TEnumFormats {
 public:
  explicit TEnumFormats(const QMimeData* data) : data_(data) {}
  bool HasText() const;
  bool HasFile() const;
  bool HasRTF() const;
  bool HasCol() const;
  std::string Text() const;
  std::string RTF() const;
  // -1 when there is none.
  int Col() const;
  // This machine's files of the URI list; true when there is one at least.
  bool SomeFiles(std::vector<std::string>& files) const;

 private:
  const QMimeData* data_;
};

class TSGDropTarget {
 public:
  virtual ~TSGDropTarget() = default;
  bool AcceptText = true;
  bool AcceptFiles = true;
  bool AcceptCols = false;
  bool Ok() const { return ok_; }
  int DropFormats() const { return dropFormats_; }

  // Copy or move by the keys, copy when the data holds files or a text
  // would be taken there only in part; none for data the target does not
  // take or a place DragMouseMove refuses.
  void DragEnter(const QMimeData* data, vcl::TShiftState shift, vcl::TPoint pt, int& effect);
  void DragOver(vcl::TShiftState shift, vcl::TPoint pt, int& effect);
  void DragLeave();
  // The effect answers what the drop took: none when it took nothing, a
  // copy when it took only part of a text or the data holds files (the
  // sender must not remove what it still holds, and the grid only reads a
  // file), else copy or move by the keys.
  void Drop(const QMimeData* data, vcl::TShiftState shift, vcl::TPoint pt, int& effect);

 protected:
  // Each answers whether it took the data (a text, how much of it): a drop
  // that took nothing answers no effect, so the sender keeps what it
  // offered.
  virtual TDropTaken DropText(vcl::TPoint, const std::string&) { return TDropTaken::None; }
  virtual bool DropCol(vcl::TPoint, int) { return false; }
  virtual bool DropRTF(vcl::TPoint, const std::string&) { return false; }
  virtual bool DropFiles(vcl::TPoint, const std::vector<std::string>&) { return false; }
  virtual void DragMouseMove(vcl::TPoint, bool&, int) {}
  virtual void DragMouseEnter() {}
  virtual void DragMouseLeave() {}
  // What DropText would take of the text at pt, asked as the drag moves: a
  // sender may learn the effect only from the answers before the drop, so
  // a move that would be taken in part shows as a copy there already.
  virtual TDropTaken TextWouldTake(vcl::TPoint, const std::string&) { return TDropTaken::All; }

 private:
  int effectOn(vcl::TShiftState shift) const;
  bool ok_ = false;
  int dropFormats_ = 0;
  bool holdsFiles_ = false;  // the data holds files ("text/uri-list")
  bool textDrop_ = false;    // a drop goes to DropText, with this text
  std::string text_;
};

class TSGDropSource {
 public:
  virtual ~TSGDropSource() = default;
  enum class TQueryResult { Continue, Drop, Cancel };
  // Escape cancels, the left button up drops; QueryDrag first.
  TQueryResult QueryContinueDrag(bool escapePressed, bool leftButtonDown);
  // Remembers whether the effect was none; CurrentEffect.
  void GiveFeedback(int effect);
  bool NoAccept() const { return noAccept_; }

 protected:
  virtual void CurrentEffect(int) {}
  virtual void QueryDrag() {}

 private:
  bool noAccept_ = false;
};

// What a drag out offers: the text, the rich text (while the switch is on
// and there is some) and, for a column drag (col not -1), the column.
QMimeData* SourceData(const std::string& text, const std::string& rtf, int col);

// The drag loops through the drag service: the effect of the drop,
// DROPEFFECT_NONE when it was cancelled or the last feedback took none.
int StartTextDoDragDrop(TSGDropSource& source, const std::string& text, const std::string& rtf,
                        int okEffects, QWidget* widget);
int StartColDoDragDrop(TSGDropSource& source, int col, int okEffects, QWidget* widget);

}  // namespace grid
