#pragma once

// What the Nikon reader knows of each body: the part that every make's row holds, and Nikon's own fields. One row per
// body, keyed by its camera code, in nikon_bodies.cpp.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "raw/camera_data/camera_body.h"

/// How the default crop is found.
enum class NikonCropKind {
  kOrigin,         ///< At the given origin, of the given size.
  kCentred,        ///< Of the given size, in the middle of the raw data.
  kCentredInset,   ///< In the middle, 8 pixels smaller than the raw data each way.
  kResample,       ///< Where the camera's resample crop says, scaled to its target size.
  kUnchanged,      ///< As the camera's model data set it.
  kCentreCurrent,  ///< That crop, centred.
  kReject,         ///< The model writes no such size.
};

struct NikonCrop {
  NikonCropKind fKind = NikonCropKind::kOrigin;
  uint32_t fLeft = 0;
  uint32_t fTop = 0;
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
};

/// The first choice whose height the raw data reach applies.
struct NikonChoice {
  uint32_t fMinHeight = 0;
  NikonCrop fCrop;
};

/// The raw data of at least this width.
struct NikonBand {
  uint32_t fMinWidth = 0;
  NikonChoice fChoices[3];
  uint32_t fExpectedWidth = 0;  ///< 0 where the raw data's own size is meant.
  uint32_t fExpectedHeight = 0;
  uint32_t fLeftTrim = 0;
};

struct NikonISOStep {
  uint32_t fISO;
  double fStops;
};

/// A body whose lowest ISO speeds are reached by pulling the exposure, which its pictures then lack.
struct NikonLowISO {
  NikonISOStep fSteps[3];
  bool fAddsActiveDLighting;  ///< Its Active D-Lighting lowers the exposure too.
};

/// Where the camera's white balance goes.
enum class NikonBalance : uint8_t {
  kAsShot,            ///< It stays the as-shot neutral.
  kAnalog,            ///< Into the analog balance, for small raws.
  kAnalogTrustsGrey,  ///< The same, and also where the maker note's colour balance is grey.
  kInCamera,          ///< The camera multiplies red and blue by it before it stores the data.
};

enum class NikonWhite : uint8_t {
  k4095,
  k65000,
  k3800,
  k4000,
  k3880,
  kShareOf16383,           ///< 0.97 of 16383 at 14 bits, of 4095 at 12.
  kShareOf16000,           ///< 0.97 of 16000 at 14 bits, of 4000 at 12; small raws 65535.
  kShareOf16000EvenSmall,  ///< The same, small raws too.
  k3767,
  kLowerShareOf16383,  ///< 0.93 of 16383 at 14 bits, of 4095 at 12.
  kOneInch,            ///< 3300 below ISO 200, 4095 from it.
};

enum class NikonBlacks : uint8_t {
  kNone,
  kFixed200,
  kQuad,            ///< The maker note's four.
  kQuadFromISO400,  ///< The same from ISO 400.
  kQuadAt14Bits,    ///< The same, stated at 14 bits; none for small raws.
};

/// How the compressed data are described.
enum class NikonCoding : uint8_t {
  kEarly,                  ///< By a curve block that the maker note finds, with a table of the curve.
  kEarlyLossless,          ///< The same, but lossless data carry no curve.
  kCurrent,                ///< By the maker note's curve block, with the reference curve or points.
  kCurrentPoints,          ///< The same, with points only.
  kCurrentPointsAt12Bits,  ///< Points only at 12 bits.
};

/// How 12-bit data without a curve block are stored.
enum class NikonPacked12 : uint8_t {
  kNone,              ///< Coded as the directory says.
  kRows,              ///< Two samples to three bytes.
  kPaddedRows,        ///< The same, rows padded to 16 bytes.
  kPaddedRowsAt4304,  ///< Padded only where 4304 wide.
};

/// How uncompressed data are stored.
enum class NikonUncompressed : uint8_t {
  kByDepth,      ///< 14-bit samples in 16-bit words; 12-bit ones as the directory says.
  kEvenOdd,      ///< All even rows, then all odd ones.
  kBigEndian16,  ///< 14-bit or 12-bit samples in big-endian 16-bit words.
  kBigEndian,    ///< As the directory says, but big-endian.
  kWords12,      ///< 12-bit samples packed eight to three little-endian words.
};

struct zv_nikon_body {
  uint32_t fCode = kNoCameraCode;
  std::string_view fModel;  ///< Without the make: "D850".
  zv_camera_body fBody;

  std::span<const NikonBand> fSizes;  ///< By falling width; the last has width 0. Empty where they are not known.
  uint32_t fPhase = 1;                ///< Of the Bayer mosaic.
  bool fTallPixels = false;           ///< Twice as tall as wide, with a crop between them.
  bool fFiveFourDX = false;           ///< Writes a 5:4 crop of the DX size too.
  uint32_t fSmallRawsBelowWidth = 0;  ///< Raw data narrower than this are a small raw.

  const NikonLowISO* fLowISO = nullptr;
  uint32_t fBrighterFromISO = 0;  ///< From this ISO speed on, the pictures are a stop brighter than metered.
  NikonBalance fBalance = NikonBalance::kAsShot;
  bool fNeutralFromColourBalance = false;      ///< Without an as-shot neutral, the maker note's colour balance is one.
  std::array<double, 2> fReferenceGains = {};  ///< Red and blue of the reference unit, to calibrate by; 0 for none.
  bool fClipsLowerBelowISO200 = false;         ///< At 220/273 of the level that it clips at from ISO 200.
  NikonWhite fWhite = NikonWhite::k4095;
  NikonBlacks fBlacks = NikonBlacks::kNone;

  NikonCoding fCoding = NikonCoding::kEarly;
  NikonPacked12 fPacked12 = NikonPacked12::kNone;
  NikonUncompressed fUncompressed = NikonUncompressed::kByDepth;
  bool fIgnoresCompressionTag = false;  ///< Its data are uncompressed whatever the directory says.
  bool fFourColour = false;
  bool fMayPackInBlocks = false;  ///< 12-bit pairs in blocks of ten samples, told by the size of the data.
  bool fBuiltInLens = false;      ///< Whose distortion and lateral colour are corrected although it records none.
  bool fNoiseScaledAt14Bits = false;
  bool fChecksResampleCrop = false;
};

/// Null for a code that is not a Nikon body's.
const zv_nikon_body* FindNikonBody(uint32_t code);

std::span<const zv_nikon_body> NikonBodies();
