#pragma once

// Fits a pupil as an ellipse: a map in which pupil pixels are bright, a ladder of radii over a grid of centres for the
// ellipse that best parts a bright inside from its surroundings, and a simplex search that refines the best.

#include <array>
#include <optional>

#include "foundation/geometry/ellipse_geometry.h"
#include "settings/eyes/red_eye_params.h"
#include "stages/eyes/eye_images.h"

namespace RE {

/// Looks within 4 rmax of (x, y) for a pupil of radius rmin..rmax. On kNoError the spot holds the ellipse in the
/// picture's pixels, its strength (the fit's score), density and redBias; else kNotFound.
int32_t FindPupilNear(const DetectorParams& params, const Image8& rgb, double x, double y, double rmin, double rmax,
                      zv_redeye_spot& spot);

/// The same within a crop, in its pixels.
int32_t FitPupilEllipse(const DetectorParams& params, const Image8& crop, double rmin, double rmax,
                        zv_redeye_spot& spot);

// The steps, for tests.

/// 0..255: how far the pixel's chromaticity lies along (dr, dg) from grey, dark pixels suppressed.
int32_t PixelRedness(int32_t r, int32_t g, int32_t b, double dr, double dg);
Image8 BuildRednessMap(const DetectorParams& params, const Image8& crop, double dr, double dg);
/// The redness, plus the brightest hundredth of the crop: a red pupil's catch-light belongs to it.
Image8 BuildRednessGlintMap(const DetectorParams& params, const Image8& crop);
Image8 BuildBrightnessMap(const DetectorParams& params, const Image8& crop);
/// The per-channel median of the 9 x 9 block at the centre.
std::array<int32_t, 3> CentreMedianColour(const Image8& crop);

/// The smallest value that half the ring's pixels do not exceed.
int32_t RingMedian(const Image8& map, double x, double y, double inner, double width);

struct Moments {
  double mx, my, vx, vy, c;
};
std::optional<Moments> WeightedMoments(const Image8& map, double threshold, double slope, double x, double y,
                                       double radius);

struct PupilScore {
  double score;
  double density;  ///< The mean soft level of the map inside.
};
/// High when the map is above the threshold inside the ellipse and below it in the ring out to `ringFactor` times.
PupilScore ScorePupilEllipse(const Image8& map, double threshold, double slope, double ringFactor,
                             const zv_ellipse_geometry& ellipse);

/// Keeps in the spot the best ellipse of the grid, when it beats the spot's strength.
void SearchPupilGrid(const DetectorParams& params, const Image8& map, double rmin, double rmax, zv_redeye_spot& spot);

struct RefinedPupil {
  zv_ellipse_geometry ellipse;
  PupilScore score;
};
RefinedPupil RefinePupilEllipse(const Image8& map, double threshold, const zv_ellipse_geometry& start, double tolerance,
                                double edge);
/// kNoError for a refined ellipse that scores above 0 and is valid (|alpha| below 0.95, both radii at least 1), however
/// well a slanted or thin one scores; else kNotFound.
int32_t AcceptRefinedPupil(const zv_ellipse_geometry& ellipse, double score);

}  // namespace RE
