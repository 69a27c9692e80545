#include "raw/canon/crw_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/engine_ifd.h"
#include "raw/band_writer.h"
#include "raw/camera_data/canon_bodies.h"
#include "raw/canon/crw_decoder.h"
#include "raw/file_info.h"
#include "raw/previews.h"
#include "raw/vendor_reader.h"
#include "render/operations/statistics.h"
#include "settings/adjust/white_balance.h"

namespace {

constexpr const char* kMIME = "image/x-canon-crw";
/// The coded blocks follow a table of this many bytes.
constexpr uint64_t kBlockTableSize = 514;
constexpr uint32_t kBlockSamples = 64;

constexpr uint32_t kRGB = 3;
constexpr uint32_t kCMYG = 4;

/// The body's CRW fields; null for a file of another kind or camera. Raises kErrorBadFormat where the file's sizes are
/// not the body's.
const CanonCRW* Recognise(zv_info& info) {
  if (info.fMagic != kMagicCanonCIFF || !info.fShared) return nullptr;
  const zv_canon_body* body = FindCanonBody(info.Shared().fCameraCode);
  if (!body || !body->fCRW) return nullptr;
  const CanonCRW* model = &*body->fCRW;
  zv_ciff_values& ciff = info.fCIFF;
  if (model->fDataLength != 0) {
    RequireFormat(ciff.fRawData.fCount == model->fDataLength, "The raw data are not of the camera's size");
    ciff.fRawWidth = model->fRawWidth;
    ciff.fRawHeight = model->fRawHeight;
    return model;
  }
  const bool sizesMatch = ciff.fRawWidth == model->fRawWidth && ciff.fRawHeight == model->fRawHeight &&
                          ciff.fImageWidth == model->fImageWidth && ciff.fImageHeight == model->fImageHeight;
  RequireFormat(sizesMatch, "The sensor is not of the camera's size");
  return model;
}

void SetGeometry(zv_negative& negative, const CanonCRW& model) {
  if (model.fCropSize.v != 0) {
    negative.SetDefaultCropSize(model.fCropSize.h, model.fCropSize.v);
    negative.SetDefaultScale({model.fScale[0], model.fScale[1]}, {model.fScale[2], model.fScale[3]});
  } else {
    negative.SetDefaultCropSize(model.fImageWidth, model.fImageHeight);
  }
}

enum PreviewSource : uint32_t { kThumbnailFile = 1, kEmbedded = 2 };

bool ReadPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_ciff_values& ciff) {
  if (!host.fReadPreviews) return false;
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kAsGiven);
  std::unique_ptr<dng_memory_block> thumbnail;
  choice.Add(kThumbnailFile, ReadCompanionTHM(host, negative, thumbnail));
  zv_ifd embedded;
  const zv_preview_options options = {.fScanForHeader = true};
  if (ciff.fPreview.IsPresent()) {
    embedded.fJPEGInterchangeFormat = ciff.fPreview.fOffset;
    embedded.fJPEGInterchangeFormatLength = static_cast<uint32_t>(std::min<uint64_t>(ciff.fPreview.fCount, UINT32_MAX));
    choice.Add(kEmbedded, ReadPreviewFromIFD(host, negative, stream, embedded, options));
  }
  switch (choice.Best().value_or(0)) {
    case kThumbnailFile: return ReadPreviewFromBlock(host, negative, std::as_const(*thumbnail).Span<uint8_t>());
    case kEmbedded: return ReadEmbeddedPreview(host, negative, stream, embedded, options);
    default: return false;
  }
}

/// The camera's own white, where the file has no neutral.
void SetAsShotWhite(zv_info& info, const dng_exif& exif) {
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  if (shared.fAsShotNeutral.NotEmpty() || shared.fAsShotWhiteXY.IsValid()) return;
  const zv_ciff_values& ciff = info.fCIFF;
  const bool flashFired = exif.fFlash != kExifAbsent && (exif.fFlash & 1) != 0;
  std::optional<dng_xy_coord> white;
  switch (flashFired ? 5 : ciff.fWhiteBalanceMode) {
    case 1: white = WhiteBalancePresetXY(WhiteBalanceMode::kDaylight); break;
    case 2: white = WhiteBalancePresetXY(WhiteBalanceMode::kCloudy); break;
    case 3: white = WhiteBalancePresetXY(WhiteBalanceMode::kTungsten); break;
    case 4: white = WhiteBalancePresetXY(WhiteBalanceMode::kFluorescent); break;
    case 5: white = WhiteBalancePresetXY(WhiteBalanceMode::kFlash); break;
    case 8: white = WhiteBalancePresetXY(WhiteBalanceMode::kShade); break;
    case 9:
      if (ciff.fColorTemperature != 0) white = WhiteBalanceXYFromTemperatureTint(ciff.fColorTemperature, 0);
      break;
    case 14: white = WhiteBalanceXYFromTemperatureTint(6000, 25); break;
    default: break;
  }
  if (white) shared.fAsShotWhiteXY = *white;
}

/// The response of the two earliest bodies, which bends above 60 % of the range.
std::vector<uint16_t> KneeLinearization() {
  constexpr uint32_t kEntries = 4001;
  std::vector<uint16_t> table(kEntries);
  for (uint32_t i = 0; i < kEntries; ++i) {
    double w = i * 0.00025;
    if (w > 0.6) w += std::pow(w - 0.6, 3) * 0.28 / std::pow(0.4, 3);
    table[i] = static_cast<uint16_t>(std::lround(w * 25600));
  }
  return table;
}

void DecodeCompressed(zv_host& host, dng_stream& stream, const zv_ciff_values& ciff, bool lowBits, dng_image& image) {
  const uint64_t lowBitBytes = lowBits ? uint64_t{ciff.fRawWidth} * ciff.fRawHeight / 4 : 0;
  const uint64_t start = lowBitBytes + kBlockTableSize;
  RequireFormat(ciff.fRawData.fCount > start, "The raw data end before their first block");
  std::vector<uint8_t> storage;
  dng_sub_stream data = stream.SubStream(ciff.fRawData.fOffset, ciff.fRawData.fCount);
  const std::span<const uint8_t> bytes = data.AllBytes(storage);
  CanonCompressedDecoder decoder(bytes.subspan(start), ciff.fDecoderTable, ciff.fRawWidth);
  PutRows(host, image, {.fArea = image.Bounds()}, [&](int32_t row, std::span<uint16_t> samples) {
    decoder.Decode(host, samples);
    if (lowBits) AddCanonLowBits(bytes.first(lowBitBytes), samples, uint64_t(row) * ciff.fRawWidth);
  });
}

void DecodePacked(zv_host& host, dng_stream& stream, const zv_ciff_values& ciff, bool interlaced, dng_image& image) {
  const uint32_t width = ciff.fRawWidth;
  const uint32_t height = ciff.fRawHeight;
  const uint64_t rowBytes = uint64_t{width} / kCanonPackedGroupSamples * kCanonPackedGroupBytes;
  dng_sub_stream data = stream.SubStream(ciff.fRawData.fOffset, rowBytes * height);
  std::vector<uint8_t> bytes(rowBytes);
  const CanonPacking packing = interlaced ? CanonPacking::kLowBitBytes : CanonPacking::kSwappedPairs;
  PutRows(host, image, {.fArea = image.Bounds()}, [&](int32_t row, std::span<uint16_t> samples) {
    // The interlaced packing stores the even rows first.
    const auto r = uint32_t(row);
    const uint32_t stored = !interlaced ? r : r % 2 == 0 ? r / 2 : (height + 1) / 2 + r / 2;
    data.SetReadPosition(uint64_t{stored} * rowBytes);
    data.Get(bytes);
    // A row's last samples that fill no whole group stay 0.
    std::ranges::fill(samples, uint16_t{0});
    UnpackCanon10(packing, bytes, samples);
  });
}

/// A black that the masked area gives above this share of the white is not the sensor's but the noise that a damaged
/// byte makes of the coded data after it, masked area and all; so are blacks of the four sites of the mosaic that
/// differ by more than the second share, where whole files show them within a level or two of each other.
constexpr double kMostPlausibleBlack = 0.25;
constexpr double kMostPlausibleSpread = 1.0 / 64;

/// The black that the masked areas of whole files show, 32 of 10 bits on the G1 and the G2 and 128 of 12 bits on the
/// D30, which stands in for one that damage makes implausible, so that the picture opens as far as it decodes.
double OwnBlack(const CanonCRW& model) {
  constexpr double kTenBitBlack = 32;
  constexpr double kTwelveBitBlack = 128;
  return model.fCoding == CRWCoding::kLowBits ? kTwelveBitBlack : kTenBitBlack;
}

struct BlackMeasure {
  const dng_rect& fActive;
  const dng_rect& fMasked;
  double fScale;  ///< Of the linearised range over the sensor's.
  double fOwn;    ///< The sensor's black, scaled.
  double fWhite;

  /// The black, or the sensor's own where the data make it implausible.
  double OrOwn(double black) const { return black <= fWhite * kMostPlausibleBlack ? black : fOwn; }
  bool ArePlausible(const std::array<double, 4>& blacks) const {
    const auto [lowest, highest] = std::ranges::minmax(blacks);
    return highest <= fWhite * kMostPlausibleBlack && highest - lowest <= fWhite * kMostPlausibleSpread;
  }
};

void SetBlack(zv_host& host, zv_negative& negative, const dng_image& image, const CanonCRW& model,
              const BlackMeasure& measure) {
  if (model.fBlacks == CRWBlack::kFixed) return negative.SetBlackLevel(model.fBlack);
  const dng_rect& masked = measure.fMasked;
  if (masked.IsEmpty()) return;
  if (model.fBlacks == CRWBlack::kPhaseMeans) {
    std::array<double, 4> means = BayerPhaseMeans(host, image, masked);
    for (double& mean : means) mean *= measure.fScale;
    if (!measure.ArePlausible(means)) return negative.SetBlackLevel(measure.fOwn);
    return negative.SetQuadBlacks(means[0], means[1], means[2], means[3]);
  }
  if (model.fBlacks == CRWBlack::kRowMeans) {
    const dng_rect rows(measure.fActive.t, masked.l, measure.fActive.b, masked.r);
    std::vector<double> means = RowMeans(host, image, rows);
    for (double& mean : means) mean = measure.OrOwn(mean);
    return negative.SetBlackLevelDeltaV(std::move(means));
  }
  negative.SetBlackLevel(measure.OrOwn(ImagePlaneMean(host, image, masked, 0)));
}

uint32_t WhiteOf(zv_host& host, const dng_image& image, const CanonCRW& model, bool linearized, double responseLimit) {
  if (model.fWhites == CRWWhite::kEstimated) {
    if (responseLimit < 1) return 4095;
    const zv_white_level_search search = {.fMinimum = 3800, .fMaximum = 4095, .fFraction = 0.005, .fMaximumDrop = 100};
    return EstimateWhiteLevel(host, image, image.Bounds(), search);
  }
  return linearized ? 32768 : model.fWhite;
}

void SetMosaic(zv_negative& negative, const CanonCRW& model) {
  if (model.fQuadMosaic != 0) return negative.SetQuadMosaic(model.fQuadMosaic);
  negative.SetBayerMosaic(1);
}

/// The response of a shot: the knee of the two earliest bodies at low ISO, which scales the black by the same, and the
/// D30's limit.
struct Response {
  std::vector<uint16_t> fLinearization;
  double fBlackScale = 1;
};

Response SetResponse(zv_negative& negative, const CanonCRW& model, uint32_t iso) {
  Response response;
  if (model.fKneeAtLowSpeeds && iso <= 100) {
    response.fLinearization = KneeLinearization();
    negative.SetBaselineExposure(negative.BaselineExposure() + std::log2(1.28));
    response.fBlackScale = 6.4;
  }
  if (model.fLimitedAtLowSpeeds && iso <= 100) negative.SetLinearResponseLimit(0.8);
  return response;
}

/// The samples of the raw data in the coding of the model.
std::unique_ptr<dng_image> DecodeCRW(zv_host& host, dng_stream& stream, const zv_ciff_values& ciff,
                                     const CanonCRW& model, dng_point size) {
  // The coded blocks run on across rows, so the sensor need only hold whole blocks; its width need not be a multiple
  // of anything, and the low bits' runs of 64 bytes may end in part of one, as on the D60, the 10D, the 300D, the G6,
  // the S70, the Pro1 and the Pro90 IS.
  RequireFormat(model.fCoding == CRWCoding::kPacked || model.fCoding == CRWCoding::kPackedInterlaced ||
                    uint64_t{ciff.fRawWidth} * ciff.fRawHeight % kBlockSamples == 0,
                "The raw size is no whole number of blocks");
  auto image = MakeStage1Image(host, size);
  switch (model.fCoding) {
    case CRWCoding::kLowBits: DecodeCompressed(host, stream, ciff, true, *image); break;
    case CRWCoding::kCompressed: DecodeCompressed(host, stream, ciff, false, *image); break;
    case CRWCoding::kPackedInterlaced: DecodePacked(host, stream, ciff, true, *image); break;
    case CRWCoding::kPacked: DecodePacked(host, stream, ciff, false, *image); break;
  }
  return image;
}

}  // namespace

std::unique_ptr<zv_negative> ReadCanonCRW(zv_host& host, dng_stream& stream, zv_info& info) {
  const CanonCRW* model = Recognise(info);
  if (!model) return nullptr;
  const uint32_t code = info.Shared().fCameraCode;
  const zv_ciff_values& ciff = info.fCIFF;
  const dng_point size = CheckedRawSize(ciff.fRawHeight, ciff.fRawWidth);
  const dng_rect active = model->fActive.In(size);
  const dng_rect masked = model->fMasked.In(size);
  RequireFormat(active.NotEmpty() && (active & dng_rect(size)) == active, "Active area outside the sensor");

  auto negative = MakeRawNegative(host, info, kMIME, code, model->fQuadMosaic != 0 ? kCMYG : kRGB);
  SetGeometry(*negative, *model);
  negative->SetDefaultCropOrigin(model->fCropH, model->fCropV);
  RequireCropWithin(*negative, active.Size());
  if (ciff.fOrientation != 0) negative->Metadata().SetBaseOrientation(dng_orientation(ciff.fOrientation));
  if (ReadPreview(host, *negative, stream, ciff)) return negative;
  if (!host.NeedsImage()) return negative;

  const dng_exif& exif = negative->ExifRecord();
  SetAsShotWhite(info, exif);
  Response response = SetResponse(*negative, *model, exif.fISOSpeedRatings[0]);
  if (host.ReadRawCache(*negative)) return negative;

  auto image = DecodeCRW(host, stream, ciff, *model, size);
  const bool linearized = !response.fLinearization.empty();
  const uint32_t white = WhiteOf(host, *image, *model, linearized, negative->LinearResponseLimit());
  SetBlack(host, *negative, *image, *model,
           {.fActive = active,
            .fMasked = masked,
            .fScale = response.fBlackScale,
            .fOwn = OwnBlack(*model) * response.fBlackScale,
            .fWhite = double(white)});
  negative->SetWhiteLevel(white);
  if (linearized) negative->SetLinearization(std::move(response.fLinearization));
  negative->AdoptStage1Image(std::move(image));
  SetMosaic(*negative, *model);
  negative->SetActiveArea(active);
  if (masked.NotEmpty()) negative->SetMaskedAreas(std::span(&masked, 1));
  return negative;
}
