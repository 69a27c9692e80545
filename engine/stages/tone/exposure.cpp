#include "stages/tone/exposure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/color/gamma.h"
#include "foundation/host/area_task_runner.h"
#include "foundation/host/parallel_for.h"
#include "foundation/math/table_1d.h"
#include "kernels/exp2.h"
#include "kernels/tone/exposure.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "render/stages/recent.h"
#include "render/stages/table.h"
#include "settings/params.h"
#include "stages/masks/local_stage.h"
#include "stages/tone/exposure_curves.h"
#include "stages/tone/exposure_params.h"

namespace {

/// The roll-off's curve, sampled as a recent table samples it, and its rolled-off value of each of the 65536 levels.
struct zv_rolled_off_levels {
  std::shared_ptr<const dng_1d_table> fCurve;
  std::shared_ptr<const dng_memory_block> fLevels;
};

/// For exposure that only rolls the highlights off: the render waits for both, which are made in one loop on all
/// threads, each piece sampling its own cells of the curve and then expanding the levels that lie in them. Sampled
/// first and expanded in a second loop, they took two rounds of the threads.
std::shared_ptr<const zv_rolled_off_levels> RolledOffLevels(const dng_fingerprint& key, const dng_1d_function& rolloff,
                                                            float gain) {
  static auto& recent = *new zv_recent_values<zv_rolled_off_levels, 4>;  // Workers may outlive static objects.
  return recent.Get(key, [&] {
    constexpr uint32_t kIntervals = dng_1d_table::kDefaultTableSize;
    constexpr uint32_t kPieces = 32;
    constexpr uint32_t kCells = kIntervals / kPieces;
    std::vector<float> samples(kIntervals + 1);
    std::shared_ptr<dng_memory_block> levels = DefaultAllocator().Allocate((UINT16_MAX + 1) * sizeof(float));
    ParallelFor(EngineThreadCount(), nullptr, kPieces, [&](uint32_t piece, uint32_t) {
      const uint32_t first = piece * kCells;
      const bool isLast = piece + 1 == kPieces;
      // The piece's cells end with the first sample of the next piece's, which both sample alike.
      std::array<float, kCells + 2> own;
      const double step = 1.0 / kIntervals;
      for (uint32_t i = first; i <= first + kCells; ++i)
        own[i - first] = static_cast<float>(rolloff.Evaluate(i * step));
      own[kCells + 1] = own[kCells];
      std::copy_n(own.begin(), isLast ? kCells + 1 : kCells, samples.begin() + first);
      gExposureKernels.ExpandRollOff32(gain, {own.data(), kIntervals}, static_cast<int32_t>(first),
                                       static_cast<int32_t>(first + kCells), levels->Buffer<float>());
    });
    auto curve = std::make_shared<dng_1d_table>(kIntervals);
    curve->InitializeFromSamples(DefaultAllocator(), samples);
    return std::make_shared<const zv_rolled_off_levels>(std::move(curve), std::move(levels));
  });
}

class zv_stage_exposure final : public zv_stage_local_correction {
 public:
  zv_stage_exposure(const zv_render_pipe_context& context, zv_exposure_params exposure)
      : zv_stage_local_correction(context, {.fPlanes = 3, .fSupports32 = true, .fRangeMode = RangeMode::kAnyToUnit},
                                  {LocalValue::kExposure2012}) {
    Rebalance(exposure);
    fParams.fMinSpan = static_cast<float>(MinimumSpan(context.fNegative, exposure));
    fParams.fGain = static_cast<float>(std::exp2(exposure.fGainStops));
    fParams.fShoulder = Square(static_cast<float>(WhiteClip(exposure)));
    std::optional<zv_exposure_rolloff_curve> rolloff;
    if (exposure.fHighlightStops > 0) rolloff = SetHighlights(exposure.fHighlightStops);
    if (exposure.fWhitesAmount > 0) {
      fCurves.fWhites = Sample(*MakeWhiteCurve(exposure), CurveKey(Curve::kWhites, exposure.fWhitesAmount));
    }
    if (!context.fParams.fView.fSkipBlackCurves) {
      SetBlacks(MakeBlackCurves(context.fParams.fAdjust, context.fNegative, exposure));
    }
    fRunsInStrips = !UsesValue(LocalValue::kExposure2012);
    // Where it only rolls the highlights off, the curve's value of each level is worth looking up: a level and its
    // gain decide it, since no gain of 1 or less takes a sample above 1.
    if (rolloff && fRunsInStrips && TakesNoSampleAbove1() && !(fParams.fLift > 1) && !HasCurves()) {
      dng_md5_printer key;
      key.ProcessValues(Curve::kRolledOffLevels, fParams.fGain);
      key.Process(fRolloffKey);
      fRolledOff = RolledOffLevels(key.Result(), *rolloff, fParams.fGain);
      fParams.fRolloff = fRolledOff->fCurve.get();
    } else if (rolloff) {
      fParams.fRolloff = Sample(*rolloff, fRolloffKey);
    }
    // Likewise where it only compresses the highlights: each pixel's levels then give the ranks of its channels.
    fOnlyCompresses = fRunsInStrips && fParams.fShoulder < 1 && TakesNoSampleAbove1() &&
                      !(fParams.fKnee > 1 && fParams.fRolloff) && !(fParams.fLift > 1) && !fCurves.fWhites &&
                      !fCurves.fBlackLift && fCurves.fChannels == decltype(fCurves.fChannels){};
  }

  /// Whether all that it does is to bring samples above 1 back.
  bool OnlyLimits() const {
    return fParams.fGain == 1 && !fParams.fRolloff && !HasCurves() && !UsesValue(LocalValue::kExposure2012);
  }

  const ExposureParams& Params() const { return fParams; }

  bool ProcessLevels16(zv_pipe_worker&, const zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst,
                       const dng_rect& area) override {
    if (UsesValue(LocalValue::kExposure2012)) return false;
    if (fRolledOff) {
      gExposureKernels.ExposureRolledOff16(LevelsOf(src, dst, area), SizeOf(area), fParams,
                                           fRolledOff->fLevels->Buffer<float>());
    } else if (fOnlyCompresses) {
      gExposureKernels.ExposureCompressed16(LevelsOf(src, dst, area), SizeOf(area), fParams);
    } else if (HasCurves()) {
      gExposureKernels.ExposureCurves16(LevelsOf(src, dst, area), SizeOf(area), fParams, fCurves);
    } else {
      gExposureKernels.ExposureHighlights16(LevelsOf(src, dst, area), SizeOf(area), fParams);
    }
    return true;
  }

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    if (const PlaneView<float> mask = RenderMask(worker, area, LocalValue::kExposure2012)) {
      gExposureKernels.ExposureCurvesMasked32(buffer.Samples(area), mask, SizeOf(area), fParams, fCurves);
    } else if (HasCurves()) {
      gExposureKernels.ExposureCurves32(buffer.Samples(area), SizeOf(area), fParams, fCurves);
    } else {
      gExposureKernels.ExposureHighlights32(buffer.Samples(area), SizeOf(area), fParams);
    }
  }

 private:
  /// The curve that rolls the highlights off, which the caller samples once it knows how the stage applies it.
  zv_exposure_rolloff_curve SetHighlights(double stops) {
    constexpr double kMaxRolloffStops = 8;
    const double rolledOff = std::min(stops, kMaxRolloffStops);
    fParams.fKnee = static_cast<float>(std::exp2(stops));
    fRolloffKey = CurveKey(Curve::kRolloff, rolledOff);
    fParams.fLift = static_cast<float>(std::exp2(2 * (stops - rolledOff)));
    return zv_exposure_rolloff_curve(rolledOff);
  }

  void SetBlacks(const zv_black_curves& blacks) {
    if (blacks.fLift) fCurves.fBlackLift = Sample(*blacks.fLift, CurveKey(Curve::kBlackLift, blacks.fLift->Fraction()));
    if (!blacks.fSubtract) return;
    const auto& curves = *blacks.fSubtract;
    for (size_t i = 0; i < curves.size(); ++i) {
      const auto [hard, soft, toe] = curves[i].Parameters();
      fCurves.fChannels[i] = i > 0 && curves[i] == curves[0]
                                 ? fCurves.fChannels[0]
                                 : Sample(curves[i], CurveKey(Curve::kBlackSubtract, hard, soft, toe));
    }
  }

  /// The curves that the stage samples, each of which its parameters decide.
  enum class Curve : uint8_t { kRolloff, kWhites, kBlackLift, kBlackSubtract, kRolledOffLevels };

  template <typename... Parameters>
  static dng_fingerprint CurveKey(Curve curve, Parameters... parameters) {
    dng_md5_printer printer;
    printer.ProcessValues(curve, parameters...);
    return printer.Result();
  }

  /// Most moves of a slider leave these curves as the move before had them.
  const dng_1d_table* Sample(const dng_1d_function& curve, const dng_fingerprint& key) {
    return fTables.emplace_back(RecentTable(key, curve)).get();
  }

  /// Whether the gain leaves every level within 1, and distinct levels apart.
  bool TakesNoSampleAbove1() const { return fParams.fGain <= 1 && fParams.fGain >= kLeastLevelGain; }

  bool HasCurves() const {
    return fParams.fShoulder < 1 || fCurves.fWhites || fCurves.fChannels[0] || fCurves.fBlackLift;
  }

  std::vector<std::shared_ptr<const dng_1d_table>> fTables;
  ExposureParams fParams;
  ExposureCurves fCurves;
  dng_fingerprint fRolloffKey;
  /// Where the stage takes 16-bit samples and only rolls the highlights off.
  std::shared_ptr<const zv_rolled_off_levels> fRolledOff;
  bool fOnlyCompresses = false;
};

/// Works on sRGB-encoded samples. Each of the two amounts moves one end of the input range inward, or of the output.
class zv_stage_local_whites_blacks final : public zv_stage_local_correction {
 public:
  explicit zv_stage_local_whites_blacks(const zv_render_pipe_context& context)
      : zv_stage_local_correction(context, {.fPlanes = 3, .fSupports32 = true, .fRangeMode = RangeMode::kUnitToUnit},
                                  {LocalValue::kWhites2012, LocalValue::kBlacks2012}) {}

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    PlaneView<float> whites = RenderMask(worker, area, LocalValue::kWhites2012);
    PlaneView<float> blacks = RenderMask(worker, area, LocalValue::kBlacks2012);
    if (!whites && !blacks) return;
    if (!whites || !blacks) {
      const std::span<float> zeros = worker.Scratch<float>(area.W());
      std::fill(zeros.begin(), zeros.end(), 0.0f);
      (whites ? blacks : whites) = {zeros.data(), 0};
    }
    const StackView<float> image = buffer.Samples(area);
    ForEachPixel(SizeOf(area), MoveEnds(), image[0], image[1], image[2], whites, blacks);
  }

 private:
  /// Together they leave a range of 0 to stretch only in the limit.
  static constexpr float kWhiteReach = 0.45f;
  static constexpr float kBlackReach = 0.55f;

  struct MoveEnds {
    void operator()(float& red, float& green, float& blue, float whites, float blacks) const {
      const float white = Exp2Rolloff(whites) * kWhiteReach;
      const float black = Exp2Rolloff(blacks) * kBlackReach;
      const float inputLow = std::max(-black, 0.0f);
      const float inputHigh = 1 - std::max(white, 0.0f);
      const float outputLow = std::max(black, 0.0f);
      const float outputHigh = 1 - std::max(-white, 0.0f);
      const float slope = (outputHigh - outputLow) / (inputHigh - inputLow);
      red = Clamp01((red - inputLow) * slope + outputLow);
      green = Clamp01((green - inputLow) * slope + outputLow);
      blue = Clamp01((blue - inputLow) * slope + outputLow);
    }
  };
};

bool EndsWithinUnitRange(const zv_pipe& pipe) {
  const zv_pipe_stage& last = *pipe.LastStage();
  return !last.fSupports32 || last.fRangeMode == RangeMode::kUnitToUnit || last.fRangeMode == RangeMode::kAnyToUnit;
}

}  // namespace

void AppendStage_Exposure(const zv_render_pipe_context& context, const zv_exposure_params& exposure) {
  auto stage = std::make_unique<zv_stage_exposure>(context, exposure);
  if (stage->OnlyLimits() && EndsWithinUnitRange(context.fPipe)) return;
  if (auto* last = dynamic_cast<zv_limiting_stage*>(context.fPipe.LastStage()); last && stage->OnlyLimits()) {
    return last->TakeLimit(stage->Params());
  }
  context.fPipe.AppendStage(std::move(stage));
}

void AppendStage_LocalWhitesBlacks(const zv_render_pipe_context& context) {
  const zv_local_corrections& corrections = context.fParams.LocalCorrections();
  if (!corrections.UsesValue(LocalValue::kWhites2012) && !corrections.UsesValue(LocalValue::kBlacks2012)) return;
  AppendStage_1dFunction(context.fPipe, dng_function_GammaEncode_sRGB::Get(), 3);
  context.fPipe.Append<zv_stage_local_whites_blacks>(context);
  AppendStage_InverseFunction(context.fPipe, dng_function_GammaEncode_sRGB::Get(), 3);
}
