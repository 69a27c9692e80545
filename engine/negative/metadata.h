#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/core/fingerprint.h"
#include "foundation/core/memory.h"
#include "foundation/core/orientation.h"
#include "foundation/text/string.h"

class dng_exif;
class dng_host;
class dng_xmp;
struct dng_jpeg_preview;
struct dng_resolution;

/// Everything known about a picture besides its pixels, in the three forms that files keep it in.
class dng_metadata : dng_uncopyable {
 public:
  static constexpr uint64_t kUnknownOffset = UINT64_MAX;

  explicit dng_metadata(dng_host& host);
  virtual ~dng_metadata();

  virtual std::unique_ptr<dng_metadata> Clone(dng_memory_allocator& allocator) const;

  /// Makes EXIF, XMP and the orientation agree. The IPTC block is taken into the XMP and dropped.
  void SynchronizeMetadata();

  bool HasBaseOrientation() const { return fHasBaseOrientation; }
  dng_orientation BaseOrientation() const { return fBaseOrientation; }
  void SetBaseOrientation(dng_orientation orientation);
  /// Turns the picture further, and notes the result in the XMP.
  void ApplyOrientation(dng_orientation orientation);

  /// Whether the maker note still makes sense at another position in another file.
  bool IsMakerNoteSafe() const { return fIsMakerNoteSafe; }
  void SetMakerNoteSafety(bool safe) { fIsMakerNoteSafe = safe; }
  std::span<const uint8_t> MakerNoteData() const;
  void SetMakerNote(std::unique_ptr<dng_memory_block> block) { fMakerNote = std::move(block); }

  /// Null only after ResetExif with null.
  dng_exif* GetExif() { return fExif.get(); }
  const dng_exif* GetExif() const { return fExif.get(); }
  void ResetExif(std::unique_ptr<dng_exif> exif);
  /// The record as it was before the first synchronisation; null until then.
  const dng_exif* GetOriginalExif() const { return fOriginalExif.get(); }
  /// The TIFF structure that a JPEG file carries; empty when there is nothing to say. The pointers may be null.
  std::unique_ptr<dng_memory_block> BuildExifBlock(dng_memory_allocator& allocator,
                                                   const dng_resolution* resolution = nullptr, bool includeIPTC = false,
                                                   const dng_jpeg_preview* thumbnail = nullptr) const;

  std::span<const uint8_t> IPTCData() const;
  uint32_t IPTCLength() const { return static_cast<uint32_t>(IPTCData().size()); }
  uint64_t IPTCOffset() const { return fIPTCBlock ? fIPTCOffset : kUnknownOffset; }
  /// Null without a block. The padding is up to three zero bytes at the end.
  dng_fingerprint IPTCDigest(bool includePadding = true) const;
  void SetIPTC(std::unique_ptr<dng_memory_block> block, uint64_t offsetInFile = kUnknownOffset);
  void ClearIPTC() { SetIPTC(nullptr); }
  /// Makes a new block from the XMP, and notes its digest there.
  void RebuildIPTC(dng_memory_allocator& allocator, bool padForTIFF);

  dng_xmp& XMP() { return *fXMP; }
  const dng_xmp& XMP() const { return *fXMP; }
  bool XMPInSidecar() const { return fXMPInSidecar; }
  bool XMPIsNewer() const { return fXMPIsNewer; }
  const dng_fingerprint& EmbeddedXMPDigest() const { return fEmbeddedXMPDigest; }
  /// False, with nothing changed, when the packet cannot be parsed.
  bool SetXMP(dng_host& host, std::span<const uint8_t> packet, bool inSidecar = false, bool isNewer = false);
  void SetEmbeddedXMP(dng_host& host, std::span<const uint8_t> packet);
  void ResetXMPSidecarNewer(std::unique_ptr<dng_xmp> xmp, bool inSidecar, bool isNewer);

  const dng_string& SourceMIME() const { return fSourceMIME; }
  void SetSourceMIME(std::string_view type) { fSourceMIME.Set(type); }

 protected:
  dng_metadata(const dng_metadata& other, dng_memory_allocator& allocator);

 private:
  bool fHasBaseOrientation = false;
  dng_orientation fBaseOrientation;
  bool fIsMakerNoteSafe = false;
  std::unique_ptr<dng_memory_block> fMakerNote;
  std::unique_ptr<dng_exif> fExif;
  std::unique_ptr<dng_exif> fOriginalExif;
  std::unique_ptr<dng_memory_block> fIPTCBlock;
  uint64_t fIPTCOffset = kUnknownOffset;
  std::unique_ptr<dng_xmp> fXMP;
  dng_fingerprint fEmbeddedXMPDigest;
  bool fXMPInSidecar = false;
  bool fXMPIsNewer = false;
  dng_string fSourceMIME;
};
