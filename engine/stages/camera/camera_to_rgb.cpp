/*
 * Turns camera colours into linear ProPhoto RGB as pipe stages: a global form for 16-bit and float
 * tiles, and a float-only local form whose white balance can vary from pixel to pixel. Both first
 * build a zv_camera_transform, which works out the kernels' numbers and at the same time splits
 * the exposure parameters passed in, so those must be read only after it is built. For masks of
 * temperature and tint, the local stage also computes a grid of multipliers once, which the kernel
 * receives together with the masks. The digest at the end has to follow whatever the conversion
 * depends on.
 */
#include "stages/camera/camera_to_rgb.h"

#include <cmath>
#include <vector>

#include "foundation/color/color_space.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/parallel_for.h"
#include "negative/engine_negative.h"
#include "negative/profiles/color_spec.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "render/pipe/stage_into.h"
#include "settings/params.h"
#include "stages/camera/camera_transform.h"
#include "stages/masks/local_stage.h"
#include "stages/tone/exposure_params.h"

namespace {

/// The kernel for three channels or the one for four.
template <size_t kChannels>
auto Pick(auto forThree, auto forFour) {
  // Decided at compile time, since the two kernels have different types and an ordinary branch
  // could not deduce one return type.
  if constexpr (kChannels == 3) {
    return forThree;
  } else {
    return forFour;
  }
}

// The same conversion for every pixel. Without headroom the stage declares a range of 0 to 1 on
// both sides; with it, samples may lie beyond.
template <size_t kChannels>
class zv_stage_CameraToRGB final : public zv_pipe_stage {
 public:
  zv_stage_CameraToRGB(const zv_camera_transform<kChannels>& transform, bool overRange)
      : zv_pipe_stage({.fPlanes = 3,
                       .fSupports16 = Samples16::kSigned,
                       .fSupports32 = true,
                       .fRangeMode = overRange ? RangeMode::kAnyToAny : RangeMode::kUnitToUnit}),
        fTransform(transform) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const auto kernel = Pick<kChannels>(gCameraKernels.ABCtoRGB16, gCameraKernels.ABCDtoRGB16);
    // The source is sorted by falling multiplier, to match the order of the white balance and the
    // matrix columns, while the destination keeps its plane order for red, green and blue. Both
    // views lie on the same planes.
    kernel(fTransform.Sorted(buffer.Signed(area)), buffer.Signed(area), SizeOf(area), fTransform.fFixed);
  }

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const auto kernel = Pick<kChannels>(gCameraKernels.ABCtoRGB32, gCameraKernels.ABCDtoRGB32);
    kernel(fTransform.Sorted(buffer.Samples(area)), buffer.Samples(area), SizeOf(area), fTransform.fFloat);
  }

 private:
  zv_camera_transform<kChannels> fTransform;
};

// Brings each channel of the camera's white to 1, up to the cap: a white of 0.5 gives 2, while
// 0.05 would give 20 and is held just under 16. A zero gives infinity, which the cap catches too.
dng_vector MultipliersOf(const dng_color_spec& spec) {
  dng_vector multipliers = spec.CameraWhite();
  for (double& value : multipliers) value = std::min(1 / value, kMaxWhiteBalanceMultiplier);
  return multipliers;
}

// For 2, 1 and 1.5 the product is 3 and the mean about 1.44.
double GeometricMean(const dng_vector& values) {
  double product = 1;
  for (const double value : values) product *= value;
  return std::pow(product, 1.0 / values.Count());
}

/// Each channel's multiplier for whites up to 100 slider steps of temperature and of tint from that of the picture.
/// All have the same geometric mean, so that a change of colour is not one of brightness.
class WhiteBalanceGrid {
 public:
  WhiteBalanceGrid() = default;

  // The steps need one node more than their number, and the repeated one comes on top: 32 steps
  // make 34 rows and columns for each channel.
  WhiteBalanceGrid(zv_host& host, const dng_color_spec& spec, uint32_t steps)
      : fSteps(steps), fStride(steps + 2), fValues(size_t{spec.Channels()} * fStride * fStride) {
    // As the kernels have them: three channels relative to the largest, four to the smallest.
    const dng_vector base = MultipliersOf(spec);
    // Multipliers of 2, 1 and 1.5 have a mean of 1.44, which becomes 0.72 relative to the largest.
    // An unmoved white then gets 1, 0.5 and 0.75.
    const double mean = GeometricMean(base) / (spec.Channels() == 3 ? base.MaxEntry() : base.MinEntry());
    const auto [temperature, tint] = XYToTemperatureTint(spec.WhiteXY());
    const double centerTemperature = TemperatureToIncrementalTemperature(temperature);
    const double centerTint = TintToIncrementalTint(tint);

    // The last row and column repeat those before them.
    const auto increment = [steps](double center, uint32_t index) {
      constexpr double kReach = 100;
      // The grid is centred on the picture's own white, but no node leaves the slider's scale.
      // With a centre of 30, the first node is at -70 and the last is cut from 130 to 100.
      return Clamp(center + Lerp(-kReach, kReach, static_cast<double>(std::min(index, steps)) / steps), -kReach,
                   kReach);
    };
    ParallelFor(host, fStride, [&](uint32_t row, uint32_t) {
      // SetWhite changes the spec, so each row needs a copy of its own. Rows also write to
      // separate cells, which lets them run in parallel without a lock.
      dng_color_spec moved = spec;
      const double rowTemperature = IncrementalTemperatureToTemperature(increment(centerTemperature, row));
      for (uint32_t col = 0; col < fStride; ++col) {
        moved.SetWhite(TemperatureTintToXY(rowTemperature, IncrementalTintToTint(increment(centerTint, col))));
        const dng_vector multipliers = MultipliersOf(moved);
        const double scale = mean / GeometricMean(multipliers);
        for (uint32_t channel = 0; channel < multipliers.Count(); ++channel) {
          fValues[(channel * fStride + row) * fStride + col] = static_cast<float>(multipliers[channel] * scale);
        }
      }
    });
  }

  uint32_t Steps() const { return fSteps; }
  // One plane for each channel, with temperature by row and tint by column. The view points into
  // this grid and must not outlive it.
  StackView<const float> Tables() const { return {fValues.data(), fStride, ptrdiff_t{fStride} * fStride}; }

 private:
  uint32_t fSteps = 0;
  uint32_t fStride = 0;
  std::vector<float> fValues;
};

template <size_t kChannels>
class zv_stage_CameraToRGB_local final : public zv_stage_local_correction, public zv_stage_into {
 public:
  zv_stage_CameraToRGB_local(const zv_render_pipe_context& context, const dng_color_spec& spec,
                             zv_exposure_params& exposure)
      : zv_stage_local_correction(context, {.fPlanes = 3, .fSupports32 = true},
                                  {LocalValue::kTemperature, LocalValue::kTint}),
        fTransform(context.fNegative, spec, context.fParams.fAdjust, exposure, CameraStage::kLocal),
        fEncoding{static_cast<float>(exposure.fPendingBlack), exposure.fPendingPin} {
    // Set here and not in the base's arguments, because the base is built before fTransform has
    // split the exposure.
    if (!exposure.fPendingPin) fRangeMode = RangeMode::kUnitToUnit;
    if (HasLocalWhiteBalance()) {
      // Computed only if a mask can use it, as it takes 66 by 66 whites at the fine setting and 34
      // by 34 for a fast render.
      fGrid = WhiteBalanceGrid(context.fHost, spec, context.fParams.fView.fFastRender ? kCoarseSteps : kFineSteps);
    }
    // Without a mask every pixel has the same white balance.
    fRunsInStrips = !HasLocalWhiteBalance();
  }

  // A neutral transform is not enough: masks could still move the white of some pixels.
  bool IsIdentity() const { return fTransform.IsIdentity() && !HasLocalWhiteBalance(); }

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    Convert(worker, buffer.Samples(area), buffer.Samples(area), area);
  }

  void Process32Into(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst,
                     const dng_rect& area) override {
    Convert(worker, src.Samples(area), dst.Samples(area), area);
  }

 private:
  // Over a reach of 200 slider steps, a cell spans 6.25 of them here and 3.125 in the fine grid.
  static constexpr uint32_t kCoarseSteps = 32;
  static constexpr uint32_t kFineSteps = 64;

  bool HasLocalWhiteBalance() const { return UsesValue(LocalValue::kTemperature) || UsesValue(LocalValue::kTint); }

  /// `to` may be `from`.
  void Convert(zv_pipe_worker& worker, StackView<float> from, StackView<float> to, const dng_rect& area) {
    const PlaneView<float> temperature = RenderMask(worker, area, LocalValue::kTemperature);
    const PlaneView<float> tint = RenderMask(worker, area, LocalValue::kTint);
    // One mask is enough to need the grid, and the other may then be empty. An area with neither
    // takes the kernel that has one white for all pixels.
    if (temperature || tint) {
      const auto kernel =
          Pick<kChannels>(gCameraKernels.ABCtoRGBLocalTempTint32, gCameraKernels.ABCDtoRGBLocalTempTint32);
      // The tables go through the same sorting as the planes, or a channel would be scaled by the
      // multipliers of another.
      kernel(fTransform.Sorted(from), to, SizeOf(area), fTransform.fFloat, fEncoding,
             {temperature, tint, fTransform.Sorted(fGrid.Tables()), static_cast<float>(fGrid.Steps())});
    } else {
      const auto kernel = Pick<kChannels>(gCameraKernels.ABCtoRGBLocal32, gCameraKernels.ABCDtoRGBLocal32);
      kernel(fTransform.Sorted(from), to, SizeOf(area), fTransform.fFloat, fEncoding);
    }
  }

  // Must stay ahead of fEncoding: members are initialised in this order, and fEncoding reads the
  // exposure parameters after the transform's constructor has worked on them.
  zv_camera_transform<kChannels> fTransform;
  SampleEncoding fEncoding;
  WhiteBalanceGrid fGrid;
};

/// Calls `append` with the number of channels as a constant.
void ForChannelsOf(const zv_negative& negative, auto append) {
  // Both versions are compiled, and the count known at run time picks one. Any other count throws
  // before a stage is added.
  switch (negative.ColorChannels()) {
    case 3: return append(std::integral_constant<size_t, 3>());
    case 4: return append(std::integral_constant<size_t, 4>());
    default: ThrowProgramError("Expected 3 or 4 planes.");
  }
}

}  // namespace

void AppendStage_CameraToRGB(zv_host& host, zv_pipe& pipe, const zv_negative& negative, const zv_adjust_params& adjust,
                             zv_exposure_params& exposure) {
  ForChannelsOf(negative, [&](auto channels) {
    const auto spec = negative.ColorSpecForParams(host, adjust);
    const zv_camera_transform<channels> transform(negative, *spec, adjust, exposure, CameraStage::kGlobal);
    // The range is read from the exposure only now, after the transform has split it. The stage
    // keeps its own copy of the transform.
    pipe.Append<zv_stage_CameraToRGB<channels>>(transform, exposure.fPendingPin);
  });
}

void AppendStage_CameraToRGB_local(const zv_render_pipe_context& context, zv_exposure_params& exposure) {
  ForChannelsOf(context.fNegative, [&](auto channels) {
    const auto spec = context.fNegative.ColorSpecForParams(context.fHost, context.fParams.fAdjust);
    auto stage = std::make_unique<zv_stage_CameraToRGB_local<channels>>(context, *spec, exposure);
    // The stage has to be built before it can be judged, so the exposure is split and the shadow
    // tint set even if it is then dropped. An identity has a largest multiplier of 1 and so no
    // headroom, which means that no darkening is lost with it.
    if (!stage->IsIdentity()) context.fPipe.AppendStage(std::move(stage));
  });
}

dng_matrix CameraToProPhotoMatrix(zv_host& host, const zv_negative& negative, const zv_adjust_params& adjust) {
  // Applied from right to left: from the camera to XYZ under D50, and from there to ProPhoto.
  return dng_space_ProPhoto::Get().MatrixFromPCS() * negative.ColorSpecForParams(host, adjust)->CameraToXYZD50();
}

dng_fingerprint ConversionDigest(const zv_params& params) {
  using enum Setting;
  const zv_adjust_params& adjust = params.fAdjust;
  dng_md5_printer printer;
  // Fast rendering is part of the key because it selects the coarser white balance grid, which can
  // change the pixels. A setting that the conversion newly depends on must be added here too, or
  // caches would go on returning results for its old value.
  printer.ProcessValues(adjust.fProcessVersion, adjust.fResolvedWhite.x, adjust.fResolvedWhite.y,
                        params.fView.fFastRender);
  printer.Process(adjust.fCameraProfile.fName.Get(), adjust.fCameraProfile.fName.Length());
  printer.Process(adjust.fCameraProfile.fFingerprint);
  for (const Setting id : {kRedHue, kRedSaturation, kGreenHue, kGreenSaturation, kBlueHue, kBlueSaturation}) {
    printer.ProcessValues(params[id]);
  }
  for (const LocalValue value : {LocalValue::kTemperature, LocalValue::kTint, LocalValue::kMoire}) {
    printer.Process(params.LocalCorrections().Digest(value, params.fView.fOverlay.fSelection));
  }
  return printer.Result();
}
