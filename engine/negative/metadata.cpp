/*
 * Holds a picture's EXIF, IPTC and XMP and brings them into agreement. SynchronizeMetadata does
 * this with the XMP as the meeting point: the IPTC block, the EXIF record and the orientation are
 * each compared with it. RebuildIPTC goes the other way and makes a block from the XMP. Digests
 * noted in the XMP tell later whether a block was changed on its own.
 */
#include "negative/metadata.h"

#include <utility>

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "metadata/records/exif.h"
#include "metadata/xmp/namespaces.h"
#include "metadata/xmp/xmp.h"
#include "negative/metadata_sync.h"

namespace {

// Null stays null. The arguments vary because memory blocks need an allocator to be copied and
// EXIF records do not.
template <class T, class... Arguments>
std::unique_ptr<T> CloneIfPresent(const std::unique_ptr<T>& original, Arguments&... arguments) {
  return original ? original->Clone(arguments...) : nullptr;
}

std::span<const uint8_t> BytesOf(const dng_memory_block* block) {
  return block ? block->Span() : std::span<const uint8_t>();
}

}  // namespace

dng_metadata::dng_metadata(dng_host& host) : fExif(host.Make_dng_exif()), fXMP(host.Make_dng_xmp()) {}

// A deep copy. The XMP is cloned without a check because it must never be null, which is why
// ResetXMPSidecarNewer refuses null.
dng_metadata::dng_metadata(const dng_metadata& other, dng_memory_allocator& allocator)
    : fHasBaseOrientation(other.fHasBaseOrientation),
      fBaseOrientation(other.fBaseOrientation),
      fIsMakerNoteSafe(other.fIsMakerNoteSafe),
      fMakerNote(CloneIfPresent(other.fMakerNote, allocator)),
      fExif(CloneIfPresent(other.fExif)),
      fOriginalExif(CloneIfPresent(other.fOriginalExif)),
      fIPTCBlock(CloneIfPresent(other.fIPTCBlock, allocator)),
      fIPTCOffset(other.fIPTCOffset),
      fXMP(other.fXMP->Clone()),
      fEmbeddedXMPDigest(other.fEmbeddedXMPDigest),
      fXMPInSidecar(other.fXMPInSidecar),
      fXMPIsNewer(other.fXMPIsNewer),
      fSourceMIME(other.fSourceMIME) {}

dng_metadata::~dng_metadata() = default;

std::unique_ptr<dng_metadata> dng_metadata::Clone(dng_memory_allocator& allocator) const {
  // The copying constructor is protected, so std::make_unique could not call it.
  return std::unique_ptr<dng_metadata>(new dng_metadata(*this, allocator));
}

void dng_metadata::SynchronizeMetadata() {
  Require(fExif != nullptr, "The metadata have no EXIF record to bring into agreement");
  // Taken once, so later calls do not overwrite it with a record that is already synchronised.
  if (!fOriginalExif) fOriginalExif = fExif->Clone();

  fXMP->CheckIPTCLists();
  // Comes before SyncExif, so that the EXIF record meets an XMP that already holds what the block
  // brought. A block whose digest matches the stored one stays; otherwise it is cleared.
  SyncIPTCFromMetadata(*fXMP, *this);
  fXMP->SyncExif(*fExif);
  // A valid orientation in a sidecar overrides the base orientation; one from inside the picture
  // counts only if no base was set.
  SyncOrientation(*fXMP, *this, fXMPInSidecar);
}

void dng_metadata::SetBaseOrientation(dng_orientation orientation) {
  fHasBaseOrientation = true;
  fBaseOrientation = orientation;
}

void dng_metadata::ApplyOrientation(dng_orientation orientation) {
  fBaseOrientation = fBaseOrientation + orientation;
  fXMP->SetOrientation(fBaseOrientation);
}

std::span<const uint8_t> dng_metadata::MakerNoteData() const { return BytesOf(fMakerNote.get()); }

void dng_metadata::ResetExif(std::unique_ptr<dng_exif> exif) { fExif = std::move(exif); }

std::span<const uint8_t> dng_metadata::IPTCData() const { return BytesOf(fIPTCBlock.get()); }

dng_fingerprint dng_metadata::IPTCDigest(bool includePadding) const {
  std::span<const uint8_t> bytes = IPTCData();
  if (bytes.empty()) return {};
  // At most three zeros go, so a block ending in four keeps one.
  for (int padding = 0; !includePadding && padding < 3 && !bytes.empty() && bytes.back() == 0; ++padding) {
    bytes = bytes.first(bytes.size() - 1);
  }
  return FingerprintOf(bytes);
}

void dng_metadata::SetIPTC(std::unique_ptr<dng_memory_block> block, uint64_t offsetInFile) {
  fIPTCBlock = std::move(block);
  fIPTCOffset = offsetInFile;
}

void dng_metadata::RebuildIPTC(dng_memory_allocator& allocator, bool padForTIFF) {
  // Cleared first, because BuildIPTC sets no block when the XMP has nothing for it. The digest
  // noted below is then null.
  ClearIPTC();
  BuildIPTC(*fXMP, *this, allocator, padForTIFF);
  fXMP->SetIPTCDigest(IPTCDigest());
}

bool dng_metadata::SetXMP(dng_host& host, std::span<const uint8_t> packet, bool inSidecar, bool isNewer) {
  try {
    auto xmp = host.Make_dng_xmp();
    // Parsed into a separate object, so that a failure leaves the current XMP untouched.
    xmp->Parse(host, packet);
    ResetXMPSidecarNewer(std::move(xmp), inSidecar, isNewer);
    return true;
  } catch (...) {
    // A transient error says nothing about the packet, so it must not be reported as a bad one.
    if (host.IsTransientError(CurrentErrorCode())) throw;
    return false;
  }
}

void dng_metadata::SetEmbeddedXMP(dng_host& host, std::span<const uint8_t> packet) {
  if (!SetXMP(host, packet)) {
    // The earlier XMP stays, but it did not come from this packet, so no digest may vouch for it.
    fEmbeddedXMPDigest.Clear();
    return;
  }
  // Taken from the packet as it stood in the file, so the removals below do not affect it.
  fEmbeddedXMPDigest = FingerprintOf(packet);

  // These tie a sidecar to its picture, and mean nothing inside one.
  fXMP->Remove(kNamespaceMarlette, "SidecarForExtension");
  fXMP->Remove(kNamespaceMarlette, "EmbeddedXMPDigest");
}

void dng_metadata::ResetXMPSidecarNewer(std::unique_ptr<dng_xmp> xmp, bool inSidecar, bool isNewer) {
  Require(xmp != nullptr);
  fXMP = std::move(xmp);
  fXMPInSidecar = inSidecar;
  fXMPIsNewer = isNewer;
}
