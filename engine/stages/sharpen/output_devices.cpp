// How much sharpening each output medium needs.

#include <algorithm>
#include <numbers>
#include <span>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/host/config.h"
#include "stages/sharpen/output_sharpen.h"

namespace {

/// The radii are standard deviations.
struct zv_output_sharpen_row {
  // The tables below list their values in this order.
  double fResolution, fAmount, fRadius, fLumaMix, fHaloRadius;
};

// The rows depend on resolution; the tone range, overlay and level multipliers hold for the medium
// as a whole.
struct zv_output_sharpening_device {
  zv_output_sharpen_row RowFor(double resolution) const;
  zv_output_sharpen_params ParamsForResolution(OutputSharpenLevel level, double resolution) const;

  // Refers to the constant tables below, which live as long as the program, so a device can be
  // returned by value.
  std::span<const zv_output_sharpen_row> fRows;  ///< By rising resolution.
  std::array<uint8_t, 4> fToneRange;
  double fOverlay;
  std::array<double, 3> fLevelMultipliers;
};

// On a scale of 0 to 255, which the sharpening stage divides out.
constexpr int32_t kThreshold = 4;

constexpr zv_output_sharpen_row kGenericRows[] = {{0, 1.5, 0.3, 0.5, 1.0}};
// With a single row, the resolution makes no difference.
constexpr zv_output_sharpen_row kScreenRows[] = {{72, 3.0, 0.2, 0.5, 0.5}};
constexpr zv_output_sharpen_row kGlossyRows[] = {{180, 1.2, 0.9, 0.5, 2.0},
                                                 {240, 1.8, 0.7, 0.5, 2.2},
                                                 {300, 3.2, 0.6, 0.5, 2.0},
                                                 {360, 3.5, 0.6, 0.7, 1.5},
                                                 {480, 3.9, 0.4, 0.6, 1.0}};
constexpr zv_output_sharpen_row kMatteRows[] = {{180, 1.2, 0.9, 0.5, 2.5},
                                                {240, 1.8, 0.7, 0.5, 2.5},
                                                {300, 3.2, 0.6, 0.6, 2.4},
                                                {360, 3.5, 0.6, 0.5, 2.0},
                                                {480, 3.9, 0.4, 0.5, 1.4}};

zv_output_sharpening_device DeviceFor(OutputMedia media) {
  // This test comes first, so without the setting even the medium's own tone range and multipliers
  // are passed over.
  if (!EngineConfigOrDefaults().fMediaOutputSharpening)
    return {kGenericRows, {0, 10, 240, 250}, 0.5, {0.666666, 1, 1.5}};
  switch (media) {
    case OutputMedia::kScreen: return {kScreenRows, {20, 40, 190, 250}, 1.0, {0.6, 1, 1.6}};
    case OutputMedia::kGlossyPaper: return {kGlossyRows, {10, 20, 230, 250}, 0.5, {0.6, 1, 1.7}};
    case OutputMedia::kMattePaper: return {kMatteRows, {10, 20, 230, 250}, 0.5, {0.6, 1, 1.7}};
  }
  // Reached only by a value outside the enumeration, as each case above returns.
  ThrowProgramError("Unknown output medium");
}

// Interpolates between the two rows around the resolution and holds the end rows beyond them.
// Glossy paper at 270 lies halfway between 240 and 300, which gives an amount of 2.5, a radius of
// 0.65 and a halo radius of 2.1.
zv_output_sharpen_row zv_output_sharpening_device::RowFor(double resolution) const {
  // Finds the first row strictly above, so a resolution that equals a row's takes that row with t
  // = 0. Rising resolutions also keep the divisor below from being zero.
  const auto upper = std::ranges::upper_bound(fRows, resolution, {}, &zv_output_sharpen_row::fResolution);
  if (upper == fRows.begin()) return fRows.front();
  if (upper == fRows.end()) return fRows.back();
  const zv_output_sharpen_row &a = upper[-1], &b = *upper;
  const double t = (resolution - a.fResolution) / (b.fResolution - a.fResolution);
  return {resolution, Lerp(a.fAmount, b.fAmount, t), Lerp(a.fRadius, b.fRadius, t), Lerp(a.fLumaMix, b.fLumaMix, t),
          Lerp(a.fHaloRadius, b.fHaloRadius, t)};
}

zv_output_sharpen_params zv_output_sharpening_device::ParamsForResolution(OutputSharpenLevel level,
                                                                          double resolution) const {
  const zv_output_sharpen_row row = RowFor(resolution);
  // The level serves as an index, so the order of its enumerators must match the multipliers. A
  // level beyond them leaves the overlay as it is.
  const auto index = static_cast<size_t>(level);
  zv_output_sharpen_params params{
      .fAmount = row.fAmount,
      .fRadius = row.fRadius * std::numbers::sqrt2,
      .fThreshold = kThreshold,
      .fLumaMix = row.fLumaMix,
      .fHaloRadius = row.fHaloRadius * std::numbers::sqrt2,
      .fOverlay = fOverlay * (index < fLevelMultipliers.size() ? fLevelMultipliers[index] : 1)};
  // Repeats the four levels until the longer array is full, so both of its groups are the same.
  for (size_t k = 0; k < params.fToneRange.size(); ++k) params.fToneRange[k] = fToneRange[k % fToneRange.size()];
  return params;
}

}  // namespace

zv_output_sharpen_params MakeOutputSharpenParams(OutputMedia media, OutputSharpenLevel level, double resolution) {
  return DeviceFor(media).ParamsForResolution(level, resolution);
}
