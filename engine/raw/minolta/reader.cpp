#include "raw/minolta/reader.h"

#include <algorithm>
#include <optional>

#include "foundation/core/memory.h"
#include "foundation/host/engine_host.h"
#include "foundation/math/matrix.h"
#include "foundation/streams/stream.h"
#include "foundation/streams/tag_type.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/engine_shared.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/minolta_bodies.h"
#include "raw/file_info.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"

namespace {

constexpr const char* kMIME = "image/x-minolta-raw";
constexpr uint32_t kMaxSensorSide = 10000;
constexpr uint32_t kMinImageSide = 16;
constexpr uint32_t kPixelSize = 12;
constexpr uint32_t kStoragePacked = 89;
constexpr uint32_t kStorageUnpacked = 82;

/// The mosaic phase of the picture-dimensions block's pattern, or nothing for one that it does not define.
std::optional<uint32_t> PhaseOf(uint32_t pattern) {
  switch (pattern) {
    case 1: return 1;
    case 2: return 0;
    case 3: return 2;
    case 4: return 3;
    default: return std::nullopt;
  }
}

/// Whether the picture-dimensions block describes a storage that the reader decodes.
bool IsReadStorage(const zv_mrw_values& mrw) {
  return mrw.fDataSize >= 12 && mrw.fDataSize <= 16 && mrw.fPixelSize == kPixelSize &&
         (mrw.fStorageMethod == kStoragePacked || mrw.fStorageMethod == kStorageUnpacked) &&
         PhaseOf(mrw.fBayerPattern).has_value();
}

bool SizesFit(const zv_mrw_values& mrw) {
  return mrw.fSensorWidth <= kMaxSensorSide && mrw.fSensorHeight <= kMaxSensorSide &&
         mrw.fImageWidth <= mrw.fSensorWidth && mrw.fImageHeight <= mrw.fSensorHeight &&
         mrw.fImageWidth >= kMinImageSide && mrw.fImageHeight >= kMinImageSide;
}

/// Centred, and moved up and left by one where that keeps the mosaic's phase.
void SetCrop(zv_negative& negative, const zv_mrw_values& mrw, uint32_t phase) {
  uint32_t left = (mrw.fSensorWidth - mrw.fImageWidth) / 2;
  uint32_t top = (mrw.fSensorHeight - mrw.fImageHeight) / 2;
  if ((phase == 0 || phase == 2) && left != 0) --left;
  if ((phase == 2 || phase == 3) && top != 0) --top;
  negative.SetDefaultCropSize(mrw.fImageWidth, mrw.fImageHeight);
  negative.SetDefaultCropOrigin(left, top);
}

bool ReadPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_shared& shared) {
  std::unique_ptr<dng_memory_block> thm;
  const uint32_t thmSize = ReadCompanionTHM(host, negative, thm);
  if (!host.fReadPreviews) return false;
  enum : uint32_t { kTHM = 1, kNote = 2, kCompanion = 3 };
  const zv_block& preview = shared.fMakerNotePreview;
  zv_ifd note = OneStrip(preview);
  const zv_preview_options options{.fScanForHeader = true, .fMustFitShape = true, .fPatchFirstByte = true};
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kAsGiven);
  choice.Add(kTHM, thmSize);
  if (preview.fCount != 0) choice.Add(kNote, ReadPreviewFromIFD(host, negative, stream, note, options));
  std::unique_ptr<dng_stream> companion;
  choice.Add(kCompanion, ReadCompanionJPEG(host, companion));
  switch (choice.Best().value_or(0)) {
    case kTHM: return ReadPreviewFromBlock(host, negative, {thm->Buffer<uint8_t>(), thm->LogicalSize()});
    case kNote: return ReadEmbeddedPreview(host, negative, stream, note, options);
    case kCompanion: return ReadPreviewFromStream(host, negative, *companion);
    default: return false;
  }
}

/// The white-balance block's four gains, in the order of the 2 x 2 pattern, as the as-shot neutral. A block with a
/// zero gain leaves the neutral that the rest of the file gave.
void SetAsShotNeutral(zv_shared& shared, const zv_mrw_values& mrw, uint32_t phase) {
  const auto& k = mrw.fWhiteBalance;
  if (std::ranges::any_of(k, [](uint16_t gain) { return gain == 0; })) return;
  // Red, the two greens and blue, by where red lies in the pattern.
  struct Places {
    uint32_t fRed, fGreen1, fGreen2, fBlue;
  };
  static constexpr Places kPlaces[] = {{1, 0, 3, 2}, {0, 1, 2, 3}, {3, 1, 2, 0}, {2, 0, 3, 1}};
  const Places& at = kPlaces[phase];
  dng_vector neutral(3);
  neutral[0] = 256.0 / k[at.fRed];
  neutral[1] = 512.0 / (double(k[at.fGreen1]) + k[at.fGreen2]);
  neutral[2] = 256.0 / k[at.fBlue];
  shared.fAsShotNeutral = neutral;
}

/// One strip from the end of the container's blocks: the samples follow each other without gaps, or fill a 16-bit
/// word each, in the header's byte order.
zv_ifd Frame(const zv_mrw_values& mrw) {
  return OneStripFrame(dng_point(int32_t(mrw.fSensorHeight), int32_t(mrw.fSensorWidth)), mrw.fDataSize,
                       mrw.fRawDataOffset);
}

}  // namespace

std::unique_ptr<zv_negative> ReadMinolta(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicMinoltaMRW || !info.fShared) return nullptr;
  const uint32_t code = info.Shared().fCameraCode;
  const zv_mrw_values& mrw = info.fMRW;
  const zv_minolta_body* body = FindMinoltaBody(code);
  if (!body) return nullptr;
  // The cameras write only the storages that are read, so one of another is damaged.
  RequireFormat(IsReadStorage(mrw), "The picture-dimensions block gives a storage that no camera writes");
  RequireFormat(SizesFit(mrw), "The picture's sizes do not fit its sensor");
  const uint32_t phase = *PhaseOf(mrw.fBayerPattern);
  const dng_point size = CheckedRawSize(mrw.fSensorHeight, mrw.fSensorWidth);

  auto negative = MakeRawNegative(host, info, kMIME, code);
  SetCrop(*negative, mrw, phase);
  RequireCropWithin(*negative, size);
  SetBaseOrientation(*negative, info);
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  // The white is the shot's, whether the picture comes from a preview, the raw data or neither.
  SetAsShotNeutral(shared, mrw, phase);
  if (ReadPreview(host, *negative, stream, shared)) return negative;
  if (!host.NeedsImage()) return negative;
  if (!NeedsRawPixels(host, *negative)) return negative;

  zv_ifd frame = Frame(mrw);
  RequireRoom(stream, frame.fTileOffset[0], frame.fTileByteCount[0]);
  auto image = MakeStage1Image(host, size);
  stream.SetBigEndian(mrw.fBigEndian);
  ReadImageWithin(host, stream, frame, *image);
  negative->SetWhiteLevel(body->fWhite);
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(phase);
  return negative;
}
