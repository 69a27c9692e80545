#pragma once

// A place whose outline looks like the spot's may still hold, inside it, what its outline does not show: a mouth
// beside a cheek, a highlight on it, a statue against the sky. A heal carries that into the spot, lighter or darker
// than the spot's surroundings where the place's middle differs from its outline.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/core/point.h"
#include "foundation/math/least_squares.h"

class dng_image;
class dng_pixel_buffer;

/// In stops, per plane and then per difference of neighbouring planes, measured against the shading that a place's
/// outline shows: a plane fitted to the outline.
struct zv_place_roughness {
  /// The root mean square of what the fit leaves over on the outline, and inside.
  std::vector<float> fOutline;
  std::vector<float> fInside;
  /// The mean of what it leaves over inside: how much lighter the middle is than its outline says.
  std::vector<float> fShift;
  /// The root mean square of the step from each pixel to the next along its row, on the outline and inside: the
  /// grain, which shading hardly touches.
  std::vector<float> fOutlineGrain;
  std::vector<float> fInsideGrain;

  /// Whether this place, as a source, would bring into a spot whose outline is as rough as `around` says a middle that
  /// is rougher or grainier than that, or of another level than its own outline.
  bool HoldsFeature(const zv_place_roughness& around) const;
};

class zv_interior_probe {
 public:
  /// `mask` is the spot's, set inside it, and `boundary` the outline within it, row by row. Large spots are probed on a
  /// grid.
  zv_interior_probe(const dng_pixel_buffer& mask, std::span<const dng_point> boundary);

  /// `layers` as for the outline's samples; the place is the spot moved by `offset`.
  zv_place_roughness Measure(std::span<const dng_image* const> layers, dng_point offset) const;

 private:
  /// a, b and c of the shading a + b v + c h.
  using Fit = std::array<double, 3>;
  struct Residue {
    float fSpread = 0;  ///< Root mean square.
    float fShift = 0;   ///< Mean.
  };

  /// The shading that the outline's samples of one plane show.
  Fit FitOutline(std::span<const float> onOutline) const;
  /// What the fit leaves over at the points.
  Residue ResidueOf(const Fit& fit, std::span<const dng_point> points, std::span<const float> samples) const;

  std::vector<dng_point> fBoundary;
  std::vector<dng_point> fInside;
  /// The least-squares fit of a + b v + c h to the outline: 3 rows, a column for each point of the outline.
  dng_matrix_nr fFit;
  dng_point_real64 fMiddle;
  double fScale = 1;
};
