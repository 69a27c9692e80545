// Draws, for each frame of the engine, the picture that the frames list lays over a thumbnail to show that frame:
// frame_overlays FOLDER. The engine frames a black and a white square; where the two renders differ, the picture
// shows through, and the rest is the frame's own colour.

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine_driver/client.h"

namespace {

using driver::Bitmap;
using driver::Client;
using driver::Editor;
using Velmora::FQManagerUtils::BORDER;

/// Twice the thumbnail's side, for screens at 200%.
constexpr int kOverlaySide = 160;
/// Large enough that the frames are drawn as on a photograph.
constexpr int kSourceSide = 1200;

QString WriteSquare(const QTemporaryDir& folder, Qt::GlobalColor color) {
  QImage square(kSourceSide, kSourceSide, QImage::Format_RGB32);
  square.fill(color);
  const QString path = folder.filePath(color == Qt::black ? "black.png" : "white.png");
  if (!square.save(path)) throw std::runtime_error("cannot write " + path.toStdString());
  return path;
}

/// The square, framed, with its pixels in the engine's order: blue, green, red, unused.
Bitmap Framed(Client& engine, const QString& square, int32_t border) {
  if (engine(&Editor::LoadImageFromPath, square.toStdString()) != Velmora::kLoadSucceeded) {
    throw std::runtime_error("cannot open " + square.toStdString());
  }
  engine(&Editor::ApplyBorder, border);
  Bitmap framed = engine.Render(kOverlaySide);
  if (framed.width != kOverlaySide || framed.height != kOverlaySide) throw std::runtime_error("unexpected size");
  return framed;
}

/// Over black a pixel shows a·f, over white a·f + 1 - a, with the frame's opacity a and colour f.
QImage Overlay(const Bitmap& overBlack, const Bitmap& overWhite) {
  QImage overlay(kOverlaySide, kOverlaySide, QImage::Format_ARGB32);
  for (int y = 0; y < kOverlaySide; ++y) {
    auto* row = reinterpret_cast<QRgb*>(overlay.scanLine(y));
    for (int x = 0; x < kOverlaySide; ++x) {
      const size_t at = (size_t(y) * kOverlaySide + x) * 4;
      int channels[3];
      int seen = 0;
      for (int c = 0; c < 3; ++c) seen += overWhite.pixels[at + c] - overBlack.pixels[at + c];
      const int alpha = std::clamp(255 - seen / 3, 0, 255);
      for (int c = 0; c < 3; ++c) {
        channels[c] = alpha == 0 ? 0 : std::min(255, overBlack.pixels[at + c] * 255 / alpha);
      }
      row[x] = qRgba(channels[2], channels[1], channels[0], alpha);
    }
  }
  return overlay;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: frame_overlays FOLDER\n", stderr);
    return 2;
  }
  try {
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QTemporaryDir scratch;
    if (!folder.mkpath(".") || !scratch.isValid()) throw std::runtime_error("no room for the pictures");
    const QString black = WriteSquare(scratch, Qt::black);
    const QString white = WriteSquare(scratch, Qt::white);

    Client engine;
    // The first entry is the picture without a frame.
    for (int32_t border = 1; border < engine(&Editor::GetItemCount, BORDER); ++border) {
      const QString name = QString::fromStdString(engine(&Editor::GetBorderName, border));
      const QString path = folder.filePath(name + ".png");
      if (!Overlay(Framed(engine, black, border), Framed(engine, white, border)).save(path)) {
        throw std::runtime_error("cannot write " + path.toStdString());
      }
    }
  } catch (const std::exception& problem) {
    std::fprintf(stderr, "frame_overlays: %s\n", problem.what());
    return 1;
  }
  return 0;
}
