/*
 * Builds a negative from a TIFF-built Canon raw whose body entry carries early-raw values, by
 * describing the JPEG stream at the maker note's offset as if it were a TIFF directory. Files that
 * fail the tests of magic, body, offset or JPEG shape give null, while one too short for its raw
 * data raises a format error. Crop, exposure and orientation are set before the first point where
 * the work may end, so a negative that carries only a preview has them too. White balance, the raw
 * cache and decoding follow only when no preview was read and the host needs the image.
 */
#include "raw/canon/early_raw_reader.h"

#include <optional>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/canon_bodies.h"
#include "raw/canon/white_shift.h"
#include "raw/file_info.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"
#include "render/operations/statistics.h"
#include "settings/adjust/white_balance.h"

namespace {

constexpr const char* kMIME = "image/x-canon-raw";
/// Less than this cannot hold the raw data of either model.
constexpr uint64_t kLeastRawData = 0x80000;
constexpr uint32_t kComponents = 2;
constexpr uint32_t kBits = 12;

/// The raw data as a directory: one tile from the maker note's offset to the end of the file, two components of a
/// half-height frame making the rows of the mosaic in pairs.
std::optional<zv_ifd> DescribeRawData(dng_stream& stream, uint64_t offset, const CanonEarlyRaw& model) {
  zv_ifd ifd = OneStrip(offset, stream.Length() - offset);
  ifd.fCompression = kCompressionOldJPEG;
  if (!ifd.ParseJPEGHeader(stream)) return std::nullopt;
  ifd.PostParse();
  // The JPEG header counts pairs of rows: a model 2000 rows high must show a length of 1000. The
  // widening to 64 bits keeps a damaged length from wrapping into a match.
  if (ifd.fImageWidth != model.fWidth || uint64_t{ifd.fImageLength} * 2 != model.fHeight ||
      ifd.fSamplesPerPixel != kComponents || ifd.fBitsPerSample[0] != kBits || ifd.fBitsPerSample[1] != kBits) {
    return std::nullopt;
  }
  // Done after the comparison above, which needs the JPEG's own numbers. 1000 rows of two
  // components become 2000 rows of one, so the count of samples stays the same.
  ifd.fImageLength *= 2;
  ifd.fTileLength *= 2;
  ifd.fSamplesPerPixel = 1;
  ifd.fPhotometricInterpretation = kPhotometricCFA;
  return ifd;
}

// Numbered from 1, because ReadPreview turns an absent choice into 0.
enum PreviewSource : uint32_t { kFirstDirectory = 1, kCompanion = 2 };

bool ReadPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_info& info) {
  if (!host.fReadPreviews) return false;
  const zv_preview_options options = {.fMustFitShape = true};
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kAsGiven);
  choice.Add(kFirstDirectory, ReadPreviewFromIFD(host, negative, stream, *info.fIFD[0], options));
  std::unique_ptr<dng_stream> companion;
  choice.Add(kCompanion, ReadCompanionJPEG(host, companion));
  switch (choice.Best().value_or(0)) {
    case kFirstDirectory: return ReadEmbeddedPreview(host, negative, stream, *info.fIFD[0], options);
    case kCompanion: return ReadPreviewFromStream(host, negative, *companion);
    default: return false;
  }
}

}  // namespace

std::unique_ptr<zv_negative> ReadCanonRaw(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || !info.fExif || info.fIFD.empty()) return nullptr;
  const zv_shared& shared = info.Shared();
  const zv_canon_body* body = FindCanonBody(shared.fCameraCode);
  const CanonEarlyRaw* model = body && body->fEarlyRaw ? &*body->fEarlyRaw : nullptr;
  const uint64_t offset = shared.fCanon.fRawDataOffset;
  if (!model || info.fExif->fPixelXDimension == 0 || info.fExif->fPixelYDimension == 0 || offset == 0) return nullptr;
  RequireFormat(stream.Length() >= offset + kLeastRawData, "The file ends before its raw data");
  auto raw = DescribeRawData(stream, offset, *model);
  if (!raw) return nullptr;
  const dng_point size = CheckedRawSize(*raw, stream);

  auto negative = MakeRawNegative(host, info, kMIME, body->fCode);
  negative->SetDefaultCropOrigin(model->fCropH, model->fCropV);
  negative->SetDefaultCropSize(model->fCropWidth, model->fCropHeight);
  RequireCropWithin(*negative, size);
  if (negative->ExifRecord().fISOSpeedRatings[0] == model->fDarkerISO) {
    negative->SetBaselineExposure(negative->BaselineExposure() - 0.65);
  }
  SetBaseOrientation(*negative, info);
  if (ReadPreview(host, *negative, stream, info)) return negative;
  if (!host.NeedsImage()) return negative;
  auto& record = static_cast<zv_shared&>(*info.fShared);
  if (const uint32_t kelvin = shared.fCanon.fColorTemperature; kelvin != 0) {
    record.fAsShotWhiteXY = WhiteBalanceXYFromTemperatureTint(kelvin, 0);
  }
  // Comes after the white from the recorded temperature, since it takes the same record that the
  // lines above may have changed.
  ApplyCanonWhiteShift(*negative, record, shared.fCanon.fTemperatureShift, 0);
  if (host.ReadRawCache(*negative)) return negative;

  auto image = MakeStage1Image(host, size);
  ReadImageWithin(host, stream, *raw, *image);
  // The level is measured from the decoded samples, so this has to run before the image is moved
  // into the negative. 4095 is the largest 12-bit value.
  const zv_white_level_search search = {.fMinimum = 3500, .fMaximum = 4095, .fFraction = 0.005, .fMaximumDrop = 100};
  negative->SetWhiteLevel(EstimateWhiteLevel(host, *image, image->Bounds(), search));
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(0);
  return negative;
}
