#include "stages/tone/dehaze/dehaze.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/core/scalar.h"
#include "foundation/image/image.h"
#include "foundation/math/least_squares.h"
#include "kernels/tone/dehaze.h"
#include "kernels/tone/exposure.h"
#include "render/cache/cache_image.h"
#include "render/context/render_context.h"
#include "render/pipe/buffer.h"
#include "render/pipe/held_tiles.h"
#include "render/pipe/image_io.h"
#include "render/pipe/pipe.h"
#include "settings/params.h"
#include "stages/masks/local_stage.h"
#include "stages/masks/zero_mask.h"
#include "stages/tone/dehaze/transmission_mask.h"
#include "stages/tone/exposure.h"

namespace {

/// The polynomial through (0, 0) and (1, 1) that comes closest to the power which a negative amount asks for.
HazePolynomial FitHazePolynomial(float amount) {
  constexpr uint32_t kSamples = 10, kFreeTerms = 4;
  dng_matrix_nr terms(kSamples, kFreeTerms);
  dng_vector_nr targets(kSamples);
  for (uint32_t i = 1; i <= kSamples; ++i) {
    const double x = (i - 1.0) / kSamples;
    for (uint32_t k = 1; k <= kFreeTerms; ++k) terms(i, k) = std::pow(x, k + 1) - x;
    targets[i] = std::pow(x, 1 - 4.0 * amount) - x;
  }
  const dng_vector_nr fit = SolveLeastSquaresNR(terms, targets);
  HazePolynomial polynomial{.fOffset = 0.01f * Clamp01(-4 * amount)};
  polynomial.fCoefficients[0] = static_cast<float>(1 - fit.Sum());
  for (uint32_t k = 1; k <= kFreeTerms; ++k) polynomial.fCoefficients[k] = static_cast<float>(fit[k]);
  return polynomial;
}

class zv_stage_dehaze final : public zv_stage_local_correction, public zv_limiting_stage {
 public:
  zv_stage_dehaze(const zv_render_pipe_context& context, const zv_haze_model& haze)
      : zv_stage_local_correction(context, {.fPlanes = 3, .fSupports32 = true}, {LocalValue::kDehaze}),
        fTransmission(haze.fTransmission) {
    constexpr float kFullAmount = 0.8f;
    const zv_adjust_params& adjust = context.fParams.fAdjust;
    fParams.fAirlight = haze.fAirlight;
    if (context.fParams.fView.HasGrayscalePreview()) fParams.fAirlight.fill(std::ranges::max(haze.fAirlight));
    fParams.fAmount = Clamp(static_cast<float>(adjust.ValueOrNeutral(Setting::kDehaze)) / 100, -1, 1) * kFullAmount;
    fParams.fMethod = ProcessVersionGeneration(adjust.fProcessVersion);
    if (fParams.fAmount < 0) fPolynomial = FitHazePolynomial(fParams.fAmount);
  }

  // A few rows at a time only where the transmission is read without a lock: each strip's read of a cache image took
  // the cache's, which held the other threads up.
  void Prepare(const zv_stage_setup& setup) override {
    fHeldTiles.Clear();
    fHeld = HoldsReadsForRun(setup.fPipe.Memory()) ? HoldForReading(*fTransmission, setup.fArea) : nullptr;
    if (fHeld) fHeldTiles.Hold(*fHeld, setup.fArea);
    fRunsInStrips = !UsesValue(LocalValue::kDehaze) && fHeld != nullptr;
  }

  void TakeLimit(const ExposureParams& params) override {
    fLimit = params;
    fRangeMode = RangeMode::kAnyToUnit;
  }

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    ForEachTransmission(worker, area, [&](const dng_rect& piece, PlaneView<const float> transmission) {
      Dehaze(worker, buffer, piece, transmission);
    });
    if (fLimit) gExposureKernels.ExposureHighlights32(buffer.Samples(area), SizeOf(area), *fLimit);
  }

  bool ProcessLevels16(zv_pipe_worker& worker, const zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst,
                       const dng_rect& area) override {
    if (!fLimit || UsesValue(LocalValue::kDehaze)) return false;
    ForEachTransmission(worker, area, [&](const dng_rect& piece, PlaneView<const float> transmission) {
      const Levels16 levels = LevelsOf(src, dst, piece);
      if (fParams.fAmount >= 0) {
        gDehazeKernels.DehazePositiveLimited16(levels, transmission, SizeOf(piece), fParams, fLimit->fMinSpan);
      } else {
        gDehazeKernels.DehazeNegativeLimited16(levels, transmission, SizeOf(piece), fParams, fPolynomial,
                                               fLimit->fMinSpan);
      }
    });
    return true;
  }

 private:
  /// Calls `apply(piece, transmission)` for pieces that make up `area`. Within its held tiles, the transmission is read
  /// where it lies rather than copied first.
  template <typename Apply>
  void ForEachTransmission(zv_pipe_worker& worker, const dng_rect& area, Apply apply) {
    if (fHeldTiles.ForEachPiece(area, apply)) return;
    zv_pipe_buffer_32 scratch = worker.Scratch32(area, 1);
    ReadArea32(fHeld ? *fHeld : *fTransmission, scratch);
    apply(area, scratch.Samples(area)[0]);
  }

  void Dehaze(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area,
              PlaneView<const float> transmission) {
    const StackView<float> image = buffer.Samples(area);

    // The polynomial is not quite the power, so tiles must not choose between them.
    if (UsesValue(LocalValue::kDehaze)) {
      const PlaneView<float> local = RenderMask(worker, area, LocalValue::kDehaze);
      gDehazeKernels.DehazeLocal32(image, transmission, local ? local : ZeroMask(worker, area), SizeOf(area), fParams);
    } else if (fParams.fAmount >= 0) {
      gDehazeKernels.DehazePositive32(image, transmission, SizeOf(area), fParams);
    } else {
      gDehazeKernels.DehazeNegative32(image, transmission, SizeOf(area), fParams, fPolynomial);
    }
  }

  std::shared_ptr<const dng_image> fTransmission;
  /// What reads the transmission without a lock during a run, where there is such a thing; let go of before it.
  std::shared_ptr<const dng_image> fHeld;
  /// Its tiles, looked up without the image's tile list; let go of before the image.
  zv_held_tiles fHeldTiles;
  DehazeParams fParams;
  HazePolynomial fPolynomial;
  /// That of the exposure after it, where that exposure only limits.
  std::optional<ExposureParams> fLimit;
};

}  // namespace

bool NeedsDehaze(const zv_adjust_params& adjust) {
  return IsProcessVersion2012OrLater(adjust.fProcessVersion) &&
         (adjust.ValueOrNeutral(Setting::kDehaze) != 0 || adjust.fLocalCorrections.UsesValue(LocalValue::kDehaze));
}

void AppendStage_Dehaze(const zv_render_pipe_context& context) {
  if (!NeedsDehaze(context.fParams.fAdjust)) return;
  context.fPipe.Append<zv_stage_dehaze>(
      context, GetWarpedTransmissionMask(context.fHost, context.fNegative, context.fParams, context.fLevel));
}
