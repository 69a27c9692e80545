#pragma once

// What the Olympus reader knows of each body: the part that every make's row holds, and Olympus's own fields. One row
// per body, keyed by its camera code, in olympus_bodies.cpp.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "raw/camera_data/camera_body.h"

/// A raw size, in columns and rows.
struct OlympusSize {
  int32_t fWidth = 0;
  int32_t fHeight = 0;
};

/// Where the default crop begins.
enum class OlympusOrigin : uint8_t {
  kNote,     ///< At the maker note's crop origin, `fTop` rows lower.
  kCentred,  ///< The maker note's crop size, centred in the expected size.
  kFixed,    ///< At `fLeft`, `fTop`.
};

/// The active area, from the raw's top left.
enum class OlympusActive : uint8_t {
  kNone,
  kRight,           ///< Up to the column `fRight`, all rows of the expected size.
  kInset,           ///< The expected size less `fRight` columns and `fBottom` rows.
  kHighResolution,  ///< In high resolution the high-resolution size less a margin; else the expected size.
};

struct OlympusCrop {
  OlympusOrigin fOrigin = OlympusOrigin::kNote;
  uint32_t fLeft = 0;
  uint32_t fTop = 0;
  OlympusActive fActive = OlympusActive::kInset;
  int32_t fRight = 0;
  int32_t fBottom = 0;
  bool fWithinRaw = false;  ///< kHighResolution: the margin is taken from the raw's own size where it is smaller.
};

/// The baseline exposure that the second level of the maker note corrects.
enum class OlympusBaseline : uint8_t {
  kNone,
  kStandard,         ///< -3.5.
  kGrey,             ///< That of the sRGB grey 118/255.
  kGreyLessHalfStop  ///< The same, half a stop lower.
};

/// What the maker note's image area does.
enum class OlympusImageArea : uint8_t {
  kNone,
  kCrop,      ///< It is the default crop, moved by the note's crop origin.
  kUserCrop,  ///< Where it is smaller than the default crop, the user crop is centred to its size.
};

enum class OlympusWhite : uint8_t {
  kMaximum,         ///< That of the valid bits.
  kShareOfMaximum,  ///< `fWhiteValue` of it, rounded.
  kFixed,           ///< `fWhiteValue`.
  kFromFirstLevel,  ///< 3700 up to a first note level of 3700, 0.98 of that level above.
  kEstimated,       ///< Measured in the picture, not below `fWhiteValue`, or `fWhiteValueWithoutBlack`.
};

struct zv_olympus_body {
  uint32_t fCode = kNoCameraCode;
  std::string_view fModel;  ///< Without the make: "PEN-F".
  zv_camera_body fBody;

  OlympusSize fExpected;
  std::optional<OlympusSize> fHighResolution;  ///< The largest of its high-resolution mode.
  OlympusCrop fCrop;
  uint32_t fPhase = 1;  ///< Of the Bayer mosaic.
  std::optional<uint32_t> fHighResolutionPhase;
  bool fHighResolutionPacked12 = false;  ///< Its high-resolution data are packed 12-bit blocks.
  bool fPackingChoosesBlack = false;     ///< Packing mode 1 means no black; any other, packed 12-bit blocks.
  bool fPacked12InWords = false;         ///< Its data are 12-bit samples packed in 32-bit words.

  bool fDimsNeutralGreen = false;  ///< The green of a three-part as-shot neutral is 0.96 of what the file says.
  OlympusBaseline fBaseline = OlympusBaseline::kNone;
  OlympusImageArea fImageArea = OlympusImageArea::kNone;
  /// Red and blue of the reference unit, over the note's levels; 0 for no calibration.
  std::array<double, 2> fCalibration = {};
  /// Where two calibrations are made instead: red and blue of each, over the note's second and third pairs of levels.
  std::array<double, 4> fCalibrationPair = {};
  /// Where a grey as-shot neutral moves into the analog balance: the red and blue that scale it.
  std::optional<std::array<double, 2>> fNeutralToBalance;

  OlympusWhite fWhite = OlympusWhite::kMaximum;
  double fWhiteValue = 0;
  uint32_t fWhiteValueWithoutBlack = 0;
  bool fNoBlackWhiteBelowMaximum = false;  ///< Without black, white is the maximum less the note's first black level.

  bool fWarpMaker = false;  ///< Its lens records go through the warp maker, not straight into a warp.
  bool fWarpAutoScale = false;
};

/// Null for a code that is not an Olympus body's.
const zv_olympus_body* FindOlympusBody(uint32_t code);

std::span<const zv_olympus_body> OlympusBodies();
