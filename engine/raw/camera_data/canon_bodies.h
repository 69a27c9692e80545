#pragma once

// What the Canon readers know of each body that is a row: the part that every make's row holds, and Canon's own
// fields, those of the CRW reader and of the reader of the earliest raw files. One row per body, keyed by its camera
// code, in canon_bodies.cpp.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "foundation/core/point.h"
#include "foundation/core/rect.h"
#include "raw/camera_data/camera_body.h"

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

struct zv_canon_body {
  uint32_t fCode = kNoCameraCode;
  std::string_view fModel;  ///< Without the make: "PowerShot G1".
  zv_camera_body fBody;

  std::optional<CanonCRW> fCRW;            ///< Where it writes CRW files.
  std::optional<CanonEarlyRaw> fEarlyRaw;  ///< Where it writes the earliest raw files.
  CanonShotWhite fShotWhite = CanonShotWhite::kBalanceRecord;
};

/// Null for a code that is not the code of a Canon body with a row.
const zv_canon_body* FindCanonBody(uint32_t code);

std::span<const zv_canon_body> CanonBodies();
