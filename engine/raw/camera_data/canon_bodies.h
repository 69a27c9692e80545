#pragma once

// What the Canon readers know of each body: the part that every make's row holds, and Canon's own fields, those of the
// CRW reader, of the reader of the earliest raw files and of the CR2 reader. One row per body, keyed by its camera
// code: the bodies that write CR2 files in canon_cr2_bodies.cpp, the others in canon_bodies.cpp.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "foundation/core/point.h"
#include "foundation/core/rect.h"
#include "raw/camera_data/camera_body.h"
#include "raw/canon/slice_layout.h"
#include "raw/canon/ycc_to_rgb.h"

/// An edge of a rectangle of the raw data: a number of pixels, or the raw height or width less one.
struct CanonEdge {
  int32_t fValue = 0;
  bool fFromEnd = false;
};

constexpr CanonEdge FromEnd(int32_t value) { return {value, true}; }

/// A rectangle of the raw data, given by its top, left, bottom and right edges.
struct CanonArea {
  CanonEdge fTop, fLeft, fBottom, fRight;

  /// In raw data of the size.
  constexpr dng_rect In(dng_point size) const {
    const auto at = [](CanonEdge edge, int32_t end) { return edge.fFromEnd ? end - edge.fValue : edge.fValue; };
    return {at(fTop, size.v), at(fLeft, size.h), at(fBottom, size.v), at(fRight, size.h)};
  }
};

/// How a CRW file's raw data are coded.
enum class CRWCoding : uint8_t {
  kLowBits,           ///< Compressed high bits, then two low bits a sample stored ahead of them.
  kCompressed,        ///< Compressed, ten bits a sample.
  kPackedInterlaced,  ///< Ten bits a sample, packed, the even rows first.
  kPacked,            ///< Ten bits a sample, packed in swapped pairs.
};

/// How the black of a CRW file is found in its masked area.
enum class CRWBlack : uint8_t {
  kPhaseMeans,  ///< The mean of each site of the mosaic.
  kRowMeans,    ///< The mean of each row.
  kMean,        ///< One mean.
  kFixed,       ///< The row's `fBlack`.
};

/// How the white level of a CRW file is found.
enum class CRWWhite : uint8_t {
  kFixed,      ///< The row's `fWhite`; 32768 for the shots that the knee linearises.
  kEstimated,  ///< From the picture, between 3800 and 4095, where the response is not limited; 4095 where it is.
};

struct CanonCRW {
  uint32_t fRawWidth = 0;
  uint32_t fRawHeight = 0;
  uint32_t fImageWidth = 0;
  uint32_t fImageHeight = 0;
  uint64_t fDataLength = 0;  ///< That tells the body's files, which give no sizes; else 0.
  CRWCoding fCoding = CRWCoding::kLowBits;
  CanonArea fActive;
  CanonArea fMasked;
  uint32_t fCropH = 0;
  uint32_t fCropV = 0;
  /// The default crop's size where it is not the image size, and its scale across and down; none when 0.
  dng_point fCropSize;
  std::array<uint32_t, 4> fScale = {1, 1, 1, 1};  ///< Across as a fraction, then down.
  /// Of a sensor of cyan, magenta, yellow and green, as SetQuadMosaic takes it; 0 for the usual Bayer mosaic.
  uint32_t fQuadMosaic = 0;
  CRWBlack fBlacks = CRWBlack::kPhaseMeans;
  uint32_t fBlack = 0;
  CRWWhite fWhites = CRWWhite::kFixed;
  uint32_t fWhite = 4095;
  /// Up to ISO 100 the response bends above 60 % of its range, 1.28 times brighter, and is linearised.
  bool fKneeAtLowSpeeds = false;
  bool fLimitedAtLowSpeeds = false;  ///< Up to ISO 100 the response is linear to 80 % of its range.
};

/// Of the bodies whose raw data are one lossless JPEG frame of two components, half as high as the sensor.
struct CanonEarlyRaw {
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  uint32_t fCropH = 0;
  uint32_t fCropV = 0;
  uint32_t fCropWidth = 0;
  uint32_t fCropHeight = 0;
  uint32_t fDarkerISO = 0;  ///< The speed at which pictures are rendered 0.65 stops darker.
};

/// Where a CIFF file keeps the white balance of its shot.
enum class CanonShotWhite : uint8_t {
  kBalanceRecord,  ///< In the colour-balance record, by the modes of the shot record.
  kG1Record,       ///< In the G1's colour record.
  kG2Record,       ///< In the colour record of the G2's generation, in one place.
};

struct CanonSize {
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;

  bool operator==(const CanonSize&) const = default;
};

/// The lossless JPEG frame of a CR2 file's full-size raw, and the sizes of its small and medium raws.
struct CR2Geometry {
  uint32_t fHeight = 0;
  uint32_t fWidth = 0;
  uint32_t fComponents = 2;  ///< Of the lossless JPEG frame of a full-size raw.
  uint32_t fBits = 14;
  uint32_t fSlices = 0;  ///< Full slices; 0 for none.
  uint32_t fSliceWidth = 0;
  CanonSize fSmall;  ///< Zero where the body writes no such size.
  CanonSize fMedium;
  /// A frame as many times narrower than the sensor as it has components may hold that many rows of the sensor in
  /// each of its rows.
  bool fWideFrame = false;
};

/// A frame of other proportions, stored, that holds the samples of the frame read.
struct CR2Reframe {
  CanonSize fStored;
  CanonSize fRead;
};

/// How the default crop of a full-size raw is found.
enum class CR2Crop : uint8_t {
  kFixed,
  kSensor,        ///< From the maker note's sensor border.
  kStrictSensor,  ///< The same, and the border must lie past the active area's top-left corner.
};

/// For a bottom or right edge of a layout that is the frame's own.
inline constexpr int32_t kCR2FrameEdge = -1;

/// The active area of a full-size raw, and its default crop.
struct CR2Layout {
  int32_t fTop = 0;
  int32_t fLeft = 0;
  int32_t fBottom = kCR2FrameEdge;
  int32_t fRight = kCR2FrameEdge;
  CR2Crop fCrop = CR2Crop::kSensor;
  uint32_t fCropH = 0;  ///< Origin and size of a fixed crop.
  uint32_t fCropV = 0;
  uint32_t fCropWidth = 0;
  uint32_t fCropHeight = 0;
};

/// How the default crop of a small or medium raw is found.
enum class CR2SmallCrop : uint8_t {
  kWhole,   ///< The raw's size, but for the width and origin that the row gives.
  kSensor,  ///< From the maker note's sensor border.
};

/// Of a small or medium raw.
struct CR2SmallRaw {
  CanonSliceLayout fSlices;
  CanonYCCMode fMode = CanonYCCMode::kPlain;
  bool fChromaRowBlend = false;
  double fNoiseFactor = 0;
  CanonSize fReference;  ///< The full size that the noise scale compares with; zero for a scale of 1.
  CR2SmallCrop fCrop = CR2SmallCrop::kWhole;
  CanonSize fCropSize;  ///< Of a crop narrower than the raw: 0 for the raw's width or height.
  uint32_t fCropH = 0;  ///< The crop's origin, where it is not the raw's.
  uint32_t fCropV = 0;
  int32_t fActiveTop = 0;  ///< The active area's corner.
  int32_t fActiveLeft = 0;
  int32_t fPictureColumns = 0;  ///< Where the last columns hold no picture, those that do; else 0.
  /// Rendered without the exposure rule of the full-size raws: a stop darker at ISO 50, else as shot.
  bool fOwnExposure = false;
};

/// The firmware whose small raws have the chroma offsets of kBias8 (small) and kBias16 (medium).
enum class CR2EarlyFirmware : uint8_t {
  kNone,
  kListed,        ///< Versions 3.6.1 and 1.0.6.
  kThreeOrTo105,  ///< Versions 3.x, and 1.0.0 to 1.0.5.
};

/// The red and blue levels over green of daylight, that a camera of the body records.
struct CanonDaylight {
  double fRed;
  double fBlue;
};

/// A body whose files equal this body's but for a daylight balance of less red.
struct CR2DaylightVariant {
  uint32_t fCode = kNoCameraCode;
  double fBelowRed = 0;  ///< The daylight red under which a file is the variant's.
};

/// A white level for each ISO speed, rising.
struct CanonISOWhite {
  uint32_t fISO;
  uint32_t fWhite;
};

enum class CR2WhiteTable : uint8_t { kT4, kT4s, kT5, kT5s, kT13, kT13s, kT19, kT19s, kT20, kT20s, kT27s };

/// How the white level of a raw is found.
enum class CR2WhiteRule : uint8_t {
  kMeasured,  ///< From the active area's brightest samples, at least `fFloor`.
  kFixed,     ///< That of the first of `fSpeeds` that holds the ISO speed, else `fWhite`.
  kCapped,    ///< The maker note's white, at most `fWhite`.
  kTable,     ///< That of the ISO speed in `fTable`; a speed that the table lacks is a damaged file.
};

/// How the baseline exposure follows the white level.
enum class CR2WhiteExposure : uint8_t {
  kNone,
  /// By the share of the white found (or of the maker note's white, at most `fExposureCap`) in `fReference`, both
  /// above the mean black.
  kToWhite,
  /// By the share of the table's white at the speed in its white at `fNominalISO`, both above the mean black of a
  /// full-size raw.
  kToTable,
  /// By the stops of the speed's group, with a shadow scale of the group's white over `fReference`.
  kStepped,
};

/// A white level of some ISO speeds.
struct CR2SpeedWhite {
  std::span<const uint32_t> fISOs;
  std::optional<uint32_t> fUpTo;  ///< Also every speed up to this one.
  uint32_t fWhite = 0;
  double fStops = 0;  ///< Of kStepped.
  /// The level's alone: the exposure that follows the white (kToWhite) passes over the group.
  bool fLevelOnly = false;
};

struct CR2White {
  CR2WhiteRule fRule = CR2WhiteRule::kMeasured;
  uint32_t fWhite = 0;
  std::array<CR2SpeedWhite, 5> fSpeeds = {};
  CR2WhiteTable fTable = CR2WhiteTable::kT4;
  /// The level and the exposure look up the speed as EXIF gives it, also under highlight tone priority, which
  /// halves it; each looks up the halved speed otherwise.
  bool fLevelByExifSpeed = false;
  bool fExposureByExifSpeed = false;
  uint32_t fFloor = 0;       ///< Of kMeasured: 0 for 3190 at ISO 50 and 3700 at the others.
  int32_t fRowsLeftOut = 0;  ///< Of kMeasured: the last rows of the active area that are not measured.

  CR2WhiteExposure fExposure = CR2WhiteExposure::kNone;
  uint32_t fReference = 0;
  uint32_t fExposureCap = 0;
  uint32_t fNominalISO = 0;
  double fOtherStops = 0;  ///< Of kStepped, for the speeds of no group.
};

/// How the black level of a full-size raw is found.
enum class CR2Black : uint8_t { kMakerNote, kLeftColumnsMean, kRowDeltas, kNone };

/// Where the shot's speed changes the baseline exposure: the sum, in stops, of each factor whose condition holds.
struct CR2Exposure {
  double fHighlightTonePriority = 0;
  double fISO50 = 0;
  double fSmallRaw = 0;
  double fAbove100 = 0;      ///< Where the speed, halved under highlight tone priority, is above ISO 100.
  double fFrom8000 = 0;      ///< From ISO 8000 on.
  bool fWithShadow = false;  ///< The shadows scale by 2^-stops.
};

/// What the CR2 reader knows of a body.
struct CanonCR2 {
  CR2Geometry fGeometry;
  std::array<CR2Reframe, 2> fReframes = {};  ///< Empty where unused.
  CR2Layout fLayout;
  std::optional<CR2SmallRaw> fSmallRaw;
  std::optional<CR2SmallRaw> fMediumRaw;
  CR2EarlyFirmware fEarlyFirmware = CR2EarlyFirmware::kNone;
  std::optional<CanonDaylight> fDaylight;  ///< None where the camera records none; the calibration is the identity.
  CR2DaylightVariant fDaylightVariant;
  /// The body's files are read only as those of the body whose daylight variant it is.
  bool fOnlyAsVariant = false;
  CR2Exposure fExposure;
  CR2White fWhite;
  std::optional<CR2White> fSmallWhite;  ///< Of small and medium raws, where it differs.
  CR2Black fBlack = CR2Black::kNone;
  int32_t fMaskedLeft = 0;  ///< Of kRowDeltas: the first column of the masked area.
  bool fDualPixel = false;  ///< A full-size raw may hold the second frame of a dual-pixel sensor.
  /// An aspect-ratio crop of the maker note is the user's crop within the default crop, not the default crop.
  bool fUserAspectCrop = false;
  bool fLateralCA = false;  ///< The maker note's samples of lateral colour are sound.
};

struct zv_canon_body {
  uint32_t fCode = kNoCameraCode;
  std::string_view fModel;  ///< Without the make: "PowerShot G1".
  zv_camera_body fBody;

  std::optional<CanonCRW> fCRW;            ///< Where it writes CRW files.
  std::optional<CanonEarlyRaw> fEarlyRaw;  ///< Where it writes the earliest raw files.
  CanonShotWhite fShotWhite = CanonShotWhite::kBalanceRecord;
  std::optional<CanonCR2> fCR2;  ///< Where it writes CR2 files.
};

/// Null for a code that is not the code of a Canon body with a row.
const zv_canon_body* FindCanonBody(uint32_t code);

/// Every row, of both tables.
std::span<const zv_canon_body> CanonBodies();

/// The rows of the bodies that write CR2 files.
std::span<const zv_canon_body> CanonCR2Bodies();
