// The rules of drag and drop with other programs on Qt's data: what a
// drop target takes and with which effect, which drop method a drop runs,
// the drop source's answers, and what a drag out offers to the (replaced)
// drag service.

#include <gtest/gtest.h>

#include <QMimeData>
#include <memory>

#include "grid/grid_drag_drop.h"

namespace {

using namespace grid;
using vcl::TShiftState;
using vcl::TShiftStateItem;

// Drives the drop target and the drop source directly, with neither a window nor a real drag. mime
// builds the offered data; a drop goes through DragEnter, DragOver and Drop, which pass the answer
// back in the effect argument, while Recording logs which of its methods the base class called.
// The source side runs against a service that keeps the offer and returns a preset effect. The
// rich text setting and the drag service are global, so a test that changes one sets it back
// before it ends.
std::unique_ptr<QMimeData> mime(std::initializer_list<std::pair<const char*, std::string>> parts) {
  auto data = std::make_unique<QMimeData>();
  // The explicit length keeps the zero bytes of a column number, where a plain C string would end.
  for (const auto& [format, bytes] : parts)
    data->setData(format, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return data;
}

struct Recording : TSGDropTarget {
  std::vector<std::string> calls;
  bool refuseMove = false;
  bool takes = true;  // what each drop method answers
  bool inPart = false;  // a text taken (and to be taken) only in part

 protected:
  TDropTaken DropText(vcl::TPoint, const std::string& t) override {
    calls.push_back("text " + t);
    // takes outranks inPart: a refusing target answers None even when inPart is set.
    return !takes ? TDropTaken::None : inPart ? TDropTaken::Part : TDropTaken::All;
  }
  // Logged as "fits", which lets a test see whether and how often the base class asks before the
  // drop. takes plays no part here, so a refusal first shows at the drop itself.
  TDropTaken TextWouldTake(vcl::TPoint, const std::string& t) override {
    calls.push_back("fits " + t);
    return inPart ? TDropTaken::Part : TDropTaken::All;
  }
  bool DropCol(vcl::TPoint, int c) override {
    calls.push_back("col " + std::to_string(c));
    return takes;
  }
  bool DropRTF(vcl::TPoint, const std::string& r) override {
    calls.push_back("rtf " + r);
    return takes;
  }
  // The names of one call go into one entry, so two files dropped together read "files a b", while
  // two calls would show as two entries.
  bool DropFiles(vcl::TPoint, const std::vector<std::string>& f) override {
    std::string all = "files";
    for (const auto& name : f) all += " " + name;
    calls.push_back(all);
    return takes;
  }
  void DragMouseMove(vcl::TPoint, bool& allow, int) override {
    if (refuseMove) allow = false;
  }
};

const TShiftState ctrl{TShiftStateItem::ssCtrl};

TEST(GridDragDrop, CopyWithCtrlElseMove) {
  EXPECT_EQ(StandardEffect({}), vcl::DROPEFFECT_MOVE);
  EXPECT_EQ(StandardEffect(ctrl), vcl::DROPEFFECT_COPY);
  // The numbers are pinned because they are the OLE values; their sum, 3, is used below as the
  // mask of both effects.
  EXPECT_EQ(vcl::DROPEFFECT_COPY, 1);
  EXPECT_EQ(vcl::DROPEFFECT_MOVE, 2);
}

TEST(GridDragDrop, WhatTheTargetTakes) {
  const auto text = mime({{kMimeText, "a\tb"}});
  const auto files = mime({{kMimeUriList, "file:///tmp/DATA.CSV\r\n"}});
  // A URI that names no local file is nothing to drop, so this offer counts as no format at all.
  const auto remote = mime({{kMimeUriList, "http://example.test/DATA.CSV\r\n"}});
  // The column travels as four bytes, lowest first: 3, 0, 0, 0 is column 3.
  const auto column = mime({{kMimeGridColumn, std::string("\x03\0\0\0", 4)}});
  const auto rtf = mime({{kMimeRTF, "{\\rtf1 x}"}});
  const struct {
    const QMimeData* data;
    bool acceptText, acceptFiles, acceptCols, rtfAware;
    bool ok;
    int formats;
  } cases[] = {
      {text.get(), true, true, false, false, true, dfText},
      {text.get(), false, true, false, false, false, dfText},
      {files.get(), true, true, false, false, true, dfFiles},
      {files.get(), true, false, false, false, false, dfFiles},
      {remote.get(), true, true, false, false, false, 0},
      {column.get(), true, true, false, false, false, dfGridColumn},
      {column.get(), true, true, true, false, true, dfGridColumn},
      {rtf.get(), true, true, false, false, false, dfRTF},
      {rtf.get(), true, true, false, true, true, dfRTF},
  };
  for (const auto& c : cases) {
    Recording target;
    target.AcceptText = c.acceptText;
    target.AcceptFiles = c.acceptFiles;
    target.AcceptCols = c.acceptCols;
    SetRTFAware(c.rtfAware);
    // -1 is no drop effect, so a DragEnter that leaves the argument unwritten fails the
    // comparison.
    int effect = -1;
    target.DragEnter(c.data, {}, {5, 5}, effect);
    EXPECT_EQ(target.Ok(), c.ok) << c.data->formats().join(",").toStdString();
    // The formats found are reported even when the target refuses them: text with AcceptText off
    // gives dfText while Ok() is false.
    EXPECT_EQ(target.DropFormats(), c.formats);
    // Files are only read: never moved.
    const int move = c.formats & dfFiles ? vcl::DROPEFFECT_COPY : vcl::DROPEFFECT_MOVE;
    EXPECT_EQ(effect, c.ok ? move : vcl::DROPEFFECT_NONE);
    target.DragOver(ctrl, {6, 6}, effect);
    EXPECT_EQ(effect, c.ok ? vcl::DROPEFFECT_COPY : vcl::DROPEFFECT_NONE);
    target.refuseMove = true;
    target.DragOver({}, {7, 7}, effect);
    EXPECT_EQ(effect, vcl::DROPEFFECT_NONE);
  }
  SetRTFAware(false);
}

// Of column, rich text and text one method runs: the column goes before text, and rich text before
// text once the setting is on. Files are dropped in addition.
TEST(GridDragDrop, ADropRunsOneDataMethodAndTheFiles) {
  const auto all = mime({{kMimeText, "plain"},
                         {kMimeRTF, "{\\rtf1 rich}"},
                         {kMimeUriList, "file:///tmp/DATA.CSV\r\nfile:///tmp/b.xls\r\n"}});
  const auto column = mime({{kMimeText, "t"}, {kMimeGridColumn, std::string("\x02\0\0\0", 4)}});
  const struct {
    const QMimeData* data;
    bool rtfAware;
    std::vector<std::string> calls;
  } cases[] = {
      {all.get(), false, {"text plain", "files /tmp/DATA.CSV /tmp/b.xls"}},
      {all.get(), true, {"rtf {\\rtf1 rich}", "files /tmp/DATA.CSV /tmp/b.xls"}},
      {column.get(), false, {"col 2"}},
  };
  for (const auto& c : cases) {
    SetRTFAware(c.rtfAware);
    Recording target;
    target.AcceptCols = true;
    int effect = 0;
    // With Ctrl the effect is a copy from the start, so the target is not asked whether the text
    // fits and no "fits" entry appears.
    target.DragEnter(c.data, ctrl, {1, 1}, effect);
    target.Drop(c.data, ctrl, {1, 1}, effect);
    EXPECT_EQ(target.calls, c.calls);
    EXPECT_EQ(effect, vcl::DROPEFFECT_COPY);
  }
  SetRTFAware(false);
  // A drop the enter refused runs nothing.
  Recording refusing;
  refusing.AcceptText = false;
  const auto text = mime({{kMimeText, "x"}});
  int effect = 0;
  refusing.DragEnter(text.get(), {}, {}, effect);
  // Drop is called although the enter answered none, to show that Drop itself holds to that
  // refusal.
  refusing.Drop(text.get(), {}, {}, effect);
  EXPECT_TRUE(refusing.calls.empty());
  EXPECT_EQ(effect, vcl::DROPEFFECT_NONE);
}

// The sender removes what it offered on a move: a drop answers move only
// for data it took, and never for files (it only reads them).
TEST(GridDragDrop, TheEffectSaysWhatTheDropTook) {
  const auto text = mime({{kMimeText, "a"}});
  const auto file = mime({{kMimeUriList, "file:///tmp/DATA.CSV\r\n"}});
  // The same path as text and as a file: DropText answers All and Ctrl is up, yet the file in the
  // offer makes it a copy.
  const auto both =
      mime({{kMimeText, "/tmp/DATA.CSV"}, {kMimeUriList, "file:///tmp/DATA.CSV\r\n"}});
  const struct {
    const QMimeData* data;
    bool takes;
    TShiftState shift;
    int effect;
  } cases[] = {
      {text.get(), true, {}, vcl::DROPEFFECT_MOVE},  {text.get(), true, ctrl, vcl::DROPEFFECT_COPY},
      {text.get(), false, {}, vcl::DROPEFFECT_NONE}, {file.get(), true, {}, vcl::DROPEFFECT_COPY},
      {file.get(), false, {}, vcl::DROPEFFECT_NONE}, {both.get(), true, {}, vcl::DROPEFFECT_COPY},
  };
  for (const auto& c : cases) {
    Recording target;
    target.takes = c.takes;
    int effect = -1;
    target.DragEnter(c.data, c.shift, {1, 1}, effect);
    target.Drop(c.data, c.shift, {1, 1}, effect);
    EXPECT_EQ(effect, c.effect) << c.data->formats().join(",").toStdString() << " takes "
                                << c.takes;
  }
}

// A text the target can take only in part is a copy (the sender keeps
// it), from the moves over the target on; with Ctrl too. Rich text and
// columns are not asked about.
TEST(GridDragDrop, ATextTakenInPartIsACopy) {
  const auto text = mime({{kMimeText, "a\tb"}});
  const auto column = mime({{kMimeText, "t"}, {kMimeGridColumn, std::string("\x02\0\0\0", 4)}});
  const struct {
    const QMimeData* data;
    bool inPart;
    TShiftState shift;
    int effect;
    std::vector<std::string> calls;
  } cases[] = {
      {text.get(), true, {}, vcl::DROPEFFECT_COPY, {"fits a\tb", "text a\tb"}},
      {text.get(), true, ctrl, vcl::DROPEFFECT_COPY, {"text a\tb"}},
      {text.get(), false, {}, vcl::DROPEFFECT_MOVE, {"fits a\tb", "text a\tb"}},
      {column.get(), true, {}, vcl::DROPEFFECT_MOVE, {"col 2"}},
  };
  for (const auto& c : cases) {
    Recording target;
    target.AcceptCols = true;
    target.inPart = c.inPart;
    int effect = -1;
    target.DragEnter(c.data, c.shift, {1, 1}, effect);
    // Enter, this move and the drop together log a single "fits" for text without Ctrl, and none
    // with it, where the effect is a copy already.
    target.DragOver(c.shift, {2, 2}, effect);
    EXPECT_EQ(effect, c.effect);
    target.Drop(c.data, c.shift, {2, 2}, effect);
    EXPECT_EQ(effect, c.effect);
    EXPECT_EQ(target.calls, c.calls);
  }
}

// The drag service of a test: records the offer, answers an effect.
struct RecordingService : vcl::TOleDragService {
  int answer = vcl::DROPEFFECT_NONE;
  std::vector<std::string> formats;
  std::string text;
  int okEffects = 0;
  // The data is owned here and goes when Exec returns, so what the test reads later is copied out.
  // formats is cleared first, so it shows one drag alone.
  int Exec(std::unique_ptr<QMimeData> data, int ok, QWidget*) override {
    formats.clear();
    for (const QString& f : data->formats()) formats.push_back(f.toStdString());
    text = data->data(kMimeText).toStdString();
    okEffects = ok;
    return answer;
  }
};

TEST(GridDragDrop, TheSourceOffersAndHearsTheEffect) {
  RecordingService service;
  // The service is registered by address and lives on this stack, so it has to be unregistered
  // before the test returns.
  vcl::SetOleDragService(&service);
  TSGDropSource source;
  service.answer = vcl::DROPEFFECT_COPY;
  EXPECT_EQ(StartTextDoDragDrop(source, "a\tb\r\n", "", vcl::DROPEFFECT_COPY | vcl::DROPEFFECT_MOVE, nullptr),
            vcl::DROPEFFECT_COPY);
  EXPECT_EQ(service.text, "a\tb\r\n");
  EXPECT_EQ(service.formats, std::vector<std::string>{kMimeText});
  EXPECT_EQ(service.okEffects, 3);
  service.answer = vcl::DROPEFFECT_NONE;
  EXPECT_EQ(StartTextDoDragDrop(source, "x", "", 3, nullptr), vcl::DROPEFFECT_NONE);
  EXPECT_TRUE(source.NoAccept());
  // A column drag offers the column alone.
  service.answer = vcl::DROPEFFECT_MOVE;
  EXPECT_EQ(StartColDoDragDrop(source, 4, vcl::DROPEFFECT_MOVE, nullptr), vcl::DROPEFFECT_MOVE);
  EXPECT_EQ(service.formats, std::vector<std::string>{kMimeGridColumn});
  vcl::SetOleDragService(nullptr);

  // The first argument wins: Cancel even with the second true. Otherwise the second decides, false
  // meaning drop and true going on.
  EXPECT_EQ(source.QueryContinueDrag(true, true), TSGDropSource::TQueryResult::Cancel);
  EXPECT_EQ(source.QueryContinueDrag(false, false), TSGDropSource::TQueryResult::Drop);
  EXPECT_EQ(source.QueryContinueDrag(false, true), TSGDropSource::TQueryResult::Continue);
}

}  // namespace
