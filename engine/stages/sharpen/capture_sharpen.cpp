/*
 * Adds the capture sharpening stage to a render pipe when the settings or a preview call for it,
 * and carries it out. For each tile the stage derives a luminance plane, encodes the colours with
 * gamma 1.8, sharpens or draws a preview in Render, and decodes the area again. Normal sharpening
 * first makes two candidates from the luminance, then blends them into the colours under a mask
 * and an envelope of the surrounding tones. With local sharpness, gains vary by pixel and a disc
 * blur follows.
 */
#include "stages/sharpen/capture_sharpen.h"

#include <optional>

#include "kernels/exp2.h"
#include "negative/engine_negative.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "settings/params.h"
#include "stages/detail/gamma18.h"
#include "stages/masks/local_stage.h"
#include "stages/sharpen/disc_blur.h"
#include "stages/sharpen/edge_mask.h"
#include "stages/sharpen/sharpen_settings.h"

namespace {

using Plane = zv_tile_plane<int16_t>;

constexpr uint32_t kLargestRadius = 60;
// Every round blurs once more, so this number also sets the margin the stage has to read.
constexpr int32_t kIterations = 4;
constexpr float kGainPerAmount = 5.2f;

/// No sharpening below 0.03 and above 0.97, and all of it from 0.2 to 0.85.
constexpr LevelRamps kToneRamps{1 / 0.17f, -0.03f / 0.17f, -1 / 0.12f, 0.97f / 0.12f};

// Samples are unsigned values shifted down by 32768: -32768 is 0 and 32767 is 1. Store clamps
// before it converts, so overshoot ends at black or white instead of wrapping round; 0.5 is stored
// as 0.
float Norm(int16_t sample) { return static_cast<float>(sample - INT16_MIN) * (1.0f / UINT16_MAX); }
int16_t Store(float x) {
  return static_cast<int16_t>(static_cast<int32_t>(Clamp01(x) * UINT16_MAX + 0.5f) + INT16_MIN);
}

/// ProPhoto's blue has next to no luminance. `SharpenLuminance16` takes the same.
int16_t Luminance(int16_t red, int16_t green) { return static_cast<int16_t>((red * 295 + green * 729 + 512) >> 10); }

/// Sets all three planes to `gray(samples...)`.
template <typename... T>
void ShowGray(zv_pipe_buffer_16& buffer, const dng_rect& area, auto gray, PlaneView<T>... planes) {
  // The planes given may be those being overwritten, as in the amount preview, because `gray` has
  // read all its samples of a pixel before any is set.
  const StackView<int16_t> rgb = buffer.Signed(area);
  for (uint32_t row = 0; row < area.H(); ++row) {
    for (uint32_t col = 0; col < area.W(); ++col) {
      rgb[0](row, col) = rgb[1](row, col) = rgb[2](row, col) = gray(planes(row, col)...);
    }
  }
}

/// Sharpens the luminance in two ways, an unsharp mask and a few rounds of deconvolution. The detail slider goes from
/// the first to the second, and lets the result reach further beyond the tones around it.
class zv_stage_sharpen_3 final : public zv_stage_local_correction {
 public:
  zv_stage_sharpen_3(const zv_render_pipe_context& context, const zv_sharpen_settings& settings)
      : zv_stage_local_correction(context, {.fPlanes = 3, .fSupports16 = Samples16::kSigned}, {LocalValue::kSharpness}),
        fSettings(settings),
        fFullGain(static_cast<float>(context.fNegative.BaselineSharpness() * kGainPerAmount)),
        fIsLocal(settings.fMode == SharpenMode::kNormal && UsesValue(LocalValue::kSharpness)),
        fKernel(Width(context.fLevel), kLargestRadius),
        fBandKernel(std::max(0.3, std::max(0.5, 0.3 * FullSizeWidth()) * context.fLevel.PixelScale()), kLargestRadius),
        fGain(settings.fMode == SharpenMode::kShowDetail ? 3.5f : AmountGain(context.fLevel)) {
    constexpr double kLargestDisc = 16;
    // Stays 0 without local sharpness, so that no extra colour is encoded and no margin is asked
    // for on its account.
    if (fIsLocal) fDiscRadius = static_cast<float>(kLargestDisc * context.fLevel.PixelScale());
    // Normal sharpening needs the mask only if masking is on; the mask preview needs it always,
    // and Render relies on that. The other previews go without.
    if (settings.fMode == SharpenMode::kNormal ? settings.fMasking > 0 : settings.fMode == SharpenMode::kShowMask) {
      fMask.emplace(settings.fMasking, 3 * Width(context.fLevel), zv_edge_mask::Encoding::kGamma);
    }
    // The largest reach is enough, not the sum, because the rounds, the band, the disc and the
    // mask each start from the tile's own input.
    fMargin.v = fMargin.h = std::max({kIterations * fKernel.Radius(), fBandKernel.Radius() + 1,
                                      CeilTo<int32_t>(fDiscRadius), fMask ? fMask->Margin() : 0});
  }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const dng_rect read = SrcArea(area);
    const Plane luminance(worker, read);
    // Has to run before the colours are encoded, as it takes the red and green still linear.
    gSharpenKernels.SharpenLuminance16(buffer.Signed(read)[0], buffer.Signed(read)[1], luminance(read), SizeOf(read),
                                       Gamma18EncodingLevels());

    // Only the local blur reads colours outside the area.
    const dng_rect colored = area.Padded(CeilTo<int32_t>(fDiscRadius));
    for (uint32_t plane = 0; plane < fPlanes; ++plane) EncodeGamma18(buffer.Signed(colored)[plane], SizeOf(colored));
    Render(worker, buffer, luminance, area);
    const StackView<int16_t> rgb = buffer.Signed(area);
    // Only the area is the stage's result, so the margin is left encoded.
    for (uint32_t plane = 0; plane < fPlanes; ++plane) DecodeGamma18(rgb[plane], SizeOf(area));
    // Runs after decoding, since the weights in Luminance are applied to linear red and green, as
    // they were for the sharpening.
    if (fSettings.fMode == SharpenMode::kShowAmount) ShowGray(buffer, area, Luminance, rgb[0], rgb[1]);
  }

 private:
  /// The luminance sharpened in both ways, and what limits the result.
  struct Candidates {
    Plane fDeconvolved;
    zv_blur_envelope fBand;  ///< Its blurred plane holds the unsharp mask.
  };

  // The slider's 0.5 to 3 becomes a width of 0.8 to 3; a radius of 1 gives 1.24. Width scales that
  // to the level but never goes below 0.5.
  double FullSizeWidth() const { return Lerp(0.8, 3, (fSettings.fRadius - 0.5) / 2.5); }
  double Width(const zv_level_geometry& level) const { return std::max(0.5, level.PixelScale() * FullSizeWidth()); }

  /// A smaller level gets less, but makes up for the reduction that is still to come.
  float AmountGain(const zv_level_geometry& level) const {
    const double gain = fKernel.CentrePair() * fFullGain * fSettings.fAmount;
    // At a resample scale of 0.5 the halving and the division cancel out, and the gain is kept.
    // From a scale of 1 upwards it is halved.
    return static_cast<float>(level.fFullSize ? gain : gain / 2 / std::min(level.ResampleScale(), 1.0));
  }

  void Render(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const Plane& luminance, const dng_rect& area) const {
    if (fSettings.fMode == SharpenMode::kShowMask) {
      // Shows the mask as Combine would apply it, lifted by its floor: with a floor of 0.2, a mask
      // of 0 appears as 0.2 and a mask of 0.5 as 0.6.
      const auto floored = [floor = fMask->Floor()](int16_t mask) { return Store(Lerp(Norm(mask), 1, floor)); };
      ShowGray(buffer, area, floored, fMask->Render(worker, luminance, area)(area));
    } else if (fSettings.fMode == SharpenMode::kShowRadius) {
      // Flat areas come out at 0.7. A pixel 0.05 brighter than its blurred surroundings gets 5.2 x
      // 0.05 more, which is 0.96.
      const auto relief = [](int16_t y, int16_t soft) { return Store((Norm(y) - Norm(soft)) * kGainPerAmount + 0.7f); };
      ShowGray(buffer, area, relief, luminance(area), Blurred(worker, luminance, area)(area));
    } else if (fIsLocal) {
      SharpenLocally(worker, buffer, luminance, area);
    } else {
      // The detail and amount previews come this way too; Combine passes the mode on to the
      // kernel, which receives the same planes as for normal sharpening.
      const Candidates candidates = MakeCandidates(worker, luminance, area, nullptr);
      Combine(buffer, luminance, candidates, MaskOrWhite(worker, luminance, area), Halo(0), MaskFloor());
    }
  }

  Plane Blurred(zv_pipe_worker& worker, const Plane& src, const dng_rect& area) const {
    // The source must be valid for one kernel radius beyond the area on every side.
    const Plane blurred(worker, area);
    SeparableBlur16(worker, src(area), blurred(area), SizeOf(area), fKernel.fTaps16);
    return blurred;
  }

  /// plane = luminance + share x gain x (detail - blurred), where `detail` is the plane itself unless it is given.
  /// `localGains` may be null.
  void Amplify(const Plane& plane, const Plane& luminance, const Plane& blurred, const dng_rect& area, float share,
               const zv_tile_plane<float>* localGains, const Plane* detail = nullptr) const {
    // Without a separate detail plane the work is done in place: each sample is read as detail and
    // then replaced.
    const Plane& from = detail ? *detail : plane;
    if (!localGains) {
      return gSharpenKernels.UnsharpCombine16(luminance(area), from(area), blurred(area), plane(area), SizeOf(area),
                                              share * fGain);
    }
    const auto amplified = [share, gain = fGain](int16_t sample, int16_t y, int16_t soft, float local) {
      // With a luminance and a sample of 0.5, a blurred value of 0.4, gains that add up to 2 and a
      // share of a quarter, the result is 0.5 + 2 x 0.25 x 0.1 = 0.55.
      return Store(Norm(y) + (gain + local) * share * (Norm(sample) - Norm(soft)));
    };
    if (!detail) {
      const auto amplify = [=](int16_t& sample, int16_t y, int16_t soft, float local) {
        sample = amplified(sample, y, soft, local);
      };
      return ForEachPixel(SizeOf(area), amplify, plane(area), luminance(area), blurred(area), (*localGains)(area));
    }
    const auto amplify = [=](int16_t& result, int16_t sample, int16_t y, int16_t soft, float local) {
      result = amplified(sample, y, soft, local);
    };
    ForEachPixel(SizeOf(area), amplify, plane(area), from(area), luminance(area), blurred(area), (*localGains)(area));
  }

  Candidates MakeCandidates(zv_pipe_worker& worker, const Plane& luminance, const dng_rect& area,
                            const zv_tile_plane<float>* localGains) const {
    // Each later round loses one radius at the rim. With a radius of 3 the four rounds cover
    // margins of 9, 6, 3 and 0 pixels, and the first blur reads 12, which the stage's margin
    // allows for.
    dng_rect valid = area.Padded((kIterations - 1) * fKernel.Radius());
    // Taken before the mark, so that they outlive this call; only the temporary blur comes after
    // it.
    const Candidates result{{worker, valid}, {worker, luminance, area, fBandKernel}};
    const zv_pipe_scratch_mark mark(worker);
    const Plane blurred = Blurred(worker, luminance, valid);
    // The band's own blur is the detail here, so the unsharp mask amplifies the difference between
    // two blurs and leaves out the finest grain. It must come before the rounds, which reuse
    // `blurred`.
    Amplify(result.fBand.fBlurred, luminance, blurred, area, 1, localGains);

    // The early rounds are damped. The first starts from the luminance, the later ones from the round before.
    for (int32_t left = kIterations; left > 0; --left) {
      const bool first = left == kIterations;
      if (!first) {
        valid = valid.Padded(-fKernel.Radius());
        SeparableBlur16(worker, result.fDeconvolved(valid), blurred(valid), SizeOf(valid), fKernel.fTaps16);
      }
      // The shares are 1/4, 1/3, 1/2 and 1. Each round amplifies the difference between its input
      // and the blur of that input, but adds it to the original luminance.
      Amplify(result.fDeconvolved, luminance, blurred, valid, 1.0f / static_cast<float>(left), localGains,
              first ? &luminance : nullptr);
    }
    return result;
  }

  float MaskFloor() const { return fMask ? fMask->Floor() : 1; }

  Plane MaskOrWhite(zv_pipe_worker& worker, const Plane& luminance, const dng_rect& area) const {
    if (fMask) return fMask->Render(worker, luminance, area);
    const Plane white(worker, area);
    // INT16_MAX stands for a weight of 1. The plane is a fresh one in any case, as
    // ApplyLocalLimits writes to it.
    white.Fill(area, INT16_MAX);
    return white;
  }

  /// How many times the range of the tones around it a pixel may span.
  float Halo(float localGain) const {
    // With no detail this is 1, which keeps a pixel within the tones around it. A combined gain of
    // 2 and a detail of 0.25 allow twice their range.
    return 2 * (fFullGain * static_cast<float>(fSettings.fAmount) + localGain) * static_cast<float>(fSettings.fDetail) +
           1;
  }

  /// Works on the area of `weights`.
  void Combine(zv_pipe_buffer_16& buffer, const Plane& luminance, const Candidates& candidates, const Plane& weights,
               float halo, float weightFloor) const {
    const dng_rect& area = weights.Area();
    const zv_blur_envelope& band = candidates.fBand;
    const auto detail = static_cast<float>(fSettings.fDetail);
    gSharpenKernels.DetailSharpen16(buffer.Signed(area),
                                    {luminance(area), candidates.fDeconvolved(area), band.fBlurred(area), weights(area),
                                     band.fLower(area), band.fUpper(area)},
                                    SizeOf(area),
                                    {.fMix = detail,
                                     .fSpread = halo,
                                     .fOvershoot = Lerp(0.33f, 1, detail),
                                     .fRamps = kToneRamps,
                                     .fWeightFloor = weightFloor,
                                     .fMode = fSettings.fMode});
  }

  void SharpenLocally(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const Plane& luminance,
                      const dng_rect& area) const {
    const dng_rect& read = luminance.Area();
    zv_pipe_buffer_32 local = worker.Scratch32(read, 2);
    // Two planes of one buffer. Both cover the margin as well, because the early rounds amplify
    // pixels outside the area.
    const zv_tile_plane<float> sharpness(local, 0), gains(local, 1);
    if (!ComputeMaskPlane(worker, local, 0, read, LocalValue::kSharpness)) {
      // Neither a local nor a global amount applies to this tile, so its colours stay as they are.
      // With a global amount, zero local sharpness lets the normal sharpening go on.
      if (fSettings.fAmount == 0) return;
      sharpness.Fill(read, 0);
    }
    // Levels off towards the full gain: a sharpness of 1 gives half of it and 2 gives three
    // quarters. Negative values add nothing here; they act through the weights and the disc blur.
    const auto toGain = [full = fFullGain](float& gain, float x) { gain = full * (1 - FastExp2(-std::max(x, 0.0f))); };
    ForEachPixel(SizeOf(read), toGain, gains(read), sharpness(read));

    const Candidates candidates = MakeCandidates(worker, luminance, area, &gains);
    const Plane weights = MaskOrWhite(worker, luminance, area);
    ApplyLocalLimits(weights, candidates.fBand, sharpness, gains);

    const dng_rect colored = area.Padded(CeilTo<int32_t>(fDiscRadius));
    const std::array<Plane, 3> before{{{worker, colored}, {worker, colored}, {worker, colored}}};
    // Saved before Combine overwrites the area, because the disc blur works from the unsharpened
    // colours, and out to its radius.
    for (uint32_t plane = 0; plane < fPlanes; ++plane) before[plane].CopyFrom({buffer, plane}, colored);
    // A halo of 1 and a floor of 0 are neutral: ApplyLocalLimits has already worked both into the
    // envelope and the weights, and they must not count twice.
    Combine(buffer, luminance, candidates, weights, 1, 0);
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      LocalSharpnessDiscBlur16(worker, before[plane], sharpness(area), buffer.Signed(area)[plane], area, fDiscRadius);
    }
  }

  /// Works each pixel's own halo into the envelope, and the mask's floor and the local fading into the weights.
  void ApplyLocalLimits(const Plane& weights, const zv_blur_envelope& band, const zv_tile_plane<float>& sharpness,
                        const zv_tile_plane<float>& gains) const {
    const dng_rect& area = weights.Area();
    // Halo is linear in the local gain, so its value at 0 and one step of slope give it for every
    // pixel without calling it each time.
    const auto widen = [halo = Halo(0), slope = Halo(1) - Halo(0)](int16_t& lower, int16_t& upper, float gain) {
      const float middle = (Norm(upper) + Norm(lower)) / 2;
      // Widens about the middle: limits of 0.4 and 0.6 with a halo of 2 have a reach of 0.2 and
      // become 0.3 and 0.7.
      const float reach = (Norm(upper) - middle) * (halo + slope * gain);
      lower = Store(middle - reach);
      upper = Store(middle + reach);
    };
    ForEachPixel(SizeOf(area), widen, band.fLower(area), band.fUpper(area), gains(area));

    // Even without gain the envelope would soften fine detail, so with no global amount the rest must be left alone.
    const float threshold = fSettings.fAmount > 0 ? kBlurringSharpness : 0;
    const auto fade = [threshold, floor = MaskFloor()](int16_t& weight, float x) {
      // Falls from 1 at a sharpness of 0 to 0 at kBlurringSharpness, and is a half midway between
      // them. The cap keeps positive sharpness from raising a weight above the mask's.
      const float share = std::min(1 - x / kBlurringSharpness, 1.0f);
      // The floor lifts the weight before the fading, so that a faded pixel can still reach 0.
      weight = Store(Lerp(Norm(weight), 1, floor) * (x > threshold ? share : 0));
    };
    ForEachPixel(SizeOf(area), fade, weights(area), sharpness(area));
  }

  // The order of these members matters: fGain is computed from the settings, the full gain and the
  // kernel, which must be initialized before it.
  zv_sharpen_settings fSettings;
  float fFullGain;  ///< For an amount of 1, on this negative.
  bool fIsLocal;
  zv_gaussian_kernel fKernel;
  zv_gaussian_kernel fBandKernel;
  float fGain;
  float fDiscRadius = 0;
  std::optional<zv_edge_mask> fMask;
};

bool UsesSharpen3(const zv_params& params) { return params.fAdjust.fProcessVersion >= zv_process_version::k2010; }

bool NoCaptureSharpening(const zv_params& params) {
  // Local sharpness alone is enough to need the stage, even with the global slider at 0, and so is
  // a preview.
  return !params.fView.HasSharpenPreview() && params[Setting::kSharpness] <= 0 &&
         !params.LocalCorrections().UsesValue(LocalValue::kSharpness);
}

}  // namespace

bool NeedsSharpen3(const zv_params& params) {
  // The edge mask view comes first and brings in the stage whatever the process version, the skip
  // option or the sliders say.
  return params.fView.fShowEdgeMask ||
         (UsesSharpen3(params) && !params.fView.fSkipCaptureSharpen && !NoCaptureSharpening(params));
}

bool HasV57SharpenView(const zv_params& params) {
  // Tells only whether a preview is on, whatever the amounts are.
  return params.fView.fShowEdgeMask || (UsesSharpen3(params) && params.fView.HasSharpenPreview());
}

void AppendStage_Sharpen3(const zv_render_pipe_context& context) {
  if (!NeedsSharpen3(context.fParams)) return;
  zv_sharpen_settings settings(context.fParams);
  if (const zv_view_options& view = context.fParams.fView; view.fShowEdgeMask) {
    // The mask view replaces the mode, radius and masking, so those sliders have no effect on it.
    settings.fMode = SharpenMode::kShowMask;
    settings.fRadius = 2;
    // A level of 0 gives a masking of 1, 50 gives 0.55 and 100 gives 0.1, in steps of a hundredth.
    // Levels out of range are clamped first.
    settings.fMasking = RoundTo<int32_t>(100 - 0.9 * Clamp(view.fEdgeMaskLevel, 0, 100)) / 100.0;
  }
  context.fPipe.Append<zv_stage_sharpen_3>(context, settings);
}
