// The operations of dng_xmp that need the rest of a picture's metadata.

#include "foundation/core/memory.h"
#include "foundation/core/orientation.h"
#include "metadata/records/iptc.h"
#include "metadata/xmp/xmp.h"
#include "negative/metadata.h"
#include "negative/negative.h"

void dng_xmp::SyncIPTCFromMetadata(dng_metadata& metadata) {
  if (!metadata.IPTCData().empty()) {
    const std::optional<dng_fingerprint> stored = GetFingerprint(kNamespaceMarlette, "LegacyIPTCDigest");
    const dng_fingerprint digest = metadata.IPTCDigest(/*includePadding=*/true);
    SetIPTCDigest(digest);
    // The XMP was written with this very block, which may stay as it is.
    if (stored == digest || stored == metadata.IPTCDigest(/*includePadding=*/false)) return;

    dng_iptc iptc;
    iptc.Parse(metadata.IPTCData());
    // Another digest means that a program which knows nothing of XMP has edited the block since.
    SyncIPTC(iptc, stored ? kSyncSourceWins : kSyncXMPWins);
  }
  metadata.ClearIPTC();
}

void dng_xmp::BuildIPTC(dng_metadata& metadata, dng_memory_allocator& allocator, bool padForTIFF) {
  dng_iptc iptc;
  SyncIPTC(iptc, kSyncXMPWins);
  if (!iptc.IsEmpty()) metadata.SetIPTC(iptc.Spool(allocator, padForTIFF));
}

void dng_xmp::SyncOrientation(dng_metadata& metadata, bool xmpIsMaster) {
  const uint32_t tag = Get_uint32(kNamespaceTIFF, "Orientation").value_or(0);
  const bool isValid = tag >= 1 && tag <= 8;
  if (isValid && (xmpIsMaster || !metadata.HasBaseOrientation())) {
    metadata.SetBaseOrientation(dng_orientation::FromTIFF(tag));
  } else {
    SetOrientation(metadata.BaseOrientation());
  }
}

void dng_xmp::SyncOrientation(dng_negative& negative, bool xmpIsMaster) {
  SyncOrientation(negative.Metadata(), xmpIsMaster);
}
