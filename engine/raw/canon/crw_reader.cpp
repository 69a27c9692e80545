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
#include "raw/canon/crw_decoder.h"
#include "raw/file_info.h"
#include "raw/kit/code_set.h"
#include "raw/previews.h"
#include "raw/vendor_reader.h"
#include "render/operations/statistics.h"
#include "settings/adjust/white_balance.h"

namespace {

using namespace camera;

constexpr const char* kMIME = "image/x-canon-crw";
/// The coded blocks follow a table of this many bytes.
constexpr uint64_t kBlockTableSize = 514;
constexpr uint32_t kBlockSamples = 64;

enum class Coding { kLowBits, kCompressed, kPackedInterlaced, kPacked };

struct CRWModel {
  CodeSet fCodes;
  uint32_t fRawWidth;
  uint32_t fRawHeight;
  uint32_t fImageWidth;
  uint32_t fImageHeight;
  uint64_t fDataLength;  ///< That names the model, for those whose files give no sizes; else 0.
  Coding fCoding;
};

// clang-format off: a row a line.
constexpr std::array kModels = {
    CRWModel{{kCanonEOS10D, kCanonEOS300D, kCanonEOSD60}, 3152, 2068, 3072, 2048, 0, Coding::kLowBits},
    CRWModel{{kCanonEOSD30}, 2224, 1456, 2160, 1440, 0, Coding::kLowBits},
    CRWModel{{kCanonPowerShot600}, 896, 614, 832, 608, 687680, Coding::kPackedInterlaced},
    CRWModel{{kCanonPowerShotA5}, 992, 776, 1024, 768, 962240, Coding::kPacked},
    CRWModel{{kCanonPowerShotA50}, 1320, 968, 1280, 960, 1597200, Coding::kPacked},
    CRWModel{{kCanonPowerShotG1, kCanonPowerShotS30}, 2144, 1560, 2048, 1536, 0, Coding::kCompressed},
    CRWModel{{kCanonPowerShotG2, kCanonPowerShotS40}, 2376, 1728, 2272, 1704, 0, Coding::kCompressed},
    CRWModel{{kCanonPowerShotG3, kCanonPowerShotS45}, 2376, 1728, 2272, 1704, 0, Coding::kLowBits},
    CRWModel{{kCanonPowerShotG5, kCanonPowerShotS50, kCanonPowerShotS60}, 2672, 1968, 2592, 1944, 0, Coding::kLowBits},
    CRWModel{{kCanonPowerShotG6, kCanonPowerShotS70}, 3160, 2344, 3072, 2304, 0, Coding::kLowBits},
    CRWModel{{kCanonPowerShotPro70}, 1552, 1024, 1536, 1024, 1986560, Coding::kPacked},
    CRWModel{{kCanonPowerShotPro90IS}, 1944, 1416, 1856, 1392, 0, Coding::kCompressed},
    CRWModel{{kCanonPowerShotPro1}, 3344, 2484, 3264, 2448, 0, Coding::kLowBits},
};
// clang-format on

/// Rectangles in terms of the raw height r and width c: an edge is a number, or r or c less a number.
struct Edge {
  int32_t fValue;
  bool fFromEnd = false;
};
constexpr Edge FromEnd(int32_t value) { return {value, true}; }

struct Area {
  Edge fTop, fLeft, fBottom, fRight;

  dng_rect In(dng_point size) const {
    const auto at = [](Edge edge, int32_t end) { return edge.fFromEnd ? end - edge.fValue : edge.fValue; };
    return {at(fTop, size.v), at(fLeft, size.h), at(fBottom, size.v), at(fRight, size.h)};
  }
};

enum class Black { kPhaseMeans, kRowMeans, kMean, kFixed };

struct CRWLayout {
  CodeSet fCodes;
  Area fActive;
  Area fMasked;
  uint32_t fCropH;
  uint32_t fCropV;
};

constexpr Edge R0 = FromEnd(0);
constexpr Area kNoArea = {{0}, {0}, {0}, {0}};

// clang-format off: a row a line.
constexpr std::array kLayouts = {
    CRWLayout{{kCanonEOS10D, kCanonEOSD60}, {{12}, {64}, R0, R0}, {{12}, {0}, R0, {64}}, 8, 4},
    CRWLayout{{kCanonEOS300D}, {{12}, {64}, FromEnd(1), R0}, {{12}, {18}, FromEnd(1), {64}}, 8, 4},
    CRWLayout{{kCanonEOSD30}, {{6}, {48}, FromEnd(2), R0}, {{6}, {0}, FromEnd(2), {48}}, 8, 6},
    CRWLayout{{kCanonPowerShot600}, {{0}, {0}, FromEnd(1), {854}}, {{0}, {874}, FromEnd(2), {892}}, 3, 3},
    CRWLayout{{kCanonPowerShotA5}, {{0}, {0}, FromEnd(3), FromEnd(32)}, {{0}, FromEnd(32), FromEnd(3), FromEnd(20)}, 10, 2},
    CRWLayout{{kCanonPowerShotA50}, {{0}, {0}, R0, FromEnd(30)}, {{0}, FromEnd(24), R0, R0}, 4, 4},
    CRWLayout{{kCanonPowerShotG1}, {{8}, {4}, FromEnd(2), FromEnd(52)}, {{8}, FromEnd(50), FromEnd(2), FromEnd(26)}, 20, 6},
    CRWLayout{{kCanonPowerShotG2, kCanonPowerShotS40}, {{6}, {12}, FromEnd(2), FromEnd(52)}, {{6}, FromEnd(48), FromEnd(2), FromEnd(2)}, 20, 8},
    CRWLayout{{kCanonPowerShotG3, kCanonPowerShotS45}, {{6}, {12}, FromEnd(2), FromEnd(52)}, {{6}, FromEnd(48), FromEnd(2), FromEnd(8)}, 20, 8},
    CRWLayout{{kCanonPowerShotG5, kCanonPowerShotS50, kCanonPowerShotS60}, {{6}, {12}, FromEnd(2), FromEnd(44)}, {{6}, FromEnd(40), FromEnd(2), FromEnd(15)}, 12, 8},
    CRWLayout{{kCanonPowerShotG6, kCanonPowerShotS70}, {{12}, {44}, FromEnd(4), FromEnd(4)}, {{12}, {0}, FromEnd(4), {42}}, 20, 12},
    CRWLayout{{kCanonPowerShotPro70}, {{0}, {0}, R0, R0}, kNoArea, 8, 0},
    CRWLayout{{kCanonPowerShotPro90IS}, {{0}, {0}, R0, FromEnd(48)}, {{0}, FromEnd(48), R0, R0}, 24, 14},
    CRWLayout{{kCanonPowerShotS30}, {{8}, {4}, FromEnd(2), FromEnd(52)}, {{8}, FromEnd(36), FromEnd(2), FromEnd(10)}, 20, 6},
    CRWLayout{{kCanonPowerShotPro1}, {{6}, {4}, FromEnd(6), FromEnd(52)}, {{6}, FromEnd(52), FromEnd(6), FromEnd(12)}, 12, 12},
};
// clang-format on

/// The earliest PowerShots see cyan, magenta, yellow and green.
constexpr CodeSet kFourColour = {kCanonPowerShot600, kCanonPowerShotA5,    kCanonPowerShotA50,
                                 kCanonPowerShotG1,  kCanonPowerShotPro70, kCanonPowerShotPro90IS};
constexpr uint32_t kRGB = 3;
constexpr uint32_t kCMYG = 4;

constexpr CodeSet kPhaseMeanBlack = {kCanonEOS10D,           kCanonEOS300D,      kCanonEOSD30,       kCanonEOSD60,
                                     kCanonPowerShot600,     kCanonPowerShotA5,  kCanonPowerShotA50, kCanonPowerShotG1,
                                     kCanonPowerShotPro90IS, kCanonPowerShotPro1};
constexpr CodeSet kRowMeanBlack = {kCanonPowerShotG2,  kCanonPowerShotG3,  kCanonPowerShotG5, kCanonPowerShotS40,
                                   kCanonPowerShotS45, kCanonPowerShotS50, kCanonPowerShotS60};
constexpr CodeSet kMeanBlack = {kCanonPowerShotG6, kCanonPowerShotS30, kCanonPowerShotS70};
constexpr uint32_t kFixedBlackPro70 = 34;

/// The camera's row; null for a file of another kind or camera. Raises kErrorBadFormat where the file's sizes are not
/// the camera's.
const CRWModel* Recognise(zv_info& info) {
  if (info.fMagic != kMagicCanonCIFF || !info.fShared) return nullptr;
  const uint32_t code = info.Shared().fCameraCode;
  const CRWModel* model = FindRow(kModels, code);
  if (!model) return nullptr;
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

void SetGeometry(zv_negative& negative, uint32_t code, const CRWModel& model) {
  if (code == kCanonPowerShot600) {
    negative.SetDefaultCropSize(848, 607);
    negative.SetDefaultScale({1, 1}, {628, 607});
  } else if (code == kCanonPowerShotA5) {
    negative.SetDefaultCropSize(940, 768);
    negative.SetDefaultScale({1024, 940}, {1, 1});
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
double OwnBlack(const CRWModel& model) {
  constexpr double kTenBitBlack = 32;
  constexpr double kTwelveBitBlack = 128;
  return model.fCoding == Coding::kLowBits ? kTwelveBitBlack : kTenBitBlack;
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

void SetBlack(zv_host& host, zv_negative& negative, const dng_image& image, uint32_t code,
              const BlackMeasure& measure) {
  if (code == kCanonPowerShotPro70) return negative.SetBlackLevel(kFixedBlackPro70);
  const dng_rect& masked = measure.fMasked;
  if (masked.IsEmpty()) return;
  if (kPhaseMeanBlack.Has(code)) {
    std::array<double, 4> means = BayerPhaseMeans(host, image, masked);
    for (double& mean : means) mean *= measure.fScale;
    if (!measure.ArePlausible(means)) return negative.SetBlackLevel(measure.fOwn);
    return negative.SetQuadBlacks(means[0], means[1], means[2], means[3]);
  }
  if (kRowMeanBlack.Has(code)) {
    const dng_rect rows(measure.fActive.t, masked.l, measure.fActive.b, masked.r);
    std::vector<double> means = RowMeans(host, image, rows);
    for (double& mean : means) mean = measure.OrOwn(mean);
    return negative.SetBlackLevelDeltaV(std::move(means));
  }
  if (kMeanBlack.Has(code)) negative.SetBlackLevel(measure.OrOwn(ImagePlaneMean(host, image, masked, 0)));
}

uint32_t WhiteOf(zv_host& host, const dng_image& image, uint32_t code, bool linearized, double responseLimit) {
  if (CodeSet{kCanonEOS10D, kCanonEOS300D, kCanonEOSD60}.Has(code)) return linearized ? 32768 : 4000;
  if (code == kCanonEOSD30) {
    if (responseLimit < 1) return 4095;
    const zv_white_level_search search = {.fMinimum = 3800, .fMaximum = 4095, .fFraction = 0.005, .fMaximumDrop = 100};
    return EstimateWhiteLevel(host, image, image.Bounds(), search);
  }
  if (code == kCanonPowerShotPro70) return 990;
  if (CodeSet{kCanonPowerShot600, kCanonPowerShotA5, kCanonPowerShotA50, kCanonPowerShotG1, kCanonPowerShotG2,
              kCanonPowerShotPro90IS, kCanonPowerShotS30, kCanonPowerShotS40}
          .Has(code))
    return 1023;
  return 4095;
}

void SetMosaic(zv_negative& negative, uint32_t code) {
  switch (code) {
    case kCanonPowerShot600: return negative.SetQuadMosaic(0xE1E4E1E4);
    case kCanonPowerShotA5: return negative.SetQuadMosaic(0x1E4E1E4E);
    case kCanonPowerShotA50: return negative.SetQuadMosaic(0x1B4E4B1E);
    case kCanonPowerShotG1:
    case kCanonPowerShotPro90IS: return negative.SetQuadMosaic(0xB4B4B4B4);
    case kCanonPowerShotPro70: return negative.SetQuadMosaic(0x1E4B4E1B);
    default: return negative.SetBayerMosaic(1);
  }
}

/// The response of a shot: the knee of the two earliest bodies at low ISO, which scales the black by the same, and the
/// D30's limit.
struct Response {
  std::vector<uint16_t> fLinearization;
  double fBlackScale = 1;
};

Response SetResponse(zv_negative& negative, uint32_t code, uint32_t iso) {
  Response response;
  if ((code == kCanonEOS10D || code == kCanonEOS300D) && iso <= 100) {
    response.fLinearization = KneeLinearization();
    negative.SetBaselineExposure(negative.BaselineExposure() + std::log2(1.28));
    response.fBlackScale = 6.4;
  }
  if (code == kCanonEOSD30 && iso <= 100) negative.SetLinearResponseLimit(0.8);
  return response;
}

/// The samples of the raw data in the coding of the model.
std::unique_ptr<dng_image> DecodeCRW(zv_host& host, dng_stream& stream, const zv_ciff_values& ciff,
                                     const CRWModel& model, dng_point size) {
  RequireFormat(model.fCoding == Coding::kPacked || model.fCoding == Coding::kPackedInterlaced ||
                    uint64_t{ciff.fRawWidth} * ciff.fRawHeight % (4 * kBlockSamples) == 0,
                "The raw size is no whole number of blocks");
  auto image = MakeStage1Image(host, size);
  switch (model.fCoding) {
    case Coding::kLowBits: DecodeCompressed(host, stream, ciff, true, *image); break;
    case Coding::kCompressed: DecodeCompressed(host, stream, ciff, false, *image); break;
    case Coding::kPackedInterlaced: DecodePacked(host, stream, ciff, true, *image); break;
    case Coding::kPacked: DecodePacked(host, stream, ciff, false, *image); break;
  }
  return image;
}

}  // namespace

std::unique_ptr<zv_negative> ReadCanonCRW(zv_host& host, dng_stream& stream, zv_info& info) {
  const CRWModel* model = Recognise(info);
  if (!model) return nullptr;
  const uint32_t code = info.Shared().fCameraCode;
  const zv_ciff_values& ciff = info.fCIFF;
  const dng_point size = CheckedRawSize(ciff.fRawHeight, ciff.fRawWidth);
  const CRWLayout* layout = FindRow(kLayouts, code);
  Require(layout != nullptr, "Every CRW model has a layout");
  const dng_rect active = layout->fActive.In(size);
  const dng_rect masked = layout->fMasked.In(size);
  RequireFormat(active.NotEmpty() && (active & dng_rect(size)) == active, "Active area outside the sensor");

  auto negative = MakeRawNegative(host, info, kMIME, code, kFourColour.Has(code) ? kCMYG : kRGB);
  SetGeometry(*negative, code, *model);
  negative->SetDefaultCropOrigin(layout->fCropH, layout->fCropV);
  RequireCropWithin(*negative, active.Size());
  if (ciff.fOrientation != 0) negative->Metadata().SetBaseOrientation(dng_orientation(ciff.fOrientation));
  if (ReadPreview(host, *negative, stream, ciff)) return negative;
  if (!host.NeedsImage()) return negative;

  const dng_exif& exif = negative->ExifRecord();
  SetAsShotWhite(info, exif);
  Response response = SetResponse(*negative, code, exif.fISOSpeedRatings[0]);
  if (host.ReadRawCache(*negative)) return negative;

  auto image = DecodeCRW(host, stream, ciff, *model, size);
  const bool linearized = !response.fLinearization.empty();
  const uint32_t white = WhiteOf(host, *image, code, linearized, negative->LinearResponseLimit());
  SetBlack(host, *negative, *image, code,
           {.fActive = active,
            .fMasked = masked,
            .fScale = response.fBlackScale,
            .fOwn = OwnBlack(*model) * response.fBlackScale,
            .fWhite = double(white)});
  negative->SetWhiteLevel(white);
  if (linearized) negative->SetLinearization(std::move(response.fLinearization));
  negative->AdoptStage1Image(std::move(image));
  SetMosaic(*negative, code);
  negative->SetActiveArea(active);
  if (masked.NotEmpty()) negative->SetMaskedAreas(std::span(&masked, 1));
  return negative;
}
