#include "raw/fujifilm/raf_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <bzlib.h>

#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/engine_shared.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/file_info.h"
#include "raw/fujifilm/compressed.h"
#include "raw/fujifilm/exposure.h"
#include "raw/fujifilm/lens_warp.h"
#include "raw/fujifilm/raf_models.h"
#include "raw/fujifilm/swap_stream.h"
#include "raw/kit/block_bytes.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"
#include "render/operations/statistics.h"

namespace {

using namespace camera;

constexpr const char* kMIME = "image/x-fuji-raw";
constexpr uint32_t kFormatPlain = 1;       ///< Plain or bzip2-compressed samples.
constexpr uint32_t kFormatCompressed = 2;  ///< Plain or in Fujifilm's own coding.
constexpr uint32_t kSmallestBzip2 = 16;
constexpr uint32_t kPatternBlackLimit = 8192;
constexpr uint32_t kStoredTurn = 7;  ///< As TIFF numbers orientations: mirrored and turned a quarter.

// The aspect ratios that the camera offers, as fCropMode numbers them.
constexpr uint32_t kCrop3By2 = 1;
constexpr uint32_t kCrop16By9 = 3;
constexpr uint32_t kCrop1By1 = 5;

enum class Coding { kPlain, kBzip2, kFujiCompressed };

struct Plan {
  uint32_t fCode = 0;
  Coding fCoding = Coding::kPlain;
  dng_point fSize;  ///< Of the raw data, height and width.
  bool fDoubleWidth = false;
  bool fSecondSet = false;
};

uint32_t CameraCode(const zv_info& info) {
  const auto* shared = dynamic_cast<const zv_shared*>(info.fShared.get());
  return shared ? shared->fCameraCode : kNoCameraCode;
}

std::optional<Coding> CodingOf(uint32_t code, const zv_raf_values& raf, uint64_t count) {
  const dng_point size = FujiRawSize(code, false);
  const uint64_t plainBytes = uint64_t(size.v) * size.h * 2;
  const uint64_t tagBytes = uint64_t(raf.fRawHeight) * raf.fRawWidth * 2;
  switch (raf.fFormat) {
    case kFormatPlain:
      if (plainBytes == count) return Coding::kPlain;
      if (count < kSmallestBzip2) return std::nullopt;
      return Coding::kBzip2;
    case kFormatCompressed: return tagBytes == count ? Coding::kPlain : Coding::kFujiCompressed;
    default:
      if ((code >= kFujifilmFinePixHS10HS11 && code != kFujifilmIS1) || plainBytes == count) return Coding::kPlain;
      return std::nullopt;
  }
}

/// The sizes that some bodies give besides, which tell their high-resolution files from the others; false for one
/// that fits neither.
bool SecondSizeFits(uint32_t code, const zv_raf_values& raf) {
  const auto is = [&](uint32_t width, uint32_t height) {
    return raf.fSecondRawWidth == width && raf.fSecondRawHeight == height;
  };
  if (CodeSet::Span(kFujifilmFinePixF550EXR, kFujifilmFinePixHS50EXR).Has(code)) {
    return is(4608, 3456) || is(3264, 2448);
  }
  if (CodeSet{kFujifilmFinePixX10, kFujifilmXS1, kFujifilmXF1}.Has(code)) return is(4000, 3000) || is(2816, 2112);
  if (code == kFujifilmIS1) return is(5616, 4216) || is(2816, 2112);
  return true;
}

/// Whether the EXR-type bodies' second size says the file is of their high-resolution mode, in which the two
/// lattices together make the picture.
bool IsHighResolution(uint32_t code, const zv_raf_values& raf) {
  const auto is = [&](uint32_t width, uint32_t height) {
    return raf.fSecondRawWidth == width && raf.fSecondRawHeight == height;
  };
  if (CodeSet::Span(kFujifilmFinePixF550EXR, kFujifilmFinePixHS50EXR).Has(code)) return is(4608, 3456);
  if (CodeSet{kFujifilmFinePixX10, kFujifilmXS1, kFujifilmXF1}.Has(code)) return is(4000, 3000);
  return code == kFujifilmIS1 && is(5616, 4216);
}

/// The sharpness and noise of the high-resolution mode, and of the bodies' plain files.
void SetHighResolutionNoise(zv_negative& negative, const Plan& plan, const zv_raf_values& raf) {
  const uint32_t code = plan.fCode;
  const bool high = IsHighResolution(code, raf);
  const bool f770 = code == kFujifilmFinePixF770EXR || code == kFujifilmFinePixHS50EXR;
  if (high) negative.SetBaselineSharpness(negative.BaselineSharpness() * 2.25);
  if (high && !f770 && !CodeSet{kFujifilmFinePixX10, kFujifilmXS1, kFujifilmXF1}.Has(code)) {
    negative.SetNoiseScaleInfo({.fNoiseScale = 2});
  }
  if (f770 && !high && !plan.fSecondSet) negative.SetNoiseScaleInfo({.fNoiseScale = 0.5});
}

/// Null for a file of another kind or of a body that the reader does not know. A known body's file whose sizes do
/// not fit the body is damaged: cut short, or changed.
std::optional<Plan> Recognize(const zv_info& info) {
  if (info.fMagic != kMagicFujiRAF) return std::nullopt;
  Plan plan{.fCode = CameraCode(info)};
  if (!IsFujiCode(plan.fCode)) return std::nullopt;
  const zv_raf_values& raf = info.fRAF;
  const auto coding = CodingOf(plan.fCode, raf, info.fFujiRawDataCount);
  RequireFormat(coding.has_value(), "The raw data do not fill the camera's frame");
  plan.fCoding = *coding;
  plan.fSize = FujiRawSize(plan.fCode, plan.fCoding == Coding::kFujiCompressed);
  const dng_point tags(int32_t(raf.fRawHeight), int32_t(raf.fRawWidth));
  plan.fDoubleWidth = tags == dng_point(plan.fSize.v / 2, plan.fSize.h * 2);
  RequireFormat(tags == plan.fSize || plan.fDoubleWidth, "The raw data are not of the camera's size");
  RequireFormat(SecondSizeFits(plan.fCode, raf), "The picture is not of a size that the camera makes");
  plan.fSecondSet =
      FujiAlwaysHasSecondSet(plan.fCode) || (FujiMayHaveSecondSet(plan.fCode) && raf.fSecondPixels.IsPresent());
  if (plan.fDoubleWidth && plan.fSecondSet) return std::nullopt;
  return plan;
}

/// Fujifilm's own coding holds one pixel set, and bzip2 only ever wraps 16-bit words.
bool CanDecode(const Plan& plan) {
  if (plan.fCoding == Coding::kFujiCompressed) return !plan.fSecondSet;
  if (plan.fCoding == Coding::kBzip2) return FujiUncompressedStorage(plan.fCode) == FujiStorage::kWords16;
  return true;
}

/// The SuperCCD bodies whose pictures are stored turned a quarter, mirrored.
bool IsStoredTurned(uint32_t code) {
  return CodeSet{kFujifilmFinePixF700,  kFujifilmFinePixF710, kFujifilmFinePixS20Pro,  kFujifilmFinePixS5000,
                 kFujifilmFinePixS7000, kFujifilmFinePixE550, kFujifilmFinePixF810,    kFujifilmFinePixS9000,
                 kFujifilmFinePixS9100, kFujifilmFinePixE900, kFujifilmFinePixS6000fd, kFujifilmFinePixS5200}
      .Has(code);
}

/// The size that the default crop is centred in: the active area's, exchanged for a picture stored turned.
dng_point CropFrame(uint32_t code, const dng_rect& active) {
  return IsStoredTurned(code) ? dng_point(active.W(), active.H()) : active.Size();
}

constexpr int32_t K = -1;  ///< An edge of the raw size that stays.

/// Which part of the raw size a body's picture takes.
enum class AreaFrom {
  kEdges,         ///< Its row's edges.
  kEdgesIfPlain,  ///< Its row's edges, but for Fujifilm's own coding, whose frame is the picture's.
  kFileCrop,      ///< The file's crop.
};

struct AreaRow {
  CodeSet fCodes;
  std::array<int32_t, 4> fEdges;  ///< Top, left, bottom and right; K keeps an edge.
  AreaFrom fFrom = AreaFrom::kEdges;
};

// clang-format off: a row a line.
constexpr std::array kAreas = {
    AreaRow{{kFujifilmFinePixS2Pro}, {24, 32, 2168, 2912}},
    AreaRow{{kFujifilmFinePixF700, kFujifilmFinePixF710, kFujifilmFinePixS20Pro}, {K, 16, K, 1456}},
    AreaRow{{kFujifilmFinePixS5000}, {4, 24, 2156, 1448}},
    AreaRow{{kFujifilmFinePixS3Pro, kFujifilmFinePixS5Pro, kFujifilmISPro}, {2, 32, 1442, 4320}},
    AreaRow{{kFujifilmFinePixS9000, kFujifilmFinePixS9100, kFujifilmFinePixE900, kFujifilmFinePixS6000fd}, {K, 32, K, 2478}},
    AreaRow{{kFujifilmFinePixS5200}, {K, 30, K, 1874}},
    AreaRow{{kFujifilmFinePixS100FS}, {K, 64, K, 4160}},
    AreaRow{{kFujifilmFinePixS200EXR}, {K, 64, K, 5536}},
    AreaRow{{kFujifilmFinePixS5100, kFujifilmFinePixS5500}, {6, K, K, K}},
    AreaRow{{kFujifilmFinePixF550EXR, kFujifilmFinePixF600EXR, kFujifilmFinePixF800EXR, kFujifilmFinePixF900EXR, kFujifilmFinePixHS20EXR, kFujifilmFinePixHS30EXR}, {K, 34, K, 3296}},
    AreaRow{{kFujifilmFinePixF770EXR, kFujifilmFinePixHS50EXR}, {K, K, K, 3264}},
    AreaRow{kLargeXTrans, {K, K, K, 6032}, AreaFrom::kEdgesIfPlain},
    AreaRow{{kFujifilmFinePixX10, kFujifilmXS1, kFujifilmXF1}, {K, 48, K, 2896}},
    AreaRow{{kFujifilmX20, kFujifilmX30, kFujifilmXQ1, kFujifilmXQ2}, {K, K, K, 4032}},
    AreaRow{{kFujifilmXPro1, kFujifilmXA1, kFujifilmXA2, kFujifilmXE1, kFujifilmXM1}, {K, K, K, 4952}},
    AreaRow{{kFujifilmIS1}, {K, 28, K, 2852}},
    AreaRow{{kFujifilmFinePixS1}, {K, 8, K, 4616}},
    AreaRow{kSixteenMegapixel, {K, 4, K, 4940}},
    AreaRow{{kFujifilmGFX50S}, {K, K, K, K}, AreaFrom::kFileCrop},
};
// clang-format on

/// The part of the frame that holds picture, within the raw size.
dng_rect ActiveArea(const Plan& plan, const zv_raf_values& raf) {
  dng_rect area = dng_rect::OfSize(plan.fSize.v, plan.fSize.h);
  const AreaRow* row = FindRow(kAreas, plan.fCode);
  if (!row) return area;
  switch (row->fFrom) {
    case AreaFrom::kFileCrop:
      return dng_rect::OfSize(int32_t(raf.fCropHeight), int32_t(raf.fCropWidth)) +
             dng_point(int32_t(raf.fCropTop), int32_t(raf.fCropLeft));
    case AreaFrom::kEdgesIfPlain:
      if (plan.fCoding == Coding::kFujiCompressed) return area;
      break;
    case AreaFrom::kEdges: break;
  }
  const auto edge = [](int32_t& edge, int32_t value) {
    if (value != K) edge = value;
  };
  edge(area.t, row->fEdges[0]);
  edge(area.l, row->fEdges[1]);
  edge(area.b, row->fEdges[2]);
  edge(area.r, row->fEdges[3]);
  return area;
}

/// The compressed frame's bytes, as far as the file holds them.
BlockBytes CompressedFrame(zv_host& host, dng_stream& stream, const zv_info& info) {
  const uint64_t length = stream.Length();
  const uint64_t offset = info.fFujiRawDataOffset;
  const uint64_t count = info.fFujiRawDataCount;
  RequireFormat(offset != 0 && offset <= length, "Unexpected value for info.fFujiRawDataOffset");
  RequireFormat(count != 0 && count <= length, "Unexpected value for info.fFujiRawDataCount");
  RequireFormat(offset < length, "Unexpected value for actualCount");
  return BlockBytes(host, stream, offset, count);
}

/// Where a body's default crop takes its size from: its row, the second raw size or the file's crop.
enum class CropSize { kGiven, kSecondRaw, kFileCrop };

/// How a body's default crop is placed: centred in the crop frame, at its row's origin, at none, or at the file's
/// crop origin in Fujifilm's own coding and centred otherwise.
enum class CropPlace { kCentred, kOrigin, kNone, kFileOriginIfCompressed };

/// A default scale, across and down, as fractions; none when its width is 0. The staggered sensors' sites are not
/// square: the default scale gives the picture its proportions, and the best quality scale undoes the scale across.
struct Scale {
  dng_urational fH;
  dng_urational fV;
  bool fBest = false;
};

/// `across` sites of the picture's width in `width` columns, and in `height` rows down.
constexpr Scale Staggered(uint32_t across, uint32_t width, uint32_t height, bool best = true) {
  return {{across, width}, {across, height}, best};
}

/// A scale's numerator that is the second raw size's width or height.
constexpr uint32_t kSecondRaw = 0;

struct CropRow {
  CodeSet fCodes;
  uint32_t fCropMode = 0;  ///< The aspect ratio chosen on the camera; 0 for any.
  CropSize fSize = CropSize::kGiven;
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  CropPlace fPlace = CropPlace::kCentred;
  dng_urational fOriginH;
  dng_urational fOriginV;
  Scale fScale;
  Scale fHighResolutionScale;  ///< In place of `fScale` for the high-resolution mode.
};

constexpr CropSize kSecondRawSize = CropSize::kSecondRaw;
constexpr CropPlace kCentred = CropPlace::kCentred;
constexpr CropPlace kOrigin = CropPlace::kOrigin;

// clang-format off: a row a line. The first row that holds the code and the crop mode holds.
constexpr std::array kCrops = {
    CropRow{{kFujifilmFinePixS2Pro}, 0, CropSize::kGiven, 2848, 2128, kOrigin, {18, 1}, {15, 2}, Staggered(3024, 4256, 2128)},
    CropRow{{kFujifilmFinePixF700, kFujifilmFinePixF710, kFujifilmFinePixS20Pro}, 0, CropSize::kGiven, 2128, 1416, kCentred, {}, {}, Staggered(2048, 2832, 1416)},
    CropRow{{kFujifilmFinePixS5000}, 0, CropSize::kGiven, 2120, 1408, kCentred, {}, {}, Staggered(2048, 2816, 1408)},
    CropRow{{kFujifilmFinePixS7000, kFujifilmFinePixE550, kFujifilmFinePixF810}, 0, CropSize::kGiven, 3040, 2024, kCentred, {}, {}, Staggered(2848, 4048, 2024)},
    CropRow{{kFujifilmFinePixS3Pro, kFujifilmFinePixS5Pro, kFujifilmISPro}, 0, CropSize::kGiven, 4256, 1424, kOrigin, {17, 1}, {9, 1}, Staggered(2016, 2820, 1410)},
    CropRow{{kFujifilmFinePixS9000, kFujifilmFinePixS9100, kFujifilmFinePixE900, kFujifilmFinePixS6000fd}, 0, CropSize::kGiven, 3648, 2432, kCentred, {}, {}, Staggered(3488, 4864, 2432, false)},
    CropRow{{kFujifilmFinePixS5200}, 0, CropSize::kGiven, 2736, 1824, kCentred, {}, {}, Staggered(2592, 3648, 1824, false)},
    CropRow{{kFujifilmFinePixS100FS}, 0, CropSize::kGiven, 4048, 1518, kCentred, {}, {}, Staggered(2848, 4048, 2024, false)},
    CropRow{{kFujifilmFinePixS200EXR}, 0, CropSize::kGiven, 5440, 2040, kCentred, {}, {}, Staggered(3840, 5440, 2720, false)},
    CropRow{{kFujifilmFinePixS5100, kFujifilmFinePixS5500}, 0, CropSize::kGiven, 2272, 1704},
    CropRow{{kFujifilmFinePixHS10HS11}, 0, CropSize::kGiven, 3648, 2736, CropPlace::kNone},
    CropRow{CodeSet::Span(kFujifilmFinePixF550EXR, kFujifilmFinePixHS50EXR), 0, CropSize::kGiven, 3248, 2436, kCentred, {}, {}, {{kSecondRaw, 3248}, {kSecondRaw, 2436}}},
    CropRow{{kFujifilmFinePixSL1000}, 0, CropSize::kGiven, 4608, 3456},
    CropRow{{kFujifilmFinePixX100}, 0, CropSize::kGiven, 4288, 2848, kOrigin, {10, 1}, {11, 1}},
    CropRow{kLargeXTrans, 0, CropSize::kGiven, 6000, 4000, CropPlace::kFileOriginIfCompressed},
    CropRow{{kFujifilmFinePixX10, kFujifilmXS1, kFujifilmXF1}, 0, CropSize::kGiven, 2816, 2116, kCentred, {}, {}, {}, {{4000, 2816}, {3000, 2116}}},
    CropRow{{kFujifilmX20, kFujifilmX30, kFujifilmXQ1, kFujifilmXQ2, kFujifilmFinePixS1}, 0, kSecondRawSize},
    CropRow{{kFujifilmXA3, kFujifilmXA5, kFujifilmXT100, kFujifilmXF10}, 0, CropSize::kGiven, 6000, 4000},
    CropRow{{kFujifilmIS1}, 0, CropSize::kGiven, 2808, 2108, kCentred, {}, {}, {{2816, 2808}, {2112, 2108}}, {{4000, 2808}, {3000, 2108}}},
    CropRow{{kFujifilmGFX50S}, 0, CropSize::kFileCrop},
    CropRow{{kFujifilmXPro1}, kCrop16By9, CropSize::kGiven, 4896, 2760},
    CropRow{{kFujifilmXPro1}, kCrop1By1, CropSize::kGiven, 3264, 3264},
    // The 16-megapixel bodies, X-Trans and Bayer.
    CropRow{CodeSet::Span(kFujifilmFinePixS2Pro, kFujifilmGFX50S), 0, CropSize::kGiven, 4896, 3264},
};
// clang-format on

/// The default crop: its size, width first, and where it lies in the active area.
void SetCrop(zv_negative& negative, const Plan& plan, const zv_raf_values& raf, const dng_rect& active) {
  const uint32_t code = plan.fCode;
  const auto row = std::ranges::find_if(kCrops, [&](const CropRow& r) {
    return r.fCodes.Has(code) && (r.fCropMode == 0 || r.fCropMode == raf.fCropMode);
  });
  if (row == kCrops.end()) return;
  switch (row->fSize) {
    case CropSize::kGiven: negative.SetDefaultCropSize(row->fWidth, row->fHeight); break;
    case CropSize::kSecondRaw: negative.SetDefaultCropSize(raf.fSecondRawWidth, raf.fSecondRawHeight); break;
    case CropSize::kFileCrop: negative.SetDefaultCropSize(raf.fCropWidth, raf.fCropHeight); break;
  }
  const bool compressed = plan.fCoding == Coding::kFujiCompressed;
  switch (row->fPlace) {
    case CropPlace::kCentred: CenterDefaultCrop(negative, CropFrame(code, active)); break;
    case CropPlace::kOrigin: negative.SetDefaultCropOrigin(row->fOriginH, row->fOriginV); break;
    case CropPlace::kNone: break;
    case CropPlace::kFileOriginIfCompressed:
      if (compressed) {
        negative.SetDefaultCropOrigin(raf.fCropLeft, raf.fCropTop);
      } else {
        CenterDefaultCrop(negative, CropFrame(code, active));
      }
      break;
  }
  const bool high = row->fHighResolutionScale.fH.d != 0 && IsHighResolution(code, raf);
  const Scale& scale = high ? row->fHighResolutionScale : row->fScale;
  if (scale.fH.d == 0) return;
  const auto numerator = [](uint32_t n, uint32_t second) { return n == kSecondRaw ? second : n; };
  negative.SetDefaultScale({numerator(scale.fH.n, raf.fSecondRawWidth), scale.fH.d},
                           {numerator(scale.fV.n, raf.fSecondRawHeight), scale.fV.d});
  if (scale.fBest) negative.SetBestQualityScale({scale.fH.d, scale.fH.n});
}

/// The part of the default crop that the aspect ratio chosen on the camera keeps, as a user crop that can be undone.
/// A ratio that the body does not offer, or a part that does not fit, leaves the whole crop.
void SetUserCrop(zv_negative& negative, uint32_t code, const zv_raf_values& raf) {
  const auto width = uint32_t(std::lround(negative.DefaultCropSizeH().As_real64()));
  const auto height = uint32_t(std::lround(negative.DefaultCropSizeV().As_real64()));
  struct Part {
    uint32_t fWidth;
    uint32_t fHeight;
  };
  const uint32_t mode = raf.fCropMode;
  Part part{0, 0};
  if ((kLargeXTrans | CodeSet{kFujifilmXA3, kFujifilmXA5, kFujifilmXT100, kFujifilmXF10}).Has(code)) {
    if (mode == kCrop16By9) part = {6000, 3376};
    if (mode == kCrop1By1) part = {4000, 4000};
  } else if (CodeSet{kFujifilmX20, kFujifilmX30, kFujifilmXQ1, kFujifilmXQ2}.Has(code)) {
    if (mode == kCrop3By2) part = {width, 2664};
    if (mode == kCrop16By9) part = {width, 2248};
    if (mode == kCrop1By1) part = {2992, 2992};
  } else if ((kSixteenMegapixel |
              CodeSet{kFujifilmXA1, kFujifilmXA2, kFujifilmXE1, kFujifilmXM1, kFujifilmXA10, kFujifilmXA20})
                 .Has(code)) {
    if (mode == kCrop16By9) part = {4896, 2760};
    if (mode == kCrop1By1) part = {3264, 3264};
  } else if (code == kFujifilmFinePixS1) {
    if (mode == kCrop3By2) part = {width, 3072};
    if (mode == kCrop16By9) part = {width, 2592};
    if (mode == kCrop1By1) part = {height, height};
  } else if (code == kFujifilmGFX50S) {
    constexpr std::array<Part, 8> kParts = {
        {{0, 0}, {0, 5504}, {0, 0}, {0, 4640}, {7744, 0}, {0, 0}, {0, 3048}, {7232, 0}}};
    if (mode < kParts.size()) part = kParts[mode];
    if (mode == kCrop1By1) part = {height, height};
    if (part.fWidth == 0 && part.fHeight != 0) part.fWidth = width;
    if (part.fHeight == 0 && part.fWidth != 0) part.fHeight = height;
  }
  if (part.fWidth == 0 || part.fWidth > width || part.fHeight == 0 || part.fHeight > height) return;
  if (part.fWidth == width && part.fHeight == height) return;
  negative.SetCenteredUserCrop(part.fWidth, part.fHeight, width, height);
}

/// The bodies whose files carry the samples of their lens's corrections.
bool HasLensCorrections(uint32_t code, const dng_exif& exif) {
  if (code == kFujifilmFinePixX100) {
    // Its lens has two focal lengths, of which only these are corrected.
    const long focal = std::lround(exif.fFocalLength.As_real64());
    return focal == 19 || focal == 33;
  }
  return CodeSet{kFujifilmFinePixF600EXR, kFujifilmFinePixF770EXR, kFujifilmFinePixHS20EXR, kFujifilmFinePixHS30EXR,
                 kFujifilmFinePixHS50EXR, kFujifilmFinePixSL1000,  kFujifilmFinePixS1,      kFujifilmGFX50S}
             .Has(code) ||
         CodeSet::Span(kFujifilmXE2, kFujifilmXF10).Has(code);
}

/// 12-bit samples, two to three bytes, from `offset` on into one plane.
void UnpackPlane(zv_host& host, dng_stream& stream, uint64_t offset, dng_image& image, uint32_t plane) {
  const uint64_t bytes = uint64_t(image.Width()) * image.Height() * 3 / 2;
  RequireRoom(stream, offset, bytes);
  const BlockBytes samples(host, stream, offset, bytes);
  UnpackPacked12(host, samples.Bytes(), image, plane, 0);
}

/// 12-bit samples, eight to three 32-bit words, from `offset` on into plane 0.
void UnpackWords(zv_host& host, dng_stream& stream, uint64_t offset, dng_image& image, bool bigEndian) {
  const uint64_t bytes = Packed12WordsBytes(image.Size());
  RequireRoom(stream, offset, bytes);
  const BlockBytes samples(host, stream, offset, bytes);
  UnpackPacked12Words(host, samples.Bytes(), bigEndian, image);
}

/// The bzip2 blocks of the samples, decompressed: the first pixel set, then the second where there is one. Each
/// block must give exactly one plane.
std::vector<uint8_t> Decompress(dng_stream& stream, const zv_info& info, const Plan& plan) {
  const uint64_t planeBytes = uint64_t(plan.fSize.v) * uint64_t(plan.fSize.h) * 2;
  std::vector<uint8_t> bytes(planeBytes * (plan.fSecondSet ? 2 : 1));
  const auto block = [&](uint64_t offset, uint64_t count, uint8_t* target) {
    // The block begins after a word of its own.
    RequireFormat(count >= kSmallestBzip2 && count - 4 <= UINT32_MAX, "Bad Fujifilm bzip2 data");
    RequireRoom(stream, offset + 4, count - 4);
    std::vector<char> packed(count - 4);
    stream.SubStream(offset + 4, packed.size()).Get(packed.data(), packed.size());
    auto size = unsigned(planeBytes);
    const int result = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(target), &size, packed.data(),
                                                  unsigned(packed.size()), 0, 0);
    RequireFormat(result == BZ_OK && size == planeBytes, "Bad Fujifilm bzip2 data");
  };
  block(info.fFujiRawDataOffset, info.fFujiRawDataCount, bytes.data());
  if (plan.fSecondSet) {
    const auto& second = info.fRAF.fSecondPixels;
    block(second.fOffset, second.fCount, bytes.data() + planeBytes);
  }
  return bytes;
}

/// One row of plane 0 of `source` into a row of `target`'s `plane`.
void CopyRow(const dng_image& source, int32_t from, dng_image& target, int32_t to, uint32_t plane,
             std::vector<uint16_t>& row) {
  const auto width = int32_t(target.Bounds().W());
  dng_pixel_buffer buffer(dng_rect(from, 0, from + 1, width), 0, 1, PixelType::kUint16,
                          PlanarConfiguration::kInterleaved, row.data());
  source.Get(buffer);
  buffer.fArea = dng_rect(to, 0, to + 1, width);
  buffer.fPlane = plane;
  target.Put(buffer);
}

/// Both pixel sets, read as one plane of twice the rows, into two planes: the second set's rows follow the first's
/// (`separate`) or alternate with them.
std::unique_ptr<dng_image> SplitSets(zv_host& host, const dng_image& both, dng_point size, bool separate) {
  auto image = MakeStage1Image(host, size, 2);
  std::vector<uint16_t> row(size_t(size.h));
  for (int32_t y = 0; y < size.v; ++y) {
    for (uint32_t plane = 0; plane < 2; ++plane) {
      const int32_t from = separate ? int32_t(plane) * size.v + y : 2 * y + int32_t(plane);
      CopyRow(both, from, *image, y, plane, row);
    }
  }
  return image;
}

/// A double-width frame holds two rows side by side, sample by sample: row y's samples 2x and 2x + 1 are the
/// picture's (2y, x) and (2y + 1, x).
std::unique_ptr<dng_image> Unfold(zv_host& host, const dng_image& wide, dng_point size) {
  auto image = MakeStage1Image(host, size, 1);
  const auto width = int32_t(wide.Bounds().W());
  std::vector<uint16_t> pair(static_cast<size_t>(width));
  std::vector<uint16_t> row(size_t(size.h));
  for (int32_t y = 0; y < int32_t(wide.Bounds().H()); ++y) {
    dng_pixel_buffer source(dng_rect(y, 0, y + 1, width), 0, 1, PixelType::kUint16, PlanarConfiguration::kInterleaved,
                            pair.data());
    wide.Get(source);
    for (int32_t i = 0; i < 2; ++i) {
      for (size_t x = 0; x < row.size(); ++x) row[x] = pair[2 * x + size_t(i)];
      dng_pixel_buffer target(dng_rect(2 * y + i, 0, 2 * y + i + 1, size.h), 0, 1, PixelType::kUint16,
                              PlanarConfiguration::kInterleaved, row.data());
      image->Put(target);
    }
  }
  return image;
}

/// The samples of one plane of `size` from `offset` on, stored as 16-bit words or as 12 bits in little-endian words.
std::unique_ptr<dng_image> ReadPlane(zv_host& host, dng_stream& stream, uint64_t offset, dng_point size,
                                     FujiStorage storage) {
  auto image = MakeStage1Image(host, size, 1);
  if (storage == FujiStorage::kPacked12InWords) {
    UnpackWords(host, stream, offset, *image, false);
  } else {
    const zv_ifd frame = OneStripFrame(size, 16, offset);
    RequireRoom(stream, offset, frame.fTileByteCount[0]);
    ReadImageWithin(host, stream, frame, *image);
  }
  return image;
}

/// 14-bit samples packed into 32-bit words whose bytes are stored in reverse order. The stream that swaps them back
/// reads whole words, so it is given the words that hold the strip.
std::unique_ptr<dng_image> ReadSwapped14(zv_host& host, dng_stream& stream, uint64_t offset, dng_point size) {
  auto image = MakeStage1Image(host, size, 1);
  const zv_ifd frame = OneStripFrame(size, 14, offset);
  RequireRoom(stream, offset, frame.fTileByteCount[0]);
  dng_sub_stream words = SwappedWordsWindow(stream, offset, frame.fTileByteCount[0]);
  swap_buffer_stream swapped(words);
  swapped.SetBigEndian(stream.BigEndian());
  ReadImageWithin(host, swapped, frame, *image);
  return image;
}

/// The bodies whose second pixel set follows the first as a plane of its own; the others alternate the two row by
/// row.
bool SecondSetSeparate(uint32_t code) {
  return (CodeSet{kFujifilmFinePixS3Pro, kFujifilmFinePixS5Pro, kFujifilmISPro, kFujifilmFinePixSL1000,
                  kFujifilmFinePixX10, kFujifilmXS1, kFujifilmXF1, kFujifilmIS1} |
          CodeSet::Span(kFujifilmFinePixF550EXR, kFujifilmFinePixHS50EXR))
      .Has(code);
}

std::unique_ptr<dng_image> Decode(zv_host& host, dng_stream& stream, const zv_info& info, const Plan& plan) {
  const uint64_t offset = info.fFujiRawDataOffset;
  const FujiStorage storage = FujiUncompressedStorage(plan.fCode);
  if (plan.fCoding == Coding::kBzip2) {
    const std::vector<uint8_t> bytes = Decompress(stream, info, plan);
    dng_stream samples(bytes.data(), bytes.size());
    samples.SetBigEndian(stream.BigEndian());
    const dng_point frame = plan.fDoubleWidth ? dng_point(plan.fSize.v / 2, plan.fSize.h * 2)
                                              : dng_point(plan.fSize.v * (plan.fSecondSet ? 2 : 1), plan.fSize.h);
    auto image = ReadPlane(host, samples, 0, frame, storage);
    if (plan.fSecondSet) return SplitSets(host, *image, plan.fSize, true);
    return plan.fDoubleWidth ? Unfold(host, *image, plan.fSize) : std::move(image);
  }
  if (plan.fSecondSet && storage == FujiStorage::kPacked12) {
    auto image = MakeStage1Image(host, plan.fSize, 2);
    // The main data hold the second lattice.
    UnpackPlane(host, stream, offset, *image, 1);
    UnpackPlane(host, stream, info.fRAF.fSecondPixels.fOffset, *image, 0);
    return image;
  }
  if (plan.fSecondSet) {
    const auto both = ReadPlane(host, stream, offset, dng_point(plan.fSize.v * 2, plan.fSize.h), storage);
    return SplitSets(host, *both, plan.fSize, SecondSetSeparate(plan.fCode));
  }
  if (plan.fCoding == Coding::kFujiCompressed) {
    auto image = MakeStage1Image(host, plan.fSize, 1);
    RequireFormat(FujiTMCDecoder::Decode(host, CompressedFrame(host, stream, info).Bytes(), *image),
                  "The compressed data are not of the camera's size");
    return image;
  }
  const dng_point frame = plan.fDoubleWidth ? dng_point(plan.fSize.v / 2, plan.fSize.h * 2) : plan.fSize;
  std::unique_ptr<dng_image> image;
  switch (storage) {
    case FujiStorage::kWords16:
    case FujiStorage::kPacked12InWords: image = ReadPlane(host, stream, offset, frame, storage); break;
    case FujiStorage::kSwapped14: image = ReadSwapped14(host, stream, offset, frame); break;
    case FujiStorage::kPacked12:
      image = MakeStage1Image(host, frame, 1);
      UnpackPlane(host, stream, offset, *image, 0);
      break;
    case FujiStorage::kPacked12Words:
      image = MakeStage1Image(host, frame, 1);
      UnpackWords(host, stream, offset, *image, stream.BigEndian());
      break;
  }
  return plan.fDoubleWidth ? Unfold(host, *image, plan.fSize) : std::move(image);
}

void SetLevels(zv_host& host, zv_negative& negative, const dng_image& image, const Plan& plan,
               const zv_raf_values& raf) {
  const FujiLevels levels = FujiLevelsOf(plan.fCode);
  negative.SetWhiteLevel(levels.fWhite);
  if (levels.fPatternBlacks && raf.fHasBlackPattern) {
    std::array<double, 36> blacks{};
    for (size_t i = 0; i < blacks.size(); ++i) blacks[i] = std::min(raf.fBlackPattern[i], kPatternBlackLimit);
    negative.SetBlackLevel6x6(blacks);
  } else if (levels.fQuadBlacks) {
    const auto& b = raf.fBlackLevels;
    negative.SetQuadBlacks(b[0], b[1], b[2], b[3]);
  } else if (levels.fHeaderBlack) {
    // The SuperCCD bodies' two sets carry no black.
    if (plan.fSecondSet && FujiSensorLayout(plan.fCode) == FujiLayout::kSuperCCD) return;
    if (raf.fHeaderBlack != 0 || plan.fSecondSet) {
      negative.SetBlackLevel(raf.fHeaderBlack);
    } else {
      // Without a black the white is measured, but never below 95 % of the sensor's.
      const auto floor = uint32_t(std::lround(0.95 * levels.fWhite));
      if (CodeSet{kFujifilmFinePixE900, kFujifilmFinePixS6000fd, kFujifilmFinePixS100FS}.Has(plan.fCode)) {
        negative.SetWhiteLevel(EstimateWhiteLevel(host, image, image.Bounds(),
                                                  {.fMinimum = floor,
                                                   .fMaximum = levels.fWhite,
                                                   .fFraction = 0.005,
                                                   .fMaximumDrop = uint32_t(std::lround(0.05 * levels.fWhite))}));
        return;
      }
      const uint32_t brightest = FindMaxValue(host, image, image.Bounds(), 0, 1);
      negative.SetWhiteLevel(std::max(floor, std::min(levels.fWhite, brightest)));
    }
  } else {
    negative.SetBlackLevel(levels.fBlack);
  }
}

void SetMosaic(zv_negative& negative, const Plan& plan) {
  const uint32_t phase = FujiMosaicPhase(plan.fCode, plan.fCoding == Coding::kFujiCompressed);
  if (FujiSensorLayout(plan.fCode) == FujiLayout::kSuperCCD) {
    negative.SetFujiMosaic(0);
  } else if (FujiSensorLayout(plan.fCode) == FujiLayout::kXTrans) {
    negative.SetFujiMosaic6x6(phase);
  } else {
    negative.SetBayerMosaic(phase);
  }
}

/// What the SuperCCD bodies' pictures need of baseline exposure and shadow scale: their second set extends the
/// highlights, as the dynamic range setting does at high speeds.
void SetSuperCCDExposure(zv_negative& negative, const Plan& plan, uint32_t iso, uint32_t dynamicRange) {
  const uint32_t code = plan.fCode;
  const auto set = [&](double stops, double shadow) {
    negative.SetBaselineExposure(stops);
    negative.SetShadowScale(dng_urational::FromReal64(shadow));
  };
  const bool s3Pro = CodeSet{kFujifilmFinePixS3Pro, kFujifilmFinePixS5Pro, kFujifilmISPro}.Has(code);
  if (s3Pro && plan.fSecondSet) set(3.5, 1.0 / 12);
  if (code != kFujifilmFinePixS3Pro && s3Pro && !plan.fSecondSet && iso >= 1250 && dynamicRange > 100) {
    set(1.75, 0.25);
  }
  if (code == kFujifilmFinePixS200EXR && dynamicRange == 200) set(negative.BaselineExposure() + 1, 0.5);
  if (code == kFujifilmFinePixS200EXR && dynamicRange == 400) set(negative.BaselineExposure() + 2, 0.25);
}

enum PreviewSource : uint32_t { kEmbedded = 1, kCompanion = 2 };

/// The embedded JPEG or the camera's JPEG beside the file, where the host takes one in place of the raw data.
bool ReadPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_raf_values& raf) {
  if (!host.fReadPreviews) return false;
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kAsGiven);
  zv_ifd embedded;
  const zv_preview_options options = {.fScanForHeader = true};
  if (raf.fPreview.IsPresent()) {
    embedded.fJPEGInterchangeFormat = raf.fPreview.fOffset;
    embedded.fJPEGInterchangeFormatLength = uint32_t(std::min<uint64_t>(raf.fPreview.fCount, UINT32_MAX));
    choice.Add(kEmbedded, ReadPreviewFromIFD(host, negative, stream, embedded, options));
  }
  std::unique_ptr<dng_stream> companion;
  choice.Add(kCompanion, ReadCompanionJPEG(host, companion));
  switch (choice.Best().value_or(0)) {
    case kEmbedded: return ReadEmbeddedPreview(host, negative, stream, embedded, options);
    case kCompanion: return ReadPreviewFromStream(host, negative, *companion);
    default: return false;
  }
}

/// The daylight levels of red and blue that each body's colour data expect, where known.
struct ReferenceLevels {
  CodeSet fCodes;
  double fBlue;
  double fRed;
};

constexpr std::array kReferenceLevels = {
    ReferenceLevels{{kFujifilmFinePixF700, kFujifilmFinePixF710, kFujifilmFinePixS20Pro}, 1.5, 1.7875},
    ReferenceLevels{{kFujifilmFinePixS5000}, 1.65, 2.05},
    ReferenceLevels{{kFujifilmFinePixS5100, kFujifilmFinePixS5500}, 1.525, 1.5},
    ReferenceLevels{{kFujifilmFinePixS7000}, 1.5875, 1.8625},
    ReferenceLevels{{kFujifilmFinePixE550, kFujifilmFinePixF810}, 1.3625, 1.5875},
    ReferenceLevels{{kFujifilmFinePixS9000}, 1.303125, 1.68125},
    ReferenceLevels{{kFujifilmFinePixS5200}, 1.296875, 1.58125},
    ReferenceLevels{{kFujifilmFinePixS9100}, 1.3125, 1.5875},
    ReferenceLevels{{kFujifilmFinePixE900}, 1.271875, 1.45},
    ReferenceLevels{{kFujifilmFinePixS100FS}, 1.4791666666666667, 1.4136904761904763},
    ReferenceLevels{{kFujifilmFinePixS200EXR}, 1.8392857142857142, 1.568452380952381},
    ReferenceLevels{{kFujifilmFinePixF770EXR, kFujifilmFinePixHS50EXR}, 1.5773809523809523, 1.681547619047619},
    ReferenceLevels{{kFujifilmFinePixSL1000}, 1.81640625, 1.52734375},
    ReferenceLevels{{kFujifilmXE2}, 1.2913907284768211, 2.2086092715231787},
    ReferenceLevels{{kFujifilmXE2S}, 1.4403973509933774, 2.033112582781457},
    ReferenceLevels{{kFujifilmXE3}, 1.6523178807947019, 2.228476821192053},
    ReferenceLevels{{kFujifilmFinePixX10, kFujifilmXS1, kFujifilmXF1}, 1.64797507788162, 1.956386292834891},
    ReferenceLevels{{kFujifilmX20}, 1.6423841059602649, 2.096026490066225},
    ReferenceLevels{{kFujifilmX30}, 1.8940397350993377, 1.8940397350993377},
    ReferenceLevels{{kFujifilmXT1}, 1.314569536423841, 2.2218543046357615},
    ReferenceLevels{{kFujifilmXPro1, kFujifilmXE1, kFujifilmXM1}, 1.5, 2.1456953642384105},
    ReferenceLevels{{kFujifilmXH1, kFujifilmXT2, kFujifilmXT20}, 1.685430463576159, 2.1821192052980134},
    ReferenceLevels{{kFujifilmXA1}, 1.5430463576158941, 1.966887417218543},
    ReferenceLevels{{kFujifilmXA2}, 1.5496688741721854, 2.2350993377483444},
    ReferenceLevels{{kFujifilmXA3}, 1.5859375, 2.0390625},
    ReferenceLevels{{kFujifilmXA5, kFujifilmXT100, kFujifilmXF10}, 1.5, 2.13671875},
    ReferenceLevels{{kFujifilmXA10, kFujifilmXA20}, 1.9609375, 1.76953125},
    ReferenceLevels{{kFujifilmXT1IR, kFujifilmX100S, kFujifilmX70}, 1.304635761589404, 2.19205298013245},
    ReferenceLevels{{kFujifilmXT10}, 1.3774834437086092, 2.1456953642384105},
    ReferenceLevels{{kFujifilmXPro2}, 1.6390728476821192, 2.23841059602649},
    ReferenceLevels{{kFujifilmXQ1}, 1.7682119205298013, 2.0596026490066226},
    ReferenceLevels{{kFujifilmXQ2}, 1.8377483443708609, 2.052980132450331},
    ReferenceLevels{{kFujifilmX100T}, 1.423841059602649, 2.1953642384105962},
    ReferenceLevels{{kFujifilmX100F}, 1.6589403973509933, 2.2847682119205297},
    ReferenceLevels{{kFujifilmGFX50S}, 1.4569536423841059, 1.8774834437086092},
};

/// A diagonal calibration that brings the body's daylight to the levels its colour data expect, where the two are
/// close enough for the difference to be the body's own.
void SetCalibration(zv_negative& negative, uint32_t code, const zv_raf_values& raf) {
  const auto [red, blue] = raf.fDaylight;
  if (red < 0 || blue < 0) return;
  const auto* row =
      std::ranges::find_if(kReferenceLevels, [&](const ReferenceLevels& r) { return r.fCodes.Has(code); });
  if (row == kReferenceLevels.end()) return;
  const double y = red / row->fRed;
  const double x = blue / row->fBlue;
  const bool wide = code == kFujifilmFinePixF710 || code == kFujifilmFinePixS20Pro;
  const auto plausible = [&](double v) { return wide ? v > 0.25 && v < 4 : v >= 0.8 && v <= 1.25; };
  if (!plausible(x) || !plausible(y)) return;
  dng_matrix calibration(3, 3);
  calibration[0][0] = 1 / y;
  calibration[1][1] = 1;
  calibration[2][2] = 1 / x;
  negative.SetCameraCalibration(calibration);
}

}  // namespace

std::unique_ptr<zv_negative> ReadFuji(zv_host& host, dng_stream& stream, zv_info& info) {
  const auto plan = Recognize(info);
  if (!plan || !CanDecode(*plan)) return nullptr;
  CheckedRawSize(uint64_t(plan->fSize.v), uint64_t(plan->fSize.h));
  auto negative = MakeRawNegative(host, info, kMIME, plan->fCode);
  const zv_raf_values& raf = info.fRAF;
  dng_rect active = ActiveArea(*plan, raf);
  if (active.IsEmpty() || !dng_rect::OfSize(plan->fSize.v, plan->fSize.h).Contains(active))
    ThrowBadFormat("Bad RAF crop");
  SetCrop(*negative, *plan, raf, active);
  RequireCropWithin(*negative, CropFrame(plan->fCode, active));
  SetUserCrop(*negative, plan->fCode, raf);
  SetHighResolutionNoise(*negative, *plan, raf);
  const auto& shared = static_cast<const zv_shared&>(*info.fShared);
  SetSuperCCDExposure(*negative, *plan, negative->ExifRecord().fISOSpeedRatings[0], shared.fFujifilm.fDynamicRange);
  SetFujiExposure(*negative, plan->fCode, raf, negative->ExifRecord().fISOSpeedRatings[0],
                  shared.fFujifilm.fDynamicRange);
  SetBaseOrientation(*negative, info);
  if (HasLensCorrections(plan->fCode, negative->ExifRecord())) {
    BuildFujiVignetteOpcode(info, plan->fCode, active, *negative);
    zv_fuji_warp_maker(info, plan->fCode).MakeWarpOpcode(*negative, shared, info, active);
  }
  if (ReadPreview(host, *negative, stream, raf)) return negative;
  if (!host.NeedsImage()) return negative;

  SetCalibration(*negative, plan->fCode, raf);
  if (host.ReadRawCache(*negative)) return negative;
  auto image = Decode(host, stream, info, *plan);
  SetLevels(host, *negative, *image, *plan, raf);
  if (IsStoredTurned(plan->fCode)) {
    // The picture is turned upright once it is cut to its active area, which it then fills.
    image->Trim(active);
    image->Rotate(dng_orientation::FromTIFF(kStoredTurn));
    negative->SetSensorOrientation(dng_orientation::FromTIFF(kStoredTurn));
    active = image->Bounds();
  }
  negative->AdoptStage1Image(std::move(image));
  SetMosaic(*negative, *plan);
  if (plan->fSecondSet && CodeSet{kFujifilmFinePixS3Pro, kFujifilmFinePixS5Pro, kFujifilmISPro}.Has(plan->fCode)) {
    // The last column of the two sets is not matched.
    active.r -= 1;
  }
  if (plan->fCode == kFujifilmFinePixX100) {
    // The columns at both sides hold no picture.
    active = active & dng_rect(0, 68, 2870, 4378);
  }
  negative->SetActiveArea(active);
  return negative;
}
