#include "services/new_image_data.h"

#include <QCollator>
#include <QDir>

#include <algorithm>

namespace Kiravo {

NewImageData NewImageData::ForFile(const QString& path) {
  const QFileInfo file(path);
  return {.DisplayName = file.completeBaseName(), .File = file.absoluteFilePath()};
}

NewImageData NewImageData::WithNeighbours(const QString& path) {
  NewImageData image = ForFile(path);
  QStringList neighbours;
  // The file itself stays among them whatever its type, and even when it is not there (a name given on the command
  // line), so that stepping from it reaches the pictures on each side of its name.
  for (const QFileInfo& file : QFileInfo(image.File).dir().entryInfoList(QDir::Files, QDir::Unsorted)) {
    if (IsSupportedFileType('.' + file.suffix()) && file.absoluteFilePath() != image.File) {
      neighbours << file.absoluteFilePath();
    }
  }
  neighbours << image.File;
  // As file managers sort: "2" before "10". The C locale would compare bytes.
  QCollator order(QLocale() == QLocale::c() ? QLocale(QLocale::English) : QLocale());
  order.setNumericMode(true);
  std::sort(neighbours.begin(), neighbours.end(), order);

  image.Index = static_cast<int>(neighbours.indexOf(image.File));
  image.NeighbourFiles = std::move(neighbours);
  return image;
}

const QStringList& SupportedFileTypes() {
  // JPEG, PNG and DNG, and the raw kinds of the cameras whose files the engine reads. The desktop entry offers the
  // same kinds.
  static const QStringList types = {".jpg", ".jpeg", ".png", ".jpe", ".jfif", ".dng", ".cr2",
                                    ".crw", ".nef",  ".nrw", ".rw2", ".rwl",  ".orf", ".raf",
                                    ".3fr", ".mrw",  ".pef", ".arw", ".iiq",  ".srw", ".mos"};
  return types;
}

bool IsSupportedFileType(const QString& extension) { return SupportedFileTypes().contains(extension.toLower()); }

}  // namespace Kiravo
