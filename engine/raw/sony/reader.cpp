#include "raw/sony/reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/math/matrix.h"
#include "foundation/streams/stream.h"
#include "metadata/records/exif.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/read_image.h"
#include "raw/band_writer.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/camera_models.h"
#include "raw/file_info.h"
#include "raw/kit/block_bytes.h"
#include "raw/kit/code_set.h"
#include "raw/previews.h"
#include "raw/sony/cipher.h"
#include "raw/sony/decoders.h"
#include "raw/sony/lens_warp.h"
#include "raw/vendor_reader.h"
#include "render/operations/statistics.h"

namespace {

using namespace camera;

constexpr const char* kRawMIME = "image/x-sony-raw";
constexpr const char* kArwMIME = "image/x-sony-arw";
constexpr zv_preview_options kBuiltModelPreviews = {.fScanForHeader = true, .fMustFitShape = true};
constexpr zv_preview_options kEarlyPreviews = {.fScanForHeader = true};

bool IsIn(uint32_t code, uint32_t first, uint32_t last) { return code >= first && code <= last; }

dng_point Size(int32_t width, int32_t height) { return {height, width}; }

/// Candidate 1 the preview of the directory, where there is one, and 2 a JPEG file beside the raw file.
bool ReadPreviews(zv_host& host, zv_negative& negative, dng_stream& stream, const dng_ifd* ifd,
                  const zv_preview_options& options) {
  if (!host.fReadPreviews) return false;
  constexpr uint32_t kEmbedded = 1;
  constexpr uint32_t kCompanion = 2;
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kAsGiven);
  if (ifd) choice.Add(kEmbedded, ReadPreviewFromIFD(host, negative, stream, *ifd, options));
  std::unique_ptr<dng_stream> companion;
  choice.Add(kCompanion, ReadCompanionJPEG(host, companion));
  switch (choice.Best().value_or(0)) {
    case kEmbedded: return ReadEmbeddedPreview(host, negative, stream, *ifd, options);
    case kCompanion: return ReadPreviewFromStream(host, negative, *companion);
    default: return false;
  }
}

void SetCrop(zv_negative& negative, uint32_t width, uint32_t height, uint32_t left, uint32_t top) {
  negative.SetDefaultCropSize(width, height);
  negative.SetDefaultCropOrigin(left, top);
}

/// The (U, S) of a model's camera calibration; none for a model without one.
std::optional<std::pair<double, double>> CalibrationConstants(uint32_t code) {
  struct Row {
    std::initializer_list<uint32_t> fCodes;
    double fU;
    double fS;
  };
  static const Row kRows[] = {
      {{kSonyDSLRA700}, 2.2578125, 1.41015625},
      {{kSonyDSLRA200, kSonyDSLRA300, kSonyDSLRA230, kSonyDSLRA330}, 1.7109375, 1.69921875},
      {{kSonyDSLRA290, kSonyDSLRA350, kSonyDSLRA380, kSonyDSLRA390}, 2.5, 1.6875},
      {{kSonyDSLRA500}, 2.30078125, 1.30859375},
      {{kSonyDSLRA550, kSonyDSLRA560}, 2.45703125, 1.375},
      {{kSonyDSLRA580, kSonySLTA55V}, 2.578125, 1.5390625},
      {{kSonyDSLRA850}, 2.6875, 1.3203125},
      {{kSonyILCA68}, 2.63671875, 1.6171875},
      {{kSonyILCA77M2}, 2.73828125, 1.64453125},
      {{kSonyILCA99M2}, 2.44140625, 1.57421875},
      {{kSonyILCE6300, kSonyILCE6500}, 2.703125, 1.73046875},
      {{kSonyILCE7, kSonyILCE7M2}, 2.37890625, 1.421875},
      {{kSonyILCE7M3, kSonyILCE7R}, 2.40625, 1.47265625},
      {{kSonyILCE7RM2, kSonyDSCRX1RM2}, 2.30078125, 1.671875},
      {{kSonyILCE7RM3}, 2.40625, 1.609375},
      {{kSonyILCE7S, kSonyILCE7SM2}, 2.44140625, 1.67578125},
      {{kSonyILCE9}, 2.40234375, 1.5703125},
      {{kSonyNEX3, kSonyNEX5}, 2.19921875, 1.3671875},
      {{kSonyNEX3N, kSonyNEX5R, kSonyNEX5T, kSonyNEX6, kSonyNEXVG30}, 2.48046875, 1.53515625},
      {{kSonyNEXVG900, kSonySLTA99V, kSonyDSCRX1, kSonyDSCRX1R}, 2.359375, 1.44140625},
      {{kSonyNEX7, kSonySLTA65, kSonySLTA77}, 2.6328125, 1.39453125},
      {{kSonySLTA33}, 2.3203125, 1.4609375},
      {{kSonySLTA35}, 2.66015625, 1.53515625},
      {{kSonyDSCRX0}, 2.09375, 1.828125},
      {{kSonyDSCRX10, kSonyDSCRX10M2}, 2.50390625, 1.84375},
      {{kSonyDSCRX10M3}, 2.4765625, 1.8828125},
      {{kSonyDSCRX10M4}, 2.23828125, 1.890625},
      {{kSonyDSCRX100}, 2.07421875, 2.16796875},
      {{kSonyDSCRX100M2, kSonyDSCRX100M3, kSonyDSCRX100M4, kSonyDSCRX100M5}, 2.6171875, 1.9609375},
      {{kSonyILCE3000, kSonyILCE5000, kSonyILCE5100, kSonyILCE6000, kSonyILCEQX1, kSonyNEXC3, kSonyNEXF3, kSonyNEX5N,
        kSonyNEXVG20, kSonySLTA37, kSonySLTA57, kSonySLTA58},
       2.546875,
       1.59375},
      // The DSC-R1.
      {{kSonyDSCR1}, 1.90625, 1.4609375},
  };
  for (const Row& row : kRows) {
    if (IsOneOf(code, row.fCodes)) return std::pair(row.fU, row.fS);
  }
  return std::nullopt;
}

/// diag(U / r, 1, S / b) where both lie within [0.8, 1.25]; the identity for the models whose ratios need none.
void SetCalibration(zv_negative& negative, uint32_t code, const zv_sony_values& sony) {
  const auto [r, b] = sony.fCalibration;
  if (r < 0 || b < 0) return;
  if (IsOneOf(code, {kSonyDSLRA900, kSonyDSLRA450, kSonyDSLRA100})) {
    negative.SetCameraCalibration(dng_matrix::Identity(3));
    return;
  }
  const auto constants = CalibrationConstants(code);
  if (!constants || r == 0 || b == 0) return;
  const double u = constants->first / r;
  const double s = constants->second / b;
  const auto within = [](double x) { return x >= 0.8 && x <= 1.25; };
  if (within(u) && within(s)) negative.SetCameraCalibration(dng_vector_3(u, 1, s).AsDiagonal());
}

void AddToBaseline(zv_negative& negative, double change) {
  negative.SetBaselineExposure(negative.BaselineExposure() + change);
}

/// The sensor crop as a rectangle within the raw data, or none.
std::optional<dng_rect> SensorCrop(const zv_sony_values& sony, const dng_ifd& raw) {
  const auto& [left, top, right, bottom] = sony.fSensorCrop;
  if (bottom <= top || right <= left || right > raw.fImageWidth || bottom > raw.fImageLength) return std::nullopt;
  return dng_rect(static_cast<int32_t>(top), static_cast<int32_t>(left), static_cast<int32_t>(bottom),
                  static_cast<int32_t>(right));
}

/// The heights of the 16:9 pictures of the models whose crop is the sensor crop.
uint32_t WideHeight(uint32_t code) {
  if (IsOneOf(code, {kSonyNEXC3, kSonyNEXF3, kSonyNEX5N, kSonyNEXVG20, kSonySLTA35, kSonySLTA37, kSonySLTA55V,
                     kSonySLTA57})) {
    return 2760;
  }
  if (IsOneOf(code, {kSonyNEX7, kSonySLTA65, kSonySLTA77})) return 3376;
  return 2576;
}

bool UsesSensorCrop(uint32_t code) {
  return IsOneOf(code, {kSonyNEX3, kSonyNEX5, kSonyNEXC3, kSonyNEXF3, kSonyNEX5N, kSonyNEXVG20, kSonyNEX7, kSonySLTA33,
                        kSonySLTA35, kSonySLTA37, kSonySLTA55V, kSonySLTA57, kSonySLTA65, kSonySLTA77});
}

/// The default crop of ReadSonyBuiltModel; false where the file's crop does not fit its raw data.
bool SetBuiltModelCrop(zv_negative& negative, uint32_t code, const zv_sony_values& sony, const zv_shared& shared,
                       const dng_ifd& raw, const dng_exif& exif, bool wanted) {
  const uint32_t pixelY = exif.fPixelYDimension;
  const uint32_t iso = exif.fISOSpeedRatings[0];
  const auto wide = [&](uint32_t low, uint32_t high) { return pixelY >= low && pixelY <= high; };
  switch (code) {
    case kSonyDSLRA700:
      wide(2400, 2408) ? SetCrop(negative, 4272, 2400, 4, 228) : SetCrop(negative, 4272, 2848, 4, 4);
      return true;
    case kSonyDSLRA200:
    case kSonyDSLRA300:
    case kSonyDSLRA230:
    case kSonyDSLRA330:
      wide(2176, 2184) ? SetCrop(negative, 3872, 2176, 3, 212) : SetCrop(negative, 3872, 2592, 3, 4);
      return true;
    case kSonyDSLRA290:
    case kSonyDSLRA350:
    case kSonyDSLRA380:
    case kSonyDSLRA390:
      wide(2576, 2584) ? SetCrop(negative, 4592, 2576, 4, 244) : SetCrop(negative, 4592, 3056, 4, 4);
      return true;
    case kSonyDSLRA900:
    case kSonyDSLRA850:
      raw.fImageWidth == 4032 ? SetCrop(negative, 3984, 2656, 12, 8) : SetCrop(negative, 6048, 4032, 12, 8);
      return true;
    case kSonyDSLRA500: SetCrop(negative, 4272, 2848, 8, 7); return true;
    case kSonyDSLRA550:
    case kSonyDSLRA450: SetCrop(negative, 4592, 3056, 8, 8); return true;
    case kSonyDSLRA560:
      (wanted && pixelY == 2576) ? SetCrop(negative, 4592, 2576, 8, 248) : SetCrop(negative, 4592, 3056, 8, 8);
      return true;
    case kSonyDSLRA580:
      (wanted && pixelY == 2760) ? SetCrop(negative, 4912, 2760, 8, 260) : SetCrop(negative, 4912, 3264, 8, 8);
      return true;
    case kSonyILCE9:
    case kSonyDSCRX10M4:
      if (!wanted) return true;
      negative.SetDefaultCropOrigin(raw.fDefaultCropOriginH, raw.fDefaultCropOriginV);
      negative.SetDefaultCropSize(raw.fDefaultCropSizeH, raw.fDefaultCropSizeV);
      SetSonyUserCrop(shared, raw, negative);
      return true;
    default: break;
  }
  if (!wanted) return true;
  const auto rect = SensorCrop(sony, raw);
  if (!rect) return false;
  if (UsesSensorCrop(code)) {
    if (code == kSonySLTA77 && iso < 100) AddToBaseline(negative, -2.0 / 3);
    const uint32_t m = WideHeight(code);
    if (pixelY == m && rect->H() >= m) {
      SetCrop(negative, rect->W(), m, static_cast<uint32_t>(rect->l),
              static_cast<uint32_t>(rect->t) + (rect->H() - m) / 2);
    } else {
      SetCrop(negative, rect->W(), rect->H(), static_cast<uint32_t>(rect->l), static_cast<uint32_t>(rect->t));
    }
    return true;
  }
  const uint32_t pixelX = exif.fPixelXDimension;
  if (pixelX == 0 || pixelY == 0 || rect->W() < pixelX || rect->H() < pixelY) return false;
  const std::vector<dng_point> sizes = SonyAspectSizes(code, raw.fImageWidth);
  if (sizes.empty()) return false;
  SetDefaultCropForAspectRatio(negative, *rect, pixelX, pixelY, sizes);
  return true;
}

void ChangeBaselineWhenWanted(zv_negative& negative, uint32_t code, const zv_sony_values& sony, uint32_t iso) {
  if (IsOneOf(code, {kSonyILCA99M2, kSonyILCE7, kSonyILCE7M2, kSonyILCE7M3, kSonyILCE7R, kSonyILCE7RM2, kSonyILCE7S,
                     kSonyILCE7SM2, kSonyDSCRX1, kSonyDSCRX1R, kSonyDSCRX1RM2})) {
    if (iso < 100) AddToBaseline(negative, -1);
  } else if (IsOneOf(code, {kSonyILCE7RM3, kSonyILCE9, kSonyDSCRX10M4})) {
    uint32_t n = std::min(sony.fExposureWord, 255u);
    if (n <= 4) n = 4;
    if (n != 128) AddToBaseline(negative, std::log2(n / 128.0));
  } else if (IsOneOf(code, {kSonyNEXVG900, kSonySLTA99V, kSonyDSCRX10M3})) {
    if (iso < 100) AddToBaseline(negative, -0.65);
  } else if (IsOneOf(code, {kSonyDSCRX0, kSonyDSCRX10, kSonyDSCRX100M3, kSonyDSCRX100M4, kSonyDSCRX100M5})) {
    if (iso < 125) AddToBaseline(negative, -0.65);
  } else if (code == kSonyDSCRX100) {
    if (iso < 101) AddToBaseline(negative, -0.75);
  } else if (code == kSonyDSCRX100M2) {
    if (iso < 160) AddToBaseline(negative, -0.65);
  }
}

void SetNoise(zv_negative& negative, uint32_t code, uint32_t mode, uint32_t iso) {
  if (mode >= 1 && mode <= 3) negative.SetNoiseScaleInfo({.fISOPower = 0, .fNoiseScale = 1, .fMode = mode});
  if (!IsIn(code, kSonyDSLRA700, kSonyDSLRA450) || code == kSonyDSLRA580 || iso < 1600) return;
  const dng_urational applied(1, 1);
  const dng_urational none(0, 1);
  if (code == kSonyDSLRA700) {
    negative.SetNoiseReductionApplied(applied);
  } else if (code == kSonyDSLRA900 || code == kSonyDSLRA850) {
    if (mode <= 3) negative.SetNoiseReductionApplied(mode == 0 ? none : applied);
  } else if (mode == 2 || mode == 0) {
    negative.SetNoiseReductionApplied(mode == 2 ? applied : none);
  }
}

uint32_t TableWhiteLevel(uint32_t code) {
  const bool lower = IsIn(code, kSonyDSLRA500, kSonyDSLRA580) || IsIn(code, kSonyDSLRA450, kSonyILCE7SM2) ||
                     IsIn(code, kSonyILCEQX1, kSonyDSCRX10M3) || IsIn(code, kSonyDSCRX100, kSonyDSCRX100M5);
  return lower ? 16300 : 16383;
}

/// The raw IFD's white level rounded, where it gives one.
void SetWhiteFromIFD(zv_negative& negative, const dng_ifd& raw) {
  const double white = std::floor(raw.fWhiteLevel[0] + 0.5);
  if (white > 0) negative.SetWhiteLevel(white);
}

bool TakesIntegerBlacks(uint32_t code) { return IsOneOf(code, {kSonyILCE7RM3, kSonyILCE9, kSonyDSCRX10M4}); }

struct RawKind {
  uint32_t fWhite;
  double fBlackScale;
  uint32_t fPhase;
};

RawKind DecodeBuiltModel(zv_host& host, dng_stream& stream, zv_ifd& raw, uint32_t code, const zv_sony_values& sony,
                         dng_image& image) {
  switch (sony.fRawFileType) {
    case 0: {
      raw.fBitsPerSample[0] = 16;
      const TempLittleEndian order(stream);
      ReadImageWithin(host, stream, raw, image);
      return {TableWhiteLevel(code), 1, 1};
    }
    case 1: {
      const uint64_t bytes = SonyPacked12Bytes(image);
      RequireRoom(stream, raw.fTileOffset[0], bytes);
      const BlockBytes samples(host, stream, raw.fTileOffset[0], bytes);
      ReadSonyPacked12(host, samples.Bytes(), image);
      return {4095, 0.25, 1};
    }
    case 2: {
      const uint64_t bytes = SonyCompressedBytes(image);
      RequireRoom(stream, raw.fTileOffset[0], bytes);
      const BlockBytes samples(host, stream, raw.fTileOffset[0], bytes);
      SonyToneCurve curve = {16383, 16383, 16383, 16383, 0, 0, 0, 0};
      if (sony.fToneCurve.size() == curve.size()) std::ranges::copy(sony.fToneCurve, curve.begin());
      ReadSonyCompressed(host, samples.Bytes(), image, curve);
      return {TableWhiteLevel(code), 1, 1};
    }
    case 3: {
      // The codes run on to where the picture is whole.
      const BlockBytes data(host, stream, raw.fTileOffset[0], SonyColumnsMostBytes(image));
      if (IsOneOf(code, {kSonyDSLRA290, kSonyDSLRA350, kSonyDSLRA380, kSonyDSLRA390})) {
        DecodeSonyColumns4600(host, data.Bytes(), image);
        return {4095, 1, 1};
      }
      DecodeSonyColumns3880(host, data.Bytes(), image);
      return {4095, 1, 0};
    }
    default: ThrowDngError(kErrorBadFormat, "Unknown Sony raw file type");
  }
}

void SetBuiltModelLevels(zv_negative& negative, uint32_t code, const zv_sony_values& sony, const dng_ifd& raw,
                         const RawKind& kind) {
  const double s = kind.fBlackScale;
  if (TakesIntegerBlacks(code)) {
    const auto& b = sony.fBlackLevels;
    if (b[0] == 0) return;
    negative.SetQuadBlacks(b[0] * s, b[1] * s, b[2] * s, b[3] * s);
    SetWhiteFromIFD(negative, raw);
    return;
  }
  const auto& b = sony.fRealBlackLevels;
  if (b[0] > 0) {
    if (kind.fPhase == 1) {
      negative.SetQuadBlacks(b[0] * s, b[1] * s, b[2] * s, b[3] * s);
    } else {
      negative.SetQuadBlacks(b[1] * s, b[0] * s, b[3] * s, b[2] * s);
    }
  }
  negative.SetWhiteLevel(kind.fWhite);
}

const dng_ifd* LastFullResolution(const zv_info& info) {
  const dng_ifd* found = nullptr;
  for (const auto& ifd : info.fIFD) {
    if (ifd->fNewSubFileType == kSubFileMainImage) found = ifd.get();
  }
  return found;
}

bool IsHasselbladBody(const dng_exif& exif) {
  if (!exif.fMake.Matches("Hasselblad", false)) return false;
  return std::ranges::any_of(std::initializer_list<const char*>{"Lunar", "Stellar", "Stellar2", "HV"},
                             [&](const char* model) { return exif.fModel.Matches(model, false); });
}

bool Matches(const dng_ifd& ifd, dng_point size) {
  return ifd.fImageWidth == static_cast<uint32_t>(size.h) && ifd.fImageLength == static_cast<uint32_t>(size.v);
}

zv_shared& MutableShared(zv_info& info) { return static_cast<zv_shared&>(*info.fShared); }

}  // namespace

std::optional<zv_sony_sizes> SonyRawSizes(uint32_t code) {
  struct Row {
    std::initializer_list<uint32_t> fCodes;
    dng_point fPrimary;
    std::optional<dng_point> fAlternate;
  };
  static const Row kRows[] = {
      {{kSonyDSLRA700}, Size(4288, 2856), {}},
      {{kSonyDSLRA200, kSonyDSLRA300, kSonyDSLRA230, kSonyDSLRA330}, Size(3880, 2600), {}},
      {{kSonyDSLRA290, kSonyDSLRA350, kSonyDSLRA380, kSonyDSLRA390}, Size(4600, 3064), {}},
      {{kSonyDSLRA900, kSonyDSLRA850}, Size(6080, 4048), Size(4032, 2672)},
      {{kSonyDSLRA500}, Size(4288, 2858), {}},
      {{kSonyDSLRA550, kSonyDSLRA560, kSonyDSLRA450, kSonyNEX3, kSonyNEX5, kSonySLTA33}, Size(4608, 3072), {}},
      {{kSonyDSLRA580, kSonyNEXC3, kSonySLTA35, kSonySLTA55V}, Size(4928, 3280), {}},
      {{kSonyILCA68}, Size(6048, 4016), {}},
      {{kSonyILCA77M2, kSonyILCE5100, kSonyILCE6000, kSonyILCE6300, kSonyILCE6500, kSonyNEX7, kSonySLTA65, kSonySLTA77,
        kSonyDSCRX1, kSonyDSCRX1R},
       Size(6048, 4024),
       {}},
      {{kSonyILCE7, kSonyILCE7M2, kSonyILCE7M3, kSonyILCE9, kSonyNEXVG900, kSonySLTA99V},
       Size(6048, 4024),
       Size(3968, 2648)},
      {{kSonyILCA99M2, kSonyILCE7RM2, kSonyILCE7RM3, kSonyDSCRX1RM2}, Size(8000, 5320), Size(5216, 3464)},
      {{kSonyILCE3000, kSonyILCE5000, kSonyILCEQX1, kSonySLTA58}, Size(5504, 3656), {}},
      {{kSonyILCE7R}, Size(7392, 4920), Size(4832, 3224)},
      {{kSonyILCE7S, kSonyILCE7SM2}, Size(4288, 2848), Size(2816, 1872)},
      {{kSonyNEX3N, kSonyNEXF3, kSonyNEX5N, kSonyNEX5R, kSonyNEX5T, kSonyNEX6, kSonyNEXVG20, kSonyNEXVG30, kSonySLTA37,
        kSonySLTA57},
       Size(4928, 3276),
       {}},
      {{kSonyDSCRX0}, Size(4832, 3224), {}},
      {{kSonyDSCRX10, kSonyDSCRX10M2, kSonyDSCRX10M3, kSonyDSCRX10M4, kSonyDSCRX100, kSonyDSCRX100M2, kSonyDSCRX100M3,
        kSonyDSCRX100M4, kSonyDSCRX100M5},
       Size(5504, 3672),
       {}},
  };
  for (const Row& row : kRows) {
    if (IsOneOf(code, row.fCodes)) return zv_sony_sizes{row.fPrimary, row.fAlternate};
  }
  return std::nullopt;
}

std::vector<dng_point> SonyAspectSizes(uint32_t code, uint32_t rawWidth) {
  using List = std::vector<dng_point>;
  if (IsOneOf(code, {kSonyNEX3N, kSonyNEX5R, kSonyNEX5T, kSonyNEX6, kSonyNEXVG30}))
    return List{Size(4912, 3264), Size(4912, 2760)};
  if (IsOneOf(code, {kSonyILCE3000, kSonyILCE5000, kSonyILCEQX1, kSonySLTA58}))
    return List{Size(5456, 3656), Size(5456, 3064)};
  if (code == kSonyDSCRX0) return List{Size(4800, 3200), Size(4800, 2704), Size(4272, 3200), Size(3200, 3200)};
  if (IsOneOf(code, {kSonyDSCRX10, kSonyDSCRX10M2, kSonyDSCRX10M3, kSonyDSCRX100, kSonyDSCRX100M2, kSonyDSCRX100M3,
                     kSonyDSCRX100M4, kSonyDSCRX100M5})) {
    return List{Size(5472, 3648), Size(5472, 3080), Size(4864, 3648), Size(3648, 3648)};
  }
  if (code == kSonyILCE7R) {
    if (rawWidth < 4800) return {};
    if (rawWidth < 7360) return List{Size(4800, 3200), Size(4800, 2704)};
    return List{Size(7360, 4912), Size(7360, 4144)};
  }
  if (IsOneOf(code, {kSonyILCA99M2, kSonyILCE7RM2, kSonyILCE7RM3})) {
    if (rawWidth < 5168) return {};
    if (rawWidth < 7952) return List{Size(5168, 3448), Size(5168, 2912)};
    return List{Size(7952, 5304), Size(7952, 4472)};
  }
  if (code == kSonyDSCRX1RM2) {
    if (rawWidth < 7952) return {};
    return List{Size(7952, 5304), Size(7952, 4472), Size(7072, 5304), Size(5296, 5296)};
  }
  if (code == kSonyILCA68) {
    if (rawWidth < 6000) return {};
    return List{Size(6000, 4000), Size(6000, 3376)};
  }
  if (IsOneOf(code, {kSonyILCA77M2, kSonyILCE5100, kSonyILCE6000, kSonyILCE6300, kSonyILCE6500, kSonyILCE7,
                     kSonyILCE7M2, kSonyILCE7M3, kSonyNEXVG900, kSonySLTA99V, kSonyDSCRX1, kSonyDSCRX1R})) {
    if (rawWidth >= 6000) return List{Size(6000, 4000), Size(6000, 3376)};
    if (rawWidth < 3968) return {};
    return List{Size(3936, 2624), Size(3936, 2216)};
  }
  if (IsOneOf(code, {kSonyILCE7S, kSonyILCE7SM2})) {
    if (rawWidth < 2768) return {};
    if (rawWidth < 4240) return List{Size(2768, 1848), Size(2768, 1560)};
    return List{Size(4240, 2832), Size(4240, 2384)};
  }
  return {};
}

void SetSonyUserCrop(const zv_shared& shared, const dng_ifd& raw, zv_negative& negative) {
  const auto edge = [](double value) {
    Require(value >= 0 && value <= INT32_MAX, "Overflow in dng_rect constructor");
    return static_cast<int64_t>(value);
  };
  const int64_t aTop = edge(raw.fDefaultCropOriginV.As_real64());
  const int64_t aLeft = edge(raw.fDefaultCropOriginH.As_real64());
  const int64_t aBottom = aTop + edge(raw.fDefaultCropSizeV.As_real64());
  const int64_t aRight = aLeft + edge(raw.fDefaultCropSizeH.As_real64());
  const zv_sony_values& sony = shared.fSony;
  const int64_t bLeft = sony.fUserCropPosition[0];
  const int64_t bTop = sony.fUserCropPosition[1];
  const int64_t bRight = bLeft + sony.fUserCropSize[0];
  const int64_t bBottom = bTop + sony.fUserCropSize[1];
  for (const int64_t side : {aBottom, aRight, bTop, bLeft, bBottom, bRight}) {
    Require(side <= INT32_MAX, "Overflow in dng_rect constructor");
  }
  const int64_t height = aBottom - aTop;
  const int64_t width = aRight - aLeft;
  if (height <= 0 || width <= 0) return;
  if (bTop < aTop || bLeft < aLeft || bBottom > aBottom || bRight > aRight || bBottom <= bTop || bRight <= bLeft) {
    return;
  }
  const auto fraction = [](int64_t part, int64_t whole) {
    return dng_urational(static_cast<uint32_t>(part), static_cast<uint32_t>(whole));
  };
  negative.SetDefaultUserCrop(fraction(bTop - aTop, height), fraction(bLeft - aLeft, width),
                              fraction(bBottom - aTop, height), fraction(bRight - aLeft, width));
}

std::unique_ptr<zv_negative> ReadSonyBuiltModel(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || !info.fExif || info.fIFD.empty()) return nullptr;
  const zv_shared& shared = info.Shared();
  const zv_sony_values& sony = shared.fSony;
  const uint32_t code = shared.fCameraCode;
  if (sony.fPrivateOffset == 0 || !IsIn(code, kSonyDSLRA700, kSonyDSCRX100M5)) return nullptr;
  const auto sizes = SonyRawSizes(code);
  if (!sizes) return nullptr;
  if (sony.fFileFormat >> 24 != 3 && !IsHasselbladBody(*info.fExif)) {
    // The maker note gives the version of the file's format, which every body of these writes.
    RequireFormat(sony.fFileFormat != 0, "The file has lost its maker note");
    return nullptr;
  }
  // From here on the file is the raw file of a camera that the reader knows, and damaged where it does not fit.
  const dng_ifd* found = LastFullResolution(info);
  const bool mosaic = found && found->fPhotometricInterpretation == kPhotometricCFA && found->fSamplesPerPixel == 1;
  RequireFormat(mosaic, "The file has lost the directory of its raw data");
  zv_ifd raw;
  raw = static_cast<const zv_ifd&>(*found);
  const bool sized = Matches(raw, sizes->fPrimary) || (sizes->fAlternate && Matches(raw, *sizes->fAlternate));
  RequireFormat(sized, "The raw data are not of the camera's size");

  auto negative = MakeRawNegative(host, info, kArwMIME, code);
  const bool wanted = host.NeedsMetadata() || host.NeedsImage();
  const dng_exif& exif = negative->ExifRecord();
  const uint32_t iso = exif.fISOSpeedRatings[0];
  if (IsOneOf(code, {kSonyDSLRA500, kSonyDSLRA550, kSonyDSLRA560, kSonyDSLRA450}) && iso < 200) {
    AddToBaseline(*negative, -0.7);
  }
  RequireFormat(SetBuiltModelCrop(*negative, code, sony, shared, raw, exif, wanted),
                "The crop of the sensor does not fit the raw data");
  if (wanted) ChangeBaselineWhenWanted(*negative, code, sony, iso);
  SetNoise(*negative, code, sony.fNoiseReduction, iso);
  SetBaseOrientation(*negative, info);
  if (ReadPreviews(host, *negative, stream, info.fIFD[0].get(), kBuiltModelPreviews)) return negative;
  if (wanted && sony.fLensProfile) negative->Facts().fDefaultLensProfile = true;
  if (!host.NeedsImage()) return negative;

  SetCalibration(*negative, code, sony);
  dng_rect area(0, 0, static_cast<int32_t>(raw.fImageLength), static_cast<int32_t>(raw.fImageWidth));
  if (sony.fRawFileType == 3) {
    area.r -= 1;
    if (!IsOneOf(code, {kSonyDSLRA290, kSonyDSLRA350, kSonyDSLRA380, kSonyDSLRA390})) area.l = 1;
  }
  if (IsOneOf(code, {kSonyNEXVG900, kSonySLTA99V, kSonyDSCRX1, kSonyDSCRX1R}) && area.r == 6048) area.r = 6032;
  ApplySonyLensCorrections(*negative, shared, info, area);
  if (!NeedsRawPixels(host, *negative)) return negative;

  auto image = MakeStage1Image(host, CheckedRawSize(raw, stream));
  const RawKind kind = DecodeBuiltModel(host, stream, raw, code, sony, *image);
  if (area != image->Bounds()) image->Trim(area);
  SetBuiltModelLevels(*negative, code, sony, raw, kind);
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(kind.fPhase);
  return negative;
}

namespace {

/// The raw directory of a file of the DSC-R1, the DSLR-A100 or a four-shot capture of the ILCE-7RM3, or nothing.
std::optional<zv_ifd> RecogniseEarly(const zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.size() < 2) return std::nullopt;
  const zv_shared& shared = info.Shared();
  const uint32_t code = shared.fCameraCode;
  if (shared.fSony.fPrivateOffset == 0 || !IsOneOf(code, {kSonyDSCR1, kSonyDSLRA100, kSonyILCE7RM3})) {
    return std::nullopt;
  }
  const zv_ifd& raw = static_cast<const zv_ifd&>(*info.fIFD[1]);
  if (code == kSonyILCE7RM3) {
    if (!(Matches(raw, Size(8000, 5320)) || Matches(raw, Size(5216, 3464))) || raw.fSamplesPerPixel != 4) {
      return std::nullopt;
    }
  } else {
    const dng_point expected = code == kSonyDSCR1 ? Size(3984, 2608) : Size(3888, 2608);
    if (!Matches(raw, expected) || raw.fPhotometricInterpretation != kPhotometricCFA || raw.fSamplesPerPixel != 1) {
      return std::nullopt;
    }
  }
  return raw;
}

struct EarlyAreas {
  dng_rect fActive;
  std::optional<dng_rect> fMasked;
};

/// The crop, and the areas that the image will have.
EarlyAreas SetEarlyCrop(zv_negative& negative, uint32_t code, const zv_ifd& raw) {
  if (code == kSonyDSCR1) {
    SetCrop(negative, 3888, 2592, 16, 8);
    return {dng_rect(0, 0, 2608, 3925), dng_rect(0, 3927, 2608, 3968)};
  }
  if (code == kSonyDSLRA100) {
    SetCrop(negative, 3872, 2592, 4, 4);
    return {dng_rect(0, 0, 2608, 3888), std::nullopt};
  }
  if (raw.fImageWidth == 8000) {
    SetCrop(negative, 7952, 5304, 8, 8);
    return {dng_rect(0, 0, 5320, 8000), std::nullopt};
  }
  SetCrop(negative, 5168, 3448, 8, 8);
  return {dng_rect(0, 0, 3464, 5216), std::nullopt};
}

/// The samples as 16-bit words; a four-shot capture's four planes become three colours.
std::unique_ptr<dng_image> DecodeEarly(zv_host& host, dng_stream& stream, zv_ifd raw, bool fourShot) {
  // The earliest models store big-endian samples whatever the file's order; the order is the reader's alone.
  const TempBigEndian order(stream, true);
  raw.fBitsPerSample[0] = 16;
  auto image = MakeStage1Image(host, CheckedRawSize(raw, stream), fourShot ? 3 : 1);
  if (fourShot) {
    const TempLittleEndian little(stream);
    SonyARQRepacker repacker(*image);
    ReadImageWithin(host, stream, raw, repacker);
  } else {
    ReadImageWithin(host, stream, raw, *image);
  }
  return image;
}

/// The blacks of the maker note, or of the masked area; the white of the depth, or of the directory.
void SetEarlyLevels(zv_host& host, zv_negative& negative, uint32_t code, const zv_sony_values& sony, const zv_ifd& raw,
                    const dng_image& image, const EarlyAreas& areas) {
  const bool fourShot = code == kSonyILCE7RM3;
  if (fourShot && sony.fBlackLevels[0] > 0) {
    const auto& b = sony.fBlackLevels;
    negative.SetQuadBlacks(b[0], b[1], b[2], b[3]);
  } else if (sony.fRealBlackLevels[0] > 0) {
    const auto& b = sony.fRealBlackLevels;
    negative.SetQuadBlacks(b[0], b[1], b[2], b[3]);
  } else if (areas.fMasked) {
    negative.SetBlackLevel(ImagePlaneMean(host, image, *areas.fMasked, 0));
  }
  if (code == kSonyDSLRA100) {
    negative.SetWhiteLevel(raw.fBitsPerSample[0] == 14 ? 16383 : 4095);
  } else if (fourShot) {
    SetWhiteFromIFD(negative, raw);
  } else {
    negative.SetWhiteLevel(16383);
  }
}

}  // namespace

std::unique_ptr<zv_negative> ReadSony(zv_host& host, dng_stream& stream, zv_info& info) {
  const std::optional<zv_ifd> raw = RecogniseEarly(info);
  if (!raw) return nullptr;
  const zv_sony_values& sony = info.Shared().fSony;
  const uint32_t code = info.Shared().fCameraCode;
  const bool fourShot = code == kSonyILCE7RM3;

  auto negative = MakeRawNegative(host, info, kRawMIME, code);
  const EarlyAreas areas = SetEarlyCrop(*negative, code, *raw);
  SetBaseOrientation(*negative, info);
  if (ReadPreviews(host, *negative, stream, info.fIFD[0].get(), kEarlyPreviews)) return negative;
  if (!host.NeedsImage()) return negative;
  SetCalibration(*negative, code, sony);
  if (!NeedsRawPixels(host, *negative)) return negative;

  auto image = DecodeEarly(host, stream, *raw, fourShot);
  SetEarlyLevels(host, *negative, code, sony, *raw, *image, areas);
  if (fourShot) {
    negative->SetColorChannels(3);
    negative->SetColorKeys(0, 1, 2, kColorKeyNone);
    negative->AdoptStage1Image(std::move(image));
  } else {
    negative->AdoptStage1Image(std::move(image));
    negative->SetBayerMosaic(0);
  }
  negative->SetActiveArea(areas.fActive);
  if (areas.fMasked) negative->SetMaskedAreas(std::span(&*areas.fMasked, 1));
  return negative;
}

namespace {

/// The F828's and V3's 16-bit samples, big-endian and enciphered with the key of the maker note.
std::unique_ptr<dng_image> DecodeCiphered(zv_host& host, dng_stream& stream, const zv_sony_values& sony,
                                          const dng_ifd& first) {
  // Without the key the data would decipher to noise.
  RequireFormat(sony.fRawOffset != 0 && sony.fHasKey, "The file has lost the key to its raw data");
  const dng_point size = CheckedRawSize(first.fImageLength, first.fImageWidth);
  auto image = MakeStage1Image(host, size);
  const uint32_t width = first.fImageWidth;
  const uint64_t rowBytes = uint64_t{width} * 2;
  RequireRoom(stream, sony.fRawOffset, rowBytes * first.fImageLength);
  dng_sub_stream rows = stream.SubStream(sony.fRawOffset, rowBytes * first.fImageLength);
  const dng_stream_read_buffer_hint hint(rows, host.Allocator(), 0, rows.Length());
  SonyDecryptPad pad;
  SonyDecryptInit(pad, sony.fKey);
  std::vector<uint8_t> row(rowBytes);
  PutRows(host, *image, {.fArea = image->Bounds()}, [&](int32_t, std::span<uint16_t> samples) {
    rows.Get(row);
    SonyDecryptWords(pad, row);
    for (uint32_t h = 0; h < width; ++h) samples[h] = static_cast<uint16_t>(row[2 * h] << 8 | row[2 * h + 1]);
  });
  return image;
}

}  // namespace

std::unique_ptr<zv_negative> ReadSonyVariant(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.empty()) return nullptr;
  const zv_shared& shared = info.Shared();
  const uint32_t code = shared.fCameraCode;
  if (code != kSonyDSCF828 && code != kSonyDSCV3) return nullptr;
  const dng_ifd& first = *info.fIFD[0];
  const dng_point expected = code == kSonyDSCF828 ? Size(3360, 2460) : Size(3168, 2324);
  if (!Matches(first, expected) || first.fTileOffsetsTag.fCount != 0 || !shared.fMakerNote.IsPresent()) {
    return nullptr;
  }

  // The F828 sees red, green, blue and emerald.
  constexpr uint32_t kRGB = 3;
  constexpr uint32_t kRGBE = 4;
  auto negative = MakeRawNegative(host, info, kRawMIME, code, code == kSonyDSCF828 ? kRGBE : kRGB);
  code == kSonyDSCF828 ? SetCrop(*negative, 3264, 2448, 11, 6) : SetCrop(*negative, 3072, 2304, 21, 10);
  SetBaseOrientation(*negative, info);
  const dng_ifd* preview = info.fChainedIFD.empty() ? nullptr : info.fChainedIFD[0].get();
  if (ReadPreviews(host, *negative, stream, preview, kEarlyPreviews)) return negative;
  if (!NeedsRawPixels(host, *negative)) return negative;

  auto image = DecodeCiphered(host, stream, shared.fSony, first);
  const dng_rect active = code == kSonyDSCF828 ? dng_rect(0, 5, 2460, 3293) : dng_rect(0, 59, 2324, 3168);
  const dng_rect masked = code == kSonyDSCF828 ? dng_rect(0, 3293, 2460, 3341) : dng_rect(0, 9, 2324, 59);
  negative->SetBlackLevel(ImagePlaneMean(host, *image, masked, 0));
  negative->SetWhiteLevel(16383);
  negative->AdoptStage1Image(std::move(image));
  if (code == kSonyDSCF828) {
    negative->SetQuadMosaic(0x9c9c9c9c);
  } else {
    negative->SetBayerMosaic(1);
  }
  negative->SetActiveArea(active);
  negative->SetMaskedAreas(std::span(&masked, 1));
  return negative;
}

std::unique_ptr<zv_negative> ReadModelCodeTIFFRaw(zv_host& host, dng_stream& stream, zv_info& info) {
  constexpr uint32_t kVersion2187 = 0x32313837;
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.empty()) return nullptr;
  zv_shared& shared = MutableShared(info);
  if (shared.fSony.fMinoltaOffset == 0 || info.fMRW.fRawDataOffset == 0 || info.fMRW.fVersion != kVersion2187) {
    return nullptr;
  }
  shared.fCameraCode = kSonyDSLRA100;
  auto negative = MakeRawNegative(host, info, "", kSonyDSLRA100);
  SetCrop(*negative, 3872, 2592, 4, 4);
  SetBaseOrientation(*negative, info);
  // The white is the shot's, whether a preview, the pixels or neither are read.
  const auto& g = info.fMRW.fWhiteBalance;
  if (std::ranges::all_of(g, [](uint16_t gain) { return gain != 0; })) {
    shared.fAsShotNeutral = dng_vector_3(256.0 / g[0], 512.0 / (g[1] + g[2]), 256.0 / g[3]);
  }
  if (ReadPreviews(host, *negative, stream, info.fIFD[0].get(), kBuiltModelPreviews)) return negative;
  if (!host.NeedsImage()) return negative;
  if (!NeedsRawPixels(host, *negative)) return negative;
  auto image = MakeStage1Image(host, Size(3880, 2600));
  const BlockBytes data(host, stream, info.fMRW.fRawDataOffset, SonyColumnsMostBytes(*image));
  DecodeSonyColumnsA100(host, data.Bytes(), *image);
  negative->SetWhiteLevel(4095);
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(0);
  return negative;
}
