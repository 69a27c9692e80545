#include "raw/canon/cr2_reader.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "foundation/threads/fork_join.h"
#include "negative/codecs/lossless_jpeg.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/canon/cr2_models.h"
#include "raw/canon/exposure.h"
#include "raw/canon/lens_warp.h"
#include "raw/canon/stripe_repacker.h"
#include "raw/canon/white_shift.h"
#include "raw/canon/ycc_to_rgb.h"
#include "raw/file_info.h"
#include "raw/kit/code_set.h"
#include "raw/previews.h"
#include "raw/vendor_reader.h"
#include "render/operations/statistics.h"

namespace {

constexpr const char* kMIME = "image/x-canon-cr2";
constexpr uint32_t kRawDirectory = 2;  ///< Of the chained ones: the file's fourth.
constexpr uint32_t kSmallRawBits = 15;
constexpr uint32_t kSmallRawComponents = 3;
constexpr uint32_t kISO50 = 50;

// Models whose files of equal size differ by their daylight balance.
constexpr uint32_t kDaylightVariantOf22 = 22;
constexpr uint32_t kDaylightVariantOf27 = 27;
constexpr double kDaylightLimit22 = 1.466275659824047;
constexpr double kDaylightLimit27 = 1.46484375;

enum class RawKind { kFull, kSmall, kMedium };

/// What recognition found: the raw directory, changed to describe the decoded image.
struct CR2File {
  uint32_t fCode;
  const CR2Geometry* fGeometry;
  RawKind fKind;
  zv_ifd fRaw;
  dng_point fSize;  ///< Of the decoded image.
  /// The second frame of a dual-pixel sensor, described as the first; null for none.
  std::optional<zv_ifd> fSecondFrame;
};

bool HasBits(const zv_ifd& ifd, uint32_t bits) {
  return ifd.fBitsPerSample[0] == bits && ifd.fBitsPerSample[1] == bits;
}

/// Turns the JPEG frame of a mosaic into the directory of a one-plane image of the sensor's width.
bool DescribeMosaic(CR2File& file) {
  const CR2Geometry& g = *file.fGeometry;
  zv_ifd& raw = file.fRaw;
  const uint32_t c = g.fComponents;
  const bool wideFrame = (file.fCode >= camera::kCanonEOS5DMarkIV && file.fCode <= camera::kCanonEOS5DSR) &&
                         uint64_t{c} * raw.fImageWidth == g.fWidth;
  if (wideFrame) {
    // Each row of the frame holds several rows of the sensor.
    if (raw.fSamplesPerPixel != c * c || uint64_t{c} * raw.fImageLength != g.fHeight || !HasBits(raw, g.fBits)) {
      return false;
    }
    raw.fImageLength = c * raw.fImageLength;
    raw.fTileLength *= c;
  } else {
    if (uint64_t{c} * raw.fImageWidth != g.fWidth || raw.fImageLength != g.fHeight || raw.fSamplesPerPixel != c ||
        !HasBits(raw, g.fBits)) {
      return false;
    }
  }
  raw.fTileWidth *= c;
  raw.fImageWidth = g.fWidth;
  raw.fSamplesPerPixel = 1;
  raw.fPhotometricInterpretation = kPhotometricCFA;
  return true;
}

constexpr uint32_t kDualPixelDirectory = 3;

/// The second frame of a dual-pixel sensor follows the raw directory, with the same size.
void FindSecondFrame(dng_stream& stream, const zv_info& info, CR2File& file) {
  if (file.fCode != camera::kCanonEOS5DMarkIV || file.fKind != RawKind::kFull) return;
  if (info.fChainedIFD.size() <= kDualPixelDirectory) return;
  const dng_ifd& raw = *info.fChainedIFD[kRawDirectory];
  const auto* second = dynamic_cast<const zv_ifd*>(info.fChainedIFD[kDualPixelDirectory].get());
  if (!second || second->fImageWidth != raw.fImageWidth || second->fImageLength != raw.fImageLength) return;
  zv_ifd frame = *second;
  if (!frame.ParseJPEGHeader(stream)) return;
  frame.PostParse();
  // Read as the first frame is.
  const zv_ifd& first = file.fRaw;
  frame.fImageWidth = first.fImageWidth;
  frame.fImageLength = first.fImageLength;
  frame.fSamplesPerPixel = first.fSamplesPerPixel;
  frame.fTileWidth = first.fTileWidth;
  frame.fTileLength = first.fTileLength;
  frame.fBitsPerSample = first.fBitsPerSample;
  frame.fPhotometricInterpretation = first.fPhotometricInterpretation;
  file.fSecondFrame = frame;
}

/// The second frame is kept only for a DNG that keeps the raw data as they are.
bool KeepsSecondFrame(const zv_host& host, const zv_negative& negative) {
  const bool reduced = host.ForPreview() && host.PreferredSize() != 0;
  return host.SaveDNGVersion() != 0 && !host.SaveLinearDNG(negative) && !reduced;
}

std::optional<CR2File> Recognise(dng_stream& stream, const zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared) return std::nullopt;
  const uint32_t code = info.Shared().fCameraCode;
  const CR2Geometry* geometry = FindCR2Geometry(code);
  if (!geometry) return std::nullopt;
  if (info.fChainedIFD.size() <= kRawDirectory) {
    // A TIFF that a converter made of a CR2 keeps the camera's maker note; a CR2 whose directories are lost is
    // damaged.
    RequireFormat(!info.HasCR2Signature(), "The file has lost the directory of its raw data");
    return std::nullopt;
  }

  CR2File file{.fCode = code, .fGeometry = geometry, .fKind = RawKind::kFull, .fRaw = {}, .fSize = {}};
  const auto* raw = dynamic_cast<const zv_ifd*>(info.fChainedIFD[kRawDirectory].get());
  if (!raw) return std::nullopt;
  file.fRaw = *raw;
  // A file that was cut short is damaged, not of an unknown kind.
  const uint64_t end = uint64_t{raw->fTileOffset[0]} + raw->fTileByteCount[0];
  RequireFormat(raw->fTileByteCount[0] == 0 || end <= stream.Length(), "The file ends before its raw data");
  // A known camera's file whose raw directory holds no frame has lost its raw data; it is no file of another kind.
  RequireFormat(file.fRaw.ParseJPEGHeader(stream), "The file holds no raw data");
  file.fRaw.PostParse();

  zv_ifd& ifd = file.fRaw;
  if (const auto read = ReinterpretedCR2Frame(code, {ifd.fImageWidth, ifd.fImageLength})) {
    if (ifd.fTileWidth == ifd.fImageWidth && ifd.fTileLength == ifd.fImageLength) {
      ifd.fTileWidth = read->fWidth;
      ifd.fTileLength = read->fHeight;
    }
    ifd.fImageWidth = read->fWidth;
    ifd.fImageLength = read->fHeight;
  }

  const bool isMedium = geometry->fMedium.fWidth != 0 && ifd.fImageWidth == geometry->fMedium.fWidth;
  const CanonSize small = isMedium ? geometry->fMedium : geometry->fSmall;
  const bool isSmall = small.fWidth != 0 && CanonSize{ifd.fImageWidth, ifd.fImageLength} == small &&
                       ifd.fSamplesPerPixel == kSmallRawComponents &&
                       std::all_of(ifd.fBitsPerSample.begin(), ifd.fBitsPerSample.begin() + kSmallRawComponents,
                                   [](uint32_t bits) { return bits == kSmallRawBits; });
  if (isSmall) {
    file.fKind = isMedium ? RawKind::kMedium : RawKind::kSmall;
  } else if (!DescribeMosaic(file)) {
    return std::nullopt;
  }
  file.fSize = CheckedRawSize(ifd, stream);

  FindSecondFrame(stream, info, file);

  const double red = info.Shared().fCanon.fDaylightRed;
  if (code == kDaylightVariantOf22 && red > 0 && red < kDaylightLimit22) file.fCode = camera::kCanonEOS20Da;
  if (code == kDaylightVariantOf27 && red > 0 && red < kDaylightLimit27) file.fCode = camera::kCanonEOS60Da;
  return file;
}

/// What the set-up leaves for the decoding.
struct CR2Plan {
  dng_rect fActiveArea;
  dng_rect fFull;  ///< What of the decoded image to keep.
  CanonSliceLayout fSlices;
  const CR2SmallRaw* fSmall = nullptr;
  CanonYCCMode fMode = CanonYCCMode::kPlain;
  bool fChromaRowBlend = false;
  double fNoiseScale = 1;
};

struct Shot {
  uint32_t fISO;     ///< As EXIF gives it.
  uint32_t fLookUp;  ///< Halved under highlight tone priority.
  bool fHTP;
};

constexpr const char* kBorderOutside = "The sensor's border does not fit its active area";

/// The sensor crop of models whose border must also lie past the active area's corner.
bool SetStrictSensorCrop(zv_negative& negative, const zv_shared& shared, const dng_rect& active) {
  const zv_canon_values& canon = shared.fCanon;
  if (canon.fSensorWidth == 0 || canon.fSensorHeight == 0) return false;
  if (canon.fSensorBorder.fLeft < active.l || canon.fSensorBorder.fTop < active.t) return false;
  return SetDefaultCropFromSensorInfo(negative, shared, active);
}

dng_rect Edges(const CR2Layout& layout, dng_point size) {
  return {layout.fTop, layout.fLeft, layout.fBottom == kKeepEdge ? size.v : layout.fBottom,
          layout.fRight == kKeepEdge ? size.h : layout.fRight};
}

void AddIf(zv_negative& negative, double stops) {
  if (stops != 0) negative.SetBaselineExposure(negative.BaselineExposure() + stops);
}

void AddWithShadow(zv_negative& negative, double stops) {
  if (stops != 0) AddBaselineExposureAndShadow(negative, stops);
}

void ApplyExposureRule(zv_negative& negative, uint32_t code, const Shot& shot, bool small) {
  const double htp = shot.fHTP ? 1 : 0;
  const double smallRaw = small ? 1 : 0;
  const double iso50 = shot.fISO == kISO50 ? 1 : 0;
  const auto is = [code](camera::CodeSet set) { return set.Has(code); };
  if (code == camera::kCanonEOS1DMarkII) {
    AddIf(negative, -0.65 * iso50);
  } else if (is({camera::kCanonEOS1DMarkIIN, camera::kCanonEOS1DsMarkII, camera::kCanonEOS5D, camera::kCanonEOS20D,
                 camera::kCanonEOS20Da})) {
    AddIf(negative, -iso50);
  } else if (code == camera::kCanonEOS1DMarkIII) {
    AddIf(negative, htp - iso50);
  } else if (code == camera::kCanonEOS1DsMarkIII) {
    AddIf(negative, htp - iso50 + 0.5 * smallRaw);
  } else if (code == camera::kCanonEOS5DMarkII) {
    AddIf(negative, htp - iso50 + 0.25 * smallRaw);
  } else if (code == camera::kCanonEOS50D) {
    AddIf(negative, htp + 0.35 * smallRaw);
  } else if (code == camera::kCanonEOS500D) {
    AddIf(negative, htp + (shot.fLookUp > 100 ? 0.25 : 0));
  } else if (code == camera::kCanonEOS1DMarkIV) {
    AddWithShadow(negative, 1.08 * htp - iso50);
  } else if (is({camera::kCanonEOS1DX, camera::kCanonEOS1DC, camera::kCanonEOS1DXMarkII, camera::kCanonEOS5DMarkIII,
                 camera::kCanonEOS5DMarkIV, camera::kCanonEOS6D, camera::kCanonEOS6DMarkII, camera::kCanonEOS7DMarkII,
                 camera::kCanonEOS70D, camera::kCanonEOS77D, camera::kCanonEOS80D, camera::kCanonEOS800D,
                 camera::kCanonEOSM5, camera::kCanonEOSM6, camera::kCanonEOSM100, camera::kCanonPowerShotG1XMarkIII})) {
    AddWithShadow(negative, htp - iso50);
  } else if (is({camera::kCanonEOS5DS, camera::kCanonEOS5DSR})) {
    AddWithShadow(negative, htp - 1.25 * iso50);
  } else if (code == camera::kCanonEOS7D) {
    AddWithShadow(negative, 0.82 * htp - 0.11 * smallRaw);
  } else if (is({camera::kCanonEOS40D, camera::kCanonEOS450D, camera::kCanonEOS1000D,
                 camera::kCanonPowerShotG9XMarkII})) {
    AddIf(negative, htp);
  } else if (is(camera::CodeSet{camera::kCanonEOS60D, camera::kCanonEOS60Da, camera::kCanonEOS100D,
                                camera::kCanonEOS200D, camera::kCanonEOSM, camera::kCanonEOSM2, camera::kCanonEOSM3,
                                camera::kCanonEOSM10} |
                camera::CodeSet::Span(camera::kCanonEOS550D, camera::kCanonEOS760D) |
                camera::CodeSet::Span(camera::kCanonEOS1100D, camera::kCanonEOS4000D))) {
    AddWithShadow(negative, htp);
  } else if (is({camera::kCanonPowerShotG15, camera::kCanonPowerShotS110})) {
    AddIf(negative, shot.fISO >= 8000 ? 1 : 0);
  }
}

/// The firmware of some bodies wrote their small raws with other chroma offsets.
CanonYCCMode SmallRawMode(const CR2SmallRaw& row, uint32_t code, const dng_string& firmware) {
  const std::string_view text = firmware.Get();
  bool early = false;
  if (code == camera::kCanonEOS5DMarkII) early = text == "3.6.1" || text == "1.0.6";
  if (code == camera::kCanonEOS50D) {
    early = text.starts_with("3.") || (text >= "1.0.0" && text <= "1.0.5" && text.size() == 5);
  }
  if (!early || (code != camera::kCanonEOS5DMarkII && code != camera::kCanonEOS50D)) return row.fMode;
  return row.fMedium ? CanonYCCMode::kBias16 : CanonYCCMode::kBias8;
}

std::optional<CR2Plan> PlanFull(zv_negative& negative, const CR2File& file, const zv_shared& shared, const Shot& shot) {
  const CR2Layout* layout = FindCR2Layout(file.fCode);
  Require(layout != nullptr, "Every CR2 code has a layout");
  CR2Plan plan{.fActiveArea = Edges(*layout, file.fSize), .fFull = dng_rect(file.fSize), .fSlices = {}};
  plan.fSlices = {.fSliceWidth = file.fGeometry->fSliceWidth, .fSliceCount = file.fGeometry->fSlices};
  RequireFormat((plan.fActiveArea & plan.fFull) == plan.fActiveArea && plan.fActiveArea.NotEmpty(),
                "Active area outside the sensor");
  switch (layout->fCrop) {
    case CR2Crop::kFixed:
      negative.SetDefaultCropOrigin(layout->fCropH, layout->fCropV);
      negative.SetDefaultCropSize(layout->fCropWidth, layout->fCropHeight);
      break;
    case CR2Crop::kSensor:
      RequireFormat(SetDefaultCropFromSensorInfo(negative, shared, plan.fActiveArea), kBorderOutside);
      break;
    case CR2Crop::kStrictSensor:
      RequireFormat(SetStrictSensorCrop(negative, shared, plan.fActiveArea), kBorderOutside);
      break;
  }
  ApplyExposureRule(negative, file.fCode, shot, false);
  return plan;
}

std::optional<CR2Plan> PlanSmall(zv_negative& negative, const CR2File& file, const zv_shared& shared, const Shot& shot,
                                 const dng_string& firmware) {
  const bool medium = file.fKind == RawKind::kMedium;
  const CR2SmallRaw* row = FindCR2SmallRaw(file.fCode, medium);
  if (!row) return std::nullopt;
  const CanonSize size = medium ? file.fGeometry->fMedium : file.fGeometry->fSmall;
  CR2Plan plan{.fActiveArea = dng_rect(file.fSize), .fFull = dng_rect(file.fSize), .fSlices = row->fSlices};
  plan.fSmall = row;
  plan.fMode = SmallRawMode(*row, file.fCode, firmware);
  plan.fChromaRowBlend =
      row->fChromaRowBlend || plan.fMode == CanonYCCMode::kBias16 || plan.fMode == CanonYCCMode::kBias6;
  negative.SetDefaultCropSize(size.fWidth, size.fHeight);

  const uint32_t code = file.fCode;
  if (code == camera::kCanonEOS5DMarkII && !medium) {
    negative.SetDefaultCropOrigin(12, 8);
    negative.SetDefaultCropSize(2784, 1856);
  } else if ((code == camera::kCanonEOS5DMarkII || code == camera::kCanonEOS50D) && medium) {
    // The last columns of these medium raws hold no picture.
    const int32_t right = code == camera::kCanonEOS5DMarkII ? 3865 : 3271;
    plan.fFull.r = plan.fActiveArea.r = std::min(right, plan.fFull.r);
    negative.SetDefaultCropSize(code == camera::kCanonEOS5DMarkII ? 3861 : 3267, size.fHeight);
  } else if (code == camera::kCanonEOS6DMarkII) {
    RequireFormat(SetDefaultCropFromSensorInfo(negative, shared, plan.fActiveArea), kBorderOutside);
  } else if (medium && row->fCodes.Has(camera::kCanonEOS80D)) {
    plan.fActiveArea.t = 10;
    plan.fActiveArea.l = 28;
    negative.SetDefaultCropOrigin(8, 8);
    negative.SetDefaultCropSize(4500, 3000);
  }

  negative.SetBaselineNoise(negative.BaselineNoise() * row->fNoiseFactor);
  if (row->fReference.fWidth != 0) {
    plan.fNoiseScale =
        std::sqrt(double(size.fWidth) * size.fHeight / (double(row->fReference.fWidth) * row->fReference.fHeight));
  }
  ApplyExposureRule(negative, code, shot, true);
  return plan;
}

constexpr camera::CodeSet kUserAspectCrop =
    camera::CodeSet{camera::kCanonEOS1DXMarkII,  camera::kCanonEOS7DMarkII,     camera::kCanonEOSM100,
                    camera::kCanonPowerShotG15,  camera::kCanonPowerShotG16,    camera::kCanonPowerShotS110,
                    camera::kCanonPowerShotS120, camera::kCanonPowerShotSX50HS, camera::kCanonPowerShotSX60HS} |
    camera::CodeSet::Span(camera::kCanonEOS5DMarkIV, camera::kCanonEOS6DMarkII) |
    camera::CodeSet::Span(camera::kCanonEOS70D, camera::kCanonEOS200D) |
    camera::CodeSet::Span(camera::kCanonEOS700D, camera::kCanonEOS800D) |
    camera::CodeSet::Span(camera::kCanonEOS1100D, camera::kCanonEOS4000D) |
    camera::CodeSet::Span(camera::kCanonEOSM, camera::kCanonEOSM10) |
    camera::CodeSet::Span(camera::kCanonPowerShotG1XMarkII, camera::kCanonPowerShotG9XMarkII);

/// A maker note's crop that does not fit the default crop is passed over, as damaged.
void ApplyAspectCrop(zv_negative& negative, uint32_t code, const zv_canon_values& canon, dng_point activeSize) {
  if (!kUserAspectCrop.Has(code)) return ApplyAspectCropToDefaultCrop(negative, canon, activeSize);
  if (canon.fCropWidth <= 0 || canon.fCropHeight <= 0 || canon.fCropLeft < 0 || canon.fCropTop < 0) return;
  const auto width = RoundTo<uint32_t>(negative.DefaultCropSizeH().As_real64());
  const auto height = RoundTo<uint32_t>(negative.SquarePixelCropHeight());
  if (width == 0 || height == 0) return;
  if (int64_t{canon.fCropLeft} + canon.fCropWidth > width || int64_t{canon.fCropTop} + canon.fCropHeight > height) {
    return;
  }
  const auto fraction = [](int64_t part, uint32_t whole) {
    return dng_urational(static_cast<uint32_t>(std::min<int64_t>(part, UINT32_MAX)), whole);
  };
  negative.SetDefaultUserCrop(fraction(canon.fCropTop, height), fraction(canon.fCropLeft, width),
                              fraction(int64_t{canon.fCropTop} + canon.fCropHeight, height),
                              fraction(int64_t{canon.fCropLeft} + canon.fCropWidth, width));
}

enum PreviewSource : uint32_t { kThumbnail = 1, kFirstDirectory = 2, kCompanion = 3 };

bool ReadPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_info& info) {
  if (!host.fReadPreviews) return false;
  const zv_preview_options fitted = {.fScanForHeader = true, .fMustFitShape = true};
  const zv_preview_options asGiven = {.fScanForHeader = true};
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kAsGiven);
  choice.Add(kThumbnail, ReadPreviewFromIFD(host, negative, stream, *info.fChainedIFD[0], fitted));
  choice.Add(kFirstDirectory, ReadPreviewFromIFD(host, negative, stream, *info.fIFD[0], asGiven));
  std::unique_ptr<dng_stream> companion;
  choice.Add(kCompanion, ReadCompanionJPEG(host, companion));
  switch (choice.Best().value_or(0)) {
    case kThumbnail: return ReadEmbeddedPreview(host, negative, stream, *info.fChainedIFD[0], fitted);
    case kFirstDirectory: return ReadEmbeddedPreview(host, negative, stream, *info.fIFD[0], asGiven);
    case kCompanion: return ReadPreviewFromStream(host, negative, *companion);
    default: return false;
  }
}

void SetCameraCalibration(zv_negative& negative, uint32_t code, const zv_canon_values& canon) {
  if (canon.fDaylightRed < 0 || canon.fDaylightBlue < 0) return;
  const auto reference = CR2ReferenceDaylight(code);
  if (!reference) {
    negative.SetCameraCalibration(dng_matrix::Identity(3));
    return;
  }
  if (canon.fDaylightRed == 0 || canon.fDaylightBlue == 0) return;
  const double red = reference->fRed / canon.fDaylightRed;
  if (red < 0.8) return;
  const double blue = reference->fBlue / canon.fDaylightBlue;
  if (red <= 1.25 && blue >= 0.8 && blue <= 1.25)
    negative.SetCameraCalibration(dng_vector_3(red, 1, blue).AsDiagonal());
}

/// Small raws and multiple exposures are balanced by the camera before they are stored.
void ApplyRawBalance(zv_negative& negative, zv_info& info, bool small) {
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  const zv_canon_values& canon = shared.fCanon;
  dng_vector& neutral = shared.fAsShotNeutral;
  if (!(small || canon.fMultipleExposure) || neutral.Count() != 3) return;
  if (!(neutral[0] > 0 && neutral[1] > 0 && neutral[2] > 0)) return;
  if (!(canon.fRawBalanceRed > 0 && canon.fRawBalanceBlue > 0)) return;
  negative.SetAnalogBalance(dng_vector_3(canon.fRawBalanceRed, 1, canon.fRawBalanceBlue));
  neutral[0] *= canon.fRawBalanceRed;
  neutral[2] *= canon.fRawBalanceBlue;
  negative.Facts().fNeutralInAnalogBalance = true;
}

double MeanBlack(const zv_canon_values& canon) {
  double sum = 0;
  for (const uint16_t black : canon.fBlackLevels) sum += black;
  return sum / 4;
}

double Capped(double limit, uint32_t white) { return std::min<double>(limit, white); }

using camera::IsOneOf;

constexpr std::initializer_list<uint32_t> kThirdStopISOs = {160, 320, 625, 640, 1250};
constexpr std::initializer_list<uint32_t> kThirdStopISOsTo5000 = {160, 320, 625, 640, 1250, 2500, 5000};

/// The white of a small raw of the 5D Mark IV, by the ISO speed that EXIF gives.
uint32_t SmallWhite14(uint32_t iso) {
  if (IsOneOf(iso, {50, 100, 125})) return 14008;
  if (IsOneOf(iso, {320, 640, 1250, 2500, 5000, 10000, 20000})) return 10800;
  if (IsOneOf(iso, {400, 500, 800, 1000, 1600, 2000, 3200, 4000, 6400, 8000, 12800, 16000, 25600, 32000, 51200})) {
    return 13300;
  }
  if (iso == 102400) return 13000;
  return 14448;
}

struct ISOTables {
  CR2WhiteTable fFull;
  CR2WhiteTable fSmall;
  uint32_t fNominal;
};

std::optional<ISOTables> ISOTablesOf(uint32_t code) {
  using T = CR2WhiteTable;
  switch (code) {
    case 4: return ISOTables{T::kT4, T::kT4s, 100};
    case 5:
    case 9: return ISOTables{T::kT5, T::kT5s, 100};
    // Two models share one table.
    case 13:
    case 17: return ISOTables{T::kT13, T::kT13s, 100};
    case 19: return ISOTables{T::kT19, T::kT19s, 200};
    case 20: return ISOTables{T::kT20, T::kT20s, 200};
    default: return std::nullopt;
  }
}

/// Exposure corrections for the white level that the camera's ISO speed and mode give.
void AdjustExposureForISO(zv_negative& negative, uint32_t code, const zv_canon_values& canon, const Shot& shot,
                          bool small) {
  const double black = MeanBlack(canon);
  const uint32_t white = canon.fWhiteLevel;
  const auto adjust = [&](double reference, double actual) {
    AdjustExposureForWhiteLevel(negative, reference, actual, black);
  };
  const auto bySpeed = [&](double stops, double shadow) {
    negative.SetBaselineExposure(negative.BaselineExposure() + stops);
    negative.SetShadowScale(dng_urational::FromReal64(shadow));
  };
  const auto is = [code](camera::CodeSet set) { return set.Has(code); };
  if (const auto tables = ISOTablesOf(code)) {
    const auto table = CR2WhiteLevels(small ? tables->fSmall : tables->fFull);
    AdjustExposureForISOTable(negative, table, tables->fNominal, shot.fISO, shot.fHTP, small ? 0 : black);
  } else if (is({camera::kCanonEOS60D, camera::kCanonEOS60Da, camera::kCanonEOS70D})) {
    if (small) {
      const auto table = CR2WhiteLevels(code == camera::kCanonEOS70D ? CR2WhiteTable::kT13s : CR2WhiteTable::kT27s);
      AdjustExposureForISOTable(negative, table, 200, shot.fISO, shot.fHTP, 0);
    } else {
      adjust(15000, Capped(15000, white));
    }
  } else if (code == camera::kCanonEOS1DXMarkII) {
    adjust(13898, Capped(15500, white));
  } else if (code == camera::kCanonEOS5DMarkIV) {
    small ? adjust(13000, SmallWhite14(shot.fISO)) : adjust(15181, Capped(15181, white));
  } else if (is({camera::kCanonEOS5DS, camera::kCanonEOS5DSR})) {
    small ? adjust(13000, shot.fISO < 100 ? 11500 : 13000) : adjust(15181, Capped(15181, white));
  } else if (is({camera::kCanonEOS77D, camera::kCanonEOS80D, camera::kCanonEOS200D, camera::kCanonEOS800D})) {
    adjust(11892, Capped(15000, white));
  } else if (is(camera::CodeSet{camera::kCanonEOS100D, camera::kCanonEOS1100D, camera::kCanonEOSM,
                                camera::kCanonEOSM2} |
                camera::CodeSet::Span(camera::kCanonEOS550D, camera::kCanonEOS760D))) {
    adjust(15000, Capped(15000, white));
  } else if (is({camera::kCanonEOS1300D, camera::kCanonEOS4000D})) {
    adjust(12279, Capped(16000, white));
  } else if (code == camera::kCanonEOS2000D) {
    adjust(15300, Capped(15300, white));
  } else if (is({camera::kCanonEOSM3, camera::kCanonEOSM5, camera::kCanonEOSM6, camera::kCanonEOSM10,
                 camera::kCanonEOSM100, camera::kCanonPowerShotG1XMarkIII})) {
    adjust(16000, IsOneOf(shot.fLookUp, kThirdStopISOsTo5000) ? 13200 : 16000);
  } else if (code == camera::kCanonEOS5DMarkII) {
    if (IsOneOf(shot.fLookUp, kThirdStopISOs)) bySpeed(-0.32, 12700.0 / 15600);
    if (IsOneOf(shot.fLookUp, {6400, 12800})) bySpeed(0.0582, 16200.0 / 15600);
  } else if (code == camera::kCanonEOS40D) {
    if (IsOneOf(shot.fLookUp, kThirdStopISOs)) {
      bySpeed(-0.11, 12600.0 / 13600);
    } else if (!IsOneOf(shot.fLookUp, {50, 100})) {
      bySpeed(0.24, 16100.0 / 13600);
    }
  } else if (code == camera::kCanonEOS50D) {
    if (IsOneOf(shot.fLookUp, kThirdStopISOs)) {
      bySpeed(-0.073, 12600.0 / 13200);
    } else if (IsOneOf(shot.fLookUp, {6400, 12800})) {
      bySpeed(0.308, 16100.0 / 13200);
    } else if (!IsOneOf(shot.fLookUp, {100, 125})) {
      bySpeed(0.25, 15500.0 / 13200);
    }
  } else if (code == camera::kCanonEOS1000D && shot.fLookUp > 100) {
    bySpeed(0.163, 4000.0 / 3600);
  }
}

constexpr uint32_t kMaxMeasuredWhite = 4095;

/// The white that the model's sensor clips at, where it is not measured.
std::optional<uint32_t> FixedWhite(uint32_t code, const zv_canon_values& canon, const Shot& shot, bool small) {
  const uint32_t mn = canon.fWhiteLevel;
  const uint32_t iso = shot.fLookUp;
  const auto is = [code](camera::CodeSet set) { return set.Has(code); };
  const auto cap = [mn](uint32_t limit) { return std::min(limit, mn); };
  if (is({camera::kCanonEOS1DMarkIII, camera::kCanonEOS1DsMarkIII})) return 15100;
  if (const auto tables = ISOTablesOf(code)) return CR2WhiteAt(small ? tables->fSmall : tables->fFull, iso);
  if (is({camera::kCanonEOS60D, camera::kCanonEOS60Da, camera::kCanonEOS70D})) {
    return small ? CR2WhiteAt(code == camera::kCanonEOS70D ? CR2WhiteTable::kT13s : CR2WhiteTable::kT27s, iso)
                 : cap(15000);
  }
  if (code == camera::kCanonEOS1DXMarkII) return cap(15500);
  if (code == camera::kCanonEOS5DMarkII) {
    if (IsOneOf(iso, kThirdStopISOs)) return 12700;
    return IsOneOf(iso, {6400, 12800, 25600}) ? 16200 : 15600;
  }
  if (code == camera::kCanonEOS5DMarkIV) return small ? SmallWhite14(shot.fISO) : cap(15181);
  if (is({camera::kCanonEOS5DS, camera::kCanonEOS5DSR})) return small ? (shot.fISO < 100 ? 11500 : 13000) : cap(15181);
  if (code == camera::kCanonEOS6DMarkII) {
    if (!small) return cap(15800);
    if (IsOneOf(iso, {50, 100, 125, 200, 250})) return 10000;
    if (iso == 160) return 9300;
    if (IsOneOf(iso, {320, 640, 1250, 2500, 5000, 10000})) return 8700;
    if (IsOneOf(iso, {51200, 102400})) return 9000;
    return 9400;
  }
  if (code == camera::kCanonEOS40D) {
    if (IsOneOf(iso, {50, 100})) return 13600;
    return IsOneOf(iso, kThirdStopISOs) ? 12600 : 16100;
  }
  if (code == camera::kCanonEOS50D) {
    if (IsOneOf(iso, {100, 125})) return 13200;
    if (IsOneOf(iso, kThirdStopISOs)) return 12600;
    return IsOneOf(iso, {6400, 12800}) ? 16100 : 15500;
  }
  if (is(camera::CodeSet{camera::kCanonEOS77D, camera::kCanonEOS80D, camera::kCanonEOS100D, camera::kCanonEOS200D,
                         camera::kCanonEOS1100D, camera::kCanonEOS1200D, camera::kCanonEOS1300D, camera::kCanonEOS4000D,
                         camera::kCanonEOSM, camera::kCanonEOSM2} |
         camera::CodeSet::Span(camera::kCanonEOS550D, camera::kCanonEOS800D)))
    return cap(15000);
  if (code == camera::kCanonEOS450D) return iso <= 100 ? 14400 : 16000;
  if (code == camera::kCanonEOS500D) return iso <= 100 ? 13200 : 15600;
  if (code == camera::kCanonEOS1000D) return iso <= 100 ? 3600 : 4000;
  if (code == camera::kCanonEOS2000D) return cap(15300);
  if (is({camera::kCanonEOSM3, camera::kCanonEOSM5, camera::kCanonEOSM6, camera::kCanonEOSM10, camera::kCanonEOSM100,
          camera::kCanonPowerShotG1XMarkIII}))
    return IsOneOf(iso, kThirdStopISOsTo5000) ? 13200 : 16000;
  if (is({camera::kCanonPowerShotG12, camera::kCanonPowerShotG15, camera::kCanonPowerShotG16,
          camera::kCanonPowerShotG7X, camera::kCanonPowerShotS95, camera::kCanonPowerShotS100,
          camera::kCanonPowerShotS110, camera::kCanonPowerShotS120, camera::kCanonPowerShotSX50HS,
          camera::kCanonPowerShotSX60HS}))
    return 4000;
  if (is({camera::kCanonPowerShotG1X, camera::kCanonPowerShotG1XMarkII, camera::kCanonPowerShotG3X,
          camera::kCanonPowerShotG5X, camera::kCanonPowerShotG7XMarkII, camera::kCanonPowerShotG9X,
          camera::kCanonPowerShotG9XMarkII}))
    return 16000;
  if (is({camera::kCanonEOS20D, camera::kCanonEOS20Da, camera::kCanonEOS350D, camera::kCanonPowerShotG9,
          camera::kCanonPowerShotG10, camera::kCanonPowerShotG11, camera::kCanonPowerShotS90,
          camera::kCanonPowerShotSX1IS}))
    return kMaxMeasuredWhite;
  return std::nullopt;
}

void SetWhite(zv_host& host, zv_negative& negative, const dng_image& image, const CR2File& file, const CR2Plan& plan,
              const zv_canon_values& canon, const Shot& shot) {
  const uint32_t code = file.fCode;
  const bool small = file.fKind != RawKind::kFull;
  if (code == camera::kCanonEOS6DMarkII && small) {
    // Its small raws render without the exposure rule of the full-size ones.
    negative.SetBaselineExposure(shot.fLookUp == kISO50 ? -1 : 0);
  }
  if (const auto white = FixedWhite(code, canon, shot, small)) return negative.SetWhiteLevel(*white);

  dng_rect area = plan.fActiveArea;
  uint32_t floor = shot.fISO == kISO50 ? 3190 : 3700;
  if (code == camera::kCanonEOS30D) {
    area.b -= 12;
    floor = 3300;
  } else if (code == camera::kCanonEOS5D || code == camera::kCanonEOS400D) {
    floor = 3650;
  }
  SetWhiteLevelFromMaximum(host, negative, image, area, floor);
}

void SetBlack(zv_host& host, zv_negative& negative, const dng_image& image, const CR2Plan& plan, uint32_t code,
              const zv_canon_values& canon) {
  constexpr int32_t kMeanColumns = 50;
  constexpr uint32_t kLevelRange = 4095;
  constexpr uint32_t kHalfWindow = 8;
  constexpr double kSpread = 0.67;
  switch (FindCR2Black(code)) {
    case CR2Black::kMakerNote: {
      const auto& b = canon.fBlackLevels;
      return negative.SetQuadBlacks(b[0], b[1], b[2], b[3]);
    }
    case CR2Black::kLeftColumnsMean:
      return negative.SetBlackLevel(
          ImagePlaneMean(host, image, dng_rect(0, 0, static_cast<int32_t>(image.Height()), kMeanColumns), 0));
    case CR2Black::kRowDeltas: {
      const dng_rect& active = plan.fActiveArea;
      const dng_rect masked(active.t, code == camera::kCanonEOS1DMarkIII ? 16 : 0, active.b, active.l - 2);
      if (masked.IsEmpty()) return;
      negative.SetMaskedAreas(std::span(&masked, 1));
      negative.SetBlackLevelDeltaV(ClippedRowMeans(host, image, masked, kLevelRange, kHalfWindow, kSpread));
      return;
    }
    case CR2Black::kNone: return;
  }
}

/// A mosaic of one lossless JPEG strip in plain slices goes straight into the image, band by band.
bool DecodesInBands(const zv_ifd& frame, const CR2Plan& plan, const dng_image& image) {
  const bool lossless = frame.fCompression == kCompressionJPEG && !frame.IsBaselineJPEG();
  return lossless && frame.fSamplesPerPixel == 1 && frame.TilesPerImage() == 1 && frame.fTileByteCount[0] != 0 &&
         frame.fSubTileBlockRows <= 1 && frame.fRowInterleaveFactor <= 1 && frame.TileArea(0, 0) == image.Bounds() &&
         HasPlainSlices(plan.fSlices);
}

/// The decoding is one chain of codes, since the camera writes no restarts: it is cut into pieces for all threads,
/// or else decoded in order while a second share puts what it has decoded.
void DecodeInBands(zv_host& host, dng_stream& stream, const zv_ifd& frame, const CanonSliceLayout& slices,
                   dng_image& image, uint32_t plane) {
  RequireRoomForImage(frame, stream);
  const uint64_t size = SafeUnsignedMult64(image.Bounds().PixelCount(), sizeof(uint16_t));
  CanonSlicedFrame sliced(image, slices, plane);
  dng_sub_stream whole = stream.SubStream(frame.fTileOffset[0], frame.fTileByteCount[0]);
  if (LosslessJPEGDecodeInPieces(host, whole, sliced, {size, size, frame.fLosslessJPEGBug16})) return;
  const uint32_t widest = CanonSliceSpooler::WidestSlice(image.Width(), slices);
  BandWriter writer(host, image, uint64_t{widest} * CanonSliceSpooler::kSpoolRows, plane);
  ForkJoin(
      2,
      [&](uint32_t share, dng_abort_sniffer* sniffer) {
        if (share == 1) return writer.PutAll(sniffer);
        const BandWriter::FinishOnExit finish(writer);
        CanonSliceSpooler spooler(image.Bounds(), slices, writer, sniffer);
        dng_sub_stream data = stream.SubStream(frame.fTileOffset[0], frame.fTileByteCount[0]);
        LosslessJPEGDecode(data, spooler, {size, size, frame.fLosslessJPEGBug16});
      },
      host.Sniffer());
}

void Decode(zv_host& host, zv_negative& negative, dng_stream& stream, const CR2File& file, const CR2Plan& plan,
            const zv_canon_values& canon, const Shot& shot) {
  const bool dualPixel = file.fSecondFrame && KeepsSecondFrame(host, negative);
  const uint32_t planes = file.fRaw.fSamplesPerPixel + (dualPixel ? 1 : 0);
  std::unique_ptr<dng_image> image = MakeStage1Image(host, file.fSize, planes);
  if (DecodesInBands(file.fRaw, plan, *image) && (!dualPixel || DecodesInBands(*file.fSecondFrame, plan, *image))) {
    DecodeInBands(host, stream, file.fRaw, plan.fSlices, *image, 0);
    if (dualPixel) DecodeInBands(host, stream, *file.fSecondFrame, plan.fSlices, *image, 1);
  } else if (plan.fSlices.fSliceCount > 0) {
    CanonStripeRepacker repacker(host, *image, plan.fSlices, 0);
    ReadImageWithin(host, stream, file.fRaw, repacker);
    image->Put(repacker.Staging());
    if (dualPixel) {
      CanonStripeRepacker second(host, *image, plan.fSlices, 1);
      ReadImageWithin(host, stream, *file.fSecondFrame, second);
      image->Put(second.Staging());
    }
  } else {
    ReadImageWithin(host, stream, file.fRaw, *image);
  }
  if (plan.fFull != image->Bounds()) image->Trim(plan.fFull);

  const bool small = file.fKind != RawKind::kFull;
  if (small) {
    CanonYCCtoRGB(host, image, plan.fMode, plan.fChromaRowBlend);
  } else {
    SetBlack(host, negative, *image, plan, file.fCode, canon);
  }
  SetWhite(host, negative, *image, file, plan, canon, shot);
  if (small) {
    negative.ReplaceStage1Image(std::move(image));
  } else {
    negative.AdoptStage1Image(std::move(image));
    negative.SetBayerMosaic(1);
  }
  negative.SetActiveArea(plan.fActiveArea);
}

}  // namespace

std::unique_ptr<zv_negative> ReadCanonCR2(zv_host& host, dng_stream& stream, zv_info& info) {
  auto file = Recognise(stream, info);
  if (!file) return nullptr;
  const zv_canon_values& canon = info.Shared().fCanon;
  const uint32_t iso = info.fExif ? info.fExif->fISOSpeedRatings[0] : 0;
  const Shot shot = {
      .fISO = iso, .fLookUp = canon.fHighlightTonePriority ? iso / 2 : iso, .fHTP = canon.fHighlightTonePriority};
  const bool small = file->fKind != RawKind::kFull;
  const dng_string firmware = info.fExif ? info.fExif->fFirmware : dng_string();

  auto negative = MakeRawNegative(host, info, kMIME, file->fCode);
  const auto plan = small ? PlanSmall(*negative, *file, info.Shared(), shot, firmware)
                          : PlanFull(*negative, *file, info.Shared(), shot);
  if (!plan) return nullptr;
  RequireCropWithin(*negative, file->fSize);
  negative->SetNoiseScaleInfo({.fISOPower = shot.fHTP ? -1.0 : 0.0, .fNoiseScale = plan->fNoiseScale});
  zv_canon_warp_maker(info.Shared(), file->fCode).MakeWarpOpcode(*negative, info.Shared(), info, plan->fActiveArea);

  ApplyAspectCrop(*negative, file->fCode, canon, plan->fActiveArea.Size());
  SetBaseOrientation(*negative, info);
  if (ReadPreview(host, *negative, stream, info)) return negative;
  if (!host.NeedsImage()) return negative;

  SetCameraCalibration(*negative, file->fCode, canon);
  if (auto& shared = static_cast<zv_shared&>(*info.fShared); shared.fAsShotNeutral.NotEmpty()) {
    ApplyCanonWhiteShift(*negative, shared, canon.fShiftBlueAmber, canon.fShiftGreenMagenta);
  }
  ApplyRawBalance(*negative, info, small);
  AdjustExposureForISO(*negative, file->fCode, canon, shot, small);
  if (host.ReadRawCache(*negative)) return negative;
  Decode(host, *negative, stream, *file, *plan, canon, shot);
  return negative;
}
