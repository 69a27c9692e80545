// Formats that are recognised, so that the user can be told, but whose pixels are not read.

#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "ingest/readers.h"
#include "negative/picture_limits.h"
#include "raw/file_info.h"

std::unique_ptr<zv_negative> ReadPSD(zv_host& host, dng_stream& stream, zv_info& info) {
  constexpr uint64_t kSizePosition = 14;
  if (info.fFormat != FileFormat::kPSD) return nullptr;

  const TempBigEndian order(stream);
  stream.SetReadPosition(kSizePosition);
  const uint32_t height = stream.Get_uint32();
  auto negative = MakeNegativeFor(host, SourceKind::kPSD, "image/x-psd");
  negative->SetRenderedPicture(CheckedPictureSize(height, stream.Get_uint32()), 3);
  return negative;
}

std::unique_ptr<zv_negative> ReadHEIF(zv_host& host, dng_stream&, zv_info& info) {
  if (info.fFormat != FileFormat::kHEIF) return nullptr;

  auto negative = MakeNegativeFor(host, SourceKind::kHEIF, "image/heic");
  // The true size is a property of the coded items, which are not looked into.
  negative->SetRenderedPicture({1, 1}, 3);
  return negative;
}

namespace {

struct UnreadKind {
  FileFormat fFormat;
  const char* fRefusal;
};

constexpr UnreadKind kUnreadKinds[] = {
    {FileFormat::kWebP, "WebP pictures are not supported"},
    {FileFormat::kJPEG2000, "JPEG 2000 pictures are not supported"},
    {FileFormat::kJPEGXL, "JPEG XL pictures are not supported"},
    {FileFormat::kAVIF, "AVIF pictures are not supported"},
};

}  // namespace

std::unique_ptr<zv_negative> RefuseUnreadPictureKind(zv_host&, dng_stream&, zv_info& info) {
  const auto* kind = std::ranges::find(kUnreadKinds, info.fFormat, &UnreadKind::fFormat);
  if (kind != std::end(kUnreadKinds)) ThrowDngError(kErrorUnsupportedCompression, kind->fRefusal);
  return nullptr;
}
