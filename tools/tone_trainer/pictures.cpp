/*
 * Renders photographs at the trainer's working sizes and measures how far two renders lie apart.
 * LoadBase and RenderWith each start from fresh settings for the negative and take their output
 * size from FitSize; the first reduces its render to bytes, the second keeps the pixels for
 * comparison. MeanDistance converts such pixels through ToLab one at a time.
 */
#include "pictures.h"

#include <algorithm>
#include <cmath>

namespace tone_trainer {

// The result has three channels in any case: where the source has fewer planes, its last one is
// repeated, so a single plane becomes grey.
test::BytePicture ToBytes(const test::Pixels& pixels) {
  const dng_point size = pixels.area.Size();
  test::BytePicture picture(uint32_t(size.h), uint32_t(size.v), 3);
  for (int32_t y = 0; y < size.v; ++y)
    for (int32_t x = 0; x < size.h; ++x)
      for (uint32_t c = 0; c < 3; ++c)
        picture.At(x, y, c) =
            uint8_t(pixels.Level8(pixels.area.t + y, pixels.area.l + x, std::min(c, pixels.planes - 1)));
  return picture;
}

/// The size of the settings' picture with its long side made `side`.
dng_point FitSize(const zv_negative& negative, const zv_params& params, int32_t side) {
  // A full size of 3000 by 2000 with a side of 256 gives 256 by 171. The lower bound of 1 keeps a
  // very narrow picture from rounding to nothing.
  const dng_point full = negative.ComputeScaledSize(params);
  const double scale = double(side) / std::max(full.v, full.h);
  return dng_point(std::max(1, int32_t(std::lround(full.v * scale))),
                   std::max(1, int32_t(std::lround(full.h * scale))));
}

/// The photograph at analysis size, as the unspoiled picture that every spoiling starts from.
test::BytePicture LoadBase(const std::string& path) {
  const auto negative = test::OpenNegative(path);
  zv_params params = test::SettingsFor(*negative);
  return ToBytes(
      test::Render(*negative, params,
                   {.size = FitSize(*negative, params, kBaseSide), .level = negative->LevelCountAtLeast(kBaseSide)}));
}

/// The picture with the tone controls set, at the long side of the spoiled pictures.
test::Pixels RenderWith(const zv_negative& negative, const std::array<int32_t, 8>& tones) {
  zv_params params = test::SettingsFor(negative);
  for (size_t i = 0; i < tones.size(); ++i) params.fAdjust[kControlSettings[i]] = tones[i];
  const dng_point size = FitSize(negative, params, kPictureSide);
  return test::Render(negative, params, {.size = size, .threads = 1});
}

// Entry k belongs to kControlSettings[k], the order in which RenderWith writes its tones, so the
// result can be passed straight to it.
std::array<int32_t, 8> ControlsOf(const zv_adjust_params& adjust) {
  std::array<int32_t, 8> tones{};
  for (size_t k = 0; k < tones.size(); ++k) tones[k] = adjust.fValues[kControlSettings[k]];
  return tones;
}

// Expects sRGB-encoded values from 0 to 1 and measures against the D65 white, so (1, 1, 1) gives a
// lightness of 100 with a and b close to 0.
std::array<double, 3> ToLab(double r, double g, double b) {
  const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  r = linear(r), g = linear(g), b = linear(b);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047, y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  // Near black a straight line replaces the cube root; both give 6/29 at the threshold, so there
  // is no jump.
  const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// The size comes from `a` alone, so `b` must cover at least as much, and both need three planes.
// Each is read from its own area's origin, so the areas may lie at different positions.
double MeanDistance(const test::Pixels& a, const test::Pixels& b) {
  const dng_point size = a.area.Size();
  double sum = 0;
  for (int32_t y = 0; y < size.v; ++y)
    for (int32_t x = 0; x < size.h; ++x) {
      const auto p =
          ToLab(a(a.area.t + y, a.area.l + x, 0), a(a.area.t + y, a.area.l + x, 1), a(a.area.t + y, a.area.l + x, 2));
      const auto q =
          ToLab(b(b.area.t + y, b.area.l + x, 0), b(b.area.t + y, b.area.l + x, 1), b(b.area.t + y, b.area.l + x, 2));
      sum += std::sqrt(std::pow(p[0] - q[0], 2) + std::pow(p[1] - q[1], 2) + std::pow(p[2] - q[2], 2));
    }
  return sum / (double(size.v) * size.h);
}

}  // namespace tone_trainer
