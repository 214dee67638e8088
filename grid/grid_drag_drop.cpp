/*
 * Judges what a drag offers, steers it over a target and builds the data of a drag out. DragEnter
 * examines the data once and keeps the verdict, the format bits and the text; DragOver gets no
 * data and answers from that kept state. Drop reads the data again, gives it to the overridable
 * hooks and turns what they took into the effect. On the way out, SourceData packs the data and
 * runDrag passes it to the drag service.
 */
#include "grid/grid_drag_drop.h"

#include <QByteArray>
#include <QMimeData>
#include <QSysInfo>
#include <cstdint>
#include <cstring>
#include <memory>

#include "grid/uri_list.h"

namespace grid {

namespace {
bool rtfAware = false;

std::string bytesOf(const QMimeData* data, const char* format) {
  // The explicit length keeps zero bytes: column 5 travels as 05 00 00 00, and a C string would
  // end after the first byte.
  const QByteArray bytes = data->data(format);
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
}  // namespace

void SetRTFAware(bool value) { rtfAware = value; }
bool RTFAware() { return rtfAware; }

int StandardEffect(vcl::TShiftState shift) {
  return shift.Contains(vcl::TShiftStateItem::ssCtrl) ? vcl::DROPEFFECT_COPY : vcl::DROPEFFECT_MOVE;
}

// ---- TEnumFormats ----

bool TEnumFormats::HasText() const { return data_ && data_->hasFormat(kMimeText); }
bool TEnumFormats::HasFile() const { return data_ && data_->hasFormat(kMimeUriList); }
bool TEnumFormats::HasRTF() const { return data_ && data_->hasFormat(kMimeRTF); }
bool TEnumFormats::HasCol() const { return data_ && data_->hasFormat(kMimeGridColumn); }
std::string TEnumFormats::Text() const { return HasText() ? bytesOf(data_, kMimeText) : std::string(); }
std::string TEnumFormats::RTF() const { return HasRTF() ? bytesOf(data_, kMimeRTF) : std::string(); }

int TEnumFormats::Col() const {
  if (!HasCol()) return -1;
  const std::string bytes = bytesOf(data_, kMimeGridColumn);
  if (bytes.size() < 4) return -1;
  uint32_t v = 0;
  // Builds the number from its high byte down, whatever the machine's byte order: 2C 01 00 00
  // gives 0, 0, 1, then 256 + 44 = 300. The cast keeps a char above 7F from being sign-extended
  // over the higher bits.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

bool TEnumFormats::SomeFiles(std::vector<std::string>& files) const {
  if (!HasFile()) return false;
  const std::vector<std::string> read =
      ReadUriList(bytesOf(data_, kMimeUriList), QSysInfo::machineHostName().toStdString());
  // Adds to files without clearing it, while the answer counts only what this call read.
  files.insert(files.end(), read.begin(), read.end());
  return !read.empty();
}

// ---- TSGDropTarget ----

int TSGDropTarget::effectOn(vcl::TShiftState shift) const {
  // The grid only reads a file: a sender told "move" would delete it.
  return holdsFiles_ ? vcl::DROPEFFECT_COPY : StandardEffect(shift);
}

void TSGDropTarget::DragEnter(const QMimeData* data, vcl::TShiftState shift, vcl::TPoint, int& effect) {
  const TEnumFormats formats(data);
  std::vector<std::string> files;
  const bool text = formats.HasText(), file = formats.SomeFiles(files), rtf = formats.HasRTF(),
             col = formats.HasCol();
  ok_ = (text && AcceptText) || (file && AcceptFiles) || (rtf && rtfAware && AcceptText) ||
        (col && AcceptCols);
  // Records what is offered, not what is accepted: a text with a column gives 1 | 4 = 5 even while
  // AcceptCols is false.
  dropFormats_ = (text ? dfText : 0) | (file ? dfFiles : 0) | (col ? dfGridColumn : 0) | (rtf ? dfRTF : 0);
  // Wider than file above: a list naming no file of this machine sets it too, so a text dropped
  // along with it is still answered with a copy.
  holdsFiles_ = formats.HasFile();
  // Drop takes the text when there is no column and no rich text it takes.
  textDrop_ = ok_ && text && !col && !(rtf && rtfAware);
  text_ = textDrop_ ? formats.Text() : std::string();
  effect = ok_ ? effectOn(shift) : vcl::DROPEFFECT_NONE;
  DragMouseEnter();
}

void TSGDropTarget::DragOver(vcl::TShiftState shift, vcl::TPoint pt, int& effect) {
  effect = ok_ ? effectOn(shift) : vcl::DROPEFFECT_NONE;
  bool allow = effect != vcl::DROPEFFECT_NONE;
  // Called for refused data too, with allow false. The hook can veto the drag, but setting allow
  // cannot revive a refused one, because effect stays none.
  DragMouseMove(pt, allow, dropFormats_);
  if (!allow)
    effect = vcl::DROPEFFECT_NONE;
  else if (effect == vcl::DROPEFFECT_MOVE && textDrop_ &&
           TextWouldTake(pt, text_) == TDropTaken::Part)
    effect = vcl::DROPEFFECT_COPY;
}

void TSGDropTarget::DragLeave() { DragMouseLeave(); }

void TSGDropTarget::Drop(const QMimeData* data, vcl::TShiftState shift, vcl::TPoint pt, int& effect) {
  // ok_ is the verdict of the last DragEnter, so a drop with no enter before it is refused.
  if (!ok_) {
    effect = vcl::DROPEFFECT_NONE;
    return;
  }
  const TEnumFormats formats(data);
  TDropTaken taken = TDropTaken::None;
  // A hook answering false leaves taken as it was, so a refused file does not undo a text already
  // taken.
  auto took = [&taken](bool all) {
    if (all) taken = TDropTaken::All;
  };
  // DragEnter works out textDrop_ by this same order of column, rich text, text; change both
  // together.
  if (formats.HasCol())
    took(DropCol(pt, formats.Col()));
  else if (formats.HasRTF() && rtfAware)
    took(DropRTF(pt, formats.RTF()));
  else if (formats.HasText())
    taken = DropText(pt, formats.Text());
  std::vector<std::string> files;
  if (formats.SomeFiles(files)) took(DropFiles(pt, files));
  effect = taken == TDropTaken::None   ? vcl::DROPEFFECT_NONE
           : taken == TDropTaken::Part ? vcl::DROPEFFECT_COPY
                                       : effectOn(shift);
}

// ---- TSGDropSource ----

TSGDropSource::TQueryResult TSGDropSource::QueryContinueDrag(bool escapePressed, bool leftButtonDown) {
  // Runs before both tests, so the hook is also called on the query that ends the drag. Escape
  // wins when the button is up as well.
  QueryDrag();
  if (escapePressed) return TQueryResult::Cancel;
  if (!leftButtonDown) return TQueryResult::Drop;
  return TQueryResult::Continue;
}

void TSGDropSource::GiveFeedback(int effect) {
  noAccept_ = effect == vcl::DROPEFFECT_NONE;
  CurrentEffect(effect);
}

// ---- the data of a drag out ----

QMimeData* SourceData(const std::string& text, const std::string& rtf, int col) {
  auto* data = new QMimeData;
  if (col != -1) {
    char bytes[4];
    const auto v = static_cast<uint32_t>(col);
    // Low byte first, as TEnumFormats::Col reads it: 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    data->setData(kMimeGridColumn, QByteArray(bytes, 4));
    return data;
  }
  data->setData(kMimeText, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  if (rtfAware && !rtf.empty())
    data->setData(kMimeRTF, QByteArray(rtf.data(), static_cast<qsizetype>(rtf.size())));
  return data;
}

namespace {
int runDrag(TSGDropSource& source, QMimeData* data, int okEffects, QWidget* widget) {
  // Ownership of the data ends here, so data must not be used after this line.
  const int effect = vcl::OleDragService().Exec(std::unique_ptr<QMimeData>(data), okEffects, widget);
  // Reports the final effect, so NoAccept and CurrentEffect know the outcome even if no feedback
  // came during the drag.
  source.GiveFeedback(effect);
  return source.NoAccept() ? vcl::DROPEFFECT_NONE : effect;
}
}  // namespace

int StartTextDoDragDrop(TSGDropSource& source, const std::string& text, const std::string& rtf,
                        int okEffects, QWidget* widget) {
  return runDrag(source, SourceData(text, rtf, -1), okEffects, widget);
}

int StartColDoDragDrop(TSGDropSource& source, int col, int okEffects, QWidget* widget) {
  return runDrag(source, SourceData("", "", col), okEffects, widget);
}

}  // namespace grid
