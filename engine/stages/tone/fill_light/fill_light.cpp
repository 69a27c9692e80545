/*
 * Multiplies each pixel by a gain looked up from the brightness of its surroundings, for processes
 * before 2012. AppendStage_FillLight fetches the mask and samples the gain function into a table
 * with one entry per 16-bit mask level. It then appends a 16-bit stage, or a floating-point one
 * when local exposure has to join in. Both stages read the mask through ReadFillMask for the area
 * at hand.
 */
#include "stages/tone/fill_light/fill_light.h"

#include <algorithm>

#include "foundation/math/table_1d.h"
#include "kernels/detail/local_contrast.h"
#include "render/context/render_context.h"
#include "render/pipe/image_io.h"
#include "render/pipe/pipe.h"
#include "settings/params.h"
#include "stages/masks/local_stage.h"
#include "stages/tone/curves.h"
#include "stages/tone/fill_light/fill_mask.h"

namespace {

constexpr size_t kLevels16 = 65536;
constexpr uint32_t kWhite16 = kLevels16 - 1;

/// A gain for each level of the fill mask.
std::vector<float> GainTable(const zv_fill_light_function& function) {
  const dng_1d_table sampled(function);
  std::vector<float> gains(kLevels16);
  for (uint32_t level = 0; level < kLevels16; ++level) {
    // The sampled function is defined over 0..1, so level 65535 reads its end at exactly 1.
    gains[level] = sampled.Interpolate(static_cast<float>(level) / kWhite16);
  }
  return gains;
}

// The view lies in the worker's scratch memory, so a caller may overwrite the levels, as
// Process16InPlace does.
PlaneView<uint16_t> ReadFillMask(zv_pipe_worker& worker, const dng_image& mask, const dng_rect& area) {
  zv_pipe_buffer_16 levels = worker.Scratch16(area, 1, false);
  ReadArea16(mask, levels);
  return levels.Unsigned(area)[0];
}

class zv_stage_fill_light final : public zv_pipe_stage {
 public:
  zv_stage_fill_light(std::shared_ptr<const dng_image> mask, const std::vector<float>& gains)
      : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kSigned}), fMask(std::move(mask)), fGains(kLevels16) {
    // Gains are stored in fixed point with as many fraction bits as the largest allows. A largest
    // gain of 1.5 keeps 15 bits, since 49152 fits; a gain of 4 goes down to 13, since 14 bits
    // would need 65536.
    const float largest = std::ranges::max(gains);
    while (largest * static_cast<float>(1 << fFractionBits) > kWhite16) --fFractionBits;
    const auto one = static_cast<float>(1 << fFractionBits);
    std::ranges::transform(gains, fGains.begin(), [one](float gain) { return RoundTo<uint16_t>(gain * one); });
  }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const PlaneView<uint16_t> gains = ReadFillMask(worker, *fMask, area);
    // The mask levels are replaced by their gains in place, once for all three planes.
    MapSamples(gains, SizeOf(area), [table = fGains.data()](uint16_t level) { return table[level]; });
    const auto scale = [bits = fFractionBits](int16_t& sample, uint16_t gain) {
      // Even 65535 times 65535 plus the rounding half fits into 32 unsigned bits. The sum is
      // limited to white only after the shift, because gains above 1 can exceed it.
      const uint32_t scaled = (uint32_t{ToUnsigned16(sample)} * gain + (1U << (bits - 1))) >> bits;
      sample = ToSigned16(static_cast<uint16_t>(std::min(scaled, uint32_t{kWhite16})));
    };
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      ForEachPixel(SizeOf(area), scale, buffer.Signed(area)[plane], gains);
    }
  }

 private:
  std::shared_ptr<const dng_image> fMask;
  uint32_t fFractionBits = 15;
  std::vector<uint16_t> fGains;
};

class zv_stage_fill_light_32 final : public zv_stage_local_correction {
 public:
  /// The mask is null where there is only local exposure.
  zv_stage_fill_light_32(const zv_render_pipe_context& context, std::shared_ptr<const dng_image> mask,
                         std::vector<float> gains)
      : zv_stage_local_correction(context, {.fPlanes = 3, .fSupports32 = true, .fRangeMode = RangeMode::kUnitToUnit},
                                  {LocalValue::kExposure}),
        fMask(std::move(mask)),
        fGains(std::move(gains)) {}

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const PlaneView<float> exposure = RenderMask(worker, area, LocalValue::kExposure);
    // A null mask comes with an empty gain table, so without local exposure here there is nothing
    // to apply.
    if (!exposure && !fMask) return;
    const PlaneView<uint16_t> levels = fMask ? ReadFillMask(worker, *fMask, area) : PlaneView<uint16_t>();
    const PlaneView<float> gains = worker.Scratch32(area, 1).Samples(area)[0];
    gLocalContrastKernels.FillLightGain32(levels, exposure, gains, SizeOf(area), fGains.data());
    // All three planes share one gain, which keeps their ratios wherever nothing is clamped.
    gLocalContrastKernels.ApplyGainClamp32(buffer.Samples(area), gains, SizeOf(area));
  }

 private:
  std::shared_ptr<const dng_image> fMask;
  std::vector<float> fGains;
};

}  // namespace

bool NeedsFillLight(const zv_adjust_params& adjust) {
  return !IsProcessVersion2012OrLater(adjust.fProcessVersion) && adjust.ValueOrNeutral(Setting::kFillLight) > 0;
}

void AppendStage_FillLight(const zv_render_pipe_context& context, double recoveryStops) {
  const zv_params& params = context.fParams;
  const double amount = Clamp01(0.01 * params.fAdjust.ValueOrNeutral(Setting::kFillLight));
  std::shared_ptr<const dng_image> mask;
  std::vector<float> gains;
  // Recovery needs the mask even with the slider at 0. Mask and table are filled together or not
  // at all, and the choice of stage below relies on that.
  if (NeedsFillLight(params.fAdjust) || recoveryStops > 0) {
    mask = GetWarpedFillLightCacheImage(context.fHost, context.fNegative, params, context.fLevel);
    gains = GainTable(zv_fill_light_function(amount, std::max(recoveryStops, 0.0)));
  }
  if (params.LocalCorrections().UsesValue(LocalValue::kExposure)) {
    context.fPipe.Append<zv_stage_fill_light_32>(context, std::move(mask), std::move(gains));
  } else if (mask) {
    context.fPipe.Append<zv_stage_fill_light>(std::move(mask), gains);
  }
}
