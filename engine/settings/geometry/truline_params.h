#pragma once

#include <cstdint>
#include <vector>

#include "foundation/core/fingerprint.h"
#include "foundation/core/point.h"
#include "foundation/math/matrix.h"

class dng_stream;

/// The values of `Setting::kPerspectiveTruline`; each is also the index of its transform.
enum TrulineMode : uint32_t {
  kTrulineOff,
  kTrulineAuto,
  kTrulineFull,
  kTrulineLevel,
  kTrulineVertical,
  kTrulineGuided,  ///< Carried along, never computed.
  kTrulineHorizontal,
  kTrulineModeCount,
};

/// Where the analysis takes the optical centre or the focal length from. Any other stored value means `kEstimated`.
enum class TrulineSource : uint32_t { kAutomatic, kEstimated, kExif, kStored };

/// The result of the automatic perspective correction, and the options that produced it.
struct zv_truline_params {
  static constexpr uint32_t kVersion = 0x09060000;

  uint32_t fVersion = kVersion;
  TrulineSource fCenterMode = TrulineSource::kAutomatic;
  dng_point_real64 fCenter{0.5, 0.5};  ///< On the oriented picture, 0..1.
  TrulineSource fFocalMode = TrulineSource::kAutomatic;
  double fFocalLength = 35;  ///< Millimetres, as on 35 mm film.
  bool fPreview = false;

  /// A homography for each mode: 3 x 3, or empty. No entries at all means that the record is not specified.
  std::vector<dng_matrix> fTransforms = std::vector<dng_matrix>(kTrulineModeCount);

  /// Of the lens settings that the result depends on. Neither is compared or merged.
  dng_fingerprint fDependentDigest;
  dng_fingerprint fGuidedDependentDigest;

  /// Whether a matrix from outside is 3 x 3, finite and invertible. Readers store any other as an empty entry.
  static bool IsUsableTransform(const dng_matrix& matrix);

  void Reset() { *this = {}; }
  void ClearTransforms() { fTransforms.clear(); }
  /// Keeps the guided transform only.
  void ClearAutoTransforms();

  bool HasTransforms() const { return !fTransforms.empty(); }
  /// Whether every mode but the guided one has its matrix.
  bool HasAutoTransforms() const;

  /// The identity for `kTrulineOff` and for a mode without a usable matrix.
  dng_matrix GetTransform(uint32_t mode) const;
  bool IsIdentity(uint32_t mode) const { return GetTransform(mode).IsIdentity(); }

  void MergeFrom(const zv_truline_params& other);

  void AddDigest(dng_md5_printer& printer) const;
  /// Writes nothing for the identity.
  void AddTransformDigest(dng_stream& stream, uint32_t mode) const;

  bool operator==(const zv_truline_params& other) const;
};

struct zv_truline_segment {
  dng_point_real64 fStart;
  dng_point_real64 fEnd;

  bool operator==(const zv_truline_segment&) const = default;
};

/// The guides of the guided mode.
using zv_truline_four_segments = std::vector<zv_truline_segment>;

void AddTrulineSegmentsDigest(const zv_truline_four_segments& segments, dng_md5_printer& printer);
