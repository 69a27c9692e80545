#pragma once

// The node of a profile for one shot: each kind of model blended from the nodes that bracket the shot's focal length,
// focus distance and aperture.

#include <memory>
#include <span>

#include "geometry/lens/lens_profile.h"

class zv_negative;

/// Names one interpolated node: the profile, and those of the shot's values that matter for it.
struct zv_lens_profile_interpolator_key {
  zv_lens_profile_id fProfile;
  double fFocalLength = -1;  ///< Millimetres; -1 where it takes no part.
  double fFocusDistance = -1;
  double fApertureValue = -1;  ///< APEX.
  int32_t fColorChannels = 0;
  dng_fingerprint fDigest;
  uint32_t fHash = 0;

  zv_lens_profile_interpolator_key() = default;
  zv_lens_profile_interpolator_key(const zv_lens_profile& profile, const zv_negative& negative);

  void ComputeDigest();
  bool IsValid() const { return fProfile.fName.NotEmpty() && fColorChannels >= 1 && fColorChannels <= 4; }
  bool operator==(const zv_lens_profile_interpolator_key& other) const;
};

struct zv_lens_blend_kinds {
  bool fDistortion = false;
  bool fLateralCA = false;
  bool fVignetting = false;
  bool fNearestNeighbour = false;  ///< Snaps distortion and lateral CA to the nearer node.
};

/// Null for an empty list. Raises on the inconsistencies that the recursion can meet.
std::unique_ptr<zv_lens_profile_node> InterpolateLensProfileNodes(std::span<const zv_lens_profile_node* const> nodes,
                                                                  double focalLength, double focusDistance,
                                                                  double apertureValue, zv_lens_blend_kinds kinds);

/// Never raises; null when the profile gives the shot no correction.
std::unique_ptr<zv_lens_profile_node> MakeNodeForShot(const zv_lens_profile& profile,
                                                      const zv_lens_profile_interpolator_key& key,
                                                      bool useShotAperture);

/// The node for the picture, through the manager's cache; null when none.
std::unique_ptr<zv_lens_profile_node> LensProfileNodeForNegative(const zv_lens_profile& profile,
                                                                 const zv_negative& negative);
