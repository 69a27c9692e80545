#pragma once

// The tables of camera colours, one per make, and what a row of them does to a profile.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "negative/profiles/calibration_adjustment.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/profile_rows.h"

class dng_camera_profile;

/// The measured matrices of a model, as the table gives them; the colour-matrix setters normalise them.
struct ColourValues {
  Matrix4by3Values
      fA{};  ///< For standard light A, or the one matrix of a single-matrix row. Nine values for three planes.
  Matrix4by3Values fD65{};
  Matrix3by3Values fForwardA{};  ///< All zero when there are none.
  Matrix3by3Values fForwardD65{};
  uint32_t fPlanes = 3;  ///< Rows of the colour matrices: 4 for four-colour sensors.

  bool HasForwardMatrices() const { return fForwardA != Matrix3by3Values{}; }
};

/// The first three rows.
inline Matrix3by3Values ThreePlanes(const Matrix4by3Values& values) {
  Matrix3by3Values first;
  std::copy_n(values.begin(), first.size(), first.begin());
  return first;
}

/// The steps of a row, in this order: the colour matrices, the forward matrices, the calibration adjustment and the
/// forward matrices derived from the adjusted colour matrices.
enum class ColourShape : uint8_t {
  kSingle,        ///< One colour matrix for an unknown light.
  kPair,          ///< Colour matrices for standard light A and D65.
  kAdjusted,      ///< The pair, then the calibration adjustment.
  kDerived,       ///< The adjusted pair, then derived forward matrices.
  kPairDerived,   ///< The pair and derived forward matrices, not adjusted.
  kForward,       ///< The pair and its forward matrices, not adjusted.
  kFirstVersion,  ///< The pair, copied to the second profile before the main one is named and adjusted.
  kComputed,      ///< Worked out by the row's own function.
};

/// The name of a profile that serves only a picture that has no other.
inline constexpr char kFallbackProfileName[] = "Matrix";

/// The adjustment that almost every adjusted row applies: red hue +10, red saturation -10.
inline constexpr zv_calibration_adjustment kUsualAdjustment = {.fRedHue = 10, .fRedSaturation = -10};

/// What a row does to one of the two profiles.
struct ColourRecipe {
  ColourShape fShape = ColourShape::kPair;
  /// Null where the model's matrices are not known; the model then gets a stand-in, see `SetStandInProfile`.
  const ColourValues* fValues = nullptr;
  std::string_view fName = {};  ///< Empty keeps the name that the profile has.
  uint32_t fRightsYear = 0;     ///< 0 keeps the rights text that the profile has.
  zv_calibration_adjustment fAdjustment = kUsualAdjustment;
  /// A rendering of the camera maker's: the profile carries neither our calibration signature nor our rights text.
  bool fMakersRendering = false;
  /// Set last, where the lights differ from those that the setters imply (0 leaves them).
  uint32_t fLight1 = 0;
  uint32_t fLight2 = 0;
  void (*fCompute)(dng_camera_profile& profile) = nullptr;  ///< For `ColourShape::kComputed`.
};

// The recipes of the common shapes. A row without values is one whose measurement the tables lack.

constexpr ColourRecipe Single(const ColourValues* values = nullptr) {
  return {.fShape = ColourShape::kSingle, .fValues = values};
}
constexpr ColourRecipe Pair(const ColourValues* values = nullptr, std::string_view name = {}) {
  return {.fShape = ColourShape::kPair, .fValues = values, .fName = name};
}
constexpr ColourRecipe Adjusted(std::string_view name = {}, const ColourValues* values = nullptr) {
  return {.fShape = ColourShape::kAdjusted, .fValues = values, .fName = name};
}
constexpr ColourRecipe Derived(std::string_view name, const ColourValues* values = nullptr, uint32_t rightsYear = 0) {
  return {.fShape = ColourShape::kDerived, .fValues = values, .fName = name, .fRightsYear = rightsYear};
}
/// Named "Matrix", so that it serves only a picture that brings no profile of its own.
constexpr ColourRecipe Forward(uint32_t rightsYear, const ColourValues* values = nullptr) {
  return {.fShape = ColourShape::kForward, .fValues = values, .fName = kFallbackProfileName, .fRightsYear = rightsYear};
}
constexpr ColourRecipe FirstVersion(std::string_view name, const ColourValues* values = nullptr) {
  return {.fShape = ColourShape::kFirstVersion, .fValues = values, .fName = name};
}

/// What a model's row does to the two profiles.
struct CameraColour {
  ColourRecipe fMain;
  ColourRecipe fSecond = {.fShape = ColourShape::kPair};  ///< Used only when it has values.

  bool IsMeasured() const { return fMain.fValues != nullptr || fMain.fCompute != nullptr; }
  /// Rows of the colour matrices.
  uint32_t Planes() const { return fMain.fValues ? fMain.fValues->fPlanes : 3; }
};

/// A row of the models that have no camera code, and of the names that a maker sold a body under elsewhere.
struct ColourRow {
  std::string_view fKeys;  ///< Whole model names, separated by bars, compared with case folded.
  CameraColour fColour;
  /// Camera codes that select the row too, each tested after the names.
  std::array<uint32_t, 3> fCodes = {kNoCameraCode, kNoCameraCode, kNoCameraCode};
  bool fCaseKept = false;

  bool IsMeasured() const { return fColour.IsMeasured(); }
  bool Matches(std::string_view model, uint32_t cameraCode) const;
};

/// The tables, in the order in which they are asked. A name and a code are tested in the order of the rows. The bodies
/// of Fujifilm, Nikon, Olympus and Panasonic are asked in Fujifilm's place, through the code of the model's name
/// (camera_body.h); Sony's, whose codes select some of them too, in the place of Sony's table.
std::span<const ColourRow> CanonColourRows();
std::span<const ColourRow> PanasonicColourRows();
std::span<const ColourRow> PentaxColourRows();
/// The makes that have no table of their own, asked last.
std::span<const ColourRow> FurtherColourRows();

/// The first row that the model name or the camera code selects, or null.
const ColourRow* FindColourRow(std::span<const ColourRow> rows, std::string_view model, uint32_t cameraCode);

/// The colours of the first row that knows the model, asked table by table; null where none does.
const CameraColour* FindCameraColour(std::string_view model, uint32_t cameraCode);

/// Applies a measured row to the two profiles.
void ApplyColourRow(const CameraColour& row, dng_camera_profile& main, dng_camera_profile& second);
