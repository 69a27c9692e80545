#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "metadata/records/exif.h"
#include "metadata/records/iptc.h"
#include "metadata/xmp/model/error.h"
#include "metadata/xmp/model/meta.h"
#include "metadata/xmp/xmp.h"

namespace {

void Use(dng_host& host, dng_xmp& xmp) {
  dng_exif exif;
  dng_iptc iptc;
  xmp.CheckIPTCLists();
  xmp.SyncIPTC(iptc, kSyncXMPWins);
  xmp.SyncExif(exif);
  xmp.DocOpsPrepareForSave("image/png", "image/jpeg", /*newPath=*/true);
  xmp.PruneEmptyValues({});
  xmp.Clone()->MergeFrom(xmp);
  xmp.PackageForJPEG();
  for (const bool compact : {false, true}) {
    dng_xmp(host.Allocator()).Parse(host, xmp.Serialize({.fCompact = compact})->Span());
  }
}

/// The tree that the buffers give, written out; nothing when the toolkit refuses them.
template <class Feed>
std::optional<std::string> Parsed(const Feed& feed) {
  XMPMeta meta;
  try {
    feed(meta);
    return meta.SerializeToBuffer({.fOptions = kSerializeNoWrapper});
  } catch (const XMP_Error&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // However the packet is cut into buffers, it must read the same.
  const std::string_view packet(reinterpret_cast<const char*>(data), size);
  const size_t first = size == 0 ? 0 : data[0] % size;
  const size_t second = first + (size - first) / 2;
  const auto whole = Parsed([&](XMPMeta& meta) { meta.ParseFromBuffer(packet); });
  const auto cutUp = Parsed([&](XMPMeta& meta) {
    meta.ParseFromBuffer(packet.substr(0, first), kParseMoreToCome);
    meta.ParseFromBuffer(packet.substr(first, second - first), kParseMoreToCome);
    meta.ParseFromBuffer(packet.substr(second));
  });
  if (whole && cutUp && *whole != *cutUp) std::abort();

  dng_host host;
  dng_xmp xmp(host.Allocator());
  try {
    xmp.Parse(host, {data, size});
  } catch (const dng_exception&) {
    return 0;
  }
  // Metadata that was accepted must never stand in the way of saving the picture, so nothing here may throw.
  Use(host, xmp);
  return 0;
}
