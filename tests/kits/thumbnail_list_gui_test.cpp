// The thumbnail list drawn into its picture and probed by pixel: pictures
// scaled down (never up) and centred, the caption's band, the selection,
// items kept in step with the thumbnails, the horizontal layout, a GIF frame
// chosen by Frame (GIFs written by ImageMagick and gifsicle), the loader's
// errors, clicks, keys and the scroll bar; and a render of the wizard's list.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <string>

#include "kits/thumbnail_list.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/keys.h"
#include "platform/vcl/testing/gui_test.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using vcl::TColor;
using vcl::TRect;

constexpr TColor kRed = 0x0000FF;
constexpr TColor kLime = 0x00FF00;
constexpr TColor kBlue = 0xFF0000;

struct List : kits::TThumbnailList {
  using kits::TThumbnailList::Paint;
  using kits::TThumbnailList::TThumbnailList;
};

// A PNG of w x h in one colour (0x00BBGGRR).
std::string png(int w, int h, TColor color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The wizard's list on a form of its own.
class ListForm : public vcl::TForm {
 public:
  explicit ListForm(vcl::TComponent* owner) : vcl::TForm(owner) {
    vcl::TFormLoader loading(*this);
    SetName("ListForm");
    SetCaption("Thumbnails");
    SetClientWidth(5 * 64 + 8);
    SetClientHeight(2 * 64 + 8);
    shown = new List(this);
    shown->SetName("ThumbnailList1");
    shown->SetParent(this);
    loading.Finish();
  }
  List* shown;
};

class ThumbnailListTest : public vcl_testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    list = new List(nullptr);
    list->SetBorderStyle(vcl::TBorderStyle::bsNone);
    list->SetShowCaption(false);
  }
  void TearDown() override {
    delete list;
    GuiTest::TearDown();
  }
  void add(const std::string& data, const std::string& caption = "") {
    kits::TThumbnail* t = list->Thumbnails()->Add();
    t->Picture()->LoadFromData(data);
    t->SetCaption(caption);
  }
  TColor at(int x, int y) { return vcl::ColorToRGB(list->Canvas()->Pixels(x, y)); }
  // The bounding box of the pixels of colour inside rect.
  TRect boxOf(TColor color, const TRect& rect) {
    TRect box{rect.Right, rect.Bottom, rect.Left, rect.Top};
    for (int y = rect.Top; y < rect.Bottom; ++y)
      for (int x = rect.Left; x < rect.Right; ++x)
        if (at(x, y) == color) {
          box.Left = std::min(box.Left, x);
          box.Top = std::min(box.Top, y);
          box.Right = std::max(box.Right, x + 1);
          box.Bottom = std::max(box.Bottom, y + 1);
        }
    return box;
  }
  // A three-frame GIF of a 40 x 30 screen: red 10 x 8 at (2, 3), lime
  // 12 x 6 at (15, 10), blue 8 x 9 at (25, 18). ImageMagick puts its loop
  // block between the first frame's control block and its image, so the
  // first frame would not count: gifsicle drops the block.
  std::string threeFrameGif() {
    const std::string raw = (dir.path() / "raw.gif").string();
    const std::string out = (dir.path() / "anim.gif").string();
    const auto env = testing_support::environmentWithout({});
    auto run = testing_support::runProgram({"/usr/bin/convert",
                                            "-dispose",
                                            "none",
                                            "(",
                                            "-size",
                                            "10x8",
                                            "xc:red",
                                            "-set",
                                            "page",
                                            "40x30+2+3",
                                            ")",
                                            "(",
                                            "-size",
                                            "12x6",
                                            "xc:lime",
                                            "-set",
                                            "page",
                                            "40x30+15+10",
                                            ")",
                                            "(",
                                            "-size",
                                            "8x9",
                                            "xc:blue",
                                            "-set",
                                            "page",
                                            "40x30+25+18",
                                            ")",
                                            raw},
                                           env, std::chrono::seconds(30));
    EXPECT_EQ(run.status, 0) << run.output;
    run = testing_support::runProgram({"/usr/bin/gifsicle", "--no-loopcount", "-o", out, raw}, env,
                                      std::chrono::seconds(30));
    EXPECT_EQ(run.status, 0) << run.output;
    std::string gif = readFile(out);
    // The screen's background is colour 0 of the table, red here, which the
    // decoder paints where no frame is: colour 3 (black) instead, so red
    // shows only where frame 1 is drawn.
    if (gif.size() > 24 &&
        gif.compare(13, 12, std::string("\xFF\0\0\0\xFF\0\0\0\xFF\0\0\0", 12)) == 0)
      gif[11] = 3;
    else
      ADD_FAILURE() << "unexpected colour table";
    return gif;
  }

  testing_support::TempDir dir;
  List* list = nullptr;
};

TEST_F(ThumbnailListTest, PicturesAreScaledDownOnlyAndCentred) {
  list->SetBounds(0, 0, 64, 64 * 3);
  list->SetThumbnailSize(64);
  add(png(32, 32, kRed));    // smaller than the area: as it is
  add(png(128, 64, kBlue));  // wider: to the area's width
  add(png(30, 90, kLime));   // taller: to the area's height
  list->Paint();
  // The area is the cell less 2 pixels on each side: 60 x 60 at (2, 2).
  EXPECT_EQ(boxOf(kRed, TRect{0, 0, 64, 64}), (TRect{2 + 14, 2 + 14, 2 + 14 + 32, 2 + 14 + 32}));
  EXPECT_EQ(boxOf(kBlue, TRect{0, 64, 64, 128}), (TRect{2, 64 + 2 + 15, 62, 64 + 2 + 15 + 30}));
  EXPECT_EQ(boxOf(kLime, TRect{0, 128, 64, 192}), (TRect{2 + 20, 128 + 2, 2 + 20 + 20, 128 + 62}));
}

TEST_F(ThumbnailListTest, CaptionTakesItsBandAndLongOnesAreCut) {
  list->SetBounds(0, 0, 64, 64);
  list->SetShowCaption(true);
  list->Font()->SetColor(vcl::clBlack);
  add(png(64, 64, kRed), "A caption far wider than the cell it is in");
  list->Paint();
  const int band = list->Canvas()->TextHeight("gh");
  ASSERT_GT(band, 0);
  const int h = 60 - band;
  const int w = h;  // square, scaled to the height left (never the hair below)
  EXPECT_EQ(boxOf(kRed, TRect{0, 0, 64, 64}),
            (TRect{2 + (60 - w) / 2, 2, 2 + (60 - w) / 2 + w, 2 + h}));
  // The caption would not fit: cut, its text stays inside the cell's
  // area, in its band.
  EXPECT_GT(list->Canvas()->TextWidth("A caption far wider than the cell it is in"), 60);
  const TRect text = boxOf(0x000000, TRect{0, 0, 64, 64});
  EXPECT_GE(text.Top, 2 + h);
  EXPECT_GE(text.Left, 2);
  EXPECT_LE(text.Right, 62);
  EXPECT_LT(text.Left, text.Right) << "no caption drawn";
}

TEST_F(ThumbnailListTest, ItemsFollowTheThumbnails) {
  for (TColor c : {kRed, kLime, kBlue}) add(png(8, 8, c));
  EXPECT_EQ(list->ItemCount(), 3);
  EXPECT_EQ(list->Thumbnails()->ThumbnailCount(), 3);
  list->SetItemIndex(2);
  list->Thumbnails()->Delete(1);  // the last item goes; indexes match the thumbnails
  EXPECT_EQ(list->ItemCount(), 2);
  EXPECT_EQ(list->ItemIndex(), -1);
  list->SetBounds(0, 0, 64, 128);
  list->Paint();
  EXPECT_EQ(at(32, 64 + 32), kBlue);
  list->Thumbnails()->Clear();
  EXPECT_EQ(list->ItemCount(), 0);
  EXPECT_EQ(list->Thumbnails()->ThumbnailCount(), 0);
  // Held updates rebuild once at the end.
  list->BeginUpdate();
  add(png(8, 8, kRed));
  EXPECT_EQ(list->ItemCount(), 0);
  list->EndUpdate();
  EXPECT_EQ(list->ItemCount(), 1);
}

TEST_F(ThumbnailListTest, HorizontalListHasAColumnPerThumbnail) {
  list->SetBounds(0, 0, 200, 100);
  list->SetOrientation(kits::TThumbnailOrientation::toHorizontal);
  list->SetThumbnailSize(48);
  for (int i = 0; i < 7; ++i) add(png(8, 8, kRed));
  EXPECT_EQ(list->Columns(), 7);
  EXPECT_EQ(list->ColumnWidth(), 48);
  EXPECT_EQ(list->ItemHeight(), 100 - 17 - 4);
  EXPECT_EQ(list->ItemRect(6).Left, 6 * 48);
  EXPECT_EQ(list->ItemRect(6).Top, 0);
  // 7 x 48 overflow 200 pixels: a horizontal scroll bar along the bottom.
  ASSERT_TRUE(list->ScrollBarVisible());
  EXPECT_EQ(list->ScrollBarRect(), (TRect{0, 100 - 17, 200, 100}));
  list->SetBounds(0, 0, 200, 150);
  EXPECT_EQ(list->ItemHeight(), 150 - 17 - 4);
}

TEST_F(ThumbnailListTest, GifFrameIsChosenAndPlacedByItsDescriptor) {
  const std::string gif = threeFrameGif();
  ASSERT_FALSE(gif.empty());
  kits::TIPicture pic;
  pic.LoadFromData(gif);
  EXPECT_EQ(pic.Frame(), 1);
  EXPECT_EQ(pic.GetMaxWidth(), 40);
  EXPECT_EQ(pic.GetMaxHeight(), 30);
  int frameChanges = 0;
  pic.OnFrameChange = [&](vcl::TObject*) { ++frameChanges; };
  pic.SetFrame(2);
  EXPECT_EQ(frameChanges, 1);
  EXPECT_EQ(pic.FrameXPos(), 15);
  EXPECT_EQ(pic.FrameYPos(), 10);
  EXPECT_EQ(pic.FrameXSize(), 12);
  EXPECT_EQ(pic.FrameYSize(), 6);

  list->SetBounds(0, 0, 64, 64);
  kits::TThumbnail* t = list->Thumbnails()->Add();
  t->SetPicture(&pic);
  t->Picture()->SetFrame(2);
  list->Paint();
  // 40 x 30 fits the 60 x 60 area: at (12, 17), the frame 15, 10 further.
  EXPECT_EQ(boxOf(kLime, TRect{0, 0, 64, 64}), (TRect{12 + 15, 17 + 10, 12 + 27, 17 + 16}));
  EXPECT_EQ(boxOf(kRed, TRect{0, 0, 64, 64}).Right, 0) << "frame 1 was cut out";
  EXPECT_EQ(boxOf(kBlue, TRect{0, 0, 64, 64}).Right, 0) << "frame 3 comes after";
  t->Picture()->SetFrame(3);
  list->Paint();
  EXPECT_EQ(boxOf(kBlue, TRect{0, 0, 64, 64}), (TRect{12 + 25, 17 + 18, 12 + 33, 17 + 27}));
  // One past the last frame: nothing left to show, and nothing read outside.
  EXPECT_THROW(t->Picture()->SetFrame(4), vcl::EInvalidGraphic);
}

TEST_F(ThumbnailListTest, LoaderErrorsAndTheStoredBytes) {
  kits::TIPicture pic;
  const std::string data = png(5, 7, kRed);
  pic.LoadFromData(data);  // not a GIF: handed over unchanged
  EXPECT_EQ(pic.Width(), 5);
  EXPECT_EQ(pic.GetMaxHeight(), 7);
  EXPECT_EQ(pic.AnimMaxX(), 0);
  EXPECT_EQ(pic.Data(), data);
  try {
    pic.LoadFromData("not a picture at all");
    FAIL() << "no error";
  } catch (const vcl::EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Could not load image. Invalid format");
  }
  // From a file, errors leave the picture empty and raise nothing.
  pic.LoadFromFile(dir.write("bad.gif", "GIF89a junk").string());
  EXPECT_TRUE(pic.Empty());
  EXPECT_EQ(pic.Width(), 0);
  pic.LoadFromFile((dir.path() / "missing.png").string());
  EXPECT_TRUE(pic.Empty());
  // Assign copies the bytes; Clone too.
  kits::TIPicture other;
  other.LoadFromData(data);
  pic.Assign(other);
  EXPECT_FALSE(pic.Empty());
  EXPECT_EQ(pic.Data(), data);
  EXPECT_EQ(pic.Clone()->Width(), 5);
}

TEST_F(ThumbnailListTest, FileThumbnailIsLoadedWhenFirstDrawnAndRetried) {
  list->SetBounds(0, 0, 64, 64);
  kits::TThumbnail* t = list->Thumbnails()->Add();
  const std::filesystem::path file = dir.path() / "late.png";
  t->SetSource(kits::TThumbnailSource::tsFile);
  t->SetFilename(file.string());
  list->Paint();  // not there yet: an empty cell
  EXPECT_TRUE(t->Picture()->Empty());
  EXPECT_NE(at(32, 32), kRed);
  dir.write("late.png", png(16, 16, kRed));
  list->Paint();  // tried again, and kept
  EXPECT_EQ(at(32, 32), kRed);
  EXPECT_FALSE(t->Picture()->Empty());
}

TEST_F(ThumbnailListTest, ClicksKeysAndTheScrollBarSelect) {
  // The wizard's list: five columns of 64, one row shown, nine pictures,
  // on a form shown, so keys come through its widget as a user's do.
  auto* form = new ListForm(nullptr);
  delete list;
  list = form->shown;
  list->SetBorderStyle(vcl::TBorderStyle::bsNone);
  list->SetShowCaption(false);
  list->SetBounds(0, 0, 5 * 64, 64 + 17);
  list->SetColumns(5);
  list->SetThumbnailSize(64);
  list->SetShowSelection(true);
  const TColor colours[] = {kRed, kLime, kBlue};
  for (int i = 0; i < 9; ++i) add(png(16, 16, colours[i % 3]));
  int clicks = 0;
  list->OnClick = [&](vcl::TObject*) { ++clicks; };
  EXPECT_EQ(list->ColumnWidth(), 64);
  ASSERT_TRUE(list->ScrollBarVisible());
  RenderToPng(*form, "thumbnail_list_scrolling");
  ClickAt(*list, 2 * 64 + 10, 10);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(clicks, 1);
  list->Paint();
  EXPECT_EQ(at(2 * 64 + 3, 3), vcl::ColorToRGB(vcl::clHighlight));
  EXPECT_EQ(at(1 * 64 + 3, 3), vcl::ColorToRGB(vcl::clWindow));
  // One row per column: Right and Left move a column, Down one cell.
  PressKey(*list, vcl::VK_RIGHT);
  EXPECT_EQ(list->ItemIndex(), 3);
  PressKey(*list, vcl::VK_END);
  EXPECT_EQ(list->ItemIndex(), 8);
  EXPECT_EQ(list->TopIndex(), 4) << "the last column scrolled into view";
  EXPECT_EQ(clicks, 3);
  list->Paint();
  EXPECT_EQ(at(4 * 64 + 3, 3), vcl::ColorToRGB(vcl::clHighlight));
  // The scroll bar's left arrow moves back one column; a click on the track
  // a page.
  ClickAt(*list, 5, 64 + 8);
  EXPECT_EQ(list->TopIndex(), 3);
  ClickAt(*list, 5 * 64 - 30, 64 + 8);
  EXPECT_EQ(list->TopIndex(), 4);
  EXPECT_EQ(clicks, 3) << "scrolling is no choice";
  // Setting the index from code raises nothing.
  list->SetItemIndex(0);
  EXPECT_EQ(list->TopIndex(), 0);
  EXPECT_EQ(clicks, 3);
  list = nullptr;
  form->Free();
}

TEST_F(ThumbnailListTest, WizardListRendersWithASelection) {
  auto* form = new ListForm(nullptr);
  List* shown = form->shown;
  shown->SetBounds(2, 2, 5 * 64 + 4, 2 * 64 + 4);
  shown->SetColumns(5);
  shown->SetThumbnailSize(64);
  shown->SetShowCaption(false);
  shown->SetShowSelection(true);
  const TColor colours[] = {kRed, kLime, kBlue};
  for (int i = 0; i < 9; ++i)
    shown->Thumbnails()->Add()->Picture()->LoadFromData(png(32, 24 + i, colours[i % 3]));
  shown->SetItemIndex(4);
  const auto path = RenderToPng(*form, "thumbnail_list");
  QImage shot(QString::fromStdString(path.string()));
  EXPECT_FALSE(shot.isNull());
  EXPECT_FALSE(shown->ScrollBarVisible());
  form->Free();
}

}  // namespace
