#include "negative/metadata_sync.h"

#include "foundation/core/memory.h"
#include "foundation/core/orientation.h"
#include "metadata/records/iptc.h"
#include "metadata/xmp/xmp.h"
#include "negative/metadata.h"
#include "negative/negative.h"

void SyncIPTCFromMetadata(dng_xmp& xmp, dng_metadata& metadata) {
  if (!metadata.IPTCData().empty()) {
    const std::optional<dng_fingerprint> stored = xmp.GetFingerprint(kNamespaceMarlette, "LegacyIPTCDigest");
    const dng_fingerprint digest = metadata.IPTCDigest(/*includePadding=*/true);
    xmp.SetIPTCDigest(digest);
    // The XMP was written with this very block, which may stay as it is.
    if (stored == digest || stored == metadata.IPTCDigest(/*includePadding=*/false)) return;

    dng_iptc iptc;
    iptc.Parse(metadata.IPTCData());
    // Another digest means that a program which knows nothing of XMP has edited the block since.
    xmp.SyncIPTC(iptc, stored ? kSyncSourceWins : kSyncXMPWins);
  }
  metadata.ClearIPTC();
}

void BuildIPTC(dng_xmp& xmp, dng_metadata& metadata, dng_memory_allocator& allocator, bool padForTIFF) {
  dng_iptc iptc;
  xmp.SyncIPTC(iptc, kSyncXMPWins);
  if (!iptc.IsEmpty()) metadata.SetIPTC(iptc.Spool(allocator, padForTIFF));
}

void SyncOrientation(dng_xmp& xmp, dng_metadata& metadata, bool xmpIsMaster) {
  const uint32_t tag = xmp.Get_uint32(kNamespaceTIFF, "Orientation").value_or(0);
  const bool isValid = tag >= 1 && tag <= 8;
  if (isValid && (xmpIsMaster || !metadata.HasBaseOrientation())) {
    metadata.SetBaseOrientation(dng_orientation::FromTIFF(tag));
  } else {
    xmp.SetOrientation(metadata.BaseOrientation());
  }
}

void SyncOrientation(dng_xmp& xmp, dng_negative& negative, bool xmpIsMaster) {
  SyncOrientation(xmp, negative.Metadata(), xmpIsMaster);
}
