/*
 * Applies the colour mixer, vibrance and the local corrections for tone, saturation and toning to
 * three-plane pictures. The append functions read the settings and add a stage only if something
 * is in use; the stage then turns sliders into hue tables once and renders its masks for each
 * area. The two tuners share a base that picks the tone values of the process version and renders
 * their masks. An empty mask view stands for a correction that does not act, and the code passes
 * it along or replaces it with zeros.
 */
#include "stages/color/tuners.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"
#include "kernels/color/hue.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "settings/params.h"
#include "stages/color/hue_table.h"
#include "stages/masks/local_stage.h"
#include "stages/masks/zero_mask.h"
#include "stages/tone/tone_stage_curve.h"

namespace {

constexpr zv_stage_traits kTraits{.fPlanes = 3, .fSupports32 = true, .fRangeMode = RangeMode::kUnitToUnit};
constexpr double kDegreesPerSextant = 60;

/// What each band's slider asks for, within -1..1.
struct Mixer {
  zv_hue_points fHue;
  zv_hue_points fSaturation;
  zv_hue_points fLuminance;
  float fVibrance;

  bool HasBands() const { return fHue.AnyNonZero() || fSaturation.AnyNonZero() || fLuminance.AnyNonZero(); }
  // Decides whether a stage is needed when no local correction takes part.
  bool IsAtRest() const { return !HasBands() && fVibrance == 0; }
};

// A value of 50 gives 0.5, and values beyond 100 on either side stop at the ends.
float VibranceAmount(int32_t value) { return Clamp(static_cast<float>(value) / 100, -1, 1); }

/// The hue that each hue becomes, in sextants. A slider at its end takes a band most of the way to its neighbour.
zv_hue_table TargetHues(const zv_hue_points& amounts) {
  // The copy keeps the bands' hues; their slider amounts are replaced by shifts in sextants.
  zv_hue_points shifts = amounts;
  for (size_t band = 0; band < kHueBandCount; ++band) {
    const auto [hue, amount] = amounts[band];
    // Adding the count less one steps back without going below zero, so a negative amount on band
    // 0 leads to the last band.
    const size_t neighbour = (band + (amount < 0 ? kHueBandCount - 1 : 1)) % kHueBandCount;
    // The remainder takes the short way round the circle: from 330 degrees to 0 the span is 30,
    // not 330.
    const double span = std::abs(std::remainder(amounts[neighbour].fHue - hue, 360));
    // With a span of 60 degrees, an amount of 0.5 shifts by 54 * 0.5 = 27 degrees, or 0.45
    // sextants. A span of 30 would give 27 at the slider's end, which the floor raises to 30.
    shifts[band].fValue = std::max(30.0, 0.9 * span) * amount / kDegreesPerSextant;
  }
  zv_hue_table table(shifts);
  // The turn goes onto every entry and not just the negative ones, since a jump of 6 between two
  // neighbouring samples would spoil the interpolation between them. A first shift of -0.5 becomes
  // 5.5.
  const float turn = table.fSamples[0] < 0 ? 6 : 0;  // The kernels take no negative hue.
  for (size_t i = 0; i < table.fSamples.size(); ++i) {
    // Adds the hue itself to its shift, a twelfth of a sextant per entry, so entry 12 stands for
    // 60 degrees. The repeated entries go on from 6 instead of starting again at 0, and the last
    // interval therefore rises like the others.
    table.fSamples[i] += static_cast<float>(i) * (6.0f / zv_hue_table::kIntervals) + turn;
  }
  return table;
}

/// The local values that the process version uses for tone.
struct LocalTone {
  explicit LocalTone(const zv_params& params)
      : fHasBrightness(!IsProcessVersion2012OrLater(params.fAdjust.fProcessVersion)),
        fContrast(fHasBrightness ? LocalValue::kContrast : LocalValue::kContrast2012) {}

  // From the 2012 process on, a correction that sets just brightness does not count as use.
  bool IsUsedBy(const zv_local_corrections& corrections) const {
    return corrections.UsesValue(fContrast) || (fHasBrightness && corrections.UsesValue(LocalValue::kBrightness));
  }

  // Has to stay declared before fContrast, whose initialiser reads it.
  bool fHasBrightness;
  LocalValue fContrast;
};

/// What both tuners have in common.
class zv_stage_tuner : public zv_stage_local_correction {
 protected:
  zv_stage_tuner(const zv_render_pipe_context& context, double pivot, const LocalTone& tone)
      : zv_stage_local_correction(context, kTraits, {LocalValue::kBrightness, tone.fContrast, LocalValue::kSaturation}),
        fTone(tone),
        fPivot(static_cast<float>(pivot)) {}

  LocalToneAmounts RenderToneMasks(zv_pipe_worker& worker, const dng_rect& area) const {
    // The brightness mask takes the place of the exposure amounts. Where the process has no local
    // brightness, that view stays empty.
    return {fTone.fHasBrightness ? RenderMask(worker, area, LocalValue::kBrightness) : PlaneView<float>(),
            RenderMask(worker, area, fTone.fContrast), fPivot};
  }

 private:
  LocalTone fTone;
  float fPivot;
};

// Takes each row to a hue form, applies vibrance, then the bands and masks, and converts it back.
// Without a local pivot the 0.5 handed to the base is not used, because the tone masks are
// rendered for a local stage alone.
class zv_stage_HSLTuner final : public zv_stage_tuner {
 public:
  /// Without a pivot, the local corrections are left out.
  zv_stage_HSLTuner(const zv_render_pipe_context& context, const Mixer& mixer, std::optional<double> localPivot)
      : zv_stage_tuner(context, localPivot.value_or(0.5), LocalTone(context.fParams)),
        fHue(TargetHues(mixer.fHue)),
        fSaturation(mixer.fSaturation),
        fLuminance(mixer.fLuminance),
        fVibrance(mixer.fVibrance),
        fHasBands(mixer.HasBands()),
        fIsLocal(localPivot.has_value()) {
    fRunsInStrips = !fIsLocal;
  }

  bool ProcessLevels16(zv_pipe_worker&, const zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst,
                       const dng_rect& area) override {
    // The 16-bit kernel takes nothing but the vibrance amount, so bands or masks rule it out.
    if (fIsLocal || fHasBands) return false;
    gHueKernels.HSLTunerRGB16(LevelsOf(src, dst, area), SizeOf(area), fVibrance);
    return true;
  }

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    if (!fIsLocal && !fHasBands) {
      // Vibrance alone needs no hue form between its steps.
      gHueKernels.HSLTunerRGB32(buffer.Samples(area), SizeOf(area), fVibrance);
      return;
    }
    const LocalToneAmounts tone = fIsLocal ? RenderToneMasks(worker, area) : LocalToneAmounts();
    const PlaneView<float> saturation =
        fIsLocal ? RenderMask(worker, area, LocalValue::kSaturation) : PlaneView<float>();
    const HueTables tables{fHue.View(), fSaturation.View(), fLuminance.View()};

    // Row by row, so that the hue form stays in the nearest cache.
    const dng_rect firstRow(area.t, area.l, area.t + 1, area.r);
    // One row of scratch serves the whole area and is overwritten for each row.
    const StackView<float> hueForm = worker.Scratch32(firstRow, 4).Samples(firstRow);
    const AreaSize size = SizeOf(firstRow);
    for (uint32_t row = 0; row < area.H(); ++row) {
      // An empty view has no row to move to and is passed on as it is, which lets the kernel still
      // see that the mask is absent.
      const auto rowOf = [row](PlaneView<const float> mask) { return mask ? mask.At(row, 0) : mask; };
      const StackView<float> rgb = buffer.Samples(area).At(row, 0);
      gHueKernels.RGBToHueMinMax32(rgb, hueForm, size);
      // Positive and negative vibrance have separate kernels, and 0 runs neither. This comes
      // before the bands, which therefore work on the saturation that vibrance leaves.
      if (fVibrance > 0) gHueKernels.HSLTunerHueWeighted32(hueForm, size, fVibrance);
      if (fVibrance < 0) gHueKernels.HSLTunerPair32(hueForm, size, fVibrance);
      if (fIsLocal) {
        // The local kernel gets the tables as well, so the bands must not be applied a second
        // time.
        gHueKernels.AdjustHSLByHueLocal32(
            hueForm, size, tables, {rowOf(tone.fExposure), rowOf(tone.fContrast), tone.fPivot}, rowOf(saturation));
      } else if (fHasBands) {
        gHueKernels.AdjustHSLByHue32(hueForm, size, tables);
      }
      gHueKernels.HueMinMaxToRGB32(hueForm, rgb, size);
    }
  }

 private:
  zv_hue_table fHue, fSaturation, fLuminance;
  float fVibrance;
  // Determined from the slider points, because at rest the samples of fHue hold each hue itself
  // and not zeros.
  bool fHasBands;
  bool fIsLocal;
};

class zv_stage_LuminanceTuner final : public zv_stage_tuner {
 public:
  zv_stage_LuminanceTuner(const zv_render_pipe_context& context, double pivot)
      : zv_stage_tuner(context, pivot, LocalTone(context.fParams)) {}

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const LocalToneAmounts tone = RenderToneMasks(worker, area);
    // Returning here leaves all three planes as they came.
    if (!tone.fExposure && !tone.fContrast) return;
    gHueKernels.AdjustExposureContrastLocal32(buffer.Samples(area)[0], SizeOf(area), tone);
    // The picture is grey, so one plane is computed and copied to the other two.
    for (const uint32_t plane : {1, 2}) buffer.CopyArea(buffer, area, 0, plane, 1);
  }
};

class zv_stage_LocalColorToning final : public zv_stage_local_correction {
 public:
  explicit zv_stage_LocalColorToning(const zv_render_pipe_context& context)
      : zv_stage_local_correction(
            context, kTraits,
            {LocalValue::kToningX, LocalValue::kToningY, LocalValue::kToningHue, LocalValue::kToningSaturation}) {}

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const PlaneView<float> blueYellow = RenderMask(worker, area, LocalValue::kToningX);
    const PlaneView<float> magentaGreen = RenderMask(worker, area, LocalValue::kToningY);
    const PlaneView<float> zeros = ZeroMask(worker, area);
    // A correction may use one axis without the other; zeros fill in for the missing one, so the
    // kernel gets two planes of amounts.
    gHueKernels.LocalColorToning32(buffer.Samples(area), SizeOf(area), blueYellow ? blueYellow : zeros,
                                   magentaGreen ? magentaGreen : zeros);
  }
};

}  // namespace

void AppendStage_HSLTuner(const zv_render_pipe_context& context, const zv_exposure_params& exposure) {
  const zv_params& params = context.fParams;
  const auto bands = [&](Setting first) { return MixerHuePoints(params.fAdjust, first, 100); };
  const Mixer mixer{bands(Setting::kHueAdjustmentRed), bands(Setting::kSaturationAdjustmentRed),
                    bands(Setting::kLuminanceAdjustmentRed),
                    VibranceAmount(params.fAdjust.ValueOrNeutral(Setting::kVibrance))};
  const zv_local_corrections& corrections = params.LocalCorrections();
  // A local correction needs the stage even when the mixer is at rest. The sliders then go into
  // the same stage instead of a second one.
  if (LocalTone(params).IsUsedBy(corrections) || corrections.UsesValue(LocalValue::kSaturation)) {
    // Local contrast pivots around the input that the tone stage maps to its midpoint, which
    // depends on the exposure.
    context.fPipe.Append<zv_stage_HSLTuner>(context, mixer, ToneStageMidpointInput(exposure, &context.fNegative));
  } else if (!mixer.IsAtRest()) {
    context.fPipe.Append<zv_stage_HSLTuner>(context, mixer, std::nullopt);
  }
}

void AppendStage_SecondaryHSLTuner(const zv_render_pipe_context& context) {
  const zv_output_adjustments& output = context.fParams.fView.fOutputAdjustments;
  const Mixer mixer{MixerHuePoints(output.fHue, 100), MixerHuePoints(output.fSaturation, 100),
                    MixerHuePoints(output.fLuminance, 100), VibranceAmount(output.fVibrance)};
  // No pivot is passed, so this stage does not apply the picture's local corrections again.
  if (!mixer.IsAtRest()) context.fPipe.Append<zv_stage_HSLTuner>(context, mixer, std::nullopt);
}

void AppendStage_LuminanceTuner(const zv_render_pipe_context& context, const zv_exposure_params& exposure) {
  // Local saturation alone does not bring in this stage, as a grey picture has none to change.
  if (!LocalTone(context.fParams).IsUsedBy(context.fParams.LocalCorrections())) return;
  context.fPipe.Append<zv_stage_LuminanceTuner>(context, ToneStageMidpointInput(exposure, &context.fNegative));
}

void AppendStage_LocalColorToning(const zv_render_pipe_context& context) {
  const zv_local_corrections& corrections = context.fParams.LocalCorrections();
  if (!corrections.UsesValue(LocalValue::kToningX) && !corrections.UsesValue(LocalValue::kToningY)) return;
  context.fPipe.Append<zv_stage_LocalColorToning>(context);
}
