/*
 * Searches for the second eye of a pair by correlation. MatchMissingEye cuts a template around the
 * known eye and a larger patch around the expected place, and passes both through the same
 * dark-spot filter, so that they compare by structure and not by brightness. MatchTemplate then
 * slides the one over the other, and its best centre, counted from the patch's corner, is moved
 * back into image pixels.
 */
#include "stages/eyes/template_match.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"

namespace RE {
namespace {

constexpr double kMinMatch = 0.3;
constexpr int32_t kMissingEyeKind = 4;

/// Symmetric in both directions; its sum is about 0, and a dark spot on a lighter ground responds positively.
constexpr float kBlobFilter[5][5] = {
    {0.04479240f, 0.04680643f, 0.05640676f, 0.04680643f, 0.04479240f},
    {0.04680643f, 0.3167464f, 0.7146325f, 0.3167464f, 0.04680643f},
    {0.05640676f, 0.7146325f, -4.904764f, 0.7146325f, 0.05640676f},
    {0.04680643f, 0.3167464f, 0.7146325f, 0.3167464f, 0.04680643f},
    {0.04479240f, 0.04680643f, 0.05640676f, 0.04680643f, 0.04479240f},
};

bool Inside(const dng_rect& bounds, const Image8& rgb) {
  return bounds.l >= 0 && bounds.t >= 0 && bounds.r < rgb.Width() && bounds.b < rgb.Height();
}

}  // namespace

ImageFloat MakeFilteredPatch(const DetectorParams& params, const Image8& rgb, int32_t left, int32_t top, int32_t right,
                             int32_t bottom) {
  const int32_t width = right - left, height = bottom - top;
  ImageFloat plane(params, width, height), out(params, width, height);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* p = rgb.Pixel(left, top + y);
    for (int32_t x = 0; x < width; ++x, p += 3) {
      // Luma is cut to a whole level before scaling: 100.7 becomes 100 / 255.
      plane.At(x, y) = float(TruncateTo<int32_t>(Clamp(Luma(p[0], p[1], p[2]), 0, 255)) / 255.0);
    }
  }
  // The border of two, where the filter does not fit, stays 0.
  for (int32_t y = 2; y < height - 2; ++y) {
    for (int32_t x = 2; x < width - 2; ++x) {
      float sum = 0;
      for (int32_t j = 0; j < 5; ++j) {
        for (int32_t i = 0; i < 5; ++i) sum += kBlobFilter[j][i] * plane.At(x + i - 2, y + j - 2);
      }
      out.At(x, y) = sum;
    }
  }
  return out;
}

TemplateMatch MatchTemplate(const DetectorParams& params, const ImageFloat& templ, const ImageFloat& patch) {
  const int32_t w = templ.Width(), h = templ.Height();
  std::vector<float> kernel;
  double mean = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) kernel.push_back(templ.At(x, y));
  }
  for (const float k : kernel) mean += k / double(kernel.size());
  double norm = 0;
  for (float& k : kernel) norm += Square(k -= float(mean));
  // A flat template matches nothing.
  if (kernel.empty() || !(norm > 1e-12)) return {0, 0, 0};
  // With zero mean and unit length, the sum with a window is at most the window's own length, so
  // the quotient below cannot exceed 1.
  for (float& k : kernel) k = float(k / std::sqrt(norm));

  TemplateMatch best{0, 0, 0};
  // The centre stays where the whole template fits: with h = 5 and 20 rows the last centre is 17,
  // covering rows 15 to 19. A patch smaller than the template gives an empty range, and the result
  // stays 0.
  const int32_t lastY = std::min(patch.Height() - h / 2 - 1, patch.Height() - h + h / 2);
  const int32_t lastX = std::min(patch.Width() - w / 2 - 1, patch.Width() - w + w / 2);
  for (int32_t cy = h / 2; cy <= lastY; ++cy) {
    if ((cy & 31) == 0) params.checkAbort();
    for (int32_t cx = w / 2; cx <= lastX; ++cx) {
      double sum = 0, energy = 0;
      const float* k = kernel.data();
      for (int32_t y = 0; y < h; ++y) {
        const float* p = patch.Pixel(cx - w / 2, cy - h / 2 + y);
        for (int32_t x = 0; x < w; ++x, ++k) {
          sum += *k * p[x];
          energy += p[x] * p[x];
        }
      }
      // The floor of 0.01 prevents a division by zero in a flat window and keeps faint noise from
      // scoring as a match.
      const double value = sum / std::max(0.01, std::sqrt(energy));
      if (value > best.value) best = {value, cx, cy};
    }
  }
  return best;
}

bool MatchMissingEye(const DetectorParams& params, const Image8& rgb, const zv_redeye_spot& eye, double x, double y,
                     zv_redeye_spot& missing) {
  zv_ellipse_geometry near = eye.geometry;
  near.ScaleRadii(3, 3);
  const dng_rect nearBounds = near.RoundedBounds();
  if (!Inside(nearBounds, rgb)) return false;
  const ImageFloat templ = MakeFilteredPatch(params, rgb, nearBounds.l, nearBounds.t, nearBounds.r, nearBounds.b);

  zv_ellipse_geometry far = near;
  far.SetCenter(x, y);
  // Copied from the tripled ellipse, so this one has nine times the eye's radii: for a circular
  // eye of radius 10 the template's centre can move about 60 pixels each way.
  far.ScaleRadii(3, 3);
  const dng_rect farBounds = far.RoundedBounds();
  if (!Inside(farBounds, rgb)) return false;
  const ImageFloat patch = MakeFilteredPatch(params, rgb, farBounds.l, farBounds.t, farBounds.r, farBounds.b);

  const TemplateMatch match = MatchTemplate(params, templ, patch);
  if (match.value < kMinMatch) return false;
  // Written after the last test, so a failed search leaves `missing` as it was. The shape is the
  // known eye's, without the scaling above.
  missing.geometry = eye.geometry;
  missing.geometry.SetCenter(farBounds.l + match.x, farBounds.t + match.y);
  missing.detectionKind = kMissingEyeKind;
  return true;
}

}  // namespace RE
