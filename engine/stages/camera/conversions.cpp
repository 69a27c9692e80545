#include "stages/camera/conversions.h"

#include <cmath>

#include "foundation/host/engine_host.h"
#include "foundation/image/simple_image.h"
#include "negative/engine_negative.h"
#include "render/context/render_context.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/gray.h"
#include "render/stages/range.h"
#include "settings/params.h"
#include "stages/camera/camera_to_rgb.h"
#include "stages/tone/exposure_params.h"

namespace {

bool IsThreeOrFour(uint32_t count) { return count == 3 || count == 4; }

void AppendLocalCameraStage(zv_host& host, zv_pipe& pipe, const zv_negative& negative, const zv_adjust_params& adjust,
                            zv_exposure_params& exposure) {
  zv_params params;
  params.fAdjust = adjust;
  const zv_level_geometry level(negative, 0);
  AppendStage_CameraToRGB_local({host, pipe, negative, params, level}, exposure);
}

}  // namespace

void AppendStage_CameraToRIMM(zv_host& host, zv_pipe& pipe, const zv_negative& negative, const zv_adjust_params& adjust,
                              CameraStage stage) {
  Require(IsThreeOrFour(negative.ColorChannels()),
          "AppendStage_CameraToRIMM only supports 3-color and 4-color images.");
  zv_exposure_params exposure(adjust, negative.IsStage3Float());
  if (stage == CameraStage::kLocal && negative.ColorChannels() == 3) {
    AppendLocalCameraStage(host, pipe, negative, adjust, exposure);
  } else {
    AppendStage_CameraToRGB(host, pipe, negative, adjust, exposure);
  }
  if (exposure.fExtraExposure != 0) AppendStage_SimpleExposure(pipe, 3, exposure.fExtraExposure);
}

void AppendStage_CameraToGray(zv_host& host, zv_pipe& pipe, const zv_negative& negative) {
  Require(IsThreeOrFour(negative.ColorChannels()),
          "AppendStage_CameraToGray only supports 3-color and 4-color images.");
  zv_adjust_params adjust;
  negative.MakeDefaultParams(adjust);
  adjust.SetCustomWhiteBalance(D50_xy());
  zv_exposure_params exposure(adjust, negative.IsStage3Float());
  AppendLocalCameraStage(host, pipe, negative, adjust, exposure);
  AppendStage_RGBToGray(pipe, exposure.fExtraExposure);
}

dng_vector RawLinearToRIMM(zv_host& host, const zv_negative& negative, const zv_adjust_params& adjust,
                           const dng_vector& rawLinearColor, CameraStage stage) {
  Require(IsThreeOrFour(rawLinearColor.Count()), "RawLinearToRIMM expects rawLinearColor to have 3 or 4 elements.");
  Require(rawLinearColor.Count() >= negative.ColorChannels(), "The colour lacks some of the camera's channels");
  constexpr dng_rect kPixel(0, 0, 1, 1);
  dng_simple_image raw(kPixel, rawLinearColor.Count(), PixelType::kFloat);
  dng_simple_image rgb(kPixel, 3, PixelType::kFloat);
  for (uint32_t i = 0; i < raw.Planes(); ++i)
    *raw.Buffer().Pixel<float>(0, 0, i) = static_cast<float>(rawLinearColor[i]);

  zv_pipe pipe("RawLinearToRIMM");
  AppendStage_GetImage(pipe, raw);
  AppendStage_CameraToRIMM(host, pipe, negative, adjust, stage);
  AppendStage_PutImage(pipe, rgb);
  pipe.PrepareAndRun(host, kPixel, BufferType::k32);

  const float* result = rgb.Buffer().Pixel<float>(0, 0);
  return dng_vector_3(result[0], result[1], result[2]);
}

zv_highlight_headroom RawColorHeadroom(zv_host& host, const zv_negative& negative, const zv_adjust_params& adjust,
                                       const zv_color_image_stats& stats) {
  if (stats.fPlanes == 0) return {};
  if (stats.fPlanes == 1) return {.fStops = -stats.fStats[0].fRangeP99_99};

  constexpr double kFloor = 1.0 / 4096;
  constexpr double kStopLimit = 120;
  dng_vector brightest(stats.fPlanes);
  for (uint32_t i = 0; i < stats.fPlanes; ++i) {
    brightest[i] = std::max(std::exp2(Clamp(stats.fStats[i].fRangeP99_99, -kStopLimit, kStopLimit)) - kFloor, 0.0);
  }
  const dng_vector rgb = RawLinearToRIMM(host, negative, adjust, brightest, CameraStage::kGlobal);
  const auto stops = [&](double linear) { return std::log2(Clamp(linear, 0, std::exp2(kStopLimit)) + kFloor); };
  const double largest = stops(rgb.MaxEntry());
  return {.fStops = -largest, .fLuminanceOffset = stops(Dot(rgb, dng_vector_3(0.3, 0.59, 0.11))) - largest};
}
