// The pictures of the frames list.
//
// BorderOverlays/<name>.png, one for each frame, is laid over a thumbnail to show that frame. The engine frames a black
// and a white square; where the two renders differ, the thumbnail shows through, and the rest is the frame's own
// colour. Frames are drawn at full size and then reduced, as a person sees them on a photograph: a few of their lines
// keep a width in pixels, and fine textures would alias at the thumbnail's size.
//
// BordersThumbs/<group>.png stands for a group of frames in its header: a landscape in one of its frames.

#include <algorithm>
#include <stdexcept>

#include "illustrator/scenes.h"
#include "list_pictures.h"

namespace list_pictures {
namespace {

using driver::Bitmap;
using driver::Client;
using driver::Editor;
using namespace Velmora::FQManagerUtils;

/// Twice the thumbnail's side, for screens at 200%.
constexpr int kOverlaySide = 160;
/// Large enough that the frames are drawn as on a photograph.
constexpr int kSourceSide = 1200;

/// The groups in the engine's order, each with the file name that the list asks for and the frame that shows it best.
struct Group {
  const char* file;
  const char* frame;
};
constexpr Group kGroups[] = {{"Basic", "Snapshot"}, {"Edges", "Rough Edge"}, {"Frames", "Wood"}};

QImage Square(Qt::GlobalColor color) {
  QImage square(kSourceSide, kSourceSide, QImage::Format_RGB32);
  square.fill(color);
  return square;
}

/// The picture, framed at full size, with its pixels in the engine's order.
Bitmap Framed(Client& engine, const QString& picture, int32_t border) {
  Open(engine, picture);
  engine(&Editor::ApplyBorder, border);
  Bitmap framed = engine.Render();
  if (framed.width != kSourceSide || framed.height != kSourceSide) throw std::runtime_error("unexpected size");
  return framed;
}

/// Over black a pixel shows a·f, over white a·f + 1 - a, with the frame's opacity a and colour f.
QImage Overlay(const Bitmap& overBlack, const Bitmap& overWhite) {
  QImage overlay(kSourceSide, kSourceSide, QImage::Format_ARGB32);
  for (int y = 0; y < kSourceSide; ++y) {
    auto* row = reinterpret_cast<QRgb*>(overlay.scanLine(y));
    for (int x = 0; x < kSourceSide; ++x) {
      const size_t at = (size_t(y) * kSourceSide + x) * 4;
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
  return Reduced(overlay, kOverlaySide);
}

void DrawOverlays(Client& engine, const QDir& folder, const QString& black, const QString& white) {
  // The first entry is the picture without a frame.
  for (int32_t border = 1; border < engine(&Editor::GetItemCount, BORDER); ++border) {
    const QString name = QString::fromStdString(engine(&Editor::GetBorderName, border));
    Written(Overlay(Framed(engine, black, border), Framed(engine, white, border)), folder.filePath(name + ".png"));
  }
}

void DrawGroups(Client& engine, const QDir& folder, const QString& landscape) {
  if (engine(&Editor::GetGroupCount, BORDER) != std::ssize(kGroups)) throw std::runtime_error("unknown groups");
  for (int32_t group = 0; const Group& each : kGroups) {
    const int32_t border = FindItem(engine, BORDER, each.frame);
    if (engine(&Editor::GetItemParamId, border, BORDER) != group++) {
      throw std::runtime_error(std::string(each.frame) + " is not in group " + each.file);
    }
    Written(Reduced(Opaque(Framed(engine, landscape, border)), kCategorySide),
            folder.filePath(QString(each.file) + ".png"));
  }
}

}  // namespace

void DrawFrames(Client& engine, const QDir& folder, const QDir& scratch) {
  if (!folder.mkpath("BorderOverlays") || !folder.mkpath("BordersThumbs")) {
    throw std::runtime_error("no room for the pictures of the frames");
  }
  const QString black = Written(Square(Qt::black), scratch.filePath("black.png"));
  const QString white = Written(Square(Qt::white), scratch.filePath("white.png"));
  const QString landscape =
      Written(illustrator::Landscape(illustrator::kDay, {kSourceSide, kSourceSide}), scratch.filePath("landscape.png"));
  DrawOverlays(engine, QDir(folder.filePath("BorderOverlays")), black, white);
  DrawGroups(engine, QDir(folder.filePath("BordersThumbs")), landscape);
}

}  // namespace list_pictures
