// What showing one frame of an animated GIF costs: frame 50 of a 100-frame
// GIF cut out of the file and decoded alone, against Qt's GIF reader, which
// can only reach frame 50 by decoding the 49 before it.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdlib>
#include <string>

#include "grid/picture_container.h"
#include "platform/vcl/canvas.h"

namespace {

constexpr int kFrames = 100;
constexpr int kWanted = 50;
constexpr int kSide = 64;

void ensureApplication() {
  static int argc = 1;
  static char name[] = "grid_pictures";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

void put16(std::string& s, int v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

// Full-screen frames of a 128-colour palette. The LZW data uses 8-bit codes
// with a clear code often enough that the code width never grows, so every
// byte is one pixel: no compressor needed.
std::string hundredFrameGif() {
  std::string g = "GIF89a";
  put16(g, kSide);
  put16(g, kSide);
  g += static_cast<char>(0x80 | 0x70 | 0x06);  // global table of 128 entries
  g += '\0';
  g += '\0';
  for (int i = 0; i < 128; ++i) {
    g += static_cast<char>(i * 2);
    g += static_cast<char>(255 - i * 2);
    g += static_cast<char>(i);
  }
  constexpr int kClear = 128, kEnd = 129, kRun = 120;
  for (int f = 0; f < kFrames; ++f) {
    g += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
    g += '\x2C';
    put16(g, 0);
    put16(g, 0);
    put16(g, kSide);
    put16(g, kSide);
    g += '\0';
    g += '\x07';
    std::string codes;
    for (int p = 0; p < kSide * kSide; ++p) {
      if (p % kRun == 0) codes += static_cast<char>(kClear);
      codes += static_cast<char>((p / kSide + p % kSide + f) % 128);
    }
    codes += static_cast<char>(kEnd);
    for (size_t at = 0; at < codes.size(); at += 255) {
      const std::string block = codes.substr(at, 255);
      g += static_cast<char>(block.size());
      g += block;
    }
    g += '\0';
  }
  return g + ';';
}

const std::string& gif() {
  static const std::string bytes = hundredFrameGif();
  return bytes;
}

QImage qtFrame(int wanted) {
  QByteArray bytes(gif().data(), static_cast<qsizetype>(gif().size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "gif");
  QImage image;
  for (int i = 0; i < wanted; ++i)
    if (!reader.read(&image)) return {};
  return image;
}

// Both ways must show the same picture, or the figures compare nothing.
bool sameFrame() {
  grid::THTMLPicture picture;
  picture.LoadFromData(gif());
  if (picture.FrameCount() != kFrames) return false;
  picture.SetFrame(kWanted);
  const QImage qt = qtFrame(kWanted).convertToFormat(QImage::Format_RGB32);
  QImage ours(kSide, kSide, QImage::Format_RGB32);
  ours.fill(Qt::black);
  vcl::TCanvas canvas(&ours);
  picture.Draw(canvas, vcl::TRect{0, 0, kSide, kSide});
  return !qt.isNull() && ours == qt;
}

void SelectFrame50(benchmark::State& state) {
  ensureApplication();
  if (!sameFrame()) {
    state.SkipWithError("frame 50 differs from Qt's");
    return;
  }
  grid::THTMLPicture picture;
  picture.LoadFromData(gif());
  for (auto _ : state) {
    picture.SetFrame(kWanted);
    benchmark::DoNotOptimize(picture.Width());
  }
}

void QImageReaderReadTo50(benchmark::State& state) {
  ensureApplication();
  for (auto _ : state) {
    QImage image = qtFrame(kWanted);
    benchmark::DoNotOptimize(image.width());
  }
}

}  // namespace

BENCHMARK(SelectFrame50)->Unit(benchmark::kMicrosecond);
BENCHMARK(QImageReaderReadTo50)->Unit(benchmark::kMicrosecond);
