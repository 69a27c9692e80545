#pragma once

#include <array>
#include <cstdint>

#include "foundation/core/rational.h"
#include "foundation/math/matrix.h"
#include "foundation/text/string.h"
#include "metadata/records/tag_parsing.h"

/// What a camera was measured to do under one light.
struct CameraCalibration {
  uint32_t fIlluminant = kLightUnknown;
  dng_matrix fColorMatrix;      ///< From XYZ to the camera's channels.
  dng_matrix fForwardMatrix;    ///< From white-balanced channels to XYZ under D50. May be empty.
  dng_matrix fReductionMatrix;  ///< From four channels to three, as a hint for inversion. May be empty.

  bool operator==(const CameraCalibration&) const = default;
};

/// The tags of a camera profile. Tables and the tone curve are only located, so that listing profiles stays cheap.
class dng_camera_profile_info {
 public:
  struct TableSize {
    uint32_t fHues = 0;
    uint32_t fSats = 0;
    uint32_t fVals = 0;

    /// The floats of a table that stores every saturation from firstSat on.
    uint32_t FloatCount(uint32_t firstSat) const;
  };

  /// Returns whether the tag was taken.
  bool ParseTag(dng_stream& stream, const TagEntry& tag);

  /// Reads a stand-alone profile that starts at the stream's position; false when it is none or is damaged.
  bool ParseExtended(dng_stream& stream);

  bool fBigEndian = false;  ///< The byte order of the located values.
  uint32_t fColorPlanes = 0;
  std::array<CameraCalibration, 2> fCalibration;
  dng_string fProfileCalibrationSignature;
  dng_string fProfileName;
  dng_string fProfileCopyright;
  uint32_t fEmbedPolicy = kEmbedAllowCopying;
  TableSize fHueSatMapSize;
  std::array<TagLocation, 2> fHueSatDeltas;
  uint32_t fHueSatMapEncoding = kTableEncodingLinear;
  TableSize fLookTableSize;
  TagLocation fLookTable;
  uint32_t fLookTableEncoding = kTableEncodingLinear;
  dng_srational fBaselineExposureOffset = {0, 100};
  uint32_t fDefaultBlackRender = kBlackRenderAuto;
  TagLocation fToneCurve;
  dng_string fUniqueCameraModel;

 private:
  bool ParseColorMatrix(dng_stream& stream, const TagEntry& tag);
  bool LocateTable(dng_stream& stream, const TagEntry& tag, const TableSize& size, TagLocation& location);
  bool ParseExtendedDirectory(dng_stream& stream);
};
