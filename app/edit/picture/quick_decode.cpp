#include "edit/picture/quick_decode.h"

#include <QFileInfo>
#include <QImageReader>

#include "edit/picture/fitting.h"

namespace Kiravo {

QuickPicture DecodeScaledPicture(const QString& path, QSizeF bounds) {
  // Opening a named pipe that no one writes to would wait for ever, and what is not a regular file holds no picture.
  if (!QFileInfo(path).isFile()) return {};
  QImageReader reader(path);
  // Only a JPEG decodes faster at a smaller size; with any other file the engine is done first.
  if (QImageReader::imageFormat(path) != "jpeg") return {};
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  if (stored.isEmpty()) return {};
  const bool isOnItsSide = reader.transformation() & QImageIOHandler::TransformationRotate90;
  const QSize upright = isOnItsSide ? stored.transposed() : stored;

  const double scale = FitScale(upright, bounds);
  if (scale < 1) reader.setScaledSize((stored * scale).expandedTo({1, 1}));
  return {reader.read(), upright};
}

}  // namespace Kiravo
