#pragma once

#include <QString>
#include <QUrl>

/// The identity of the installed program, and its folders.
namespace Kiravo::Package {

struct Version {
  int major = 0;
  int minor = 0;
  int build = 0;
  int revision = 0;
};

inline constexpr char kDisplayName[] = "Kiravo";
/// Begins the names that the application makes up for pictures.
inline constexpr char kPictureNamePrefix[] = "Kiravo_";
/// Names the desktop entry, the icon and the data folders.
inline constexpr char kFamilyName[] = "kiravo";

Version GetVersion();

/// A file that ships with the program, by its path under `resources/`.
QString ResourcePath(const QString& relativePath);
QUrl ResourceUrl(const QString& relativePath);

/// The application's own data, which survives updates. The folder is created on demand.
QString LocalFolder();

/// The user's picture library, or `otherwise` where there is none.
QString PicturesFolder(const QString& otherwise);
/// The user's picture library, or the home folder where there is none.
QString PicturesFolder();

}  // namespace Kiravo::Package
