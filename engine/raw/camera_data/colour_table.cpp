#include "raw/camera_data/colour_table.h"

#include <algorithm>
#include <ranges>

#include "foundation/text/ascii.h"
#include "negative/profiles/camera_profile.h"
#include "raw/camera_data/camera_body.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/sony_bodies.h"
#include "raw/camera_data/stand_in_profile.h"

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

/// The colours of the first Sony body, in the order of its table, that the model's name or the camera code selects.
const CameraColour* SonyColour(std::string_view model, uint32_t cameraCode) {
  const uint32_t named = CameraCodeOfModel(model);
  for (const zv_sony_body& body : SonyBodies()) {
    const bool selected = body.fCode == named || (body.fColourOfCode && body.fCode == cameraCode);
    if (selected && body.fBody.fColour) return &*body.fBody.fColour;
  }
  return nullptr;
}

/// A table of rows, the bodies of a make that a camera code selects too, or the bodies of the other makes whose bodies
/// are rows of their own, asked through the model's code.
struct Table {
  std::span<const ColourRow> (*fRows)();
  const CameraColour* (*fOfBodies)(std::string_view, uint32_t) = nullptr;
};

/// In the order in which they are asked; the bodies stand where Fujifilm's and Nikon's tables stood, and Sony's where
/// its table stood.
constexpr Table kTables[] = {{CanonColourRows},     {nullptr},          {PanasonicColourRows}, {PentaxColourRows},
                             {nullptr, SonyColour}, {FurtherColourRows}};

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

const CameraColour* FindCameraColour(std::string_view model, uint32_t cameraCode) {
  for (const Table& table : kTables) {
    if (table.fRows) {
      if (const ColourRow* row = FindColourRow(table.fRows(), model, cameraCode)) return &row->fColour;
    } else if (table.fOfBodies) {
      if (const CameraColour* colour = table.fOfBodies(model, cameraCode)) return colour;
    } else if (const zv_camera_body* body = FindCameraBodyOfModel(model);
               body && body->fColour && !FindSonyBody(CameraCodeOfModel(model))) {
      return &*body->fColour;
    }
  }
  return nullptr;
}

void ApplyColourRow(const CameraColour& row, dng_camera_profile& main, dng_camera_profile& second) {
  const bool isFirstVersion = row.fMain.fShape == ColourShape::kFirstVersion;
  ApplyRecipe(row.fMain, main, isFirstVersion ? &second : nullptr);
  if (row.fSecond.fValues) ApplyRecipe(row.fSecond, second, nullptr);
}
