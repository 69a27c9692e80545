/*
 * Exchanges files with other applications through the desktop's portals. Sharing opens the picture
 * and passes its descriptor over the session bus; if that call yields no reply, the picture is
 * decoded and put on the clipboard instead. Redeeming a token asks the documents portal for the
 * paths behind it.
 */
#include "platform/desktop/file_sharing.h"

#include <QClipboard>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "platform/desktop/session_bus.h"

namespace Kiravo {
namespace {

QDBusMessage OpenWithCall(const QFile& file) {
  QDBusMessage call =
      QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                     "org.freedesktop.portal.OpenURI", "OpenFile");
  const QString parentWindow;
  // QDBusUnixFileDescriptor duplicates the descriptor, so the message does not need `file` to stay
  // open.
  call << parentWindow << QVariant::fromValue(QDBusUnixFileDescriptor(file.handle())) << QVariantMap{{"ask", true}};
  return call;
}

QDBusMessage RetrieveFilesCall(const QString& token) {
  QDBusMessage call =
      QDBusMessage::createMethodCall("org.freedesktop.portal.Documents", "/org/freedesktop/portal/documents",
                                     "org.freedesktop.portal.FileTransfer", "RetrieveFiles");
  call << token << QVariantMap();
  return call;
}

Task<ShareOutcome> CopyToClipboard(QString path) {
  const auto decode = [path] { return QImage(path); };
  const QImage picture = co_await RunInBackground(decode);
  // A file that does not decode as a picture leaves the clipboard's contents alone.
  if (picture.isNull()) co_return ShareOutcome::kFailed;
  auto contents = std::make_unique<QMimeData>();
  contents->setUrls({QUrl::fromLocalFile(path)});
  contents->setImageData(picture);
  // The clipboard takes ownership of the data, hence the release.
  QGuiApplication::clipboard()->setMimeData(contents.release());
  co_return ShareOutcome::kCopiedToClipboard;
}

class PortalFileSharing : public FileSharing {
 public:
  Task<ShareOutcome> SharePicture(QString path) override {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) co_return ShareOutcome::kFailed;
    const std::optional<QVariantList> reply = co_await CallSessionBus(OpenWithCall(file));
    // A reply means that the portal accepted the request, not that the user has chosen an
    // application.
    if (reply) co_return ShareOutcome::kOffered;
    co_return co_await CopyToClipboard(path);
  }

  Task<std::optional<QString>> RedeemToken(QString token) override {
    const std::optional<QVariantList> reply = co_await CallSessionBus(RetrieveFilesCall(token));
    // A failed call and a reply without arguments both end as an empty list, which counts as an
    // invalid token.
    const QStringList paths = reply ? reply->value(0).toStringList() : QStringList();
    if (paths.isEmpty()) co_return std::nullopt;
    co_return paths.first();
  }
};

}  // namespace

std::unique_ptr<FileSharing> FileSharing::CreateDefault() { return std::make_unique<PortalFileSharing>(); }

}  // namespace Kiravo
