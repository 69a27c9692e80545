// The order of the stages of a render. `RawConversion::AppendDevelopment` is the table of contents; each section below
// it is a list to be read from top to bottom. An appender adds nothing while its settings are neutral.
//
// The stages in that order, each at its first place and with those that share its traits. Planes are those of the
// output; the margin is what a stage reads on every side of a tile; "s16", "u16" and "16" are the signed, the unsigned
// and either form of 16-bit sample that it takes, "32" floats; the range is what it needs and yields of floats
// (`RangeMode`). Where the margin depends on the settings or the level, the table says on what.
//
//   Stage                         Planes  Margin                               16   32  Range
//   GrayRGB (one-channel picture)   3     0                                    16   32  preserving
//   InverseBaseTone                 3     0                                    s16  32  unit to unit
//   CameraToRGB (before 2012)       3     0                                    s16  32  unit to unit, or any to any
//   CameraToRGB_local               3     0                                    -    32  any to any, or unit to unit
//   Moire                           3     the largest local radius             -    32  any
//   Denoise                         3     each level's filter, coarse to fine  s16  32  any
//   Dehaze                          3     0                                    -    32  any
//   ProfileHueSatMap                3     0                                    16   32  unit to unit
//   LensVignette                    3     0                                    -    32  preserving
//   PostCropVignette (3 places)     3     0                                    s16  32  unit to unit
//   ToneMap (2012)                  3     0                                    -    32  any
//   Exposure (2012)                 3     0                                    -    32  any to unit
//   FillLight (before 2012)         3     0                                    s16  -   any; the local form 32, unit
//   Ramp, SplitTone, RGBCurve       3     0                                    s16  -   any
//   RGBTone (every tone curve)      3     0                                    s16  32  unit to unit
//   RGBtoYCC, YCCtoRGB, ScaleChroma 3     0                                    s16  -   any
//   Rank (legacy noise)             3     1                                    s16  32  preserving
//   Wavelet (legacy noise)          3     43, on cells of the wavelet          s16  -   any
//   Sharpen2 (legacy)               3     the mask's and the blurs' radii      s16  -   any
//   RedEye                          3     5 around each spot                   s16  -   any
//   LookTables, RGBTable            3     0                                    16   32  unit to unit
//   GrayMixer                       1     0                                    -    32  unit to unit
//   Clarity                         3     the coarse band, with local detail   s16  -   any
//   HSL, Luminance tuners           3     0                                    -    32  unit to unit
//   LocalColorToning                3     0                                    -    32  unit to unit
//   Defringe                        3     reach, widening, blur, smoothing     s16  -   any
//   LocalWhitesBlacks               3     0                                    -    32  unit to unit
//   Sharpen3                        3     the iterations' and the band's blur  s16  -   any
//   Grain                           3     the softening radius                 s16  -   any
//   LocalContrast                   3     0                                    s16  -   any
//   RolloverMask                    3     1 around spots and circles, else 0   -    32  any
//   LocalBlur, FullBlur             3     the blur's reach                     -    32  preserving
//   BlendLooks                      3     0                                    u16  -   unit to unit
//
// The output's stages follow, in `develop/output.cpp`.

#include "develop/raw_conversion.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>

#include "develop/output.h"
#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "negative/profiles/camera_profile.h"
#include "render/cache/cache_stage.h"
#include "render/cache/key.h"
#include "render/cache/result_cache.h"
#include "render/context/render_context.h"
#include "render/context/source_images.h"
#include "render/pipe/pipe.h"
#include "render/stages/gray.h"
#include "render/stages/ycc.h"
#include "settings/params.h"
#include "stages/camera/camera_to_rgb.h"
#include "stages/color/color_tables.h"
#include "stages/color/defringe.h"
#include "stages/color/gray_mixer.h"
#include "stages/color/moire.h"
#include "stages/color/split_tone.h"
#include "stages/color/tuners.h"
#include "stages/detail/clarity.h"
#include "stages/detail/legacy_detail.h"
#include "stages/detail/picture_blur.h"
#include "stages/effects/blend_looks.h"
#include "stages/effects/grain.h"
#include "stages/effects/lens_vignette.h"
#include "stages/effects/post_crop_vignette.h"
#include "stages/eyes/red_eye_stage.h"
#include "stages/frames/frame_stage.h"
#include "stages/masks/overlay.h"
#include "stages/noise/denoise.h"
#include "stages/noise/rank_filters.h"
#include "stages/noise/wavelet.h"
#include "stages/sharpen/capture_sharpen.h"
#include "stages/statistics/negative_stats.h"
#include "stages/tone/dehaze/dehaze.h"
#include "stages/tone/exposure.h"
#include "stages/tone/exposure_curves.h"
#include "stages/tone/exposure_params.h"
#include "stages/tone/fill_light/fill_light.h"
#include "stages/tone/local/tone_map.h"
#include "stages/tone/local/tone_mask.h"
#include "stages/tone/ramp.h"
#include "stages/tone/rgb_tone.h"
#include "stages/tone/tone_stage_curve.h"

namespace {

class RawConversion {
 public:
  RawConversion(const zv_render_pipe_context& context, const zv_source_pipe& source)
      : fContext(context), fSource(source) {
    fExposure.Setup(fHost, fNegative, fAdjust);
  }

  void Append() {
    AppendDevelopment();
    AppendOutputStages(fContext, fSource.fArea, fVisualizing);
  }

 private:
  void AppendDevelopment() {
    AppendSceneColors();
    if (!fView.fDehazeOnly) {
      AppendExposure();
      if (fView.fStatisticsRender || fView.fStopAfterExposure) return;
      if (fMonochrome) AppendMonochrome();
      if (!fView.fSkipDetail) {
        AppendTexture();
        if (!fView.fSkipColor) {
          AppendColorAndTone();
          if (fView.fToneOnly || fView.fStopAfterCurve) return;
          AppendColorAfterCurve();
        }
        AppendFinish();
      }
      fVisualizing |= fView.fOverlay.IsRequested();
      AppendRolloverMaskStage(fContext);
    }
    AppendStage_LocalBlur(fContext);
    AppendStage_FullBlur(fContext);
    if (fAdjust.HasVignetteFrame()) ApplyVignetteFrames(fContext);
    AppendStage_BlendLooks(fContext);
  }

  /// From the camera's samples to the clean, linear working space.
  void AppendSceneColors() {
    fExposure.AppendPendingStages(fPipe, fChannels);
    if (fChannels == 1) AppendStage_GrayRGB(fPipe);
    AppendStage_InverseBaseTone(fPipe, fNegative, std::max(fChannels, 3U));
    if (fChannels == 4) AppendCameraStage();
    const size_t beforeMoire = fPipe.StageCount();
    AppendStage_Moire(fContext);
    if (fChannels == 3) {
      // The tone mask's guide begins as the scene does.
      if (fIs2012 && !fView.fDehazeOnly && fPipe.StageCount() == beforeMoire) {
        fTileToneMask = AppendStage_ToneMaskFromPipe(fContext);
      }
      const size_t unconverted = fPipe.StageCount();
      AppendCameraStage();
      if (unconverted == beforeMoire) {
        fConverted = fPipe.StageCount() > unconverted;
        if (fConverted) KeepUnconvertedColors();
      }
    }
    fDataScale = CameraStageScale(fNegative, fExposure);
    fVisualizing |= fView.HasGrayscalePreview();
    const size_t stages = fPipe.StageCount();
    const std::optional<dng_fingerprint> scene = SceneColorsKey();
    AppendDenoiseStages(
        fContext, {fDataScale, fExposure.fPendingBlack, fExposure.fPendingPin, fSource.fKey, fSource.fArea, scene});
    KeepFloatPrecision();
    if (fPipe.StageCount() == stages && scene) KeepSceneColors(*scene);
    AppendStage_Dehaze(fContext);
  }

  void AppendExposure() {
    AppendStage_ProfileHueSatMap(fPipe, fNegative, fAdjust, 1 / fDataScale);
    AppendStage_LensVignette(fContext);
    AppendVignette(kVignetteHighlightPriority, fDataScale);
    fToneScale = ExposureHeadroomScale(fExposure);
    if (fIs2012) {
      AppendStage_ToneMap(fContext, fExposure, fTileToneMask);
      if (!fView.fStatisticsRender) {
        fExposure.fToneMappedStats = DeferImageStatsPostToneMap(fHost, fNegative, fParams);
        AppendStage_Exposure(fContext, fExposure);
      }
    } else {
      AppendLegacyToneStages();
    }
    KeepFloatPrecision();
    fVisualizing |= fLegacySharpening && fView.HasSharpenPreview();
  }

  /// What needs the colours comes before they are mixed to grey.
  void AppendMonochrome() {
    if (fLegacyNoise.HasEffect()) {
      AppendStage_RGBtoYCC(fPipe);
      AppendLegacyNoiseStages();
      AppendStage_YCCtoRGB(fPipe);
    }
    if (!fVisualizing) AppendRedEyeStage(fContext);
    AppendStage_LookTables(fPipe, fNegative, fAdjust, fToneScale);
    if (fView.fSkipColor || fAdjust.fLookTable.MakesMonochrome()) return;
    if (fNegative.IsMonochromeProfileSelected(fAdjust.fCameraProfile)) return;
    AppendStage_GrayMixer(fPipe, fAdjust);
    AppendStage_GrayRGB(fPipe);
  }

  void AppendTexture() {
    AppendLumaChromaStages();
    if (fVisualizing) return;
    AppendStage_Clarity(fContext);
    if (fMonochrome) return;
    AppendRedEyeStage(fContext);
    AppendStage_LookTables(fPipe, fNegative, fAdjust, fToneScale);
  }

  /// Up to and including the main tone curve.
  void AppendColorAndTone() {
    if (!fVisualizing) {
      fMonochrome ? AppendStage_LuminanceTuner(fContext, fExposure) : AppendStage_HSLTuner(fContext, fExposure);
      AppendStage_LocalColorToning(fContext);
    }
    AppendVignette(kVignetteColorPriority);
    AppendToneCurve(MakeToneStageCurve(fAdjust, fExposure, &fNegative, {fView.fToneOnly, fView.fSkipBaseCurve}));
  }

  void AppendColorAfterCurve() {
    if (!fVisualizing) fVisualizing = AppendStage_Defringe(fContext);
    if (fVisualizing) return;
    if (fIs2012) {
      AppendStage_LocalWhitesBlacks(fContext);
      AppendStage_RGBCurve(fPipe, fAdjust, fView.fFastRender);
      AppendStage_RGBTable(fPipe, fAdjust.fRGBTable);
    }
    AppendStage_SplitTone(fPipe, fParams);
  }

  /// Sharpening, grain, and the adjustments of the output.
  void AppendFinish() {
    if (!fVisualizing && NeedsSharpen3(fParams)) {
      fVisualizing = HasV57SharpenView(fParams);
      AppendStage_Sharpen3(fContext);
    }
    if (!fVisualizing || fVisualizingVignette) AppendGrainStages(fContext);
    AppendVignette(kVignettePaintOverlay);
    AppendStage_LocalContrast(fContext);
    AppendToneCurve(MakeOutputToneCurve(fView.fOutputAdjustments));
    AppendStage_SecondaryHSLTuner(fContext);
  }

  // The longer steps of the lists above.

  void AppendCameraStage() {
    if (fIs2012) {
      AppendStage_CameraToRGB_local(fContext, fExposure);
    } else {
      AppendStage_CameraToRGB(fHost, fPipe, fNegative, fAdjust, fExposure);
    }
  }

  /// The stages so far run in floats for a floating-point picture, whatever the render asks for.
  void KeepFloatPrecision() {
    if (fNegative.IsStage3Float()) fPipe.SetBufferTypes(BufferType::k32);
  }

  /// Identifies the scene's colours where a render keeps them for the next: the stages so far depend on nothing else.
  std::optional<dng_fingerprint> SceneColorsKey() const {
    static const uint32_t kKind = AssignCacheKindID();
    const std::optional<dng_fingerprint> unconverted = UnconvertedColorsKey();
    if (!unconverted || !fConverted) return unconverted;
    return CacheKey(kKind, *unconverted, ConversionDigest(fParams), fDataScale);
  }

  /// Of the colours before anything converts them from the camera's: those of the source and its curve. The statistics
  /// of the light reaching the exposure stage are measured again at every move of the white balance, on a small level.
  /// The key holds the picture's identity, which settles its level images and the curve, the level's place in the
  /// picture, the source's own key (its warp, spots and eyes) and the black and pin that the exposure stage takes.
  std::optional<dng_fingerprint> UnconvertedColorsKey() const {
    const bool keeps = fView.fKeepScene || fView.fStatisticsRender;
    if (!keeps || fView.fCachesDisabled || !fIs2012) return std::nullopt;
    static const uint32_t kKind = AssignCacheKindID();
    const zv_level_geometry& level = fContext.fLevel;
    return CacheKey(kKind, fSource.fArea, fNegative.UniqueID(), level.fLevel, level.fFullSize, level.fCropArea,
                    fSource.fKey, fAdjust.fRetouch.Fingerprint(), fAdjust.fOpenEye.Fingerprint(),
                    fExposure.fPendingBlack, fExposure.fPendingPin);
  }

  /// A slider that acts later, which is nearly every one, then finds the scene's colours kept by the render before.
  /// The source alone is read as quickly as a copy of it. Where there is noise reduction, it keeps its own input.
  void KeepSceneColors(const dng_fingerprint& key) { KeepStagesSoFar(key, "SceneColors"); }

  /// The colours that the camera stage converts are kept as well, under a key without the conversion: a move of the
  /// white balance, whose every render converts them afresh, then reads them in place of the source and its curve.
  /// With the white as shot there is nothing to convert, and the scene's colours kept under the same key serve the
  /// first move.
  void KeepUnconvertedColors() {
    const std::optional<dng_fingerprint> key = UnconvertedColorsKey();
    if (!key) return;
    std::unique_ptr<zv_pipe_stage> conversion = fPipe.TakeLastStage();
    KeepStagesSoFar(*key, "UnconvertedColors");
    fPipe.AppendStage(std::move(conversion));
  }

  void KeepStagesSoFar(const dng_fingerprint& key, std::string_view name) {
    if (fPipe.StageCount() < 2) return;
    // The kept samples must be those that the next stage would be given: the stages run as they would in the screen's
    // 16-bit render, a floating-point picture's and the statistics' render's in floats, and a float result is kept as
    // floats.
    KeepFloatPrecision();
    const bool floats = fNegative.IsStage3Float() || fView.fStatisticsRender;
    fPipe.SetBufferTypes(floats ? BufferType::k32 : BufferType::k16);
    const zv_pipe_stage& last = *fPipe.LastStage();
    const zv_cache_image_spec spec{
        fSource.fArea, floats || last.fSupports16 == Samples16::kNone ? PixelType::kFloat : PixelType::kUint16,
        last.fPlanes};
    // A slider of the conversion itself would fill the cache with results that no render asks for again.
    if (!zv_stage_result_cache::Get().IsAskedAgain(key, spec)) return;
    AppendStage_Cache(fPipe, fPipe.TakeStages(name), spec, key);
  }

  /// Exposure and shadows before the 2012 process: a ramp brightens, and the tone curve darkens.
  void AppendLegacyToneStages() {
    fExposure.fCurveExposure += std::exchange(fExposure.fRecoveryExposure, 0) + std::min(fExposure.fExposure, 0.0);
    AppendStage_FillLight(fContext, fExposure.fRecoveryFill);

    // A profile that wants no black taken away has its zero at the slider's default, and lifts the shadows below it.
    const dng_camera_profile* profile = fNegative.ProfileByID(fAdjust.fCameraProfile);
    const DefaultsMode mode = fNegative.IsSceneReferred() ? DefaultsMode::kRaw : DefaultsMode::kRendered;
    const bool keepsBlack = profile && profile->DefaultBlackRender() == kBlackRenderNone;
    const int32_t zero = keepsBlack ? SettingDefault(Setting::kShadows, mode) : 0;
    const int32_t shadows = fAdjust.ValueOrNeutral(Setting::kShadows) - zero;
    const double scale = fNegative.ShadowScale() * fNegative.Stage3Gain() * fExposure.fLinearScale;

    const double white = std::exp2(-std::max(fExposure.fExposure, 0.0));
    const double flare = std::max(shadows, 0) * 0.001 * scale;
    std::array<double, 3> blacks = fExposure.fShadowTint;
    for (double& black : blacks) black = std::min(black + flare - black * flare, 0.99 * white);
    AppendStage_Ramp(fPipe, blacks, {white, white, white});

    if (shadows < 0 && zero > 0) AppendStage_RGBTone(fPipe, zv_black_lift_curve(Clamp01(scale * -shadows / zero / 16)));
  }

  /// Saturation is a scaling of the chroma.
  void AppendLumaChromaStages() {
    const bool hasColor = !fMonochrome && fChannels > 1;
    const double saturation = hasColor ? 1 + 0.01 * fAdjust.ValueOrNeutral(Setting::kSaturation) : 1;
    if (saturation == 1 && !fLegacyNoise.HasEffect() && !fLegacySharpening) return;
    if (!fLegacyNoise.HasEffect() && !fLegacySharpening) return AppendStage_ScaleChroma(fPipe, saturation);
    AppendStage_RGBtoYCC(fPipe, saturation);
    AppendLegacyNoiseStages();
    if (fLegacySharpening) AppendStage_Sharpen2(fPipe, fParams, fNegative.BaselineSharpness());
    AppendStage_YCCtoRGB(fPipe);
  }

  /// On luma and chroma, and only once in a render.
  void AppendLegacyNoiseStages() {
    const zv_legacy_noise_amounts noise = std::exchange(fLegacyNoise, {});
    if (!noise.HasEffect()) return;
    AppendStage_Rank(fPipe, std::array{noise.fLumaRadius, noise.fChromaRadius, noise.fChromaRadius});
    AppendStage_Wavelet(fPipe, noise.fLuma, noise.fChroma, noise.fNoiseLevel);
  }

  /// Each style of vignette has its own place.
  void AppendVignette(PostCropVignetteStyle style, double whiteLevel = 1) {
    if (fVisualizing || !fAdjust.HasPostCropVignetteOfStyle(style)) return;
    AppendStage_PostCropVignette(fContext, whiteLevel);
    fVisualizing = fVisualizingVignette = fView.PostCropVignetteFullStrength();
  }

  void AppendToneCurve(const zv_tone_stage_curve& curve) {
    if (!Is1DNearIdentity(curve, 0.0001, 32)) AppendStage_RGBTone(fPipe, curve, {fView.fFastRender, curve.fKey});
  }

  const zv_render_pipe_context& fContext;
  const zv_source_pipe& fSource;

  zv_host& fHost = fContext.fHost;
  zv_pipe& fPipe = fContext.fPipe;
  const zv_negative& fNegative = fContext.fNegative;
  const zv_params& fParams = fContext.fParams;
  const zv_adjust_params& fAdjust = fParams.fAdjust;
  const zv_view_options& fView = fParams.fView;

  const uint32_t fChannels = fNegative.ColorChannels();
  const bool fIs2012 = IsProcessVersion2012OrLater(fAdjust.fProcessVersion);
  const bool fMonochrome =
      fAdjust.IsOn(Switch::kConvertToGrayscale) || fNegative.IsMonochromeProfileSelected(fAdjust.fCameraProfile);
  const bool fLegacySharpening = LegacySharpeningApplies(fContext.fLevel.fFullSize, fParams);

  zv_legacy_noise_amounts fLegacyNoise = LegacyNoiseAmounts(fContext.fLevel, fParams);  ///< Still to be applied.
  zv_exposure_params fExposure{fAdjust, fNegative.IsStage3Float()};
  double fDataScale = 1;  ///< What the camera stage has multiplied the scene by.
  double fToneScale = 1;
  /// Whether the stages so far depend on the conversion from the camera's colours.
  bool fConverted = true;
  /// Where the pipe computes the tone mask itself.
  zv_tile_tone_mask* fTileToneMask = nullptr;
  /// The picture has given way to a display of what one slider does, which most later stages leave alone.
  bool fVisualizing = false;
  bool fVisualizingVignette = false;
};

}  // namespace

void AppendRawConversionStages(const zv_render_pipe_context& context, const zv_source_pipe& source) {
  RawConversion(context, source).Append();
}
