/*
 * Takes pictures to the engine and back: one is saved to disk and opened by its path, and the
 * render becomes a QImage that can be shrunk. A failed save, load or search throws, so callers
 * nest these calls unchecked.
 */
#include <stdexcept>

#include "list_pictures.h"

namespace list_pictures {

using driver::Editor;

QString Written(const QImage& picture, const QString& path, int quality) {
  // With a null format, Qt picks the file type from the path's extension.
  if (!picture.save(path, nullptr, quality)) throw std::runtime_error("cannot write " + path.toStdString());
  return path;
}

QImage Opaque(const driver::Bitmap& bitmap) {
  QImage picture(bitmap.width, bitmap.height, QImage::Format_RGB32);
  for (int y = 0; y < bitmap.height; ++y) {
    // Rows are packed without padding: at width 600, row 2 starts at byte 4800.
    const uint8_t* pixel = &bitmap.pixels[size_t(y) * bitmap.width * 4];
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < bitmap.width; ++x, pixel += 4) row[x] = qRgb(pixel[2], pixel[1], pixel[0]);
  }
  return picture;
}

QImage Reduced(const QImage& picture, int side) {
  // Premultiplying keeps clear pixels from darkening edges: opaque red 200 averaged with a clear
  // pixel stays about 200, at half opacity.
  return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
      .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

void Open(driver::Client& engine, const QString& picture) {
  if (engine(&Editor::LoadImageFromPath, picture.toStdString()) != Velmora::kLoadSucceeded) {
    throw std::runtime_error("cannot open " + picture.toStdString());
  }
}

int32_t FindItem(driver::Client& engine, Velmora::FQManagerUtils::KVOPREVIEWTYPE list, const std::string& name) {
  for (int32_t item = 0; item < engine(&Editor::GetItemCount, list); ++item) {
    // The first match wins if names repeat.
    if (engine(&Editor::GetItemName, item, list) == name) return item;
  }
  throw std::runtime_error("no item is called " + name);
}

}  // namespace list_pictures
