#include "stages/tone/local/tone_map.h"

#include <cmath>
#include <memory>
#include <optional>

#include "foundation/core/scalar.h"
#include "foundation/image/image.h"
#include "kernels/tone/exposure.h"
#include "kernels/tone/tone_map.h"
#include "negative/engine_negative.h"
#include "render/context/render_context.h"
#include "render/pipe/buffer.h"
#include "render/pipe/held_tiles.h"
#include "render/pipe/image_io.h"
#include "render/pipe/pipe.h"
#include "settings/params.h"
#include "stages/masks/local_stage.h"
#include "stages/tone/exposure.h"
#include "stages/tone/exposure_params.h"
#include "stages/tone/local/early_tone_map.h"
#include "stages/tone/local/mask_upsampling.h"
#include "stages/tone/local/tone_mask.h"

namespace {

/// Through two points; level at the first if they have no distance to speak of.
ToneMapLines::Line LineThrough(double x0, double y0, double x1, double y1, double minDistance = 0) {
  const double slope = std::abs(x1 - x0) > minDistance ? (y1 - y0) / (x1 - x0) : 0;
  return {static_cast<float>(slope), static_cast<float>(y0 - slope * x0)};
}

ToneMapParams MakeToneMapParams(const zv_adjust_params& adjust, const zv_tone_mask& mask, double floor,
                                double minDivisor) {
  const zv_image_stats& source = mask.fSourceStats;
  const double key = source.fKey, low = source.fRangeP0_01, high = source.fRangeP99_99;
  const double flatLow = mask.fMaskStats.fRangeP0_01, flatHigh = mask.fMaskStats.fRangeP99_99;
  const double squeeze = ((high - flatHigh) - (low - flatLow)) / 2;
  const double skewShare = Clamp(0.125 + (std::abs(source.fRangeSkewness) - 0.5) * 0.375, 0.125, 0.5);
  const auto amount = [&](Setting id) { return static_cast<float>(adjust.ValueOrNeutral(id) * 0.01); };
  return {
      .fLogOffset = static_cast<float>(floor),
      .fBlackLog = static_cast<float>(std::log2(floor)),
      .fMid = static_cast<float>(key),
      .fAmountA = amount(Setting::kShadows2012),
      .fAmountB = amount(Setting::kHighlights2012),
      .fStrength = amount(Setting::kClarity2012),
      .fLift = static_cast<float>(squeeze * skewShare),
      .fPosition = {LineThrough(key, 0.5, low, 0, minDivisor), LineThrough(key, 0.5, high, 1, minDivisor)},
      .fBase = {LineThrough(2 * low - flatLow, flatLow, key, key), LineThrough(high, flatHigh, key, key)},
      // Highlights that do not stand out from the rest are darkened less.
      .fFade = static_cast<float>(Clamp01(5 - (source.fRangeMax - source.fRangeMean))),
      .fFloor = static_cast<float>(minDivisor),
  };
}

bool UsesLocalAmounts(const zv_local_corrections& corrections) {
  return corrections.UsesValue(LocalValue::kShadows2012) || corrections.UsesValue(LocalValue::kHighlights2012) ||
         corrections.UsesValue(LocalValue::kClarity2012);
}

class zv_stage_tone_map final : public zv_stage_local_correction, public zv_limiting_stage {
 public:
  zv_stage_tone_map(const zv_render_pipe_context& context, const zv_exposure_params& exposure, const zv_tone_mask& mask,
                    zv_tile_tone_mask* tileMask)
      : zv_stage_local_correction(context, {.fPlanes = 3, .fSupports32 = true},
                                  {LocalValue::kShadows2012, LocalValue::kHighlights2012, LocalValue::kClarity2012}),
        fMask(mask.fImage),
        fTileMask(tileMask),
        fParams(MakeToneMapParams(context.fParams.fAdjust, mask,
                                  context.fNegative.ExposedFlareForLog(exposure.fExtraExposure),
                                  MinimumSpan(context.fNegative, exposure))),
        fStatsRender(context.fParams.fView.fStatisticsRender),
        fIsLocal(UsesLocalAmounts(context.fParams.LocalCorrections())) {
    if (context.fParams.fAdjust.fProcessVersion < zv_process_version::k2012) fEarly.emplace(fParams, mask, exposure);
    // Right after the mask's stage, the pixels are those that it took its guides from, which are their levels.
    const zv_pipe_stage* const last = context.fPipe.LastStage();
    fReadsLevels = tileMask && !fEarly && last && last == dynamic_cast<const zv_pipe_stage*>(tileMask) &&
                   tileMask->KeepLevels(fParams.fLogOffset);
    // Each pixel then depends on itself and on the mask's value there alone. The mask of a tile is at hand, and so is
    // one whose tiles are held, whereas an image of it might be computed again for every strip that reads it.
    fPointwise = !fEarly && !fIsLocal && !fStatsRender;
    fRunsInStrips = tileMask && fPointwise;
  }

  /// A mask that lies in memory, as the screen's levels of it do, is read where it lies, its tiles kept from here until
  /// the pipe goes: strips of a few rows each, read through the image, spent as much on finding its tiles under their
  /// lock as on the copy, and held the threads up on that lock. A pipe that computes the pieces of a kept image stands
  /// as long as that image, and does not keep them.
  void Prepare(const zv_stage_setup& setup) override {
    fHeldMask.Clear();
    fRunsInStrips = fTileMask && fPointwise;
    if (fTileMask || !fPointwise || !fMask || !HoldsReadsForRun(setup.fPipe.Memory())) return;
    fHeldMask.Hold(*fMask, setup.fArea);
    fRunsInStrips = !fHeldMask.Empty();
  }

  void TakeLimit(const ExposureParams& params) override {
    fLimit = params;
    fRangeMode = RangeMode::kAnyToUnit;
  }

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    Map(worker, buffer, area);
    if (fLimit) gExposureKernels.ExposureHighlights32(buffer.Samples(area), SizeOf(area), *fLimit);
  }

  bool ProcessLevels16(zv_pipe_worker& worker, const zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst,
                       const dng_rect& area) override {
    if (!fLimit || !fPointwise) return false;
    const auto apply = [&](const dng_rect& piece, PlaneView<const float> mask, PlaneView<const float> levels) {
      gToneMapKernels.ToneMapApplyLimited16(LevelsOf(src, dst, piece), mask, levels, SizeOf(piece), fParams,
                                            fLimit->fMinSpan);
    };
    if (fHeldMask.ForEachPiece(area,
                               [&](const dng_rect& piece, PlaneView<const float> mask) { apply(piece, mask, {}); })) {
      return true;
    }
    const PlaneView<const float> mask = fTileMask ? fTileMask->Mask(worker, area) : ReadMask(worker, area);
    apply(area, mask, fReadsLevels ? fTileMask->Levels(worker, area) : PlaneView<const float>());
    return true;
  }

 private:
  void Map(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) {
    if (ApplyOnHeldMask(buffer, area)) return;
    const PlaneView<const float> mask = fTileMask ? fTileMask->Mask(worker, area) : ReadMask(worker, area);
    const StackView<float> image = buffer.Samples(area);

    if (!fIsLocal && !fStatsRender) {
      if (fEarly) return fEarly->Apply(image, mask, SizeOf(area));
      const PlaneView<const float> levels = fReadsLevels ? fTileMask->Levels(worker, area) : PlaneView<const float>();
      return gToneMapKernels.ToneMapApply32(image, mask, levels, SizeOf(area), fParams);
    }
    const LocalToneMapAmounts local{RenderMask(worker, area, LocalValue::kShadows2012),
                                    RenderMask(worker, area, LocalValue::kHighlights2012),
                                    RenderMask(worker, area, LocalValue::kClarity2012)};
    return fEarly ? fEarly->ApplyLocal(image, mask, SizeOf(area), local, fStatsRender)
                  : gToneMapKernels.ToneMapApplyLocal32(image, mask, SizeOf(area), fParams, local, fStatsRender);
  }

  /// Each pixel depends on its own alone, so a strip that crosses from one tile of the mask into the next is mapped a
  /// piece at a time, each with the mask where it lies. False, doing nothing, unless the held tiles cover the area.
  bool ApplyOnHeldMask(zv_pipe_buffer_32& buffer, const dng_rect& area) const {
    return fHeldMask.ForEachPiece(area, [&](const dng_rect& piece, PlaneView<const float> mask) {
      gToneMapKernels.ToneMapApply32(buffer.Samples(piece), mask, {}, SizeOf(piece), fParams);
    });
  }

  PlaneView<const float> ReadMask(zv_pipe_worker& worker, const dng_rect& area) const {
    zv_pipe_buffer_32 maskBuffer = worker.Scratch32(area, 1);
    ReadArea32(*fMask, maskBuffer);
    return maskBuffer.Samples(area)[0];
  }

  std::shared_ptr<const dng_image> fMask;
  zv_held_tiles fHeldMask;
  const zv_tile_tone_mask* fTileMask;
  bool fReadsLevels = false;
  bool fPointwise = false;
  ToneMapParams fParams;
  bool fStatsRender;
  bool fIsLocal;
  std::optional<zv_early_tone_map> fEarly;
  /// That of the exposure after it, where that exposure only limits.
  std::optional<ExposureParams> fLimit;
};

}  // namespace

bool NeedsToneMap(const zv_adjust_params& adjust) {
  if (!IsProcessVersion2012OrLater(adjust.fProcessVersion)) return false;
  return adjust.ValueOrNeutral(Setting::kShadows2012) != 0 || adjust.ValueOrNeutral(Setting::kHighlights2012) != 0 ||
         adjust.ValueOrNeutral(Setting::kClarity2012) > 0 || UsesLocalAmounts(adjust.fLocalCorrections);
}

bool AppendStage_ToneMap(const zv_render_pipe_context& context, const zv_exposure_params& exposure,
                         zv_tile_tone_mask* tileMask) {
  if (!NeedsToneMap(context.fParams.fAdjust)) return false;
  zv_tone_mask mask = tileMask ? GetToneMaskFigures(context.fHost, context.fNegative, context.fParams)
                               : GetWarpedToneMask(context.fHost, context.fNegative, context.fParams, context.fLevel);
  if (exposure.fExtraExposure > 0) {
    mask.fSourceStats.Shift(-exposure.fExtraExposure);
    mask.fMaskStats.Shift(-exposure.fExtraExposure);
  }
  context.fPipe.Append<zv_stage_tone_map>(context, exposure, mask, tileMask);
  return true;
}
