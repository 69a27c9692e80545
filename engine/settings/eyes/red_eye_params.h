#pragma once

#include <cstdint>
#include <vector>

#include "foundation/geometry/ellipse_geometry.h"

class dng_string_list;

namespace RE {

/// A window that one of the eye detector's classifiers accepted, in pixels.
struct Detection {
  int32_t x = 0;  ///< The centre.
  int32_t y = 0;
  float width = 0;
  float height = 0;
  float label = 0;
  float score = 0;
};

}  // namespace RE

/// One corrected eye, of a person or an animal. It is also the result record of the eye detector.
struct zv_redeye_spot {
  /// In settings, fractions of the unwarped, uncropped picture.
  zv_ellipse_geometry geometry;

  // Measured by the detector; the repair does not use them.
  double density = 0;
  double strength = 0;
  double redBias = 0;

  double pupilSize = 0;  ///< Relative to the ellipse.
  double pupilDarkenAmount = 0;

  bool adaptivePupilColor = false;  ///< A pet's eye: the pupil is painted, not darkened.
  bool showPetEyeHighlight = true;
  double highlightX = 0.591;  ///< The catch-light, 0..1 across the pupil.
  double highlightY = 0.424;
  bool gammaEncodeCorrection = false;

  // How the detector found the eye. Neither stored nor compared.
  RE::Detection blobDetection;
  RE::Detection eyeDetection;
  RE::Detection faceDetection;
  int32_t detectionKind = 0;
  int32_t detectorMode = 0;

  bool operator==(const zv_redeye_spot& other) const;
};

struct zv_redeye_params {
  bool fSpecified = true;
  std::vector<zv_redeye_spot> fSpots;

  bool IsEmpty() const { return fSpots.empty(); }

  /// No spots: specified, and unspecified.
  void Reset() { *this = {}; }
  void Clear() { *this = {false, {}}; }

  void AddSpot(zv_redeye_spot spot, bool gammaEncodeCorrection);

  /// "RedEyeInfo": a line for each spot. Lines that cannot be read, or whose ellipse has no sensible size, are dropped.
  void Format(dng_string_list& lines) const;
  void Parse(const dng_string_list& lines);

  /// To six decimals.
  bool EqualsAtPrintPrecision(const zv_redeye_params& other) const;
  bool operator==(const zv_redeye_params&) const = default;
};
