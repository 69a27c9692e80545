/*
 * Takes the program's version from build-time macros and derives its folders from the executable's
 * location and the system's standard paths.
 */
#include "platform/package.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "package_version.h"

namespace Kiravo::Package {

// The fourth field, `revision`, keeps its default of 0.
Version GetVersion() { return {KIRAVO_VERSION_MAJOR, KIRAVO_VERSION_MINOR, KIRAVO_VERSION_BUILD}; }

QString ResourcePath(const QString& relativePath) {
  // For a program in /usr/bin, "a.png" gives /usr/share/kiravo/a.png, as `cleanPath` folds the
  // "..".
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/" + kFamilyName + '/' + relativePath);
}

QUrl ResourceUrl(const QString& relativePath) { return QUrl::fromLocalFile(ResourcePath(relativePath)); }

QString LocalFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + '/' + kFamilyName;
  QDir().mkpath(folder);
  return folder;
}

QString PicturesFolder(const QString& otherwise) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return QDir(folder).exists() ? folder : otherwise;
}

QString PicturesFolder() { return PicturesFolder(QDir::homePath()); }

}  // namespace Kiravo::Package
