/*
 * Renders the negative at a small size, blurs the result and keeps it in the negative's render
 * caches. Both entry points first reduce the caller's settings to those that may affect their
 * mask. The reduced adjustments are at once the recipe for the render and the cache key, so moving
 * a setting that was reset finds the kept mask again. The one-plane mask is cut down much further
 * than the three-plane one, which has to follow the finished picture.
 */
#include "stages/detail/local_contrast_mask.h"

#include <vector>

#include "foundation/host/engine_host.h"
#include "kernels/detail/local_contrast.h"
#include "negative/engine_negative.h"
#include "render/context/render.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "settings/params.h"
#include "stages/detail/blur.h"

namespace {

constexpr uint32_t kMaskSide = 256;
// 5.12 pixels for a side of 256. Tied to the side, so that the blur keeps its proportion to the
// picture if the mask's size changes.
constexpr double kBlurWidth = 0.02 * kMaskSide;

class zv_stage_LocalContrastY final : public zv_pipe_stage {
 public:
  zv_stage_LocalContrastY() : zv_pipe_stage({.fPlanes = 1, .fSupports16 = Samples16::kSigned}) {}

  // Reads three planes and writes the luminance over the first, which is the only one that the
  // stages after it use.
  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    gLocalContrastKernels.LumaFromRGB16(buffer.Signed(area), buffer.Signed(area)[0], SizeOf(area));
  }
};

/// Takes out the values that add nothing to a blurred picture, and the corrections that have no others.
void DropDetailValues(zv_local_corrections& corrections) {
  using enum LocalValue;
  for (const CorrectionKind kind : kAllCorrectionKinds) {
    std::vector<zv_local_correction>& list = corrections.List(kind).fCorrections;
    for (zv_local_correction& correction : list) {
      for (const LocalValue slot : {kClarity, kClarity2012, kSharpness, kLuminanceNoise, kMoire, kDefringe, kBlur}) {
        correction.SetValue(slot, kUnsetLocalValue);
      }
    }
    // Runs after the values are unset: a correction that held only sharpness is neutral by now and
    // goes, and so no longer tells one cache key from another.
    std::erase_if(list, [](const zv_local_correction& correction) { return correction.IsNeutral(); });
  }
}

/// The adjustments without a crop, and without all that is laid over the finished picture.
zv_params PlainPictureParams(const zv_params& source, ColorSpaceCode space) {
  // Starts from the defaults and takes over the adjustments alone; whatever else the source holds
  // is lost unless it is set below.
  zv_params params;
  zv_adjust_params& adjust = params.fAdjust = source.fAdjust;
  adjust.ResolveSwitches();
  adjust.fRedEye = {};
  adjust.fFrames = {};
  adjust.fBlendLooks = {};
  adjust.fFullBlur = {};
  adjust[Setting::kGrainAmount] = adjust[Setting::kPostCropVignetteAmount] = 0;
  DropDetailValues(adjust.fLocalCorrections);

  params.fOutputSpace.SetBuiltIn(space);
  params.fView.SetRenderKind(RenderKind::kStatistics);
  // GetMask reads this flag from the reduced parameters, so the caller's choice has to be carried
  // over by hand.
  params.fView.fKeepCachedEntries = source.fView.fKeepCachedEntries;
  return params;
}

/// Noise reduction is left out of the render, but its sliders stay so that both renders use one tone mask.
bool ShapesMask(Setting id, bool isGray) {
  using enum Setting;
  // The ranges depend on the order in which Setting declares its values. One that is inserted
  // between two ends counts as shaping the mask without any change here.
  const auto within = [id](Setting first, Setting last) { return id >= first && id <= last; };
  return within(kExposure, kShadows) || within(kVignetteAmount, kFillLight) || id == kHighlightRecovery ||
         (isGray && within(kGrayMixerRed, kGrayMixerMagenta)) || within(kLensProfileEnable, kPerspectiveY) ||
         id == kExposure2012 || within(kHighlights2012, kBlacks2012) || within(kDehaze, kToneMapStrength) ||
         within(kLuminanceSmoothing, kColorNoiseReduction) ||
         within(kLuminanceNoiseReductionDetail, kColorNoiseReductionSmoothness);
}

/// All other sliders are at rest, so that moving them leaves the mask valid.
zv_params MakeLocalContrastMaskParams(const zv_params& source) {
  zv_params params = PlainPictureParams(source, ColorSpaceCode::kProPhotoLinear);
  zv_adjust_params& adjust = params.fAdjust;
  // The gray mixer counts only while the picture is converted to grayscale. In colour its sliders
  // are reset too, and moving them keeps the mask.
  for (const Setting id : kAllSettings) {
    if (!ShapesMask(id, adjust.IsOn(Switch::kConvertToGrayscale))) adjust[id] = SettingNeutralValue(id);
  }
  // The curves are fields of their own beside the values indexed by Setting, so they are cleared
  // separately.
  adjust.fToneCurve = adjust.fToneCurve2012 = {};
  params.fView.fSkipDetail = true;
  return params;
}

// Works in two passes: the render fills a three-plane picture, then a second pipe reads it, blurs
// it and writes the mask. The first has to be complete before the second starts, because the blur
// needs neighbours from all around a pixel.
std::shared_ptr<const dng_image> ComputeMask(zv_host& host, const zv_negative& negative, const zv_params& params,
                                             uint32_t planes) {
  const dng_rect area(negative.ScaledSizeForParams(params, kMaskSide));
  const auto picture = host.Make_dng_image(area, 3, PixelType::kUint16);
  zv_stage_put_image sink(*picture, Dither::kOff);
  RenderToStage(host, sink, negative, params, area.Size(), area, negative.LevelCountAtLeast(kMaskSide));

  auto mask = host.Make_dng_image(area, planes, PixelType::kUint16);
  zv_pipe pipe("ComputeLocalContrastMask-Blur");
  AppendStage_GetImage(pipe, *picture);
  // Comes before the blur, so that one plane is blurred instead of three.
  if (planes == 1) pipe.Append<zv_stage_LocalContrastY>();
  AppendStage_Blur(pipe, std::vector(planes, kBlurWidth));
  AppendStage_PutImage(pipe, *mask, Dither::kOff);
  pipe.PrepareAndRun(host, area);
  return mask;
}

// The plane count makes two distinct entry types, so the two masks do not push each other out of
// the cache.
template <uint32_t kPlanes>
struct MaskEntry : zv_keyed_entry<zv_adjust_params, std::shared_ptr<const dng_image>> {};

// Only the adjustments form the key, not the output space or the view. That holds because each
// plane count has a single caller, which always sets the same space and detail flag; a second
// caller with other ones would be handed the wrong mask. The result is shared, so a mask in use
// outlives its replacement in the entry.
template <uint32_t kPlanes>
std::shared_ptr<const dng_image> GetMask(zv_host& host, const zv_negative& negative, const zv_params& params) {
  return negative.RenderCaches().Run<MaskEntry<kPlanes>>([&](MaskEntry<kPlanes>& entry) {
    entry.Update(
        params.fAdjust, [&] { return ComputeMask(host, negative, params, kPlanes); }, params.fView.fKeepCachedEntries);
    return entry.Value();
  });
}

}  // namespace

std::shared_ptr<const dng_image> GetLocalContrastMask(zv_host& host, const zv_negative& negative,
                                                      const zv_params& params) {
  return GetMask<1>(host, negative, MakeLocalContrastMaskParams(params));
}

// Tone curves and the remaining sliders stay in the key here, so changing them renders this mask
// anew.
std::shared_ptr<const dng_image> GetOutputLocalContrastMask(zv_host& host, const zv_negative& negative,
                                                            const zv_params& params) {
  return GetMask<3>(host, negative, PlainPictureParams(params, ColorSpaceCode::kProPhoto));
}
