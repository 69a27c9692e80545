#include "services/camera_profiles.h"

#include <QDataStream>
#include <QFileInfo>

#include "platform/deployment.h"
#include "platform/files.h"
#include "platform/package.h"
#include "services/app_utility.h"

namespace Kiravo::AppUtility {
namespace {

QString ProfileFileName(const QString& model) { return model + " Corvane Standard.dcp"; }

QString ProfilePath(const QString& model) { return CameraProfileFolder() + '/' + ProfileFileName(model); }

/// The model is whatever text the opened file holds, and becomes part of a path.
bool CanHaveProfile(const QString& kind, const QString& model) {
  return kind == kCameraProfileKind && IsPlainFileName(model);
}

/// Checks the form of a profile file: one TIFF directory that has a colour matrix and lies, with its values, within
/// the bytes.
bool IsCameraProfile(const QByteArray& bytes) {
  constexpr quint16 kProfileMagic = 0x4352;
  constexpr quint16 kColorMatrix1Tag = 50721;
  constexpr quint64 kTypeSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};

  if (!bytes.startsWith("II") && !bytes.startsWith("MM")) return false;
  QDataStream stream(bytes);
  stream.setByteOrder(bytes.startsWith("II") ? QDataStream::LittleEndian : QDataStream::BigEndian);
  quint16 byteOrder = 0, magic = 0, entryCount = 0;
  quint32 directoryOffset = 0;
  stream >> byteOrder >> magic >> directoryOffset;
  if (magic != kProfileMagic || directoryOffset >= bytes.size()) return false;
  stream.device()->seek(directoryOffset);
  stream >> entryCount;

  bool hasColorMatrix = false;
  for (quint16 entry = 0; entry < entryCount; ++entry) {
    quint16 tag = 0, type = 0;
    quint32 count = 0, offset = 0;
    stream >> tag >> type >> count >> offset;
    if (stream.status() != QDataStream::Ok || type >= std::size(kTypeSizes)) return false;
    const quint64 size = count * kTypeSizes[type];
    if (size > sizeof offset && offset + size > static_cast<quint64>(bytes.size())) return false;
    hasColorMatrix |= tag == kColorMatrix1Tag;
  }
  return hasColorMatrix;
}

QUrl ProfileAddress(const QString& kind, const QString& model) {
  return QUrl::fromEncoded(DeploymentSetting(DeploymentKey::kCameraProfilesAddress).toUtf8() +
                           "/v2/profiles?subtype=" + QUrl::toPercentEncoding(kind) +
                           "&file_name=" + QUrl::toPercentEncoding(ProfileFileName(model)));
}

}  // namespace

QString CameraProfileFolder() { return Package::LocalFolder() + "/Corvane/Tessive/CameraProfiles"; }

Task<bool> CameraProfileExistsAsync(QString kind, QString model) {
  if (!CanHaveProfile(kind, model)) co_return false;
  const auto lookUp = [model] { return QFileInfo(ProfilePath(model)).isFile(); };
  co_return co_await RunInBackground(lookUp);
}

Task<bool> DownloadCameraProfileAsync(QString kind, QString model) {
  if (!CanHaveProfile(kind, model) || !IsConfigured(DeploymentKey::kCameraProfilesAddress)) co_return false;
  const HttpHeaders headers = {{"X-API-Key", DeploymentSetting(DeploymentKey::kCameraProfilesApiKey).toUtf8()}};
  const HttpResponse response = co_await SendHttpRequestAsync(ProfileAddress(kind, model), headers);
  if (response.status != kHttpOk || !IsCameraProfile(response.body)) co_return false;
  const auto store = [&] { return WriteFileAtomically(ProfilePath(model), response.body); };
  co_return co_await RunInBackground(store);
}

Task<bool> EnsureCameraProfileAsync(QString model) {
  if (!IsConfigured(DeploymentKey::kCameraProfilesAddress)) co_return true;
  const bool present = co_await CameraProfileExistsAsync(kCameraProfileKind, model);
  if (present) co_return true;
  co_return co_await DownloadCameraProfileAsync(kCameraProfileKind, model);
}

}  // namespace Kiravo::AppUtility
