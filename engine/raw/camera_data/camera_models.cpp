#include "raw/camera_data/camera_models.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "raw/camera_data/built_in_profiles.h"
#include "raw/camera_data/camera_codes.h"

namespace {

/// In the order of their codes.
constexpr zv_camera_model kModels[] = {
    {camera::kCanonEOS1D, "Canon", "EOS-1D"},
    {camera::kCanonEOS1DMarkII, "Canon", "EOS-1D Mark II"},
    {camera::kCanonEOS1DMarkIIN, "Canon", "EOS-1D Mark II N"},
    {camera::kCanonEOS1DMarkIII, "Canon", "EOS-1D Mark III"},
    {camera::kCanonEOS1DMarkIV, "Canon", "EOS-1D Mark IV"},
    {camera::kCanonEOS1DX, "Canon", "EOS-1D X"},
    {camera::kCanonEOS1Ds, "Canon", "EOS-1Ds"},
    {camera::kCanonEOS1DsMarkII, "Canon", "EOS-1Ds Mark II"},
    {camera::kCanonEOS1DsMarkIII, "Canon", "EOS-1Ds Mark III"},
    {camera::kCanonEOS1DC, "Canon", "EOS-1D C"},
    {camera::kCanonEOS1DXMarkII, "Canon", "EOS-1D X Mark II"},
    {camera::kCanonEOS5D, "Canon", "EOS 5D"},
    {camera::kCanonEOS5DMarkII, "Canon", "EOS 5D Mark II"},
    {camera::kCanonEOS5DMarkIII, "Canon", "EOS 5D Mark III"},
    {camera::kCanonEOS5DMarkIV, "Canon", "EOS 5D Mark IV"},
    {camera::kCanonEOS5DS, "Canon", "EOS 5DS"},
    {camera::kCanonEOS5DSR, "Canon", "EOS 5DS R"},
    {camera::kCanonEOS6D, "Canon", "EOS 6D"},
    {camera::kCanonEOS6DMarkII, "Canon", "EOS 6D Mark II"},
    {camera::kCanonEOS7D, "Canon", "EOS 7D"},
    {camera::kCanonEOS7DMarkII, "Canon", "EOS 7D Mark II"},
    {camera::kCanonEOS10D, "Canon", "EOS 10D"},
    {camera::kCanonEOS20D, "Canon", "EOS 20D"},
    {camera::kCanonEOS20Da, "Canon", "EOS 20Da"},
    {camera::kCanonEOS30D, "Canon", "EOS 30D"},
    {camera::kCanonEOS40D, "Canon", "EOS 40D"},
    {camera::kCanonEOS50D, "Canon", "EOS 50D"},
    {camera::kCanonEOS60D, "Canon", "EOS 60D"},
    {camera::kCanonEOS60Da, "Canon", "EOS 60Da"},
    {camera::kCanonEOS70D, "Canon", "EOS 70D"},
    {camera::kCanonEOS77D, "Canon", "EOS 77D"},
    {camera::kCanonEOS80D, "Canon", "EOS 80D"},
    {camera::kCanonEOS100D, "Canon", "EOS 100D"},
    {camera::kCanonEOS200D, "Canon", "EOS 200D"},
    {camera::kCanonEOS300D, "Canon", "EOS 300D"},
    {camera::kCanonEOS350D, "Canon", "EOS 350D"},
    {camera::kCanonEOS400D, "Canon", "EOS 400D"},
    {camera::kCanonEOS450D, "Canon", "EOS 450D"},
    {camera::kCanonEOS500D, "Canon", "EOS 500D"},
    {camera::kCanonEOS550D, "Canon", "EOS 550D"},
    {camera::kCanonEOS600D, "Canon", "EOS 600D"},
    {camera::kCanonEOS650D, "Canon", "EOS 650D"},
    {camera::kCanonEOS700D, "Canon", "EOS 700D"},
    {camera::kCanonEOS750D, "Canon", "EOS 750D"},
    {camera::kCanonEOS760D, "Canon", "EOS 760D"},
    {camera::kCanonEOS800D, "Canon", "EOS 800D"},
    {camera::kCanonEOS1000D, "Canon", "EOS 1000D"},
    {camera::kCanonEOS1100D, "Canon", "EOS 1100D"},
    {camera::kCanonEOS1200D, "Canon", "EOS 1200D"},
    {camera::kCanonEOS1300D, "Canon", "EOS 1300D"},
    {camera::kCanonEOS2000D, "Canon", "EOS 2000D"},
    {camera::kCanonEOS4000D, "Canon", "EOS 4000D"},
    {camera::kCanonEOSD30, "Canon", "EOS D30"},
    {camera::kCanonEOSD60, "Canon", "EOS D60"},
    {camera::kCanonEOSM, "Canon", "EOS M"},
    {camera::kCanonEOSM2, "Canon", "EOS M2"},
    {camera::kCanonEOSM3, "Canon", "EOS M3"},
    {camera::kCanonEOSM5, "Canon", "EOS M5"},
    {camera::kCanonEOSM6, "Canon", "EOS M6"},
    {camera::kCanonEOSM10, "Canon", "EOS M10"},
    {camera::kCanonEOSM50, "Canon", "EOS M50"},
    {camera::kCanonEOSM100, "Canon", "EOS M100"},
    {camera::kCanonPowerShot600, "Canon", "PowerShot 600"},
    {camera::kCanonPowerShotA5, "Canon", "PowerShot A5"},
    {camera::kCanonPowerShotA50, "Canon", "PowerShot A50"},
    {camera::kCanonPowerShotG1, "Canon", "PowerShot G1"},
    {camera::kCanonPowerShotG2, "Canon", "PowerShot G2"},
    {camera::kCanonPowerShotG3, "Canon", "PowerShot G3"},
    {camera::kCanonPowerShotG5, "Canon", "PowerShot G5"},
    {camera::kCanonPowerShotG6, "Canon", "PowerShot G6"},
    {camera::kCanonPowerShotG9, "Canon", "PowerShot G9"},
    {camera::kCanonPowerShotG10, "Canon", "PowerShot G10"},
    {camera::kCanonPowerShotG11, "Canon", "PowerShot G11"},
    {camera::kCanonPowerShotG12, "Canon", "PowerShot G12"},
    {camera::kCanonPowerShotG15, "Canon", "PowerShot G15"},
    {camera::kCanonPowerShotG16, "Canon", "PowerShot G16"},
    {camera::kCanonPowerShotG1X, "Canon", "PowerShot G1 X"},
    {camera::kCanonPowerShotG1XMarkII, "Canon", "PowerShot G1 X Mark II"},
    {camera::kCanonPowerShotG1XMarkIII, "Canon", "PowerShot G1 X Mark III"},
    {camera::kCanonPowerShotG3X, "Canon", "PowerShot G3 X"},
    {camera::kCanonPowerShotG5X, "Canon", "PowerShot G5 X"},
    {camera::kCanonPowerShotG7X, "Canon", "PowerShot G7 X"},
    {camera::kCanonPowerShotG7XMarkII, "Canon", "PowerShot G7 X Mark II"},
    {camera::kCanonPowerShotG9X, "Canon", "PowerShot G9 X"},
    {camera::kCanonPowerShotG9XMarkII, "Canon", "PowerShot G9 X Mark II"},
    {camera::kCanonPowerShotPro70, "Canon", "PowerShot Pro70"},
    {camera::kCanonPowerShotPro90IS, "Canon", "PowerShot Pro90 IS"},
    {camera::kCanonPowerShotS30, "Canon", "PowerShot S30"},
    {camera::kCanonPowerShotS40, "Canon", "PowerShot S40"},
    {camera::kCanonPowerShotS45, "Canon", "PowerShot S45"},
    {camera::kCanonPowerShotS50, "Canon", "PowerShot S50"},
    {camera::kCanonPowerShotS60, "Canon", "PowerShot S60"},
    {camera::kCanonPowerShotS70, "Canon", "PowerShot S70"},
    {camera::kCanonPowerShotS90, "Canon", "PowerShot S90"},
    {camera::kCanonPowerShotS95, "Canon", "PowerShot S95"},
    {camera::kCanonPowerShotS100, "Canon", "PowerShot S100"},
    {camera::kCanonPowerShotS110, "Canon", "PowerShot S110"},
    {camera::kCanonPowerShotS120, "Canon", "PowerShot S120"},
    {camera::kCanonPowerShotPro1, "Canon", "PowerShot Pro1"},
    {camera::kCanonPowerShotSX1IS, "Canon", "PowerShot SX1 IS"},
    {camera::kCanonPowerShotSX50HS, "Canon", "PowerShot SX50 HS"},
    {camera::kCanonPowerShotSX60HS, "Canon", "PowerShot SX60 HS"},
    {camera::kCanonEOSD2000C, "Canon", "EOS D2000C"},
    {camera::kCanonEOSD6000C, "Canon", "EOS D6000C"},
    {camera::kContaxNDigital, "Contax", "N Digital"},
    {camera::kEpsonRD1, "Epson", "R-D1"},
    {camera::kEpsonRD1s, "Epson", "R-D1s"},
    {camera::kEpsonRD1x, "Epson", "R-D1x"},
    {camera::kNikonCoolpixE5000, "Nikon", "Coolpix E5000"},
    {camera::kNikonCoolpixE5400, "Nikon", "Coolpix E5400"},
    {camera::kNikonCoolpixE5700, "Nikon", "Coolpix E5700"},
    {camera::kNikonCoolpixE8400, "Nikon", "Coolpix E8400"},
    {camera::kNikonCoolpixE8700, "Nikon", "Coolpix E8700"},
    {camera::kNikonCoolpixE8800, "Nikon", "Coolpix E8800"},
    {camera::kNikonCoolpixP330, "Nikon", "Coolpix P330"},
    {camera::kNikonCoolpixP340, "Nikon", "Coolpix P340"},
    {camera::kNikonCoolpixB700, "Nikon", "Coolpix B700"},
    {camera::kNikonCoolpixP6000, "Nikon", "Coolpix P6000"},
    {camera::kNikonCoolpixP7000, "Nikon", "Coolpix P7000"},
    {camera::kNikonCoolpixP7100, "Nikon", "Coolpix P7100"},
    {camera::kNikonCoolpixP7700, "Nikon", "Coolpix P7700"},
    {camera::kNikonCoolpixP7800, "Nikon", "Coolpix P7800"},
    {camera::kNikonD1, "Nikon", "D1"},
    {camera::kNikonD1H, "Nikon", "D1H"},
    {camera::kNikonD1X, "Nikon", "D1X"},
    {camera::kNikonD2H, "Nikon", "D2H"},
    {camera::kNikonD2Hs, "Nikon", "D2Hs"},
    {camera::kNikonD2X, "Nikon", "D2X"},
    {camera::kNikonD2Xs, "Nikon", "D2Xs"},
    {camera::kNikonD3, "Nikon", "D3"},
    {camera::kNikonD3S, "Nikon", "D3S"},
    {camera::kNikonD3X, "Nikon", "D3X"},
    {camera::kNikonD4, "Nikon", "D4"},
    {camera::kNikonD4S, "Nikon", "D4S"},
    {camera::kNikonD5, "Nikon", "D5"},
    {camera::kNikonD40, "Nikon", "D40"},
    {camera::kNikonD40X, "Nikon", "D40X"},
    {camera::kNikonD50, "Nikon", "D50"},
    {camera::kNikonD60, "Nikon", "D60"},
    {camera::kNikonD70, "Nikon", "D70"},
    {camera::kNikonD70S, "Nikon", "D70S"},
    {camera::kNikonD80, "Nikon", "D80"},
    {camera::kNikonD90, "Nikon", "D90"},
    {camera::kNikonD100, "Nikon", "D100"},
    {camera::kNikonD200, "Nikon", "D200"},
    {camera::kNikonD300, "Nikon", "D300"},
    {camera::kNikonD300S, "Nikon", "D300S"},
    {camera::kNikonD500, "Nikon", "D500"},
    {camera::kNikonD600, "Nikon", "D600"},
    {camera::kNikonD610, "Nikon", "D610"},
    {camera::kNikonD700, "Nikon", "D700"},
    {camera::kNikonD750, "Nikon", "D750"},
    {camera::kNikonD800, "Nikon", "D800"},
    {camera::kNikonD800E, "Nikon", "D800E"},
    {camera::kNikonD810, "Nikon", "D810"},
    {camera::kNikonD810A, "Nikon", "D810A"},
    {camera::kNikonD850, "Nikon", "D850"},
    {camera::kNikonD3000, "Nikon", "D3000"},
    {camera::kNikonD3100, "Nikon", "D3100"},
    {camera::kNikonD3200, "Nikon", "D3200"},
    {camera::kNikonD3300, "Nikon", "D3300"},
    {camera::kNikonD3400, "Nikon", "D3400"},
    {camera::kNikonD5000, "Nikon", "D5000"},
    {camera::kNikonD5100, "Nikon", "D5100"},
    {camera::kNikonD5200, "Nikon", "D5200"},
    {camera::kNikonD5300, "Nikon", "D5300"},
    {camera::kNikonD5500, "Nikon", "D5500"},
    {camera::kNikonD5600, "Nikon", "D5600"},
    {camera::kNikonD7000, "Nikon", "D7000"},
    {camera::kNikonD7100, "Nikon", "D7100"},
    {camera::kNikonD7200, "Nikon", "D7200"},
    {camera::kNikonD7500, "Nikon", "D7500"},
    {camera::kNikonDf, "Nikon", "Df"},
    {camera::kNikon1AW1, "Nikon", "1 AW1"},
    {camera::kNikon1J1, "Nikon", "1 J1"},
    {camera::kNikon1J2, "Nikon", "1 J2"},
    {camera::kNikon1J3, "Nikon", "1 J3"},
    {camera::kNikon1J4, "Nikon", "1 J4"},
    {camera::kNikon1J5, "Nikon", "1 J5"},
    {camera::kNikon1S1, "Nikon", "1 S1"},
    {camera::kNikon1S2, "Nikon", "1 S2"},
    {camera::kNikon1V1, "Nikon", "1 V1"},
    {camera::kNikon1V2, "Nikon", "1 V2"},
    {camera::kNikon1V3, "Nikon", "1 V3"},
    {camera::kNikonCoolpixA, "Nikon", "Coolpix A"},
    {camera::kNikonDL1850, "Nikon", "DL18-50"},
};

static_assert(std::ranges::is_sorted(kModels, {}, &zv_camera_model::fCode));

}  // namespace

const zv_camera_model* FindCameraModel(uint32_t code) {
  const auto found = std::ranges::lower_bound(kModels, code, {}, &zv_camera_model::fCode);
  return found != std::end(kModels) && found->fCode == code ? &*found : nullptr;
}

std::string UniqueCameraModelName(uint32_t code) {
  const zv_camera_model* model = FindCameraModel(code);
  if (!model) return {};
  return std::string(model->fMake) + " " + std::string(model->fModel);
}

void ApplyCameraModelInfo(zv_host&, zv_negative& negative, uint32_t code) {
  if (const std::string name = UniqueCameraModelName(code); !name.empty()) negative.SetModelName(name);
  if (negative.ColorChannels() == 1) return;
  AddBuiltInCameraProfiles(negative, code);
  RequireFormat(negative.ProfileCount() > 0, "No colour profile for this camera");
}

size_t MatchAspectRatio(uint32_t width, uint32_t height, std::span<const dng_point> sizes) {
  if (sizes.empty()) ThrowProgramError("Bad logic in MatchAspectRatio.");
  const double ratio = static_cast<double>(width) / std::max<uint32_t>(height, 1);
  size_t best = 0;
  double bestDistance = INFINITY;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const double shape = static_cast<double>(sizes[i].h) / std::max(sizes[i].v, 1);
    const double distance = std::abs(shape - ratio) / ratio;
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

void SetDefaultCropForAspectRatio(zv_negative& negative, const dng_rect& area, uint32_t width, uint32_t height,
                                  std::span<const dng_point> sizes) {
  negative.SetDefaultCropOrigin(static_cast<uint32_t>(area.l), static_cast<uint32_t>(area.t));
  negative.SetDefaultCropSize(area.W(), area.H());
  const size_t own = MatchAspectRatio(area.W(), area.H(), sizes);
  const size_t wanted = MatchAspectRatio(width, height, sizes);
  if (wanted == own) return;
  const dng_point size = sizes[wanted];
  if (size.h > static_cast<int32_t>(area.W()) || size.v > static_cast<int32_t>(area.H())) {
    ThrowProgramError("Bad logic in adjusting aspect ratio.");
  }
  negative.SetCenteredUserCrop(size.h, size.v, area.W(), area.H());
}
