#pragma once

// What the RAF reader, its exposure and its lens corrections know of each Fujifilm body: the part that every make's
// row holds, and Fujifilm's own fields. One row per body, keyed by its camera code, in fujifilm_bodies.cpp.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "foundation/core/orientation.h"
#include "foundation/core/point.h"
#include "foundation/core/rational.h"
#include "foundation/core/rect.h"
#include "negative/sensor/fuji_models.h"
#include "raw/camera_data/camera_body.h"

enum class FujiLayout : uint8_t { kSuperCCD, kBayer, kXTrans };

/// The phase of SetFujiMosaic6x6 of a cell that begins `row` rows down and `column` columns across.
constexpr uint32_t XTransPhase(uint32_t row, uint32_t column) { return row * 6 + column; }

/// The raw data of a coding: their size, height and width, and the phase of their mosaic (of SetBayerMosaic, or of
/// SetFujiMosaic6x6; the SuperCCD's has none).
struct FujiFrame {
  dng_point fSize;
  uint32_t fPhase = 1;
};

/// A smaller frame of a body's files whose crop begins at `fCropOrigin` (top, left): its sensor read in part.
struct FujiPartFrame {
  FujiFrame fFrame;
  dng_point fCropOrigin;
};

/// Whether the body stores a second, less sensitive pixel set.
enum class FujiSecondSet : uint8_t { kNone, kMay, kAlways };

/// How the samples of a single-plane, uncompressed file are stored.
enum class FujiStorage : uint8_t {
  kWords16,        ///< 16-bit words in the file's byte order.
  kSwapped14,      ///< 14-bit samples, packed high bits first, in byte-reversed 32-bit words.
  kPacked12,       ///< 12-bit samples, two to three bytes, low bits first.
  kPacked12Words,  ///< 12-bit samples, eight to three 32-bit words.
  kPacked12InWords,
};

enum class FujiBlacks : uint8_t {
  kFixed,    ///< The row's.
  kHeader,   ///< The header's.
  kQuad,     ///< The four per position.
  kPattern,  ///< The 36 of the X-Trans cell, where the file gives them; else the row's.
};

struct FujiLevels {
  uint32_t fWhite = 16383;
  FujiBlacks fBlacks = FujiBlacks::kFixed;
  uint32_t fBlack = 0;
  /// Where the header gives no black, the white is estimated from the picture rather than taken as its brightest.
  bool fEstimatesWhite = false;
};

/// A width and a height that the file gives as its second raw size.
struct FujiSize {
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
};

/// The second raw sizes by which a body's high-resolution files are told from its others.
struct FujiModeSizes {
  FujiSize fHighResolution;
  FujiSize fOther;
};

inline constexpr int32_t kKeepEdge = -1;  ///< An edge of the raw size that stays.

/// Which part of the raw size a body's picture takes.
enum class FujiAreaFrom : uint8_t {
  kEdges,         ///< Its edges.
  kEdgesIfPlain,  ///< Its edges, but for Fujifilm's own coding, whose frame is the picture's.
  kFileCrop,      ///< The file's crop.
};

struct FujiArea {
  std::array<int32_t, 4> fEdges = {kKeepEdge, kKeepEdge, kKeepEdge, kKeepEdge};  ///< Top, left, bottom and right.
  FujiAreaFrom fFrom = FujiAreaFrom::kEdges;
};

/// Where a body's default crop takes its size from: its row, the second raw size or the file's crop.
enum class FujiCropSize : uint8_t { kGiven, kSecondRaw, kFileCrop };

/// How a body's default crop is placed: centred in the crop frame, at its row's origin, at none, or at the file's
/// crop origin in Fujifilm's own coding and centred otherwise.
enum class FujiCropPlace : uint8_t { kCentred, kOrigin, kNone, kFileOriginIfCompressed };

/// A default scale, across and down, as fractions; none when its width is 0. The staggered sensors' sites are not
/// square: the default scale gives the picture its proportions, and the best quality scale undoes the scale across.
struct FujiScale {
  dng_urational fH;
  dng_urational fV;
  bool fBest = false;
};

/// `across` sites of the picture's width in `width` columns, and in `height` rows down.
constexpr FujiScale Staggered(uint32_t across, uint32_t width, uint32_t height, bool best = true) {
  return {{across, width}, {across, height}, best};
}

/// A scale's numerator that is the second raw size's width or height.
inline constexpr uint32_t kSecondRaw = 0;

struct FujiCrop {
  FujiCropSize fSize = FujiCropSize::kGiven;
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  FujiCropPlace fPlace = FujiCropPlace::kCentred;
  dng_urational fOriginH;
  dng_urational fOriginV;
  FujiScale fScale;
  FujiScale fHighResolutionScale;  ///< In place of `fScale` for the high-resolution mode.
  /// The rows at the foot of the active area that a centred crop is not centred in.
  int32_t fRowsBelowCentre = 0;
};

// The aspect ratios that the camera offers, as the file's crop mode numbers them.
inline constexpr uint32_t kCrop3By2 = 1;
inline constexpr uint32_t kCrop16By9 = 3;
inline constexpr uint32_t kCrop1By1 = 5;

/// The default crop of an aspect ratio chosen on the camera.
struct FujiModeCrop {
  uint32_t fMode = 0;
  FujiCrop fCrop;
};

/// The part of the default crop that an aspect ratio chosen on the camera keeps. A side of 0 is the default crop's;
/// a square is as wide as the default crop is high.
struct FujiUserCrop {
  uint32_t fMode = 0;
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  bool fSquare = false;
};

/// A change of baseline exposure at the speeds from `fFromISO` to `fToISO`; a shadow scale of 0 keeps the one set.
struct FujiSpeedCorrection {
  uint32_t fFromISO = 0;
  uint32_t fToISO = 0;
  double fStops = 0;
  double fShadow = 0;
};

struct FujiSpeedStep {
  uint32_t fISO;
  double fStops;
};

/// The baseline exposure and shadow scale of a body's files of two pixel sets that are not of the high resolution:
/// their sets are merged into a picture at the scale of the less sensitive one, which the exposure lifts again. A
/// shadow scale of 0 keeps what the other rules set.
struct FujiTwoSetExposure {
  double fStops = 0;
  double fShadow = 0;
};

/// How a distortion percentage moves a sample: the recorded radius is divided, it shrinks, or the corrected one grows.
enum class FujiSampleMode : int32_t { kDivided = 0, kShrunk = 1, kGrown = 2 };

struct FujiLens {
  bool fRecorded = false;  ///< Its files carry the samples of its lens's corrections.
  /// Its fixed lens is corrected only at these focal lengths, in millimetres; 0 for any.
  std::array<uint32_t, 2> fOnlyAtFocalLengths = {};
  FujiSampleMode fMode = FujiSampleMode::kDivided;
  bool fEnlarges = true;              ///< The warp may enlarge the picture to fill its frame.
  bool fLateralColour = true;         ///< Its lateral-colour samples are used.
  bool fHalvesLateralColour = false;  ///< It records twice the lateral colour of its lenses.
  bool fOpticalCentre = false;        ///< It records its lens's optical centre.
};

struct zv_fujifilm_body {
  uint32_t fCode = kNoCameraCode;
  std::string_view fModel;  ///< Without the make: "X-E3".
  zv_camera_body fBody;

  FujiLayout fLayout = FujiLayout::kBayer;
  bool fEXR = false;  ///< Its sensor is two interleaved ones, which may be exposed differently.
  FujiFrame fFrame;
  std::optional<FujiFrame> fCompressedFrame;  ///< Where its compressed files hold another frame.
  std::optional<FujiPartFrame> fPartFrame;
  /// A file whose format is unnamed holds plain samples only where they fill the frame exactly; other bodies' always.
  bool fStrictFormat = false;
  FujiSecondSet fSecondSet = FujiSecondSet::kNone;
  bool fSecondSetFollows = false;  ///< The second set follows the first as a plane; else the two alternate by rows.
  FujiSetsMerge fMerge = FujiSetsMerge::kNone;  ///< How the demosaic makes one picture of the two sets.
  /// The oldest raw engine that demosaics its negatives, as a packed version; 0 where any does.
  uint32_t fFirstEngineToDemosaic = 0;
  FujiStorage fStorage = FujiStorage::kWords16;
  FujiLevels fLevels;
  std::optional<FujiModeSizes> fModeSizes;
  double fHighResolutionNoiseScale = 0;  ///< 0 for none.
  double fSingleSetNoiseScale = 0;       ///< Of its files of one set that are not of the high resolution; 0 for none.
  bool fStoredTurned = false;            ///< Its pictures are stored turned a quarter, mirrored.
  /// How far from upright its pictures are stored, beyond what the file's orientation says, where it does not turn
  /// them itself.
  dng_orientation fSensorOrientation;

  FujiArea fArea;
  std::optional<FujiCrop> fCrop;
  std::array<FujiModeCrop, 2> fCropsByMode = {};  ///< In place of `fCrop` for these aspect ratios; mode 0 for none.
  std::span<const FujiUserCrop> fUserCrops;

  /// Its second set extends the highlights by 3.5 stops, and the last column of the two sets is not matched.
  bool fSecondSetExtendsHighlights = false;
  /// Without a second set, from ISO 1250 and a dynamic range above 100 %, 1.75 stops and a quarter of the shadows.
  bool fHighSpeedDynamicRange = false;
  bool fDynamicRangeInExposure = false;  ///< Its dynamic range of 200 % or 400 % is one or two stops of exposure.
  std::optional<FujiTwoSetExposure> fTwoSetExposure;
  /// The shot's neutral of red and blue is these over its levels of red and blue, which fall short of it.
  std::array<double, 2> fShotLevelScale = {1, 1};
  std::array<double, 2> fDaylight = {};  ///< The daylight levels of red and blue that its colours expect; 0 for none.
  bool fWideCalibration = false;         ///< Its daylight may lie as far as a factor of 4 from them.
  std::optional<dng_rect> fPictureArea;  ///< Where only this part of the active area holds picture.

  std::span<const FujiSpeedCorrection> fSpeedCorrections;
  bool fRecordsCompensation = false;  ///< Its exposure follows the compensation that it records, and nothing else.
  uint32_t fHighestPlainSpeed = 0;    ///< Above it, in the extended mode, a further stop darker; 0 for none.
  bool fDigitalISO = false;           ///< Above ISO 2500 its speeds are a digital gain.
  bool fDynamicRange = false;         ///< Its dynamic-range setting darkens the pictures.
  std::span<const FujiSpeedStep> fDynamicRangeSteps;  ///< What of that darkening the camera has undone, by speed.
  FujiLens fLens;
};

/// Null for a code that is not a Fujifilm body's.
const zv_fujifilm_body* FindFujifilmBody(uint32_t code);

std::span<const zv_fujifilm_body> FujifilmBodies();

/// What is known of the sensor of a Fujifilm model named by text, for the demosaic and the writer; what the engine's
/// start installs (`InstallFujiSensorSource`). The kind is told by the model's name with or without "FinePix"
/// ("Fujifilm X-E3", "Fujifilm FinePix X10" or "Fujifilm X10"), the rest by its unique name alone.
zv_fuji_sensor FujiSensorOfModel(const dng_string& model);
