#pragma once

// What the Samsung reader knows of each body that it reads: the part that every make's row holds, and Samsung's own
// fields. One row per body, keyed by its camera code, in samsung_bodies.cpp. The GX-1S and GX-1L, Pentax's bodies
// under Samsung's name, are rows of the Pentax table.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "raw/camera_data/camera_body.h"

/// Which pictures a crop takes: those of the sizes it lists, every wide or square one, or any.
enum class SamsungShape : uint8_t { kAny, kWide, kSquare, kListed };

/// How a crop is placed: at its origin, with its size alone, in the sensor rectangle, or by the picture's aspect ratio
/// in the sensor rectangle.
enum class SamsungPlacement : uint8_t { kFixed, kSizeOnly, kFromSensor, kForAspectRatio };

/// The EXIF pixel dimensions of a picture.
struct SamsungPictureSize {
  uint32_t fX = 0;
  uint32_t fY = 0;
};

struct SamsungCrop {
  SamsungShape fShape = SamsungShape::kAny;
  std::array<SamsungPictureSize, 4> fSizes = {};  ///< For kListed.
  SamsungPlacement fPlacement = SamsungPlacement::kFixed;
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  uint32_t fLeft = 0;
  uint32_t fTop = 0;
  SamsungPictureSize fUserCrop = {};  ///< Centred in the crop; none when empty.
  bool fHighISOExposure = false;      ///< Adds a fifth of a stop from ISO 1600 on.
};

/// An edge of a model's active area: a fixed number, or the raw's length or width less a number.
struct SamsungEdge {
  enum From : uint8_t { kStart, kLength, kWidth } fFrom;
  int64_t fValue;
};

struct SamsungGeometry {
  uint32_t fFromISO = 0;  ///< The geometry holds from this speed on.
  uint32_t fPhase = 0;
  std::array<SamsungEdge, 4> fActive;  ///< Top, left, bottom and right.
  /// The sensor rectangle keeps its size, centred in the active area.
  bool fCentresSensor = false;
};

/// Where the maker note says that the shot's range was expanded.
enum class SamsungRangeExpansion : uint8_t { kNone, kByte, kTag };

/// How the raw data are stored.
enum class SamsungCoding : uint8_t {
  kDirectory,     ///< As the raw directory says.
  kUncompressed,  ///< Compression 32769 means uncompressed 16-bit samples.
  kPacked12,      ///< Uncompressed: 12-bit samples packed, or 16-bit ones.
  kRowOffsets,    ///< Coded rows, which a table of the maker note finds.
  kNXF1,          ///< Its own coding, compression 32772, which alone it takes.
  kMotion,        ///< Coded by motion between rows.
};

/// The change of baseline exposure of an expanded range at ISO 200, 400 to 1600, 3200, 6400, 12800, 25600 and 51200.
using SamsungRangeStops = std::array<double, 7>;

struct zv_samsung_body {
  uint32_t fCode = kNoCameraCode;
  std::string_view fModel;  ///< Without the make: "NX300".
  zv_camera_body fBody;

  std::span<const SamsungCrop> fCrops;  ///< The first that takes the picture holds; none takes a size not listed.
  std::span<const SamsungGeometry> fGeometries;  ///< The first that holds the speed holds.
  SamsungCoding fCoding = SamsungCoding::kDirectory;
  bool fUncompressedCFA = false;  ///< Its raw directory is read as uncompressed whatever it says.
  bool fCFA = false;              ///< Its raw directory is read as a colour filter array whatever it says.

  SamsungRangeExpansion fRangeExpansion = SamsungRangeExpansion::kNone;
  const SamsungRangeStops* fRangeStops = nullptr;  ///< Null where an expanded range takes one stop.
  bool fExposureFactor = false;                    ///< Its maker note's exposure factor raises the exposure.
  /// Red and blue of the reference unit, over the note's calibration; absent for an identity calibration.
  std::optional<std::array<double, 2>> fCalibration;
  bool fLevelsByDepth = false;  ///< The blacks and the white follow the depth and the ISO speed, not the note.
  uint32_t fWhite = 4095;
  uint32_t fWhiteUpToISO800 = 0;  ///< Where not 0, the white up to ISO 800 of the halved speed.

  bool fLensCorrected = false;                         ///< Its maker note's lens records become a warp.
  std::array<double, 2> fLateralWeights = {0.5, 0.5};  ///< Of the red and blue colour tables.
};

/// Null for a code that the Samsung reader does not read.
const zv_samsung_body* FindSamsungBody(uint32_t code);

std::span<const zv_samsung_body> SamsungBodies();
