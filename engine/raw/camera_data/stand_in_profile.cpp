#include "raw/camera_data/stand_in_profile.h"

#include <algorithm>
#include <map>
#include <string>

#include "foundation/text/ascii.h"
#include "negative/profiles/camera_profile.h"
#include "raw/camera_data/camera_body.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/camera_models.h"
#include "raw/camera_data/colour_table.h"

namespace {

std::string Folded(std::string_view text) {
  std::string folded(text);
  std::ranges::transform(folded, folded.begin(), ToLower);
  return folded;
}

/// Every code's unique model name, with case folded.
const std::map<std::string, uint32_t, std::less<>>& CodesByName() {
  static const auto codes = [] {
    std::map<std::string, uint32_t, std::less<>> names;
    for (uint32_t code = 0; code < camera::kCodesEnd; ++code) {
      if (const std::string name = UniqueCameraModelName(code); !name.empty()) names.emplace(Folded(name), code);
    }
    return names;
  }();
  return codes;
}

/// The measured colours of the body of `code`, as its own pictures get them; null where it has none of `planes` planes.
const CameraColour* MeasuredColourOf(uint32_t code, uint32_t planes) {
  const CameraColour* colour = FindCameraColour(UniqueCameraModelName(code), code);
  return colour && colour->IsMeasured() && colour->Planes() == planes ? colour : nullptr;
}

}  // namespace

uint32_t CameraCodeOfModel(std::string_view model) {
  const auto& codes = CodesByName();
  const auto found = codes.find(Folded(model));
  return found == codes.end() ? kNoCameraCode : found->second;
}

void SetStandInProfile(std::string_view model, uint32_t cameraCode, uint32_t planes, dng_camera_profile& main) {
  const uint32_t code = FindCameraModel(cameraCode) ? cameraCode : CameraCodeOfModel(model);
  const zv_camera_body* body = FindCameraBody(code);
  if (!body || body->fStandIn == kNoCameraCode) return;
  const CameraColour* row = MeasuredColourOf(body->fStandIn, planes);
  if (!row) return;

  dng_camera_profile standIn = main;
  dng_camera_profile unused;
  ApplyColourRow(*row, standIn, unused);
  EnsureForwardMatrices(standIn);
  // The body's own row may say for which lights its matrices stand, as its last step; that holds over the stand-in's.
  if (body->fColour) {
    if (const uint32_t light = body->fColour->fMain.fLight1; light != 0) standIn.SetCalibrationIlluminant1(light);
    if (const uint32_t light = body->fColour->fMain.fLight2; light != 0) standIn.SetCalibrationIlluminant2(light);
  }
  standIn.SetName(kFallbackProfileName);
  standIn.SetProfileCalibrationSignature(main.ProfileCalibrationSignature().Str());
  standIn.SetCopyright(main.Copyright().Str());
  main = standIn;
}
