#include "raw/unread_kinds.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/file_signatures.h"
#include "foundation/streams/stream.h"
#include "raw/camera_data/camera_models.h"
#include "raw/file_info.h"

namespace {

/// Kodak's first cameras, whose mosaics lie in TIFF-built files of layouts of their own. Their files give the model
/// with words around it, "Kodak Digital Science DC50 Zoom Camera" or "KODAK DC50 ZOOM DIGITAL CAMERA", and the make
/// "Eastman Kodak Company", which NamesCamera takes as they are.
constexpr std::string_view kEarlyKodakModels[] = {"DC25", "DC40", "DC50", "DC120"};
constexpr std::string_view kEarlyKodakExtensions[] = {".KDC", ".K25"};

/// A file of nothing but a sensor's samples: its exact length, and the extension that its camera gives it.
struct SensorDump {
  uint64_t fLength;
  std::string_view fExtension;
  std::string_view fCamera;
};

constexpr SensorDump kSensorDumps[] = {
    {2247168, ".RAW", "Kodak EasyShare C330"},  // 1232 x 912 samples of two bytes.
};

void RefuseEarlyKodak(zv_host& host, const zv_info& info) {
  if (info.fFormat != FileFormat::kTIFF || !info.fExif) return;
  const auto* model =
      std::ranges::find_if(kEarlyKodakModels, [&](std::string_view m) { return NamesCamera(*info.fExif, "Kodak", m); });
  if (model == std::end(kEarlyKodakModels)) return;
  // A picture that the camera's software finished keeps the camera's name, and opens as the TIFF it is.
  const bool isNamedRaw =
      std::ranges::any_of(kEarlyKodakExtensions, [&](std::string_view e) { return host.fFilePath.EndsWith(e); });
  if (!info.IsCameraRaw() && !isNamedRaw) return;
  host.fCameraName = "Kodak " + std::string(*model);
  ThrowDngError(kErrorUnsupportedRawFormat, "Kodak's raw files of the DC25, DC40, DC50 and DC120 are not supported");
}

/// Only a file that nothing else claims: any length is some file's, and such a file has no header to tell it by. A
/// file whose name is known must also have the camera's extension; a stream without a name is judged by its length.
void RefuseSensorDump(const zv_host& host, dng_stream& stream, const zv_info& info) {
  if (info.fFormat != FileFormat::kUnknown) return;
  for (const SensorDump& dump : kSensorDumps) {
    if (stream.Length() != dump.fLength) continue;
    if (host.fFilePath.NotEmpty() && !host.fFilePath.EndsWith(dump.fExtension)) continue;
    ThrowDngError(kErrorUnsupportedRawFormat,
                  "Headerless raw files, such as the " + std::string(dump.fCamera) + "'s, are not supported");
  }
}

}  // namespace

std::unique_ptr<zv_negative> RefuseUnreadRawKind(zv_host& host, dng_stream& stream, zv_info& info) {
  RefuseEarlyKodak(host, info);
  if (info.fHead.starts_with(signature::kX3F)) {
    ThrowDngError(kErrorUnsupportedRawFormat, "Sigma's X3F raw files are not supported");
  }
  RefuseSensorDump(host, stream, info);
  return nullptr;
}
