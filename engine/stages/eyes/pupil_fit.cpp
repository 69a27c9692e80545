#include "stages/eyes/pupil_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/core/scalar.h"
#include "foundation/math/regular_simplex.h"

namespace RE {
namespace {

constexpr double kRedDirection[2] = {1.2, -0.6};
constexpr double kMapSlope = 20;
constexpr double kRingFactor = 2;
constexpr double kRadiusStep = 1.5;

/// Keeps a black pixel's chromaticity finite.
constexpr double kLeastSum = 1e-8;
/// Redness is gated off in the darkest pixels: a logistic of luma around this level, at this slope.
constexpr double kDarkLuma = 0.15;
constexpr double kDarkSlope = 20;
/// A glint is among the brightest hundredth of the crop; the logistic at this slope lets it in softly.
constexpr double kGlintShare = 0.99;
constexpr double kGlintSlope = 200;
/// A pet's pupil whose chromaticity lies closer to grey than this (squared) has no colour to follow.
constexpr double kLeastPetChroma = 1e-6;
/// The side of the square at the crop's centre whose median colour is the pupil's.
constexpr int32_t kMedianSide = 9;
/// Within this many pixels of the map's edge a ring counts for less.
constexpr int32_t kEdgeBand = 4;
/// The slope of the soft ellipses' edges.
constexpr double kEllipseEdgeSlope = 10;
/// The power of |alpha| that penalises elongated ellipses.
constexpr double kElongationPower = 10;
/// The grid's smallest radius, its steps either side of the centre, and the ring's width around twice the radius.
constexpr double kLeastRadius = 0.75;
constexpr int32_t kGridSteps = 3;
constexpr double kRingWidth = 4;
/// A pupil is above the ring's median by this much, up to the cap.
constexpr double kThresholdLift = 0.1;
constexpr double kHighestThreshold = 0.9;
/// The refinement's iterations, the spread of costs that stops it, and its starting simplex's edge.
constexpr int32_t kRefineIterations = 400;
constexpr double kRefineTolerance = 0.0001;
constexpr double kRefineEdge = 1;
/// Crops narrower than this hold no pupil to fit.
constexpr int32_t kLeastCropSide = 10;
/// The crop around a clicked point, in largest radii.
constexpr double kCropReach = 4;

/// The squared elliptical distance: below 1 inside.
double EllipticalDistance(const zv_ellipse_geometry& e, double px, double py) {
  const double u = (px - e.x) / e.width, v = (py - e.y) / e.height;
  return (u * u - 2 * e.alpha * u * v + v * v) / (1 - e.alpha * e.alpha);
}

template <typename PerPixel>
Image8 MapOf(const DetectorParams& params, const Image8& crop, PerPixel value) {
  Image8 map(params, crop.Width(), crop.Height());
  for (int32_t y = 0; y < crop.Height(); ++y) {
    const uint8_t* p = crop.Row(y);
    uint8_t* out = map.Row(y);
    for (int32_t x = 0; x < crop.Width(); ++x, p += 3) out[x] = static_cast<uint8_t>(value(p[0], p[1], p[2]));
  }
  return map;
}

/// Where (dr, dg) points for a pet's pupil: along its own colour, away from grey. None for a grey pupil.
std::optional<std::array<double, 2>> PetDirection(const Image8& crop) {
  const auto [red, green, blue] = CentreMedianColour(crop);
  const double sum = std::max(kLeastSum, double(red + green + blue));
  const double a = Clamp01(red / sum) - 1.0 / 3, b = Clamp01(green / sum) - 1.0 / 3;
  const double length = a * a + b * b;
  // A grey pupil has no colour to follow; its brightness map alone decides.
  if (length < kLeastPetChroma) return std::nullopt;
  return std::array<double, 2>{a / length, b / length};
}

void Adopt(zv_redeye_spot& spot, const zv_ellipse_geometry& ellipse, const PupilScore& score, double threshold) {
  spot.geometry = ellipse;
  spot.strength = score.score;
  spot.density = score.density;
  spot.redBias = threshold;
}

}  // namespace

int32_t PixelRedness(int32_t r, int32_t g, int32_t b, double dr, double dg) {
  const double sum = std::max(kLeastSum, double(r + g + b));
  const double red = std::max(0.0, r / sum), green = std::max(0.0, g / sum);
  const double projection = Clamp((std::min(1.0, red) - 1.0 / 3) * dr + (std::min(1.0, green) - 1.0 / 3) * dg, 0, 1);
  const double gate =
      LookupLogistic(kDarkSlope * (TruncateTo<int32_t>(Clamp(Luma(r, g, b), 0, 255)) / 255.0 - kDarkLuma));
  return Clamp(FloorTo<int32_t>(255 * gate * projection + 0.5), 0, 255);
}

Image8 BuildRednessMap(const DetectorParams& params, const Image8& crop, double dr, double dg) {
  return MapOf(params, crop, [&](int32_t r, int32_t g, int32_t b) { return PixelRedness(r, g, b, dr, dg); });
}

Image8 BuildBrightnessMap(const DetectorParams& params, const Image8& crop) {
  return MapOf(params, crop, [](int32_t r, int32_t g, int32_t b) { return std::max({r, g, b}); });
}

Image8 BuildRednessGlintMap(const DetectorParams& params, const Image8& crop) {
  constexpr int32_t kBins = 100;
  const auto binOf = [](int32_t r, int32_t g, int32_t b) {
    const int32_t luma = TruncateTo<int32_t>(Clamp(Luma(r, g, b), 0, 255));
    return Clamp(FloorTo<int32_t>(luma * double(kBins) / 255), 0, kBins - 1);
  };
  std::array<double, kBins> cdf{};
  for (int32_t y = 0; y < crop.Height(); ++y) {
    const uint8_t* p = crop.Row(y);
    for (int32_t x = 0; x < crop.Width(); ++x, p += 3) cdf[binOf(p[0], p[1], p[2])] += 1;
  }
  const double count = double(crop.Width()) * crop.Height();
  double running = 0;
  for (double& bin : cdf) bin = (running += bin / count);

  return MapOf(params, crop, [&](int32_t r, int32_t g, int32_t b) {
    const int32_t glint =
        Clamp(FloorTo<int32_t>(255 * LookupLogistic(kGlintSlope * (cdf[binOf(r, g, b)] - kGlintShare)) + 0.5), 0, 255);
    return std::min(255, PixelRedness(r, g, b, kRedDirection[0], kRedDirection[1]) + glint);
  });
}

std::array<int32_t, 3> CentreMedianColour(const Image8& crop) {
  constexpr int32_t kSide = kMedianSide;
  std::array<int32_t, 3> median{};
  const int32_t left = std::max(0, crop.Width() / 2 - kSide / 2), top = std::max(0, crop.Height() / 2 - kSide / 2);
  for (int32_t channel = 0; channel < 3; ++channel) {
    std::vector<uint8_t> values;
    for (int32_t y = top; y < std::min(crop.Height(), top + kSide); ++y) {
      for (int32_t x = left; x < std::min(crop.Width(), left + kSide); ++x) values.push_back(crop.At(x, y, channel));
    }
    if (values.empty()) continue;
    std::ranges::nth_element(values, values.begin() + values.size() / 2);
    median[channel] = values[values.size() / 2];
  }
  return median;
}

int32_t RingMedian(const Image8& map, double x, double y, double inner, double width) {
  const double outer = inner + width;
  std::array<int32_t, 256> histogram{};
  int32_t count = 0;
  const int32_t left = std::max(0, FloorTo<int32_t>(x - outer)),
                right = std::min(map.Width() - 1, CeilTo<int32_t>(x + outer));
  const int32_t top = std::max(0, FloorTo<int32_t>(y - outer)),
                bottom = std::min(map.Height() - 1, CeilTo<int32_t>(y + outer));
  for (int32_t py = top; py <= bottom; ++py) {
    for (int32_t px = left; px <= right; ++px) {
      const double d2 = Square(px - x) + Square(py - y);
      if (d2 < inner * inner || d2 > outer * outer) continue;
      ++histogram[map.At(px, py)];
      ++count;
    }
  }
  int32_t below = 0;
  for (int32_t value = 0; value < 256; ++value) {
    below += histogram[value];
    if (below >= count / 2) return value;
  }
  return 0;
}

std::optional<Moments> WeightedMoments(const Image8& map, double threshold, double slope, double x, double y,
                                       double radius) {
  const dng_rect window =
      DiscWindow({RoundTo<int32_t>(y), RoundTo<int32_t>(x)}, radius, 1) & dng_rect(0, 0, map.Height(), map.Width());
  double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  for (int32_t py = window.t; py < window.b; ++py) {
    for (int32_t px = window.l; px < window.r; ++px) {
      if (Square(px - x) + Square(py - y) > radius * radius) continue;
      const double w = LookupLogistic(slope * (map.At(px, py) / 255.0 - threshold));
      if (!(w > 0)) continue;
      sw += w, sx += w * px, sy += w * py;
      sxx += w * px * px, sxy += w * px * py, syy += w * py * py;
    }
  }
  if (!(sw > 0)) return std::nullopt;
  const double mx = sx / sw, my = sy / sw;
  return Moments{mx, my, sxx / sw - mx * mx, syy / sw - my * my, sxy / sw - my * mx};
}

PupilScore ScorePupilEllipse(const Image8& map, double threshold, double slope, double ringFactor,
                             const zv_ellipse_geometry& e) {
  const zv_ellipse_geometry outer{e.x, e.y, ringFactor * e.width, ringFactor * e.height, 0};
  const dng_rect box = outer.RoundedBounds();
  int32_t x0 = box.l, x1 = box.r, y0 = box.t, y1 = box.b;
  const int32_t w = map.Width(), h = map.Height();

  // A pupil near the edge of the map may have lost part of its ring.
  double border = 1;
  constexpr double kBand = kEdgeBand;
  if (x0 < kEdgeBand) border = x0 / kBand, x0 = std::max(0, x0);
  if (x1 >= w - kEdgeBand) border = std::min(border, (w - 1 - x1) / kBand), x1 = std::min(x1, w - 1);
  if (y0 < kEdgeBand) border = std::min(border, y0 / kBand), y0 = std::max(0, y0);
  if (y1 >= h - kEdgeBand) border = std::min(border, (h - 1 - y1) / kBand), y1 = std::min(y1, h - 1);
  if (x0 >= x1 || y0 >= y1) return {0, 0};

  double sumOuter = 0, sumInner = 0, contrast = 0, inside = 0;
  for (int32_t py = y0; py <= y1; ++py) {
    for (int32_t px = x0; px <= x1; ++px) {
      const double q = LookupLogistic(kEllipseEdgeSlope * (1 - EllipticalDistance(outer, px, py)));
      const double n = LookupLogistic(kEllipseEdgeSlope * (1 - EllipticalDistance(e, px, py)));
      const double m = LookupLogistic(slope * (map.At(px, py) / 255.0 - threshold));
      sumOuter += q, sumInner += n;
      contrast += (2 * n - q) * m * q;
      inside += m * n;
    }
  }
  if (!(sumInner > 0) || !(sumOuter > 0)) return {0, 0};
  // Elongated ellipses are penalised.
  const double score =
      std::max(border, 0.0) * (contrast / sumOuter) * (1 - std::pow(std::abs(e.alpha), kElongationPower));
  return {std::isfinite(score) ? score : 0, inside / sumInner};
}

void SearchPupilGrid(const DetectorParams& params, const Image8& map, double rmin, double rmax, zv_redeye_spot& spot) {
  const double first = std::max(kLeastRadius, rmin), last = std::max(rmax, first);
  const int32_t w = map.Width(), h = map.Height();
  for (double r = first; r < last; r *= kRadiusStep) {
    params.checkAbort();
    const double reach = 2 * r + kRingWidth;
    for (int32_t j = -kGridSteps; j <= kGridSteps; ++j) {
      for (int32_t i = -kGridSteps; i <= kGridSteps; ++i) {
        // The grid's spacing is the radius.
        const double x = RoundTo<int32_t>(w / 2.0 + i * r), y = RoundTo<int32_t>(h / 2.0 + j * r);
        if (TruncateTo<int32_t>(x - reach - 1) < 0 || TruncateTo<int32_t>(x + reach + 2) >= w) continue;
        if (TruncateTo<int32_t>(y - reach - 1) < 0 || TruncateTo<int32_t>(y + reach + 2) >= h) continue;
        const double threshold =
            std::min(kHighestThreshold, RingMedian(map, x, y, 2 * r, kRingWidth) / 255.0 + kThresholdLift);
        const std::optional<Moments> m = WeightedMoments(map, threshold, kMapSlope, x, y, 2 * r);
        if (!m) continue;
        const zv_ellipse_geometry ellipse = zv_ellipse_geometry::FromMoments(m->mx, m->my, m->vx, m->c, m->vy);
        const dng_rect bounds = ellipse.RoundedBounds();
        if (bounds.l < 0 || bounds.r >= w || bounds.t < 0 || bounds.b >= h) continue;
        const PupilScore score = ScorePupilEllipse(map, threshold, kMapSlope, kRingFactor, ellipse);
        if (score.score > spot.strength) Adopt(spot, ellipse, score, threshold);
      }
    }
    params.stepDone();
  }
}

RefinedPupil RefinePupilEllipse(const Image8& map, double threshold, const zv_ellipse_geometry& start, double tolerance,
                                double edge) {
  // The detector's results rest on the regular simplex's rules: its start, its stop test on the costs alone and its
  // contraction. Every vertex is scored as it stands, so that an ellipse beyond the valid ones scores what the
  // formula gives it rather than a 0 that would beat every real ellipse of negative score.
  using Vertex = std::array<double, 5>;
  const auto ellipseOf = [](const Vertex& v) { return zv_ellipse_geometry{v[0], v[1], v[2], v[3], v[4]}; };
  const auto cost = [&](const Vertex& v) {
    return -ScorePupilEllipse(map, threshold, kMapSlope, kRingFactor, ellipseOf(v)).score;
  };
  const Vertex first{start.x, start.y, start.width, start.height, start.alpha};
  const zv_ellipse_geometry result =
      ellipseOf(MinimizeRegularSimplex(first, edge, tolerance, kRefineIterations, cost).point);
  return {result, ScorePupilEllipse(map, threshold, kMapSlope, kRingFactor, result)};
}

int32_t AcceptRefinedPupil(const zv_ellipse_geometry& ellipse, double score) {
  return score > 0 && ellipse.IsValid() ? kNoError : kNotFound;
}

int32_t FitPupilEllipse(const DetectorParams& params, const Image8& crop, double rmin, double rmax,
                        zv_redeye_spot& spot) {
  if (crop.Width() < kLeastCropSide || crop.Height() < kLeastCropSide) return kNotFound;
  params.progress(0.9f);
  spot.strength = 0;
  spot.density = 0;

  const bool pet = params.petEye == 1;
  const std::optional<std::array<double, 2>> direction =
      pet ? PetDirection(crop) : std::array<double, 2>{kRedDirection[0], kRedDirection[1]};
  Image8 map;
  if (direction) {
    map = BuildRednessMap(params, crop, (*direction)[0], (*direction)[1]);
    SearchPupilGrid(params, map, rmin, rmax, spot);
  }
  params.stepDone();
  params.checkAbort();
  params.progress(1.0f);

  if (!pet) {
    // The refinement sees the pupil's catch-light as part of it.
    map = BuildRednessGlintMap(params, crop);
  } else {
    Image8 brightness = BuildBrightnessMap(params, crop);
    zv_redeye_spot bright;
    bright.geometry = {0, 0, 1, 1, 0};
    SearchPupilGrid(params, brightness, rmin, rmax, bright);
    if (bright.strength > spot.strength) {
      map = std::move(brightness);
      Adopt(spot, bright.geometry, {bright.strength, bright.density}, bright.redBias);
    }
  }

  if (spot.strength > 0) {
    // The refined ellipse decides: one that scores nothing, or that is too slanted, means no pupil was found.
    const RefinedPupil refined = RefinePupilEllipse(map, spot.redBias, spot.geometry, kRefineTolerance, kRefineEdge);
    spot.geometry = refined.ellipse;
    spot.strength = refined.score.score;
    spot.density = refined.score.density;
  }
  params.stepDone();
  params.checkAbort();
  return AcceptRefinedPupil(spot.geometry, spot.strength);
}

int32_t FindPupilNear(const DetectorParams& params, const Image8& rgb, double x, double y, double rmin, double rmax,
                      zv_redeye_spot& spot) {
  const auto reach = FloorTo<int32_t>(kCropReach * rmax + 0.5);
  const int32_t cx = FloorTo<int32_t>(x), cy = FloorTo<int32_t>(y);
  const int32_t left = Clamp(cx - reach, 0, rgb.Width()), right = Clamp(cx + reach, 0, rgb.Width());
  const int32_t top = Clamp(cy - reach, 0, rgb.Height()), bottom = Clamp(cy + reach, 0, rgb.Height());
  if (right - left < kLeastCropSide || bottom - top < kLeastCropSide) return kNotFound;
  const int32_t result = FitPupilEllipse(params, rgb.View(left, top, right - left, bottom - top), rmin, rmax, spot);
  if (result == kNoError) spot.geometry.Offset(left, top);
  return result;
}

}  // namespace RE
