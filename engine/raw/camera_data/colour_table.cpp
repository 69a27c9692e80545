#include "raw/camera_data/colour_table.h"

#include <algorithm>
#include <ranges>

#include "foundation/text/ascii.h"
#include "negative/profiles/camera_profile.h"

namespace {

void SetColourMatrices(const ColourRecipe& recipe, dng_camera_profile& profile) {
  const ColourValues& values = *recipe.fValues;
  if (recipe.fShape == ColourShape::kSingle) {
    SetUnknownIlluminantColorMatrix(profile, ThreePlanes(values.fA));
  } else if (values.fPlanes == 4) {
    SetStandardAColorMatrix4by3(profile, values.fA);
    SetD65ColorMatrix4by3(profile, values.fD65);
  } else {
    SetStandardAColorMatrix(profile, ThreePlanes(values.fA));
    SetD65ColorMatrix(profile, ThreePlanes(values.fD65));
  }
  if (values.HasForwardMatrices()) {
    SetStandardAForwardMatrix(profile, values.fForwardA);
    SetD65ForwardMatrix(profile, values.fForwardD65);
  }
}

bool IsAdjusted(ColourShape shape) {
  using enum ColourShape;
  return shape == kAdjusted || shape == kDerived || shape == kFirstVersion;
}

/// The copy of a first-version row is the second profile, taken before the main one gets its name and adjustment.
void ApplyRecipe(const ColourRecipe& recipe, dng_camera_profile& profile, dng_camera_profile* firstVersion) {
  if (recipe.fCompute) {
    recipe.fCompute(profile);
  } else {
    SetColourMatrices(recipe, profile);
  }
  if (firstVersion) *firstVersion = profile;

  if (!recipe.fName.empty()) profile.SetName(recipe.fName);
  if (recipe.fRightsYear != 0) SetRightsText(profile, recipe.fRightsYear);
  if (IsAdjusted(recipe.fShape)) ApplyCalibrationAdjustments(profile, recipe.fAdjustment);
  if (recipe.fShape == ColourShape::kDerived || recipe.fShape == ColourShape::kPairDerived) {
    EnsureForwardMatrices(profile);
  }
  if (recipe.fMakersRendering) {
    profile.SetProfileCalibrationSignature({});
    profile.SetCopyright({});
  }
  if (recipe.fLight1 != 0) profile.SetCalibrationIlluminant1(recipe.fLight1);
  if (recipe.fLight2 != 0) profile.SetCalibrationIlluminant2(recipe.fLight2);
}

}  // namespace

bool ColourRow::Matches(std::string_view model, uint32_t cameraCode) const {
  for (const auto key : fKeys | std::views::split('|')) {
    if (MatchesCString(model, std::string_view(key.begin(), key.end()), fCaseKept)) return true;
  }
  return cameraCode != kNoCameraCode && std::ranges::find(fCodes, cameraCode) != fCodes.end();
}

const ColourRow* FindColourRow(std::span<const ColourRow> rows, std::string_view model, uint32_t cameraCode) {
  const auto row = std::ranges::find_if(rows, [&](const ColourRow& r) { return r.Matches(model, cameraCode); });
  return row == rows.end() ? nullptr : &*row;
}

void ApplyColourRow(const ColourRow& row, dng_camera_profile& main, dng_camera_profile& second) {
  const bool isFirstVersion = row.fMain.fShape == ColourShape::kFirstVersion;
  ApplyRecipe(row.fMain, main, isFirstVersion ? &second : nullptr);
  if (row.fSecond.fValues) ApplyRecipe(row.fSecond, second, nullptr);
}
