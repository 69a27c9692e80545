#include "raw/camera_data/stand_in_profile.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/text/ascii.h"
#include "negative/profiles/camera_profile.h"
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

/// A measured model that has a camera code.
struct Measured {
  uint32_t fCode;
  uint32_t fPlanes;
  const CameraColour* fRow;
};

const std::vector<Measured>& MeasuredModels() {
  static const auto measured = [] {
    std::vector<Measured> models;
    for (const MeasuredColour& model : MeasuredColours())
      models.push_back({model.fCode, model.fColour->Planes(), model.fColour});
    return models;
  }();
  return measured;
}

bool IsSameMake(uint32_t a, uint32_t b) {
  const zv_camera_model* first = FindCameraModel(a);
  const zv_camera_model* second = FindCameraModel(b);
  return first && second && MatchesCString(first->fMake, second->fMake);
}

const CameraColour* NearestMeasured(uint32_t code, uint32_t planes) {
  const Measured* nearest = nullptr;
  bool nearestIsSameMake = false;
  for (const Measured& model : MeasuredModels()) {
    if (model.fPlanes != planes) continue;
    const bool isSameMake = IsSameMake(model.fCode, code);
    const auto distance = [code](const Measured& m) { return m.fCode > code ? m.fCode - code : code - m.fCode; };
    const bool isCloser = !nearest || distance(model) < distance(*nearest) ||
                          (distance(model) == distance(*nearest) && model.fCode < nearest->fCode);
    if ((isSameMake && !nearestIsSameMake) || (isSameMake == nearestIsSameMake && isCloser)) {
      nearest = &model;
      nearestIsSameMake = isSameMake;
    }
  }
  return nearest ? nearest->fRow : nullptr;
}

}  // namespace

uint32_t CameraCodeOfModel(std::string_view model) {
  const auto& codes = CodesByName();
  const auto found = codes.find(Folded(model));
  return found == codes.end() ? kNoCameraCode : found->second;
}

void SetStandInProfile(std::string_view model, uint32_t cameraCode, uint32_t planes, dng_camera_profile& main) {
  const uint32_t code = FindCameraModel(cameraCode) ? cameraCode : CameraCodeOfModel(model);
  if (code == kNoCameraCode) return;
  const CameraColour* row = NearestMeasured(code, planes);
  if (!row) return;

  dng_camera_profile standIn = main;
  dng_camera_profile unused;
  ApplyColourRow(*row, standIn, unused);
  EnsureForwardMatrices(standIn);
  standIn.SetName(kFallbackProfileName);
  standIn.SetProfileCalibrationSignature(main.ProfileCalibrationSignature().Str());
  standIn.SetCopyright(main.Copyright().Str());
  main = standIn;
}
