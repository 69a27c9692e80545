#include "stages/color/defringe.h"

#include <algorithm>
#include <cmath>

#include "kernels/buffer/arithmetic.h"
#include "kernels/buffer/conversion.h"
#include "kernels/filter/box.h"
#include "negative/engine_negative.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "render/stages/lab.h"
#include "settings/params.h"
#include "stages/detail/area_filters.h"
#include "stages/masks/local_stage.h"
#include "stages/masks/zero_mask.h"

namespace {

/// The hues, in degrees of Lab, that the two fringes centre on while their sliders stand at 50.
constexpr double kPurpleHue = 320;
constexpr double kGreenHue = 160;
/// The sum of a range's two sliders at 50.
constexpr int32_t kRangeSlidersAtRest = 100;
/// The narrowest half-width of a hue range, and how far beyond its ends the weight falls to 0, in degrees.
constexpr double kLeastHalfWidth = 0.5;
constexpr double kHueFalloff = 10;
/// Below this chroma a colour's hue is taken as if it were this strong.
constexpr float kLeastChroma = 0x1p-13f;
/// A pixel that is all fringe still weighs this much in the mean around it.
constexpr float kLeastCleanWeight = 0x1p-14f;
/// How strongly chroma counts toward a fringe: its squared length times this, up to 1.
constexpr float kFringeStrengthGain = 2000;
/// The widest blur of the fringe map, in pixels.
constexpr uint32_t kLargestBlurRadius = 16;
/// Below this scale the fringe map is not widened by a pixel first.
constexpr double kLeastDilatedScale = 0.66;
/// The radius of the local smoothing at full size.
constexpr double kLocalSmoothingRadius = 10;

// Signed samples as fractions of white, and as Lab chroma with neutral at 0.
float Fraction(int16_t sample) { return (static_cast<float>(sample) + 32768) * (1.0f / 65535); }
float Chroma(int16_t sample) { return Fraction(sample) - 0.5f; }
int16_t FromFraction(float x) { return static_cast<int16_t>(static_cast<int32_t>(Clamp01(x) * 65535 + 0.5f) - 32768); }
int16_t FromChroma(float x) { return FromFraction(x + 0.5f); }

struct ChromaPair {
  float a, b;

  float SquaredLength() const { return a * a + b * b; }
  ChromaPair Toward(ChromaPair other, float share) const { return {Lerp(a, other.a, share), Lerp(b, other.b, share)}; }

  /// A repair never adds colour.
  ChromaPair NoStrongerThan(ChromaPair original) const {
    const float scale = SquaredLength() > original.SquaredLength() ? original.SquaredLength() / SquaredLength() : 1;
    return {a * scale, b * scale};
  }
};

/// Weighs hues: 1 within a range, falling to 0 up to `kHueFalloff` degrees beyond it.
class HueRange {
 public:
  /// The sliders move the ends by two degrees a step, and put both at `middle` when they stand at 50.
  HueRange(double middle, int32_t low, int32_t high) {
    const double centre = DegreesToRadians(middle + low + high - kRangeSlidersAtRest);
    const double halfWidth = std::max<double>(std::abs(high - low), kLeastHalfWidth);
    const double inner = std::cos(DegreesToRadians(halfWidth));
    const double outer = std::cos(DegreesToRadians(halfWidth + std::min(halfWidth, kHueFalloff)));
    fDirection = {static_cast<float>(std::cos(centre)), static_cast<float>(std::sin(centre))};
    fSlope = static_cast<float>(1 / (inner - outer));
    fInner = static_cast<float>(inner);
  }

  float Weight(ChromaPair color) const {
    const float length = std::max(std::sqrt(color.SquaredLength()), kLeastChroma);
    return Clamp01(1 + fSlope * ((color.a * fDirection.a + color.b * fDirection.b) / length - fInner));
  }

 private:
  ChromaPair fDirection;
  float fSlope;
  float fInner;
};

enum class Display { kNone, kFringes, kRest };

/// One of the two colours of fringe.
struct Fringe {
  Fringe(const zv_render_pipe_context& context, double middleHue, Setting amount, Setting low, Setting high)
      : fHues(middleHue, context.fParams.fAdjust.ValueOrNeutral(low), context.fParams.fAdjust.ValueOrNeutral(high)),
        fRadius(CeilTo<uint16_t>(context.fParams.fAdjust.ValueOrNeutral(amount) * context.fLevel.PixelScale())) {
    const zv_setting_array<bool>& shown = context.fParams.fView.fVisualized;
    if (shown[low] || shown[high]) fDisplay = Display::kRest;
    if (shown[amount]) fDisplay = Display::kFringes;
  }

  HueRange fHues;
  int32_t fRadius;
  Display fDisplay = Display::kNone;
};

class zv_stage_defringe_two_colors final : public zv_stage_local_correction {
 public:
  zv_stage_defringe_two_colors(const zv_render_pipe_context& context, bool local)
      : zv_stage_local_correction(context, {.fPlanes = 3, .fSupports16 = Samples16::kSigned}, {LocalValue::kDefringe}),
        fPurple(context, kPurpleHue, Setting::kDefringePurpleAmount, Setting::kDefringePurpleHueLo,
                Setting::kDefringePurpleHueHi),
        fGreen(context, kGreenHue, Setting::kDefringeGreenAmount, Setting::kDefringeGreenHueLo,
               Setting::kDefringeGreenHueHi),
        fKernel(context.fLevel.PixelScale(), kLargestBlurRadius),
        fDilate(context.fLevel.PixelScale() < kLeastDilatedScale ? 0 : 1),
        fUsesLocalDefringe(local) {
    if (local && !context.fParams.fView.HasDefringePreview()) {
      fLocalRadius = CeilTo<int32_t>(kLocalSmoothingRadius * context.fLevel.PixelScale());
    }
    fMargin.v = fMargin.h = Reach() + fDilate + fKernel.Radius() + fLocalRadius;
  }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& lab, const dng_rect& area) override {
    const dng_rect around = area.Padded(fLocalRadius);
    PlaneView<float> local =
        fUsesLocalDefringe ? RenderMask(worker, around, LocalValue::kDefringe) : PlaneView<float>();
    if (!local) return ReplaceFringes(worker, lab, area, ZeroMask(worker, area));
    ReplaceFringes(worker, lab, around, local);
    if (fLocalRadius > 0) SmoothChroma(worker, lab, area, local.At(fLocalRadius, fLocalRadius));
  }

 private:
  int32_t Reach() const { return std::max(fPurple.fRadius, fGreen.fRadius); }

  /// 0 in a fringe of those hues, and 1 away from any.
  zv_pipe_buffer_16 KeepFactors(zv_pipe_worker& worker, zv_pipe_buffer_16& lab, const dng_rect& area,
                                HueRange hues) const {
    const dng_rect blurred = area.Padded(fKernel.Radius()), dilated = blurred.Padded(fDilate);
    zv_pipe_buffer_16 keep = worker.Scratch16(dilated, 2, true);
    const auto weigh = [hues](int16_t a, int16_t b, int16_t& strength, int16_t& hueWeight) {
      const ChromaPair color{Chroma(a), Chroma(b)};
      const float weight = hues.Weight(color);
      strength = FromFraction(Clamp01(kFringeStrengthGain * color.SquaredLength()) * weight);
      hueWeight = FromFraction(weight);
    };
    ForEachPixel(SizeOf(dilated), weigh, lab.Signed(dilated)[1], lab.Signed(dilated)[2], keep.Signed(dilated)[0],
                 keep.Signed(dilated)[1]);

    const StackView<int16_t> planes = keep.Signed(blurred);
    if (fDilate > 0) MaxFilter16(worker, planes[0], planes[0], SizeOf(blurred), fDilate);
    MapPixels<2>(planes, SizeOf(blurred), [](int16_t& strength, int16_t hueWeight) {
      strength = FromFraction(1 - Fraction(strength) * Fraction(hueWeight));
    });
    SeparableBlur16(worker, keep.Signed(area)[0], keep.Signed(area)[0], SizeOf(area), fKernel.fTaps16);
    return keep;
  }

  static StackView<float> BoxSum3x32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, const dng_rect& area,
                                     int32_t radius) {
    if (radius == 0) return src.Samples(area);
    const StackView<float> sums = worker.Scratch32(area, 3).Samples(area);
    const zv_pipe_scratch_mark mark(worker);
    const dng_rect tall = area.Padded(radius, 0);
    zv_pipe_buffer_32 rows = worker.Scratch32(tall, 3);
    gBoxKernels.BoxSumRows3Planes32(src.Samples(tall), rows.Samples(tall), SizeOf(tall), radius);
    gBoxKernels.BoxSumColumns3Planes32(rows.Samples(area), sums, SizeOf(area), radius);
    return sums;
  }

  /// Negative local amounts protect a pixel.
  void ReplaceFringes(zv_pipe_worker& worker, zv_pipe_buffer_16& lab, const dng_rect& area,
                      PlaneView<float> local) const {
    const zv_pipe_scratch_mark mark(worker);
    const dng_rect wide = area.Padded(Reach());
    zv_pipe_buffer_16 keepPurple = KeepFactors(worker, lab, wide, fPurple.fHues);
    zv_pipe_buffer_16 keepGreen = KeepFactors(worker, lab, wide, fGreen.fHues);
    const StackView<int16_t> image = lab.Signed(area);
    const Fringe* const shown = fPurple.fDisplay != Display::kNone  ? &fPurple
                                : fGreen.fDisplay != Display::kNone ? &fGreen
                                                                    : nullptr;
    const auto show = [&] {
      Show(shown->fDisplay, image, (shown == &fPurple ? keepPurple : keepGreen).Signed(area)[0], SizeOf(area));
    };
    // The hues that a range selects are shown in the picture's own colours, before any is replaced.
    if (shown && shown->fDisplay == Display::kRest) return show();

    // The chroma as 0..1, weighted by how little of a fringe the pixel holds, and the weight.
    zv_pipe_buffer_32 clean = worker.Scratch32(wide, 3);
    const StackView<float> terms = clean.Samples(wide);
    gConversionKernels.ConvertS16To32(lab.Signed(wide).At(0, 0, 1), terms, SizeOf(wide), 2, UINT16_MAX);
    const auto weigh = [](int16_t purple, int16_t green, float& weight) {
      weight = std::max(Fraction(std::min(purple, green)), kLeastCleanWeight);
    };
    ForEachPixel(SizeOf(wide), weigh, keepPurple.Signed(wide)[0], keepGreen.Signed(wide)[0], terms[2]);
    for (const uint32_t k : {0, 1}) gArithmeticKernels.MultiplyPlane32(terms[2], terms[k], SizeOf(wide), false);
    const StackView<float> purple = BoxSum3x32(worker, clean, area, fPurple.fRadius);
    const StackView<float> green = BoxSum3x32(worker, clean, area, fGreen.fRadius);

    const auto replace = [](int16_t& a, int16_t& b, float amount, int16_t keepP, float pa, float pb, float pWeight,
                            int16_t keepG, float ga, float gb, float gWeight) {
      const ChromaPair old{Chroma(a), Chroma(b)}, forPurple{pa / pWeight - 0.5f, pb / pWeight - 0.5f},
          forGreen{ga / gWeight - 0.5f, gb / gWeight - 0.5f};
      const ChromaPair repaired = forGreen.Toward(forPurple.Toward(old, Fraction(keepP)), Fraction(keepG));
      const ChromaPair result = repaired.NoStrongerThan(old).Toward(old, Clamp01(-amount));
      a = FromChroma(result.a);
      b = FromChroma(result.b);
    };
    ForEachPixel(SizeOf(area), replace, image[1], image[2], local, keepPurple.Signed(area)[0], purple[0], purple[1],
                 purple[2], keepGreen.Signed(area)[0], green[0], green[1], green[2]);
    if (shown) show();
  }

  /// The fringes on white, or the rest of the picture with the fringes in black.
  static void Show(Display display, StackView<int16_t> lab, PlaneView<int16_t> keep, AreaSize size) {
    const auto cover = [onWhite = display == Display::kFringes](int16_t& l, int16_t& a, int16_t& b, int16_t kept) {
      const float visible = onWhite ? 1 - Fraction(kept) : Fraction(kept);
      l = FromFraction(Lerp(onWhite ? 1.0f : 0.0f, Fraction(l), visible));
      a = FromChroma(Chroma(a) * visible);
      b = FromChroma(Chroma(b) * visible);
    };
    ForEachPixel(size, cover, lab[0], lab[1], lab[2], keep);
  }

  /// Positive local amounts move the colour, whatever its hue, toward the mean around it.
  void SmoothChroma(zv_pipe_worker& worker, zv_pipe_buffer_16& lab, const dng_rect& area,
                    PlaneView<float> local) const {
    const dng_rect tall = area.Padded(fLocalRadius, 0);
    zv_pipe_buffer_16 rows = worker.Scratch16(tall, 1, true);
    const StackView<int16_t> means = worker.Scratch16(area, 2, true).Signed(area), image = lab.Signed(area);
    for (const uint32_t axis : {0, 1}) {
      gBoxKernels.BoxMeanRows16(lab.Signed(tall)[1 + axis], rows.Signed(tall)[0], SizeOf(tall), fLocalRadius);
      gBoxKernels.BoxMeanColumns16(rows.Signed(area)[0], means[axis], SizeOf(area), fLocalRadius);
    }
    const auto smooth = [](int16_t& a, int16_t& b, int16_t meanA, int16_t meanB, float amount) {
      const ChromaPair old{Chroma(a), Chroma(b)};
      const ChromaPair result = old.Toward({Chroma(meanA), Chroma(meanB)}, Clamp01(amount)).NoStrongerThan(old);
      a = FromChroma(result.a);
      b = FromChroma(result.b);
    };
    ForEachPixel(SizeOf(area), smooth, image[1], image[2], means[0], means[1], local);
  }

  Fringe fPurple;
  Fringe fGreen;
  zv_gaussian_kernel fKernel;
  int32_t fDilate;
  bool fUsesLocalDefringe;
  int32_t fLocalRadius = 0;  ///< 0 while nothing is smoothed.
};

}  // namespace

bool AppendStage_Defringe(const zv_render_pipe_context& context) {
  if (!context.fNegative.IsColor() || context.fNegative.Facts().fNotchFilterSkipped) return false;
  const zv_adjust_params& adjust = context.fParams.fAdjust;
  const bool display = context.fParams.fView.HasDefringePreview();
  const bool local =
      IsProcessVersion2012OrLater(adjust.fProcessVersion) && adjust.fLocalCorrections.UsesValue(LocalValue::kDefringe);
  const bool global = adjust.ValueOrNeutral(Setting::kDefringePurpleAmount) != 0 ||
                      adjust.ValueOrNeutral(Setting::kDefringeGreenAmount) != 0;
  if (!display && !local && !global) return false;

  AppendStage_XYZToLab(context.fPipe);
  context.fPipe.Append<zv_stage_defringe_two_colors>(context, local);
  AppendStage_LabToXYZ(context.fPipe);
  return display;
}
