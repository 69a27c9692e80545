#pragma once

// The automatic perspective correction of one picture: a small gray render, the camera that the solver estimates
// from it, and from that one homography per mode, fitted to the picture's frame. The homographies act on (x, y, 1)
// with x and y from 0 to 1 across the oriented picture.

#include <cstdint>
#include <memory>

#include "foundation/core/fingerprint.h"
#include "foundation/core/orientation.h"
#include "foundation/math/matrix.h"
#include "geometry/perspective/solver_math.h"
#include "geometry/perspective/solver_state.h"
#include "settings/geometry/truline_params.h"

class dng_image;
class zv_host;
class zv_negative;
struct zv_adjust_params;
struct zv_params;

/// The engine's solver state: its random indices repeat for every analysis of the same picture, and its loops run
/// on the engine's threads.
class zv_truline_data : public trla::TrulineData {
 public:
  static constexpr uint32_t kSeed = 0xdeadbeef;

  zv_truline_data();

  std::unique_ptr<trla::TrulineData> Clone() const override { return std::make_unique<zv_truline_data>(*this); }
  std::shared_ptr<trla::TrulineTimerObject> MakeTimer(std::string_view) override { return nullptr; }
  /// The minimal standard generator (16807, modulo 2^31 - 1), by Schrage's method.
  uint64_t RandomIndex(uint64_t n) override;

  uint32_t fRandomState = kSeed;
};

/// What the analysis takes as given rather than estimates.
struct zv_truline_knowledge {
  bool fCentre = false;  ///< The part's centre is the principal point.
  bool fFocal = false;   ///< The part's focal length is the camera's.
  double fAspect = 1;    ///< Width over height, before the orientation.
  dng_orientation fOrientation;
};
/// The solver and the transforms of the seven modes, for a gray image that is already oriented; fills the part but
/// for its preview flag and digest, and hands out the solver's state when asked. The solver's loops run on `threads`,
/// or on as many as the engine has when it is 0.
void SolveTruline(trla::GrayImage image, const zv_truline_knowledge& known, zv_truline_params& part,
                  trla::TrulineData* state = nullptr, uint32_t threads = 0);

/// Writes the seven transforms, with the centre and focal length used and the digest of their inputs, into the
/// settings' Truline part; leaves the settings as they were when it throws.
void TrulineAnalyze(zv_host& host, const zv_negative& negative, zv_params& params);

/// Analyses when the chosen mode needs an automatic result that neither the settings nor the negative's last one
/// holds.
void EnsureTrulineTransforms(zv_host& host, const zv_negative& negative, zv_params& params);

struct zv_truline_images {
  std::unique_ptr<dng_image> fColor;
  std::unique_ptr<dng_image> fGray;
};
/// Both oriented by `orientation`, 1024 pixels on the long side, 16 bits: sRGB and gray gamma 2.2.
zv_truline_images MakeTrulineAnalysisImages(zv_host& host, const zv_negative& negative, const zv_params& params,
                                            dng_orientation orientation);

/// The homography of one mode; `focal` in millimetres of 35 mm film, `aspect` the picture's width over its height
/// before `orientation`, `focalAspect` the new camera's fx over fy.
dng_matrix BuildTrulineTransform(uint32_t mode, double focal, double aspect, double focalAspect,
                                 dng_orientation orientation, const trla::Vec3& rotationA, const trla::Vec3& rotationB,
                                 dng_point_real64 centre);
/// Recentres and rescales the homography so that the picture fills the frame.
void FitTrulineTransform(dng_matrix& homography, uint32_t mode);

dng_fingerprint TrulineDependentDigest(const zv_negative& negative, const zv_adjust_params& adjust);
