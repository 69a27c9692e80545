#include "accounts/facebook/share_renditions.h"

#include <QFile>
#include <QRegularExpression>

#include "platform/async.h"
#include "platform/files.h"
#include "platform/package.h"
#include "services/app_utility.h"

namespace Kiravo {
namespace {

constexpr const char* kRenditionNames[] = {
    "144h_Original", "144h_Edited", "thumbnail2x_Original", "thumbnail2x_Edited",
    "1440_Original", "1440_Edited", "2048_Edited",          "Original",
    "Edited",        "Full_Edited",
};
/// Those that a finished share no longer needs.
constexpr const char* kDeletedRenditions[] = {
    "144h_Original",        "144h_Edited",        "1440_Original", "1440_Edited",
    "thumbnail2x_Original", "thumbnail2x_Edited", "2048_Edited",   "Original",
};

}  // namespace

bool IsShareId(const QString& shareId) {
  static const QRegularExpression pattern("^[0-9a-f]{32}_$");
  return pattern.match(shareId).hasMatch();
}

QString MakeShareId() { return UniqueNameDigits().toLower() + '_'; }

QString ShareRenditionFolder() { return Package::LocalFolder() + "/Share/Images/"; }

QString GetShareRenditionPath(const QString& shareId, const QString& renditionName) {
  const bool isRendition = std::ranges::find(kRenditionNames, renditionName) != std::end(kRenditionNames);
  if (!isRendition || !IsShareId(shareId)) return ShareRenditionFolder();
  return ShareRenditionFolder() + shareId + renditionName + ".jpg";
}

void DeleteShareRenditionFiles(const QString& shareId) {
  // An id from a damaged file must not name anything else to delete.
  if (!IsShareId(shareId)) return;
  for (const char* name : kDeletedRenditions) DeleteShareFileAsync(GetShareRenditionPath(shareId, name));
}

void DeleteShareFileAsync(const QString& path) {
  if (path.endsWith('/')) return;
  StartOnThreadPool([path] { QFile::remove(path); });
}

void ShowToastWithImage(const QString& title, const QString& body, const QString& imagePath) {
  AppUtility::ShowToastNotification({.heading = title, .text = body, .imagePath = imagePath});
}

}  // namespace Kiravo
