// Pictures of the mini-HTML renderer: GIF frames, "RES://" and "FILE://"
// sources, the clipboard, the cache and the container.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QImage>
#include <chrono>

#include "grid/picture_container.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/core/prop_access.h"
#include "platform/runtime/strings.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace grid;

std::string le16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// A GIF of a 4 x 4 screen whose frame i is one pixel at (i - 1, i - 1),
// each with a graphic control extension.
std::string animatedGif(int frames) {
  std::string g = "GIF89a" + le16(4) + le16(4) + std::string("\x80\x00\x00", 3) +
                  std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
  for (int i = 0; i < frames; ++i) {
    g += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
    g += '\x2C' + le16(i) + le16(i) + le16(1) + le16(1) + '\x00';
    g += std::string("\x02\x02\x44\x01\x00", 5);
  }
  return g + ';';
}

std::string pngBytes(const char* format) {
  QImage image(6, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

TEST(HTMLPicture, GifFramesAreCountedAndShownAtTheirOffsets) {
  THTMLPicture gif;
  gif.LoadFromData(animatedGif(4));
  EXPECT_EQ(gif.FrameCount(), 4);
  int changes = 0;
  gif.OnFrameChange = [&](vcl::TObject*) { ++changes; };
  gif.SetFrame(3);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(gif.Empty());
  EXPECT_EQ(gif.FrameInfo().XPos, 2);
  EXPECT_EQ(gif.FrameInfo().YPos, 2);
  EXPECT_EQ(gif.FrameInfo().XSize, 1);
  EXPECT_EQ(gif.MaxWidth(), 4);

  THTMLPicture one, jpeg;
  one.LoadFromData(animatedGif(1));
  EXPECT_EQ(one.FrameCount(), 1);
  jpeg.LoadFromData(pngBytes("JPG"));
  EXPECT_EQ(jpeg.FrameCount(), -1);
  EXPECT_EQ(jpeg.Width(), 6);

  // A frame start whose descriptor values would run past the data is no frame.
  std::string cut = animatedGif(1).substr(0, 6 + 4 + 3 + 6) + std::string("\x21\xF9\x04\0\0\0\0\0\x2C\1", 10);
  EXPECT_EQ(CountGifFrames(cut), 0);
  EXPECT_EQ(CountGifFrames(cut + std::string(7, '\0')), 1);
  EXPECT_EQ(CountGifFrames("GIF8"), -1);
}

// A picture is refused by the size it announces, before it is decoded: a
// GIF of a few bytes may announce a screen, or a frame past its screen, of
// hundreds of megabytes.
TEST(HTMLPicture, PicturesAnnouncingTooManyPixelsAreRefusedUndecoded) {
  const std::string small = animatedGif(2);
  EXPECT_EQ(GifAnnouncedExtent(small).Width, 4u);
  EXPECT_EQ(GifAnnouncedExtent(small).Height, 4u);
  EXPECT_EQ(GifAnnouncedExtent("not a gif").Width, 0u);

  std::string hugeScreen = small;
  hugeScreen.replace(6, 4, le16(8191) + le16(8191));
  // The second frame's descriptor (after the first frame's 20 bytes).
  std::string hugeFrame = small;
  const size_t second = 13 + 6 + 23 + 8;  // header, colours, frame 1, extension
  ASSERT_EQ(hugeFrame[second], '\x2C');
  hugeFrame.replace(second + 5, 4, le16(65535) + le16(4096));
  EXPECT_EQ(GifAnnouncedExtent(hugeFrame).Width, 65536u);
  // 35 bytes announcing a 2048 x 2048 screen and frame: seconds and
  // hundreds of megabytes to decode under the sanitizers.
  auto square = [](int side) {
    return "GIF89a" + le16(side) + le16(side) + std::string("\x80\x00\x00", 3) +
           std::string("\x00\x00\x00\xFF\xFF\xFF", 6) + '\x2C' + le16(0) + le16(0) + le16(side) +
           le16(side) + std::string("\x00\x02\x02\x4C\x01\x00;", 7);
  };
  std::string announced = square(2048);
  ASSERT_EQ(announced.size(), 35u);
  for (const std::string* bytes : {&hugeScreen, &hugeFrame, &announced}) {
    THTMLPicture picture;
    try {
      picture.LoadFromData(*bytes);
      ADD_FAILURE() << "taken";
    } catch (const vcl::EInvalidGraphic& e) {
      EXPECT_EQ(std::string(e.what()), "Could not load image. Picture too large");
    }
  }
  // The largest picture taken.
  THTMLPicture largest;
  largest.LoadFromData(square(512));
  EXPECT_EQ(largest.Width(), 512);
  EXPECT_THROW(largest.LoadFromData(square(513)), vcl::EInvalidGraphic);
}

TEST(HTMLPicture, ResourceAndFileSourcesAndTheCache) {
  RegisterPictureResource("Logo.png", pngBytes("PNG"));
  THTMLPictureCache cache;
  cache.AddPicture("RES://LOGO.PNG");
  cache.AddPicture("RES://NOTHERE");
  ASSERT_NE(cache.Find("RES://LOGO.PNG"), nullptr);
  EXPECT_FALSE(cache.Find("RES://LOGO.PNG")->Empty());
  EXPECT_TRUE(cache.Find("RES://NOTHERE")->Empty());
  EXPECT_EQ(cache.Find("res://logo.png"), nullptr);  // identities are upper-cased sources

  testing_support::TempDir dir;
  const std::string file = dir.write("pics/Dot.png", pngBytes("PNG")).string();
  const std::string source = rtl::UpperCase("FILE://" + file);
  cache.AddPicture(source);
  ASSERT_NE(cache.FindPicture(source), nullptr);
  EXPECT_EQ(cache.FindPicture(source)->Width(), 6);

  // Devices, FIFOs and other addresses load nothing, at once.
  const std::string fifo = dir.str() + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& url : {std::string("FILE:///dev/zero"), "FILE://" + fifo,
                                 std::string("http://example.invalid/a.gif")}) {
    THTMLPicture p;
    p.LoadFromURL(url);
    EXPECT_TRUE(p.Empty()) << url;
    EXPECT_EQ(p.ID(), rtl::UpperCase(url));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  std::string big;
  dir.write("big.bin", std::string(kMaxPictureFileSize + 1, 'x'));
  EXPECT_FALSE(ReadRegularFile(dir.str() + "/big.bin", kMaxPictureFileSize, big));
}

// Copied, a picture is its file (an animated GIF keeps its frames) and the
// frame shown as PNG; a paste takes the first picture held, whoever put it.
TEST(HTMLPicture, CopiedAndPastedThroughTheClipboard) {
  vcl::TClipboard& clipboard = *vcl::Clipboard();
  THTMLPicture gif;
  gif.LoadFromData(animatedGif(3));
  gif.SaveToClipboardFormat();
  EXPECT_EQ(clipboard.GetData("image/gif"), animatedGif(3));
  QImage shown;
  const std::string png = clipboard.GetData("image/png");
  ASSERT_TRUE(shown.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                 static_cast<int>(png.size()), "PNG"));
  EXPECT_EQ(shown.size(), QSize(4, 4));

  THTMLPicture pasted;
  ASSERT_TRUE(pasted.LoadFromClipboardFormat());
  EXPECT_EQ(pasted.Data(), animatedGif(3));
  EXPECT_EQ(pasted.FrameCount(), 3);

  // Another program's PNG alone.
  clipboard.SetFormats({{"text/plain", "a picture"}, {"image/png", pngBytes("PNG")}});
  ASSERT_TRUE(pasted.LoadFromClipboardFormat());
  EXPECT_EQ(pasted.Width(), 6);
  EXPECT_EQ(pasted.Height(), 3);
  EXPECT_FALSE(pasted.IsGIFFile());

  // No picture held: nothing changes; bytes no reader takes raise.
  clipboard.SetAsText("no picture");
  EXPECT_FALSE(pasted.LoadFromClipboardFormat());
  EXPECT_EQ(pasted.Width(), 6);
  clipboard.SetFormats({{"image/png", "not a png at all"}});
  EXPECT_THROW(pasted.LoadFromClipboardFormat(), vcl::EInvalidGraphic);

  // An empty picture copies nothing.
  clipboard.SetAsText("kept");
  THTMLPicture().SaveToClipboardFormat();
  EXPECT_EQ(clipboard.AsText(), "kept");
}

TEST(PictureContainer, NamesAreFoundWhateverTheirCase) {
  TPictureContainer container(nullptr);
  TPictureItem* item = container.Add();
  item->Name = "StatusOk";
  item->Picture.LoadFromData(pngBytes("PNG"));
  EXPECT_EQ(container.FindPicture("STATUSOK"), &item->Picture);
  EXPECT_EQ(container.FindPicture("MISSING"), nullptr);
}

// A form's layout fills the container through its published properties,
// and assigning the items copies them, pictures included.
TEST(PictureContainer, ItemsAreLoadedThroughPublishedProperties) {
  TPictureContainer container(nullptr);
  auto* items = dynamic_cast<TPictureItems*>(vcl::GetObjectProp(&container, "Items"));
  ASSERT_NE(items, nullptr);
  TPictureItem* item = items->Add();
  vcl::SetStrProp(item, "Name", "Logo");
  vcl::SetOrdProp(item, "Tag", 7);
  auto* picture = dynamic_cast<THTMLPicture*>(vcl::GetObjectProp(item, "Picture"));
  ASSERT_EQ(picture, &item->Picture);
  picture->LoadFromData(pngBytes("PNG"));
  EXPECT_EQ(container.FindPicture("LOGO"), &item->Picture);

  TPictureContainer copy(nullptr);
  vcl::SetObjectProp(&copy, "Items", items);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.Items(0)->Tag, 7);
  EXPECT_EQ(copy.FindPicture("LOGO")->Width(), 6);
  EXPECT_NE(copy.FindPicture("LOGO"), &item->Picture);
}

}  // namespace
