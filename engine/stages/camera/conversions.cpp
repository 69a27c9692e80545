/*
 * Wraps the camera stages so that the exposure they split off is put back, which gives finished
 * RIMM colours or grey. A single colour takes the same route as an image of one pixel, and the
 * headroom is found by sending the brightest level of each channel along it. As such an answer
 * costs a whole pipe run, recent ones are kept in the negative's render caches, under a digest of
 * settings and statistics.
 */
#include "stages/camera/conversions.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <utility>

#include "foundation/core/fingerprint.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/simple_image.h"
#include "negative/engine_negative.h"
#include "negative/render_caches.h"
#include "render/context/render_context.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/gray.h"
#include "render/stages/range.h"
#include "settings/params.h"
#include "stages/camera/camera_to_rgb.h"
#include "stages/statistics/image_stats.h"
#include "stages/tone/exposure_params.h"

namespace {

bool IsThreeOrFour(uint32_t count) { return count == 3 || count == 4; }

void AppendLocalCameraStage(zv_host& host, zv_pipe& pipe, const zv_negative& negative, const zv_adjust_params& adjust,
                            zv_exposure_params& exposure) {
  // The local stage wants a whole render context. This one carries the adjustments at level 0,
  // with all other parameters at their defaults.
  zv_params params;
  params.fAdjust = adjust;
  const zv_level_geometry level(negative, 0);
  AppendStage_CameraToRGB_local({host, pipe, negative, params, level}, exposure);
}

/// The headroom of the last few sets of settings, newest first: every render asks for it, mostly with the settings
/// of the render before, and each answer runs a pipe of its own.
struct HeadroomEntry {
  static constexpr size_t kKept = 8;
  std::deque<std::pair<dng_fingerprint, zv_highlight_headroom>> fKept;
};

/// All of the settings that the global camera stage reads, and the brightest channels; none where the exposure
/// slider takes part too, as it does before the 2012 process.
std::optional<dng_fingerprint> HeadroomKey(const zv_adjust_params& adjust, const zv_color_image_stats& stats) {
  using enum Setting;
  if (!IsProcessVersion2012OrLater(adjust.fProcessVersion)) return std::nullopt;
  // The negative is not part of the key, since the entries lie in its own caches.
  dng_md5_printer printer;
  printer.ProcessValues(adjust.fProcessVersion, adjust.fWhiteBalanceMode, adjust.fCustomWhite.x, adjust.fCustomWhite.y);
  printer.Process(adjust.fCameraProfile.fName.Get(), adjust.fCameraProfile.fName.Length());
  printer.Process(adjust.fCameraProfile.fFingerprint);
  for (const Setting id : {kRedHue, kRedSaturation, kGreenHue, kGreenSaturation, kBlueHue, kBlueSaturation}) {
    printer.ProcessValues(adjust.ValueOrNeutral(id));
  }
  printer.ProcessValues(stats.fPlanes);
  for (uint32_t i = 0; i < stats.fPlanes; ++i) printer.ProcessValues(stats.fStats[i].fRangeP99_99);
  return printer.Result();
}

zv_highlight_headroom ComputeRawColorHeadroom(zv_host& host, const zv_negative& negative,
                                              const zv_adjust_params& adjust, const zv_color_image_stats& stats) {
  // Taken off after the exponential and added again before the logarithm, so that black lies at
  // -12 stops and not at minus infinity.
  constexpr double kFloor = 1.0 / 4096;
  // Two to the power of 120 still fits a float, which ends just below 2 to the 128, so extreme
  // statistics do not turn infinite in the image of one pixel.
  constexpr double kStopLimit = 120;
  dng_vector brightest(stats.fPlanes);
  for (uint32_t i = 0; i < stats.fPlanes; ++i) {
    // A level of -1 gives 0.5 less the floor. Below -12 the difference would be negative and is
    // taken as 0.
    brightest[i] = std::max(std::exp2(Clamp(stats.fStats[i].fRangeP99_99, -kStopLimit, kStopLimit)) - kFloor, 0.0);
  }
  const dng_vector rgb = RawLinearToRIMM(host, negative, adjust, brightest, CameraStage::kGlobal);
  const auto stops = [&](double linear) { return std::log2(Clamp(linear, 0, std::exp2(kStopLimit)) + kFloor); };
  const double largest = stops(rgb.MaxEntry());
  // A largest channel of 0.5 lies near -1, which makes about one stop of headroom. For 1, 0.5 and
  // 0.25 the weighted sum is 0.6225 and the offset about -0.68. As the weights add up to 1, the
  // offset is not above 0.
  return {.fStops = -largest, .fLuminanceOffset = stops(Dot(rgb, dng_vector_3(0.3, 0.59, 0.11))) - largest};
}

}  // namespace

void AppendStage_CameraToRIMM(zv_host& host, zv_pipe& pipe, const zv_negative& negative, const zv_adjust_params& adjust,
                              CameraStage stage) {
  Require(IsThreeOrFour(negative.ColorChannels()),
          "AppendStage_CameraToRIMM only supports 3-color and 4-color images.");
  zv_exposure_params exposure(adjust, negative.IsStage3Float());
  // With four channels, a request for the local stage gets the global one as well.
  if (stage == CameraStage::kLocal && negative.ColorChannels() == 3) {
    AppendLocalCameraStage(host, pipe, negative, adjust, exposure);
  } else {
    AppendStage_CameraToRGB(host, pipe, negative, adjust, exposure);
  }
  // Known only once the camera stage has been appended, because building its transform splits the
  // exposure. Without this step, the darkening that made room for the highlights would stay in the
  // result.
  if (exposure.fExtraExposure != 0) AppendStage_SimpleExposure(pipe, 3, exposure.fExtraExposure);
}

void AppendStage_CameraToGray(zv_host& host, zv_pipe& pipe, const zv_negative& negative) {
  Require(IsThreeOrFour(negative.ColorChannels()),
          "AppendStage_CameraToGray only supports 3-color and 4-color images.");
  zv_adjust_params adjust;
  // The negative's defaults under a D50 white: the grey depends on the camera and its profile, not
  // on how the picture is being adjusted.
  negative.MakeDefaultParams(adjust);
  adjust.SetCustomWhiteBalance(D50_xy());
  zv_exposure_params exposure(adjust, negative.IsStage3Float());
  AppendLocalCameraStage(host, pipe, negative, adjust, exposure);
  // The exposure to be made up for goes into the grey conversion, so no stage of its own is
  // needed. It too must be read after the camera stage has been appended.
  AppendStage_RGBToGray(pipe, exposure.fExtraExposure);
}

dng_vector RawLinearToRIMM(zv_host& host, const zv_negative& negative, const zv_adjust_params& adjust,
                           const dng_vector& rawLinearColor, CameraStage stage) {
  Require(IsThreeOrFour(rawLinearColor.Count()), "RawLinearToRIMM expects rawLinearColor to have 3 or 4 elements.");
  // More entries than the camera has channels are accepted. With fewer, the camera stage would ask
  // for a plane that the image lacks.
  Require(rawLinearColor.Count() >= negative.ColorChannels(), "The colour lacks some of the camera's channels");
  constexpr dng_rect kPixel(0, 0, 1, 1);
  dng_simple_image raw(kPixel, rawLinearColor.Count(), PixelType::kFloat);
  dng_simple_image rgb(kPixel, 3, PixelType::kFloat);
  for (uint32_t i = 0; i < raw.Planes(); ++i)
    *raw.Buffer().Pixel<float>(0, 0, i) = static_cast<float>(rawLinearColor[i]);

  // Running the real stages keeps a single colour in step with the picture, including the clipping
  // and the calibration.
  zv_pipe pipe("RawLinearToRIMM");
  AppendStage_GetImage(pipe, raw);
  AppendStage_CameraToRIMM(host, pipe, negative, adjust, stage);
  AppendStage_PutImage(pipe, rgb);
  pipe.PrepareAndRun(host, kPixel, BufferType::k32);

  // Relies on the three planes of the pixel lying next to each other in memory.
  const float* result = rgb.Buffer().Pixel<float>(0, 0);
  return dng_vector_3(result[0], result[1], result[2]);
}

zv_highlight_headroom RawColorHeadroom(zv_host& host, const zv_negative& negative, const zv_adjust_params& adjust,
                                       const zv_color_image_stats& stats) {
  if (stats.fPlanes == 0) return {};
  // One channel needs no conversion: a brightest level of -1.5 leaves 1.5 stops, and the luminance
  // offset keeps its default.
  if (stats.fPlanes == 1) return {.fStops = -stats.fStats[0].fRangeP99_99};

  const std::optional<dng_fingerprint> key = HeadroomKey(adjust, stats);
  // Without a key nothing is looked up or kept, and each call runs the pipe.
  if (!key) return ComputeRawColorHeadroom(host, negative, adjust, stats);
  return negative.RenderCaches().Run<HeadroomEntry>([&](HeadroomEntry& entry) {
    auto& kept = entry.fKept;
    // A match is not moved to the front, so an entry ages from when it was computed and not from
    // its last use.
    if (const auto same = std::ranges::find(kept, *key, &std::pair<dng_fingerprint, zv_highlight_headroom>::first);
        same != kept.end()) {
      return same->second;
    }
    const zv_highlight_headroom headroom = ComputeRawColorHeadroom(host, negative, adjust, stats);
    kept.emplace_front(*key, headroom);
    // The ninth entry pushes out the oldest.
    if (kept.size() > HeadroomEntry::kKept) kept.pop_back();
    return headroom;
  });
}
