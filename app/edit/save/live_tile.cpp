/*
 * Keeps the addresses of the latest saved pictures in the application settings and builds the
 * tile's notifications anew from them. A caller first takes a free path from NewPicturePath,
 * writes the picture there and then hands the same path to UpdateLiveTile, because the address is
 * put together from the file name alone.
 */
#include "edit/save/live_tile.h"

#include <QDir>

#include "platform/desktop/tile_updater.h"
#include "platform/files.h"
#include "platform/package.h"
#include "services/application_settings.h"

namespace Kiravo::LiveTile {
namespace {

constexpr int kMostPictures = 5;
constexpr char kAddressPrefix[] = "ms-appdata:///local/LiveTiles/";
constexpr char kNotification[] =
    "<tile> <visual version='2'> <binding template='TileWide310x150Image' fallback='TileWideImage'>"
    " <image id='1' src='%1'/> </binding> <binding template='TileSquare150x150Image' fallback='TileSquareImage'>"
    " <image id='1' src='%1' /></binding></visual></tile>";

QDir Folder() { return Package::LocalFolder() + "/LiveTiles"; }

QString Key(qsizetype position) { return QString("LiveTilesPath/%1").arg(position + 1); }

/// Oldest first.
QStringList StoredAddresses() {
  QStringList addresses;
  for (int position = 0; position < kMostPictures; ++position) {
    const QString address = GetApplicationSettingsForKey(Key(position), "");
    if (!address.isEmpty()) addresses << address;
  }
  return addresses;
}

}  // namespace

QString NewPicturePath(const QString& savedPath) {
  const QDir folder = Folder();
  return folder.filePath(FreeFileName(folder.path(), QFileInfo(savedPath).fileName()));
}

void UpdateLiveTile(const QString& path) {
  QStringList addresses = StoredAddresses();
  // With five stored, the first is the oldest: its file goes, the other four move down one key,
  // and the new address takes LiveTilesPath/5.
  if (addresses.size() == kMostPictures) Folder().remove(addresses.takeFirst().section('/', -1));
  addresses << kAddressPrefix + QFileInfo(path).fileName();

  TileUpdater& tile = Service<TileUpdater>();
  tile.Clear();
  for (qsizetype position = 0; position < addresses.size(); ++position) {
    SetApplicationSettingsForKey(Key(position), addresses[position]);
    // The template quotes its attributes with apostrophes, which toHtmlEscaped leaves alone, so a
    // file name with one would end the src early.
    tile.Enqueue(QString(kNotification).arg(addresses[position].toHtmlEscaped().replace('\'', "&apos;")));
  }
}

}  // namespace Kiravo::LiveTile
